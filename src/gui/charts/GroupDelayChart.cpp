#include "gui/charts/GroupDelayChart.h"

#include "gui/charts/PhaseMath.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

GroupDelayChart::GroupDelayChart(const QString &name_, bool reflective_, QWidget *parent)
    : FrequencyChart(name_, parent)
    , reflective(reflective_) {
    setUpFrame(40, 20, 250, 250);
    minDisplayValue = ChartNumber::whole(-180);
    maxDisplayValue = ChartNumber::whole(180);
}

void GroupDelayChart::calculateGroupDelay() {
    if (!data().empty())
        groupDelay = groupDelays(data(), reflective);
    if (!reference().empty())
        groupDelayReference = groupDelays(reference(), reflective);
    update();
}

int GroupDelayChart::getYPositionFromDelay(double delay) const {
    if (!std::isfinite(delay))
        return kNoRow;
    return valueRow(delay, maxDelay, span, topMargin, chartHeight);
}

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
    if (data().empty() && reference().empty())
        return;
    if (fixedValues) {
        minDelay = minDisplayValue;
        maxDelay = maxDisplayValue;
    } else {
        const std::vector<double> &d = !data().empty() ? groupDelay : groupDelayReference;
        double lo = INFINITY, hi = -INFINITY;
        for (double v : d)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        if (!std::isfinite(lo))
            lo = hi = 0;
        minDelay = ChartNumber::whole(std::floor(lo));
        maxDelay = ChartNumber::whole(std::ceil(hi));
    }
    span = maxDelay - minDelay;
    if (span == 0)
        span = 0.01;

    const int n = chartHeight / 60;
    for (int i = 0; i < n; ++i) {
        const double v = minDelay + span * i / n;
        if (v == minDelay || v == maxDelay)
            continue;
        const int y = getYPositionFromDelay(v);
        qp.setPen(textColor);
        qp.drawText(3, y + 3, tickValueText(v));
        qp.setPen(foregroundColor);
        drawHorizontalLine(qp, y);
    }
    drawValueEnds(qp, maxDelay.text(), topMargin + 5, minDelay.text());
    updateFrequencyRange();
    drawBandsIfEnabled(qp);
    drawFrequencyTicks(qp);
    const auto rowFrom = [this](const std::vector<double> &delays) {
        return [this, &delays](size_t i, const Datapoint &) {
            return i < delays.size() ? getYPositionFromDelay(delays[i]) : kNoRow;
        };
    };
    drawData(qp, data(), sweepColor, rowFrom(groupDelay));
    drawData(qp, reference(), referenceColor, rowFrom(groupDelayReference));
    drawMarkers(qp, data(), rowFrom(groupDelay));
}

void GroupDelayChart::copyTo(Chart *target) const {
    FrequencyChart::copyTo(target);
    auto *c = static_cast<GroupDelayChart *>(target);
    c->groupDelay = groupDelay;
    c->groupDelayReference = groupDelayReference;
}
