// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/SmithChart.h"

#include "core/rf/Decimal.h"

#include <QPainter>

SmithChart::SmithChart(const QString &name_, QWidget *parent)
    : SquareChart(name_, parent) {}

int SmithChart::swrRadius(double swr, int diameter) {
    const double gamma = (swr - 1) / (swr + 1);
    return roundPixel(gamma * diameter / 2.0);
}

void SmithChart::drawGrid(QPainter &qp) {
    const int W = chartWidth, H = chartHeight;
    const int x0 = cx(), y0 = cy();
    qp.setPen(textColor);
    qp.drawText(3, 15, name);
    qp.setPen(foregroundColor);
    qp.setBrush(Qt::NoBrush);
    qp.drawEllipse(QPoint(x0, y0), W / 2, H / 2);
    qp.drawLine(x0 - W / 2, y0, x0 + W / 2, y0);

    // Constant resistance r: centre k = r / (r + 1) of the radius right of the centre, radius
    // 1 / (r + 1) of it, expressed as the divisor d of the diameter.
    static const struct {
        double k, d;
    } circles[] = {{1.0 / 6, 2.4}, {1.0 / 3, 3}, {1.0 / 2, 4},
                   {2.0 / 3, 6},   {3.0 / 4, 8}, {5.0 / 6, 12}};
    for (const auto &c : circles)
        qp.drawEllipse(QPoint(x0 + truncPixel(c.k * W / 2), y0), truncPixel(W / c.d),
                       truncPixel(H / c.d));

    // Constant reactance: each arc below the axis (negative) and its mirror above it.
    const struct {
        int left, width, height, start, span;
    } arcs[] = {
        {x0 + truncPixel(0.375 * W), W / 4, W / 4, 1440, 2432},
        {x0 + W / 4, W / 2, H / 2, 1440, 2032},
        {x0, W, H, 1440, 1440},
        {x0 - W / 2, 2 * W, 2 * H, 1592, 696},
        {x0 - 2 * W, 5 * W, 5 * H, 1501, 301},
    };
    for (const auto &a : arcs) {
        qp.drawArc(QRect(a.left, y0, a.width, a.height), a.start, a.span);
        qp.drawArc(QRectF(a.left, y0, a.width, -a.height).normalized(), -a.start, -a.span);
    }
    drawTitle(qp);

    qp.setPen(swrColor);
    for (double s : swrMarkers()) {
        if (s <= 1)
            continue;
        const int r = swrRadius(s, W);
        qp.drawEllipse(QPoint(x0, y0), r, r);
        qp.drawText(QRect(x0 - 50, y0 - 4 + r, 100, 20), Qt::AlignCenter, plain_decimal_text(s));
    }
}
