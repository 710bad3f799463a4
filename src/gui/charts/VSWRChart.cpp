// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/VSWRChart.h"

#include "core/rf/Decimal.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Plots a standing wave ratio over frequency and converts between ratios and pixel rows on a
// linear or logarithmic axis. Painting runs through drawValues, which settles maxVSWR and span
// from the fixed limits or from the sweep before it draws the grid, the marker lines and the
// traces. getYPositionFromValue and valueAtPosition are inverse mappings over those two members,
// so between paints they answer for the scale drawn last. The two menu entries lead to
// setLogarithmicY, which stores the mode and asks for a repaint.
VSWRChart::VSWRChart(const QString &name_, QWidget *parent)
    : FrequencyChart(name_, parent) {
    setUpFrame(30, 20, 250, 250);
    minDisplayValue = ChartNumber::whole(1);
    maxDisplayValue = ChartNumber::whole(25);
    yMenu->addSeparator();
    // The group is exclusive, so checking one entry unchecks the other; setLogarithmicY relies on
    // this and checks only the chosen one.
    auto *scales = new QActionGroup(this);
    yLinearAction = yMenu->addAction(QStringLiteral("Linear"));
    yLogarithmicAction = yMenu->addAction(QStringLiteral("Logarithmic"));
    for (QAction *a : {yLinearAction, yLogarithmicAction}) {
        a->setCheckable(true);
        scales->addAction(a);
    }
    yLinearAction->setChecked(true);
    connect(yLinearAction, &QAction::triggered, this, [this] { setLogarithmicY(false); });
    connect(yLogarithmicAction, &QAction::triggered, this, [this] { setLogarithmicY(true); });
}

// setChecked emits toggled but not triggered, so the menu connections do not call back into this
// method and it can be called from code as well as from the menu.
void VSWRChart::setLogarithmicY(bool logarithmic) {
    logarithmicY = logarithmic;
    (logarithmic ? yLogarithmicAction : yLinearAction)->setChecked(true);
    update();
}

void VSWRChart::resetDisplayLimits() {
    maxDisplayValue = ChartNumber::whole(25);
    logarithmicY = false;
    yLinearAction->setChecked(true);
    FrequencyChart::resetDisplayLimits();
}

int VSWRChart::getYPositionFromValue(double v) const {
    // Total reflection (|Γ| >= 1) is off the top of any scale: drawn on the top edge.
    if (v == INFINITY)
        return topMargin;
    // Positive infinity has already returned, so this catches NaN and negative infinity.
    if (!std::isfinite(v))
        return kNoRow;
    if (!logarithmicY)
        return valueRow(v, maxVSWR, span, topMargin, chartHeight);
    // Logarithmic rows share chartHeight in proportion to the logarithm. Example: with maxVSWR 10,
    // span 9 and chartHeight 250, a value of 3.162 lies halfway, 125 pixels below topMargin. Both
    // ends and the value must be above 0 for their logarithms to exist.
    const double lo = maxVSWR - span;
    if (maxVSWR > 0 && lo > 0 && v > 0)
        return topMargin + roundPixel((std::log(maxVSWR) - std::log(v)) /
                                      (std::log(maxVSWR) - std::log(lo)) * chartHeight);
    return -1;
}

int VSWRChart::getYPosition(const Datapoint &p) const { return getYPositionFromValue(p.vswr()); }

// Undoes the row mapping and returns a list of one value. On the logarithmic example of 10 down to
// 1 over 250 pixels, 125 pixels below topMargin gives back 3.162; an axis that does not lie wholly
// above 0 gives -1.
QVector<double> VSWRChart::valueAtPosition(int y) const {
    const double absy = y - topMargin;
    if (!logarithmicY)
        return {maxVSWR - absy / chartHeight * span};
    const double lo = maxVSWR - span;
    if (maxVSWR > 0 && lo > 0)
        return {
            std::exp(std::log(maxVSWR) - absy * (std::log(maxVSWR) - std::log(lo)) / chartHeight)};
    return {-1};
}

