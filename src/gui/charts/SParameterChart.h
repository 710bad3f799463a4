// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/FrequencyChart.h"

// Real and imaginary part of an S-parameter as two traces on one axis ("S11 Real/Imaginary",
// "S21 Real/Imaginary"); -1...1 unless the user fixes other limits.
class SParameterChart : public FrequencyChart {
    Q_OBJECT
public:
    explicit SParameterChart(const QString &name, QWidget *parent = nullptr);

    // Row of the real part (the imaginary row is imagRow).
    int getYPosition(const Datapoint &point) const override;
    int imagRow(const Datapoint &point) const;
    QVector<double> valueAtPosition(int y) const override;

    ChartNumber minValue = ChartNumber::whole(-1);
    ChartNumber maxValue = ChartNumber::whole(1);
    double span = 2;
    bool isInverted = false;

protected:
    void drawChart(QPainter &painter) override;
    void drawValues(QPainter &painter) override;
    Chart *createCopy() const override { return new SParameterChart(name); }
    void copyTo(Chart *target) const override;
};
