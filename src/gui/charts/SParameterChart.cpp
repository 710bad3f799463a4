// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/SParameterChart.h"

#include "core/rf/Decimal.h"

#include <QPainter>

#include <cmath>

// Plots the real and imaginary part of a datapoint as two traces on one value axis, each with a
// reference trace. drawChart() draws titles and axes, while drawValues() sets minValue, maxValue
// and span and then draws ticks, traces and markers. The row methods and valueAtPosition() use
// that stored range, so they answer for the last paint. The axis starts out fixed, with its limits
// set first.
SParameterChart::SParameterChart(const QString &name_, QWidget *parent)
    : FrequencyChart(name_, parent) {
    setUpFrame(30, 20, 250, 250);
    minDisplayValue = ChartNumber::whole(-1);
    maxDisplayValue = ChartNumber::whole(1);
    setFixedValues(true);
}

int SParameterChart::getYPosition(const Datapoint &p) const {
    if (!std::isfinite(p.re))
        return kNoRow;
    return valueRow(p.re, maxValue, span, topMargin, chartHeight);
}

int SParameterChart::imagRow(const Datapoint &p) const {
    if (!std::isfinite(p.im))
        return kNoRow;
    return valueRow(p.im, maxValue, span, topMargin, chartHeight);
}

// With the axis at -1 to 1 and a height of 200, a row 50 below the top margin reads 1 - 50/200 * 2
// = 0.5.
QVector<double> SParameterChart::valueAtPosition(int y) const {
    return {maxValue - double(y - topMargin) / chartHeight * span};
}

void SParameterChart::drawChart(QPainter &qp) {
    qp.setPen(textColor);
    const QFontMetrics metrics = fontMetrics();
    const QString left = QStringLiteral("Real"), right = QStringLiteral("Imag");
    qp.drawText(10, 15, left);
    // The right title moves left when the widget is too narrow. With a margin of 30 and a chart
    // 250 wide it would start at 265, but a widget of 280 and a text of 25 put it at 253.
    const int rightX =
        std::min(leftMargin + chartWidth - 15, width() - metrics.horizontalAdvance(right) - 2);
    drawTextInside(qp, rightX, 15, right);
    drawNameBetween(qp, name, roundPixel(chartWidth / 2.0) - 20,
                    10 + metrics.horizontalAdvance(left), rightX);
    qp.setPen(foregroundColor);
    qp.drawLine(leftMargin, topMargin - 5, leftMargin, topMargin + chartHeight + 5);
    qp.drawLine(leftMargin - 5, topMargin + chartHeight, leftMargin + chartWidth,
                topMargin + chartHeight);
}

void SParameterChart::drawValues(QPainter &qp) {
    if (!updateFrequencyRange())
        return;
    drawBandsIfEnabled(qp);
    // The data never widen this axis: values beyond it fall outside and are not drawn.
    if (fixedValues) {
        minValue = minDisplayValue;
        maxValue = maxDisplayValue;
    } else {
        minValue = ChartNumber::whole(-1);
        maxValue = ChartNumber::whole(1);
    }
    span = maxValue - minValue;
    // Equal limits, such as 0.5 and 0.5, would otherwise make the row conversion divide by zero.
    if (span == 0)
        span = 0.01;

    drawValueTicks(
        qp, valueTicks(minValue, maxValue, chartHeight, valueTickSpacing()),
        [this](double v) { return valueRow(v, maxValue, span, topMargin, chartHeight); });
    drawValueEnds(qp, maxValue.text(), topMargin + 4, minValue.text());
    drawFrequencyTicks(qp);

    const auto row = [this](double v) {
        return std::isfinite(v) ? valueRow(v, maxValue, span, topMargin, chartHeight) : kNoRow;
    };
    // Infinite values become NAN here, and the row function answers kNoRow for them.
    const auto re = [](size_t, const Datapoint &p) { return std::isfinite(p.re) ? p.re : NAN; };
    const auto im = [](size_t, const Datapoint &p) { return std::isfinite(p.im) ? p.im : NAN; };
    const Trace sweepRe{0, &data(), re, row}, refRe{1, &reference(), re, row, true};
    const Trace sweepIm{2, &data(), im, row}, refIm{3, &reference(), im, row, true};
    // Later traces are painted over earlier ones, so the imaginary pair lies above the real pair.
    // The markers come last and follow the two sweeps, not the references.
    drawTrace(qp, sweepRe, sweepColor);
    drawTrace(qp, refRe, referenceColor);
    drawTrace(qp, sweepIm, secondarySweepColor);
    drawTrace(qp, refIm, secondaryReferenceColor);
    drawMarkers(qp, sweepRe);
    drawMarkers(qp, sweepIm);
}

void SParameterChart::copyTo(Chart *target) const {
    FrequencyChart::copyTo(target);
    auto *c = static_cast<SParameterChart *>(target);
    c->isInverted = isInverted;
    // minValue and maxValue are not copied, since drawValues() assigns both before it uses them.
    c->span = span;
}
