// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/MagnitudeChart.h"

#include "core/rf/Decimal.h"

#include <QPainter>

#include <cmath>

// Plots one magnitude per point against frequency, for the sweep and the reference alike. A paint
// settles minValue, maxValue and span first, fixed or automatic, and then draws axis, SWR lines,
// traces and markers from them. getYPosition and valueAtPosition read the same three members, so
// they answer for the range of the last paint. Derived charts replace the plotted value, the
// automatic range and the SWR switch and keep the drawing sequence.
MagnitudeChart::MagnitudeChart(const QString &name_, QWidget *parent)
    : FrequencyChart(name_, parent) {
    setUpFrame(30, 20, 250, 250);
    minDisplayValue = ChartNumber::whole(0);
    maxDisplayValue = ChartNumber::whole(1);
    setFixedValues(true);
}

double MagnitudeChart::magnitude(const Datapoint &p) const {
    return std::sqrt(p.re * p.re + p.im * p.im);
}

// NaN and infinity leave with kNoRow before any row arithmetic sees them.
int MagnitudeChart::getYPosition(const Datapoint &p) const {
    const double v = magnitude(p);
    if (!std::isfinite(v))
        return kNoRow;
    return valueRow(v, maxValue, span, topMargin, chartHeight);
}

// Linear inverse of the row mapping, without clamping: on a 0 to 1 axis 250 pixels high, 125
// pixels below the top margin reads 0.5.
QVector<double> MagnitudeChart::valueAtPosition(int y) const {
    return {maxValue - double(y - topMargin) / chartHeight * span};
}

SnappedRange MagnitudeChart::magnitudeRange(double maximum) {
    // Tenths, so a passive measurement fills the axis; the epsilon keeps 0.3 from becoming 0.4.
    const double tenths = std::ceil(maximum * 10 - 1e-9);
    // Written as a negation so that NaN lands here too, along with -inf and everything up to 1.
    // Above that, 1.23 gives 13 tenths and a top of 1.3.
    if (!(tenths > 10))
        return {ChartNumber::whole(0), ChartNumber::whole(1)};
    const double top = tenths / 10;
    return {ChartNumber::whole(0),
            top == std::floor(top) ? ChartNumber::whole(top) : ChartNumber::real(top)};
}

SnappedRange MagnitudeChart::automaticRange(double, double maximum) const {
    return magnitudeRange(maximum);
}

void MagnitudeChart::drawValues(QPainter &qp) {
    if (!updateFrequencyRange())
        return;
    drawBandsIfEnabled(qp);
    const auto value = [this](size_t, const Datapoint &p) {
        const double v = magnitude(p);
        return std::isfinite(v) ? v : NAN;
    };
    // Reads maxValue and span when called, not when created, so it can be built before the range
    // is known but must not be used until then.
    const auto row = [this](double v) {
        return valueRow(v, maxValue, span, topMargin, chartHeight);
    };
    const Trace sweep{0, &data(), value, row}, ref{1, &reference(), value, row, true};
    if (fixedValues) {
        minValue = minDisplayValue;
        maxValue = maxDisplayValue;
    } else {
        // With no finite value these stay crossed (100 > 0), which an override of automaticRange
        // can detect. They also cap the minimum at 100: values from 200 to 300 are passed on as
        // 100 to 300.
        double minimum = 100, maximum = 0;
        double lo = 0, hi = 0;
        if (finiteExtremes({sweep, ref}, &lo, &hi)) {
            minimum = std::min(minimum, lo);
            maximum = std::max(maximum, hi);
        }
        const SnappedRange r = automaticRange(minimum, maximum);
        minValue = r.min;
        maxValue = r.max;
    }
    span = maxValue - minValue;
    // span is a divisor in valueAtPosition, so it must not stay zero.
    if (span == 0 || !std::isfinite(span))
        span = 0.01;

    drawValueTicks(qp, valueTicks(minValue, maxValue, chartHeight, valueTickSpacing()), row);
    drawValueEnds(qp, maxValue.text(), topMargin + 4, minValue.text());
    drawFrequencyTicks(qp);
    if (drawsSWRLines()) {
        qp.setPen(swrColor);
        for (double s : swrMarkers()) {
            // An SWR s is drawn at |S| = (s - 1) / (s + 1), so 3 sits at 0.5; 1 would fall on
            // zero.
            if (s <= 1)
                continue;
            const int y = valueRow((s - 1) / (s + 1), maxValue, span, topMargin, chartHeight);
            qp.drawLine(leftMargin, y, leftMargin + chartWidth, y);
            qp.drawText(leftMargin + 3, y - 1, QStringLiteral("VSWR: ") + plain_decimal_text(s));
        }
    }
    drawTrace(qp, sweep, sweepColor);
    drawTrace(qp, ref, referenceColor);
    drawMarkers(qp, sweep);
}

// The cast needs a target of this class or one derived from it, which createCopy provides.
void MagnitudeChart::copyTo(Chart *target) const {
    FrequencyChart::copyTo(target);
    static_cast<MagnitudeChart *>(target)->span = span;
}
