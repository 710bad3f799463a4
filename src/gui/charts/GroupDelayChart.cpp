// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/GroupDelayChart.h"

#include "gui/charts/PhaseMath.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// Turns the phases of a sweep and its reference into one delay per point and plots them against
// frequency. A data change runs calculateGroupDelay, which refreshes the delays and asks for a
// repaint; drawValues then settles minDelay, maxDelay and span before it places anything. The row
// functions and valueAtPosition read those three, so between paints they answer for the axis last
// drawn.
GroupDelayChart::GroupDelayChart(const QString &name_, bool reflective_, QWidget *parent)
    : FrequencyChart(name_, parent)
    , reflective(reflective_) {
    setUpFrame(40, 20, 250, 250);
    minDisplayValue = ChartNumber::whole(-180);
    maxDisplayValue = ChartNumber::whole(180);
}

void GroupDelayChart::calculateGroupDelay() {
    // The change is read before the version moves on; the other way round it would come out empty
    // and the old delays would stay.
    const SweepChange change = changeSince(delaysVersion_);
    delaysVersion_ = dataVersion();
    const DatapointList &points = data();
    if (!points.empty()) {
        const size_t n = points.size();
        const SweepChange phases = unwrapped_.update(points, change);
        if (phases.whole() || change.whole() || groupDelay.size() > n) {
            groupDelay.assign(n, 0.0);
            groupDelaysIn(points, unwrapped_.degrees(), reflective, 0, n, groupDelay);
        } else {
            // A delay comes from its neighbours' phases and frequencies.
            const SweepChange moved = phases.merged(
                SweepChange::range(change.beginIn(n), n > groupDelay.size() ? n : change.endIn(n)));
            if (!moved.empty()) {
                // A changed phase alters its neighbours' delays too, so the range grows by a point
                // on each side: a change to point 50 alone recomputes 49 to 51. When 100 delays
                // grow to 110 points, it starts at 99.
                const size_t from = moved.beginIn(n) == 0 ? 0 : moved.beginIn(n) - 1;
                const size_t to = std::min(n, moved.endIn(n) + 1);
                // The old last point's delay was one-sided; it has a neighbour now.
                const size_t start = std::min(from, groupDelay.empty() ? 0 : groupDelay.size() - 1);
                groupDelaysIn(points, unwrapped_.degrees(), reflective, start, to, groupDelay);
                // Traces are re-reduced only around the points known to have changed, so the
                // neighbours recomputed here must be reported as well.
                noteValueChange(SweepChange::range(start, to));
            }
        }
    }
    if (change.whole() && !reference().empty())
        groupDelayReference = groupDelays(reference(), reflective);
    update();
}

int GroupDelayChart::getYPositionFromDelay(double delay) const {
    if (!std::isfinite(delay))
        return kNoRow;
    return valueRow(delay, maxDelay, span, topMargin, chartHeight);
}

// Searches by equality, sweep first, so of several equal points the first one's delay counts. A
// point with no delay in either list gets the row of 0.
int GroupDelayChart::getYPosition(const Datapoint &p) const {
    const auto indexIn = [&](const DatapointList &l) {
        return size_t(std::find(l.begin(), l.end(), p) - l.begin());
    };
    const size_t i = indexIn(data());
    if (i < data().size() && i < groupDelay.size())
        return getYPositionFromDelay(groupDelay[i]);
    const size_t j = indexIn(reference());
    if (j < reference().size() && j < groupDelayReference.size())
        return getYPositionFromDelay(groupDelayReference[j]);
    return getYPositionFromDelay(0);
}

QVector<double> GroupDelayChart::valueAtPosition(int y) const {
    // The top row gives maxDelay and the bottom row maxDelay - span: with a maximum of 100, a span
    // of 200 and a height of 250, the row 125 below the top gives 0.
    return {maxDelay - double(y - topMargin) / chartHeight * span};
}

void GroupDelayChart::drawChart(QPainter &qp) {
    qp.setPen(textColor);
    qp.drawText(3, 15, frameTitle());
    qp.setPen(foregroundColor);
    qp.drawLine(leftMargin, 20, leftMargin, topMargin + chartHeight + 5);
    qp.drawLine(leftMargin - 5, topMargin + chartHeight, leftMargin + chartWidth,
                topMargin + chartHeight);
    drawTitle(qp);
}

void GroupDelayChart::drawValues(QPainter &qp) {
    if (!updateFrequencyRange())
        return;
    const auto from = [](const std::vector<double> &delays) {
        return [&delays](size_t i, const Datapoint &) {
            // A point without a delay becomes NaN, which the row function turns into kNoRow, so it
            // is not drawn.
            return i < delays.size() && std::isfinite(delays[i]) ? delays[i] : NAN;
        };
    };
    const auto row = [this](double v) { return getYPositionFromDelay(v); };
    // The range takes every delay of its list, in span or not.
    const Trace sweep{0, &data(), from(groupDelay), row};
    const Trace ref{1, &reference(), from(groupDelayReference), row};
    if (fixedValues) {
        minDelay = minDisplayValue;
        maxDelay = maxDisplayValue;
    } else {
        double lo = 0, hi = 0;
        // The reference sets the range only when there is no sweep; beside one, its delays may run
        // off the axis.
        if (!finiteExtremes({!data().empty() ? sweep : ref}, &lo, &hi))
            lo = hi = 0;
        // One delay everywhere (or none): a small range around it, not "0" at both ends.
        if (std::floor(lo) == std::ceil(hi)) {
            // Reached only when lo and hi are the same whole number: 3 and 3 come here, while 3.2
            // and 3.2 already round out to 3 and 4.
            const ValueRange r = degenerateRange(lo);
            lo = r.min;
            hi = r.max;
        }
        minDelay = ChartNumber::whole(std::floor(lo));
        maxDelay = ChartNumber::whole(std::ceil(hi));
    }
    span = maxDelay - minDelay;
    // Equal fixed limits, say 50 and 50, would leave no scale to convert between rows and delays.
    if (span == 0)
        span = 0.01;

    drawValueTicks(qp, valueTicks(minDelay, maxDelay, chartHeight, valueTickSpacing()),
                   [this](double v) { return getYPositionFromDelay(v); });
    drawValueEnds(qp, maxDelay.text(), topMargin + 5, minDelay.text());
    updateFrequencyRange();
    drawBandsIfEnabled(qp);
    drawFrequencyTicks(qp);
    drawTrace(qp, sweep, sweepColor);
    drawTrace(qp, ref, referenceColor);
    drawMarkers(qp, sweep);
}

void GroupDelayChart::copyTo(Chart *target) const {
    FrequencyChart::copyTo(target);
    // The cast is unchecked: the target must be a GroupDelayChart, as createCopy makes.
    auto *c = static_cast<GroupDelayChart *>(target);
    // A hidden source has not derived its delays yet; the copy has, from the same lists.
    if (dataChangePending())
        return;
    c->groupDelay = groupDelay;
    c->groupDelayReference = groupDelayReference;
}
