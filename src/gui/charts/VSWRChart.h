// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/FrequencyChart.h"

// The standing wave ratio of S11 against frequency ("S11 VSWR") on a linear or logarithmic axis
// from 1 up, with the SWR marker lines.
class VSWRChart : public FrequencyChart {
    Q_OBJECT
public:
    explicit VSWRChart(const QString &name, QWidget *parent = nullptr);

    void setLogarithmicY(bool logarithmic);
    void resetDisplayLimits() override;
    int getYPosition(const Datapoint &point) const override;
    // Row of a VSWR value; -1 on the logarithmic axis for values it cannot show.
    int getYPositionFromValue(double vswr) const;
    QVector<double> valueAtPosition(int y) const override;
    // The note drawn over a sweep with nothing to plot: "VSWR is infinite (|Γ| ≥ 1)" when every
    // point that is a number reflects totally, "No values that are numbers" when none is;
    // empty when some VSWR is finite (or there is no sweep).
    static QString emptyNote(const DatapointList &points);

    bool logarithmicY = false;
    ChartNumber maxVSWR = ChartNumber::whole(3);
    double span = 2;
    QAction *yLinearAction = nullptr;
    QAction *yLogarithmicAction = nullptr;

protected:
    void drawValues(QPainter &painter) override;
    Chart *createCopy() const override { return new VSWRChart(name); }
    void copyTo(Chart *target) const override;
};
