// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/SquareChart.h"

// The Smith chart of S11: the reflection coefficient in the unit circle with circles of constant
// resistance, arcs of constant reactance and the SWR marker circles.
class SmithChart : public SquareChart {
    Q_OBJECT
public:
    explicit SmithChart(const QString &name = QString(), QWidget *parent = nullptr);

    int heightForWidth(int width) const override { return width; }
    // Radius in pixels of the circle of an SWR value on a unit circle of diameter `diameter`.
    static int swrRadius(double swr, int diameter);

protected:
    void drawGrid(QPainter &painter) override;
    Chart *createCopy() const override { return new SmithChart(name); }
};
