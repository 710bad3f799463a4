// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/SeriesEquivalentChart.h"

#include "core/log/Logging.h"
#include "core/rf/SITools.h"

#include <QPainter>

#include <cmath>

namespace {
const vlog::Logger logger("Vantrel.Chart");
}

// These limits are plain pico numbers: 100 stands for 100e-12 once drawValues() has scaled it.
SeriesEquivalentChart::SeriesEquivalentChart(const QString &name_, QWidget *parent)
    : FrequencyChart(name_, parent) {
    setUpFrame(30, 20, 250, 250);
    minDisplayValue = ChartNumber::whole(0);
    maxDisplayValue = ChartNumber::whole(100);
}

// The finite test comes first, because value() is left to the subclass and may have no usable
// result for a point.
int SeriesEquivalentChart::getYPosition(const Datapoint &p) const {
    const double v = value(p);
    if (!std::isfinite(v))
        return kNoRow;
    return valueRow(v, maxValue, span, topMargin, chartHeight);
}

// The factor 1e12 undoes the 1e-12 that drawValues() applies to fixed limits: a row at 4.7e-12
// returns 4.7, ready to be stored as a limit.
QVector<double> SeriesEquivalentChart::valueAtPosition(int y) const {
    return {(maxValue - double(y - topMargin) / chartHeight * span) * 1e12};
}

QString SeriesEquivalentChart::valueText(double v) {
    if (std::isnan(v))
        return QString();
    Format f;
    f.max_nr_digits = 3;
    return Value(v, QString(), f).toString();
}

void SeriesEquivalentChart::drawChart(QPainter &qp) {
    qp.setPen(textColor);
    qp.drawText(3, 15, frameTitle());
    qp.setPen(foregroundColor);
    qp.drawLine(leftMargin, 20, leftMargin, topMargin + chartHeight + 5);
    qp.drawLine(leftMargin - 5, topMargin + chartHeight, leftMargin + chartWidth,
                topMargin + chartHeight);
    drawTitle(qp);
}

// Sets minValue, maxValue and span, then draws ticks, end labels, traces and markers from them.
// The row function reads these members when it is called, so the traces can be built first and
// searched for their extremes before the range is known.
void SeriesEquivalentChart::drawValues(QPainter &qp) {
    if (!updateFrequencyRange())
        return;
    drawBandsIfEnabled(qp);
    const auto pointValue = [this](size_t, const Datapoint &p) {
        const double v = value(p);
        return std::isfinite(v) ? v : NAN;
    };
    const auto row = [this](double v) {
        return valueRow(v, maxValue, span, topMargin, chartHeight);
    };
    const Trace sweep{0, &data(), pointValue, row}, ref{1, &reference(), pointValue, row, true};
    if (fixedValues) {
        maxValue = maxDisplayValue * 1e-12;
        minValue = minDisplayValue * 1e-12;
    } else {
        double minimum = 1, maximum = -1, lo = 0, hi = 0;
        // Sweep and reference both widen the automatic range: finite values from 2e-12 to 8e-12
        // give exactly those ends. The starting values only keep the minimum from exceeding 1 and
        // the maximum from falling below -1.
        if (finiteExtremes({sweep, ref}, &lo, &hi)) {
            minimum = std::min(minimum, lo);
            maximum = std::max(maximum, hi);
        } else {
            minimum = maximum = 0; // nothing finite: the small range around zero below
        }
        minValue = minimum;
        maxValue = maximum;
    }
    span = maxValue - minValue;
    // Reached by equal fixed limits, by data with a single value and by data with nothing finite.
    if (span == 0 || !std::isfinite(span)) {
        logger.info(
            QStringLiteral("Span is zero for %1, setting to a small value.").arg(className()));
        // A small range around the one value (or around zero for none), on a 1-2-5 step.
        const ValueRange r = degenerateRange(std::isfinite(maxValue) ? double(maxValue) : 0.0);
        // A result of exactly -1 to 1 would dwarf pico-sized values, so it shrinks to -1e-12 to
        // 1e-12, a span of 2e-12. Other results are already in the unit of the data and stay as
        // they are.
        const double scale = r.min == -1 && r.max == 1 ? 1e-12 : 1.0;
        minValue = r.min * scale;
        maxValue = r.max * scale;
        span = maxValue - minValue;
    }
    drawValueTicks(qp, valueTicks(minValue, maxValue, chartHeight, valueTickSpacing()), row, {},
                   [](double v) { return valueText(v); });
    drawValueEnds(qp, valueText(maxValue), topMargin + 4, valueText(minValue));
    drawFrequencyTicks(qp);
    drawTrace(qp, sweep, sweepColor);
    drawTrace(qp, ref, referenceColor);
    drawMarkers(qp, sweep);
}

void SeriesEquivalentChart::copyTo(Chart *target) const {
    FrequencyChart::copyTo(target);
    // The cast relies on the target being a chart of this family. Only the span is carried over
    // here; drawValues() sets the range again at the next paint.
    static_cast<SeriesEquivalentChart *>(target)->span = span;
}
