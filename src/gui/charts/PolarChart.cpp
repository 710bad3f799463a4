// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/PolarChart.h"

#include <QPainter>

#include <cmath>

// Draws the fixed grid of a unit-circle plot and places a datapoint by its real and imaginary part
// through planePosition().
PolarChart::PolarChart(const QString &name_, QWidget *parent)
    : SquareChart(name_, parent) {}

QPointF PolarChart::getPosition(const Datapoint &p) const { return planePosition(p.re, p.im); }

void PolarChart::drawGrid(QPainter &qp) {
    const int W = chartWidth, H = chartHeight;
    const int x0 = cx(), y0 = cy();
    qp.setPen(textColor);
    qp.drawText(3, 15, name);
    qp.setPen(foregroundColor);
    qp.setBrush(Qt::NoBrush);
    qp.drawEllipse(QPoint(x0, y0), W / 2, H / 2);
    qp.drawEllipse(QPoint(x0, y0), W / 4, H / 4);
    qp.drawLine(x0 - W / 2, y0, x0 + W / 2, y0);
    qp.drawLine(x0, y0 - H / 2, x0, y0 + H / 2);
    // The diagonals meet the outer circle at 45 degrees: H = 200 gives 100 * 0.707, about 70.7
    // before truncPixel(). One offset serves x and y, which relies on W being equal to H.
    const int e = truncPixel(H / 2.0 * std::sin(M_PI / 4));
    qp.drawLine(x0 + e, y0 + e, x0 - e, y0 - e);
    qp.drawLine(x0 + e, y0 - e, x0 - e, y0 + e);
    drawTitle(qp);
}
