// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/FrequencyChart.h"
#include "gui/charts/PhaseUnwrap.h"

#include <vector>

// The group delay in nanoseconds against frequency ("S11 Group Delay", "S21 Group Delay"),
// computed from the unwrapped phase when a sweep or reference arrives. A transmission chart
// (not reflective) halves the delays.
class GroupDelayChart : public FrequencyChart {
    Q_OBJECT
public:
    explicit GroupDelayChart(const QString &name, bool reflective = true,
                             QWidget *parent = nullptr);

    // Recomputes the delays of the non-empty lists, then repaints.
    void calculateGroupDelay();
    int getYPosition(const Datapoint &point) const override;
    int getYPositionFromDelay(double delay) const;
    QVector<double> valueAtPosition(int y) const override;

    bool reflective = true;
    std::vector<double> groupDelay;
    std::vector<double> groupDelayReference;
    ChartNumber minDelay = ChartNumber::whole(0);
    ChartNumber maxDelay = ChartNumber::whole(0);
    double span = 0;

protected:
    QString frameTitle() const override { return name + QStringLiteral(" (ns)"); }
    void drawChart(QPainter &painter) override;
    void drawValues(QPainter &painter) override;
    void dataChanged() override { calculateGroupDelay(); }
    Chart *createCopy() const override { return new GroupDelayChart(name, reflective); }
    void copyTo(Chart *target) const override;

private:
    PhaseUnwrap unwrapped_;
    uint64_t delaysVersion_ = ~uint64_t(0);
};
