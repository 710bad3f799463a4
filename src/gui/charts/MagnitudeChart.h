// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/FrequencyChart.h"

// The magnitude |S| of an S-parameter against frequency ("|S11|", "|S21|"), with SWR lines.
// The automatic range runs from 0 to the next tenth above the largest value, at least 0...1.
class MagnitudeChart : public FrequencyChart {
    Q_OBJECT
public:
    explicit MagnitudeChart(const QString &name, QWidget *parent = nullptr);

    // The plotted value of a point.
    virtual double magnitude(const Datapoint &point) const;
    int getYPosition(const Datapoint &point) const override;
    QVector<double> valueAtPosition(int y) const override;

    ChartNumber minValue = ChartNumber::whole(0);
    ChartNumber maxValue = ChartNumber::whole(1);
    double span = 1;

    // The automatic range of |S| from the largest value seen (-inf for none).
    static SnappedRange magnitudeRange(double maximum);

protected:
    void drawValues(QPainter &painter) override;
    Chart *createCopy() const override { return new MagnitudeChart(name); }
    void copyTo(Chart *target) const override;
    // The automatic range from the extremes of the plotted values.
    virtual SnappedRange automaticRange(double minimum, double maximum) const;
    virtual bool drawsSWRLines() const { return true; }
};
