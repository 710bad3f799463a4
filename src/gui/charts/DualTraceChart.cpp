#include "gui/charts/DualTraceChart.h"

#include "gui/markers/Marker.h"

#include <QPainter>

#include <cmath>

namespace {
QColor opaque(QColor c) {
    c.setAlpha(255);
    return c;
}
} // namespace

Marker *DualTraceChart::getNearestMarker(int x, int y) const {
    if (data().empty())
        return nullptr;
    Marker *nearest = nullptr;
    double best = 1.0e6;
    for (Marker *m : markers()) {
        const Datapoint *p = markerPoint(m);
        if (!p)
            continue;
        const double dx = std::abs(double(x - getXPosition(*p)));
        const double dy = std::min(std::abs(double(y) - getReYPosition(*p)),
                                   std::abs(double(y) - getImYPosition(*p)));
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (distance < best) {
            best = distance;
            nearest = m;
        }
    }
    return nearest;
}

void DualTraceChart::drawChart(QPainter &qp) {
    qp.setPen(textColor);
    qp.drawText(leftMargin + 5, 15, name + QStringLiteral(" (") + unit() + QLatin1Char(')'));
    qp.drawText(10, 15, QStringLiteral("R"));
    drawTextInside(qp, leftMargin + chartWidth + 10, 15, QStringLiteral("X"));
    qp.setPen(foregroundColor);
    qp.drawLine(leftMargin, topMargin - 5, leftMargin, topMargin + chartHeight + 5);
    qp.drawLine(leftMargin - 5, topMargin + chartHeight, leftMargin + chartWidth + 5,
                topMargin + chartHeight);
    drawTitle(qp);
}

bool DualTraceChart::valueExtremes(double *minRe, double *maxRe, double *minIm,
                                   double *maxIm) const {
    bool any = false;
    forEachRangePoint([&](const Datapoint &p) {
        const double re = reValue(p), im = imValue(p);
        if (std::isfinite(re)) {
            *minRe = std::min(*minRe, re);
            *maxRe = std::max(*maxRe, re);
            any = true;
        }
        if (std::isfinite(im)) {
            *minIm = std::min(*minIm, im);
            *maxIm = std::max(*maxIm, im);
            any = true;
        }
    });
    return any;
}

void DualTraceChart::drawTraces(QPainter &qp) {
    drawFrequencyTicks(qp);
    const int right = leftMargin + chartWidth;
    if (!data().empty()) {
        qp.setPen(QPen(opaque(sweepColor), 2));
        qp.drawLine(20, 9, 25, 9);
        qp.setPen(QPen(opaque(secondarySweepColor), 2));
        qp.drawLine(right, 9, right + 5, 9);
    }
    if (!reference().empty()) {
        qp.setPen(QPen(opaque(referenceColor), 2));
        qp.drawLine(20, 14, 25, 14);
        qp.setPen(QPen(opaque(secondaryReferenceColor), 2));
        qp.drawLine(right, 14, right + 5, 14);
    }
    const RowFunction re = [this](size_t, const Datapoint &p) { return getReYPosition(p); };
    const RowFunction im = [this](size_t, const Datapoint &p) { return getImYPosition(p); };
    drawData(qp, data(), sweepColor, re);
    drawData(qp, data(), secondarySweepColor, im);
    drawData(qp, reference(), referenceColor, re);
    drawData(qp, reference(), secondaryReferenceColor, im);
    drawMarkers(qp, data(), re, false);
    drawMarkers(qp, data(), im, false);
}
