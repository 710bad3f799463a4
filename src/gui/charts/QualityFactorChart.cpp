// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/QualityFactorChart.h"

#include <QPainter>

#include <cmath>

// Plots the quality factor of a sweep and its reference over frequency. drawChart() settles minQ,
// maxQ and span, and drawValues(), getYPosition() and valueAtPosition() work from them, so the
// frame has to be drawn before the traces. A span of 0 is the signal that there is no usable axis:
// rows become kNoRow and drawValues() returns early.
QualityFactorChart::QualityFactorChart(const QString &name_, QWidget *parent)
    : FrequencyChart(name_, parent) {
    setUpFrame(35, 20, 250, 250);
    minDisplayValue = ChartNumber::whole(0);
    maxDisplayValue = ChartNumber::whole(100);
}

int QualityFactorChart::getYPosition(const Datapoint &p) const {
    const double q = p.qFactor();
    if (!std::isfinite(q) || span == 0)
        return kNoRow;
    return valueRow(q, maxQ, span, topMargin, chartHeight);
}

FrequencyChart::Trace QualityFactorChart::qTrace(int slot, const DatapointList &points,
                                                 bool isReference) const {
    // The trace keeps the address of the list and captures this, so both must outlive it. The row
    // function reads maxQ and span when called, so a trace may be built before they are set.
    return {slot, &points,
            [](size_t, const Datapoint &p) {
                const double q = p.qFactor();
                return std::isfinite(q) ? q : NAN;
            },
            [this](double q) {
                return span == 0 ? kNoRow : valueRow(q, maxQ, span, topMargin, chartHeight);
            },
            isReference};
}

QVector<double> QualityFactorChart::valueAtPosition(int y) const {
    // With maxQ and span at 100 and a height of 250, a row 125 below the top margin reads 50.
    return {maxQ - double(y - topMargin) / chartHeight * span};
}

void QualityFactorChart::drawChart(QPainter &qp) {
    FrequencyChart::drawChart(qp);
    if (fixedValues) {
        minQ = minDisplayValue;
        maxQ = maxDisplayValue;
    } else {
        double largest = 0, lo = 0, hi = 0;
        // Only the sweep sets the automatic top; a reference with larger values does not raise it.
        if (finiteExtremes({qTrace(0, data(), false)}, &lo, &hi))
            largest = std::max(largest, hi);
        minQ = ChartNumber::whole(0);
        maxQ = qualityTop(largest);
    }
    span = maxQ - minQ;
    // An infinite or NaN span is turned into 0 too, so the one test for 0 elsewhere covers it.
    if (span == 0 || !std::isfinite(span)) {
        span = 0;
        return;
    }
    drawValueTicks(qp, valueTicks(minQ, maxQ, chartHeight, valueTickSpacing()),
                   [this](double q) { return valueRow(q, maxQ, span, topMargin, chartHeight); });
    drawValueEnds(qp, qualityText(maxQ), 35, qualityText(ChartNumber::real(minQ)));
}

void QualityFactorChart::drawValues(QPainter &qp) {
    if ((data().empty() && reference().empty()) || span == 0)
        return;
    updateFrequencyRange();
    drawBandsIfEnabled(qp);
    drawFrequencyTicks(qp);
    const Trace sweep = qTrace(0, data(), false), ref = qTrace(1, reference(), true);
    drawTrace(qp, sweep, sweepColor);
    drawTrace(qp, ref, referenceColor);
    drawMarkers(qp, sweep);
}
