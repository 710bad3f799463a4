// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/DualTraceChart.h"

#include "gui/markers/Marker.h"

#include <QPainter>

#include <cmath>

namespace {
// Draws two values of each point, R and X, as separate traces over one frequency axis, leaving the
// values and their rows to the concrete chart. trace() packs a value function, a row function and
// a point list into one description, and the extremes, the drawing and the sweep markers all work
// from it. A concrete chart takes its ranges from valueExtremes() and draws its own grid before
// calling drawTraces().
QColor opaque(QColor c) {
    c.setAlpha(255);
    return c;
}
} // namespace

// The distance runs to the nearer of a marker's two dots: with the pointer at row 100, R at 180
// and X at 110, the vertical part is 10. At equal distances the earlier marker wins, and markers a
// million pixels away or more are not returned.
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
    const QFontMetrics metrics = fontMetrics();
    qp.drawText(10, 15, QStringLiteral("R"));
    const int rightX = std::min(leftMargin + chartWidth + 10,
                                width() - metrics.horizontalAdvance(QLatin1Char('X')) - 2);
    drawTextInside(qp, rightX, 15, QStringLiteral("X"));
    // The legend's lines lie at 20..25 and right of the plot: the name keeps between them.
    drawNameBetween(qp, name + QStringLiteral(" (") + unit() + QLatin1Char(')'), leftMargin + 5,
                    std::max(10 + metrics.horizontalAdvance(QLatin1Char('R')), 25),
                    std::min(rightX, leftMargin + chartWidth));
    qp.setPen(foregroundColor);
    qp.drawLine(leftMargin, topMargin - 5, leftMargin, topMargin + chartHeight + 5);
    qp.drawLine(leftMargin - 5, topMargin + chartHeight, leftMargin + chartWidth + 5,
                topMargin + chartHeight);
    drawTitle(qp);
}

// The four values are read as well as written: they are widened, not replaced, so the caller has
// to seed them. A pair without a finite value keeps its seeds even when the other pair makes the
// result true.
bool DualTraceChart::valueExtremes(double *minRe, double *maxRe, double *minIm,
                                   double *maxIm) const {
    double lo = 0, hi = 0;
    const bool anyRe = finiteExtremes({trace(0), trace(2)}, &lo, &hi);
    if (anyRe) {
        *minRe = std::min(*minRe, lo);
        *maxRe = std::max(*maxRe, hi);
    }
    const bool anyIm = finiteExtremes({trace(1), trace(3)}, &lo, &hi);
    if (anyIm) {
        *minIm = std::min(*minIm, lo);
        *maxIm = std::max(*maxIm, hi);
    }
    return anyRe || anyIm;
}

// `which` holds two choices, 2 and above for the reference and odd for X, so 3 is the X of the
// reference. It also serves as the cache slot. The functions capture this chart, so a Trace must
// not outlive it.
FrequencyChart::Trace DualTraceChart::trace(int which) const {
    const bool isReference = which >= 2, isIm = which % 2 == 1;
    Trace t;
    t.slot = which;
    t.points = isReference ? &reference() : &data();
    t.reference = isReference;
    if (isIm) {
        t.value = [this](size_t, const Datapoint &p) {
            const double v = imValue(p);
            // Infinity becomes NaN because the reduction breaks a line at NaN alone; an infinite
            // value would otherwise count as the highest or lowest point of its column.
            return std::isfinite(v) ? v : NAN;
        };
        t.row = [this](double v) { return imRow(v); };
    } else {
        t.value = [this](size_t, const Datapoint &p) {
            const double v = reValue(p);
            return std::isfinite(v) ? v : NAN;
        };
        t.row = [this](double v) { return reRow(v); };
    }
    return t;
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
    const Trace sweepRe = trace(0), sweepIm = trace(1);
    drawTrace(qp, sweepRe, sweepColor);
    drawTrace(qp, sweepIm, secondarySweepColor);
    drawTrace(qp, trace(2), referenceColor);
    drawTrace(qp, trace(3), secondaryReferenceColor);
    // With false, a marker outside the plot is still drawn; one whose row is kNoRow is left out.
    drawMarkers(qp, sweepRe, false);
    drawMarkers(qp, sweepIm, false);
}
