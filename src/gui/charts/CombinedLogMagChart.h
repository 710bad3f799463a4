// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/LogMagChart.h"

// S11 and S21 gain in dB on one axis ("S11 & S21 LogMag"). The S11 sweep and reference are the
// chart's own lists; the S21 lists come beside them. The automatic top is never below 0 dB.
class CombinedLogMagChart : public LogMagChart {
    Q_OBJECT
public:
    explicit CombinedLogMagChart(const QString &name, QWidget *parent = nullptr);

    void setCombinedData(const DatapointList &s11, const DatapointList &s21);
    void setCombinedData(ListPtr s11, ListPtr s21, const SweepChange &change = SweepChange::all());
    void setCombinedReference(const DatapointList &s11, const DatapointList &s21);
    void setCombinedReference(ListPtr s11, ListPtr s21);
    void resetReference() override;

    const DatapointList &data21() const { return *data21_; }
    const DatapointList &reference21() const { return *reference21_; }

protected:
    void drawChart(QPainter &painter) override;
    void drawValues(QPainter &painter) override;
    bool followsData(const DatapointList *points) const override {
        return points == &data() || points == data21_.get();
    }
    Chart *createCopy() const override { return new CombinedLogMagChart(name); }
    void copyTo(Chart *target) const override;

private:
    ListPtr data21_;
    ListPtr reference21_;
};