void VSWRChart::drawValues(QPainter &qp) {
    if (!updateFrequencyRange())
        return;
    drawBandsIfEnabled(qp);
    // A number that knows whether it is whole, so the bottom label of 1 reads "1".
    ChartNumber minimum = ChartNumber::whole(1);
    // Infinite VSWR keeps its value (drawn on the top edge); NaN has no place.
    const auto value = [](size_t, const Datapoint &p) { return p.vswr(); };
    // The mapping reads maxVSWR and span when it is called, so the traces can be set up before the
    // scale is known but must be drawn after it.
    const auto row = [this](double v) { return getYPositionFromValue(v); };
    // |Γ|² orders the points as their VSWR does.
    const auto order = [](const Datapoint &p) {
        // Example: |Γ| of 0.5 and 0.6 give a VSWR of 3 and 4, and squares of 0.25 and 0.36, in the
        // same order.
        return std::isfinite(p.re) && std::isfinite(p.im) ? p.re * p.re + p.im * p.im : NAN;
    };
    const Trace sweep{0, &data(), value, row, false, order};
    const Trace ref{1, &reference(), value, row, true, order};
    if (fixedValues) {
        // A fixed lower limit of 1 or less leaves the axis starting at 1, the smallest VSWR there
        // is.
        if (minDisplayValue.value > 1.0)
            minimum = minDisplayValue;
        maxVSWR = maxDisplayValue;
    } else {
        // Starting at 3 keeps a well matched sweep from being blown up: a largest value of 1.4
        // still passes 3 on to vswrTop. Only the sweep is measured, so the reference does not
        // stretch the axis.
        double largest = 3, lo = 0, hi = 0;
        if (finiteExtremes({sweep}, &lo, &hi))
            largest = std::max(largest, hi);
        maxVSWR = vswrTop(largest, maxDisplayValue);
    }
    span = maxVSWR - minimum;
    // Equal fixed limits, such as 5 and 5, would otherwise make the mappings divide by zero.
    if (span == 0)
        span = 0.01;

    // One logarithmic grid line for about every 60 pixels: a height of 250 gives 4. Below 60
    // pixels n is 0 and the loop does not run, so nothing is divided by it.
    const int n = chartHeight / 60;
    const auto label = [](auto v) { return double(v) == 0 ? QString() : tickValueText(v); };
    if (!logarithmicY) {
        // The bottom line with its value, then 1-2-5 steps between the ends.
        const int bottom = getYPositionFromValue(minimum);
        qp.setPen(textColor);
        drawValueLabel(qp, bottom + 3, label(minimum));
        qp.setPen(foregroundColor);
        drawHorizontalLine(qp, bottom);
        drawValueTicks(qp, valueTicks(minimum, maxVSWR, chartHeight, valueTickSpacing()),
                       [this](double v) { return getYPositionFromValue(v); });
        qp.setPen(foregroundColor);
        drawHorizontalLine(qp, topMargin);
        qp.setPen(textColor);
        drawValueLabel(qp, 35, maxVSWR.value == 0 ? QString() : tickValueText(maxVSWR));
    } else {
        for (int i = 0; i < n; ++i) {
            const int y = topMargin + truncPixel(double(i) / n * chartHeight);
            qp.setPen(textColor);
            drawValueLabel(qp, y + 3, label(valueAtPosition(y)[0]));
            qp.setPen(foregroundColor);
            drawHorizontalLine(qp, y);
        }
        qp.setPen(foregroundColor);
        // The loop ends one step above the bottom, so the lowest line and its label are drawn
        // apart.
        drawHorizontalLine(qp, topMargin + chartHeight);
        qp.setPen(textColor);
        drawValueLabel(qp, topMargin + chartHeight, label(minimum));
    }
    drawFrequencyTicks(qp);
    qp.setPen(swrColor);
    for (double s : swrMarkers()) {
        const int y = getYPositionFromValue(s);
        qp.drawLine(leftMargin, y, leftMargin + chartWidth, y);
        qp.drawText(leftMargin + 3, y - 1, plain_decimal_text(s));
    }
    drawTrace(qp, sweep, sweepColor);
    drawTrace(qp, ref, referenceColor);
    drawMarkers(qp, sweep);
    const QString note = emptyNote(data());
    if (!note.isEmpty()) {
        qp.setPen(textColor);
        // Wrapped, it stays whole in a narrow plot at a large font.
        qp.drawText(QRect(leftMargin, topMargin, chartWidth, chartHeight),
                    Qt::AlignCenter | Qt::TextWordWrap, note);
    }
}

// A lossless open or short has no finite VSWR anywhere: say so rather than stay empty.
QString VSWRChart::emptyNote(const DatapointList &points) {
    // One point inside the unit circle with a finite VSWR is enough to suppress the note. A NaN
    // part fails the comparison and so does not count as such a point.
    if (points.empty() || std::any_of(points.begin(), points.end(), [](const Datapoint &p) {
            return std::hypot(p.re, p.im) < 1.0 && std::isfinite(p.vswr());
        }))
        return {};
    const bool anyNumber =
        std::any_of(points.begin(), points.end(), [](const Datapoint &p) { return p.finite(); });
    return anyNumber ? QStringLiteral("VSWR is infinite (|\u0393| \u2265 1)")
                     : QStringLiteral("No values that are numbers");
}

// The cast needs target to be a VSWRChart, which is what createCopy makes. Going through the
// setter also checks the right entry in the copy's own menu.
void VSWRChart::copyTo(Chart *target) const {
    FrequencyChart::copyTo(target);
    static_cast<VSWRChart *>(target)->setLogarithmicY(logarithmicY);
}
