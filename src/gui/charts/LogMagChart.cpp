// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/LogMagChart.h"

#include "core/rf/Decimal.h"

#include <QPainter>

#include <cmath>

LogMagChart::LogMagChart(const QString &name_, QWidget *parent)
    : FrequencyChart(name_, parent) {
    setUpFrame(30, 20, 250, 250);
    minDisplayValue = ChartNumber::whole(-80);
    maxDisplayValue = ChartNumber::whole(10);
}

double LogMagChart::logMag(const Datapoint &p) const {
    // The point's gain from the squared magnitude: one logarithm, no hypot (the hot path).
    // Zero is -inf dB; a value that is not a number stays NaN (missing).
    const double power = p.re * p.re + p.im * p.im;
    const double gain = power > 0 ? 10.0 * std::log10(power) : power == 0 ? -INFINITY : NAN;
    return isInverted ? -gain : gain;
}

int LogMagChart::rowOf(double db) const {
    // An exact zero (-inf dB) sits on the bottom edge; +inf (its return loss) on the top one.
    if (db == -INFINITY)
        return topMargin + chartHeight;
    if (db == INFINITY)
        return topMargin;
    if (!std::isfinite(db))
        return kNoRow;
    return valueRow(db, maxValue, span, topMargin, chartHeight);
}

int LogMagChart::getYPosition(const Datapoint &p) const { return rowOf(logMag(p)); }

FrequencyChart::Trace LogMagChart::gainTrace(int slot, const DatapointList &points,
                                             bool isReference) const {
    // The power orders the points as their gain does, inverted or not.
    return {slot,
            &points,
            [this](size_t, const Datapoint &p) { return logMag(p); },
            [this](double v) { return rowOf(v); },
            isReference,
            [](const Datapoint &p) { return p.re * p.re + p.im * p.im; }};
}

QVector<double> LogMagChart::valueAtPosition(int y) const {
    return {maxValue - double(y - topMargin) / chartHeight * span};
}

// The arguments count only in automatic mode; with fixed values the display limits replace them.
void LogMagChart::setRange(double minimum, double maximum) {
    if (fixedValues) {
        maxValue = maxDisplayValue;
        minValue = minDisplayValue;
    } else {
        const SnappedRange r = snapOutwardTo10(minimum, maximum);
        minValue = r.min;
        maxValue = r.max;
    }
    span = maxValue - minValue;
    // With a span of 0 valueAtPosition would return maxValue for every row, and a non-finite one
    // would spoil every conversion.
    if (span == 0 || !std::isfinite(span))
        span = 0.01;
}

void LogMagChart::drawDbAxis(QPainter &qp) {
    const DbGrid grid = dbGrid(minValue, maxValue, span, topMargin, chartHeight);
    qp.setPen(foregroundColor);
    for (const AxisTick &t : grid.ticks)
        drawHorizontalLine(qp, t.pos);
    qp.setPen(textColor);
    // Labels keep a line and a half apart and from the two end labels; the others go without.
    const int room = fontMetrics().height() * 3 / 2;
    int previous = topMargin + chartHeight;
    for (auto t = grid.ticks.begin(); t != grid.ticks.end(); ++t) {
        if (t->text.isEmpty() || previous - t->pos < room || t->pos - topMargin < room)
            continue;
        drawValueLabel(qp, t->pos + 4, t->text);
        previous = t->pos;
    }
    drawValueEnds(qp, maxValue.text(), topMargin + 4, minValue.text());
    drawFrequencyTicks(qp);
    qp.setPen(swrColor);
    for (double s : swrMarkers()) {
        if (s <= 1)
            continue;
        double level = 20 * std::log10((s - 1) / (s + 1));
        if (isInverted)
            level = -level;
        const int y = rowOf(level);
        qp.drawLine(leftMargin, y, leftMargin + chartWidth, y);
        qp.drawText(leftMargin + 3, y - 1, QStringLiteral("VSWR: ") + plain_decimal_text(s));
    }
}

void LogMagChart::drawValues(QPainter &qp) {
    if (!updateFrequencyRange())
        return;
    drawBandsIfEnabled(qp);
    const Trace sweep = gainTrace(0, data(), false), ref = gainTrace(1, reference(), true);
    double minimum = 100, maximum = -100;
    if (!fixedValues) {
        double lo = 0, hi = 0;
        if (finiteExtremes({sweep, ref}, &lo, &hi)) {
            minimum = std::min(minimum, lo);
            maximum = std::max(maximum, hi);
        }
    }
    setRange(minimum, maximum);
    drawDbAxis(qp);
    drawTrace(qp, sweep, sweepColor);
    drawTrace(qp, ref, referenceColor);
    drawMarkers(qp, sweep);
}

void LogMagChart::copyTo(Chart *target) const {
    FrequencyChart::copyTo(target);
    auto *c = static_cast<LogMagChart *>(target);
    // The copy needs the same sign convention to plot the same curve; its minValue and maxValue
    // are set again when it is painted.
    c->isInverted = isInverted;
    c->span = span;
}
