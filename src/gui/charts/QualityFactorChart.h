// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/FrequencyChart.h"

// The quality factor |X / R| of S11 against frequency ("S11 Quality Factor"), from 0 to its
// largest value rounded up on the leading digit. With a span of 0 nothing is drawn.
class QualityFactorChart : public FrequencyChart {
    Q_OBJECT
public:
    explicit QualityFactorChart(const QString &name, QWidget *parent = nullptr);

    int getYPosition(const Datapoint &point) const override;
    QVector<double> valueAtPosition(int y) const override;

    ChartNumber minQ = ChartNumber::whole(0);
    ChartNumber maxQ = ChartNumber::whole(0);
    double span = 0;

protected:
    void drawChart(QPainter &painter) override;
    void drawValues(QPainter &painter) override;
    Chart *createCopy() const override { return new QualityFactorChart(name); }
    Trace qTrace(int slot, const DatapointList &points, bool isReference) const;
};
