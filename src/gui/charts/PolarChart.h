// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/SquareChart.h"

// The polar plot of S21: the transmission coefficient in the unit circle, with its half-radius
// circle, diameters and diagonals. Markers sit at real-valued positions.
class PolarChart : public SquareChart {
    Q_OBJECT
public:
    explicit PolarChart(const QString &name = QString(), QWidget *parent = nullptr);

    QPointF getPosition(const Datapoint &point) const override;

protected:
    void drawGrid(QPainter &painter) override;
    Chart *createCopy() const override { return new PolarChart(name); }
};
