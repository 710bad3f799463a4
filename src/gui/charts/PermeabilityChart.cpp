// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/PermeabilityChart.h"

#include "core/rf/SITools.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>

#include <cmath>

// Draws two impedance parts, each divided by angular frequency, on one shared axis that is linear
// or logarithmic. A paint stores the range as max and span; rowOf and valueAtPosition are inverse
// mappings over that pair, and both traces go through rowOf. The menu actions and copyTo change
// the scale through setLogarithmicY, which keeps flag and menu tick in step.
PermeabilityChart::PermeabilityChart(const QString &name_, QWidget *parent)
    : DualTraceChart(name_, parent) {
    setUpFrame(40, 30, 230, 250, QSize(300, 290));
    minDisplayValue = ChartNumber::whole(-100);
    maxDisplayValue = ChartNumber::whole(100);
    yMenu->addSeparator();
    auto *scales = new QActionGroup(this);
    yLinearAction = yMenu->addAction(QStringLiteral("Linear"));
    yLogarithmicAction = yMenu->addAction(QStringLiteral("Logarithmic"));
    for (QAction *a : {yLinearAction, yLogarithmicAction}) {
        a->setCheckable(true);
        scales->addAction(a);
    }
    yLogarithmicAction->setChecked(true);
    connect(yLinearAction, &QAction::triggered, this, [this] { setLogarithmicY(false); });
    connect(yLogarithmicAction, &QAction::triggered, this, [this] { setLogarithmicY(true); });
}

namespace {
// Ohms per (radian per second) to the axis unit, µΩ per Hz of ω.
double perOmega(double ohms, int64_t freqHz) { return ohms * 1e6 / (2.0 * M_PI * double(freqHz)); }
} // namespace

// For example, 50 ohms at 1 MHz gives 50e6 / 6.283e6, about 7.96.
double PermeabilityChart::reValue(const Datapoint &p) const {
    return perOmega(p.impedance().real(), p.freq);
}

double PermeabilityChart::imValue(const Datapoint &p) const {
    return perOmega(p.impedance().imag(), p.freq);
}

// setChecked does not emit triggered, so the menu handlers that call this are not entered again.
void PermeabilityChart::setLogarithmicY(bool logarithmic) {
    logarithmicY = logarithmic;
    (logarithmic ? yLogarithmicAction : yLinearAction)->setChecked(true);
    update();
}

int PermeabilityChart::rowOf(double v) const {
    if (!std::isfinite(v))
        return kNoRow;
    if (!logarithmicY)
        return valueRow(v, max, span, topMargin, chartHeight);
    const double lo = max - span;
    // A logarithmic axis needs both ends and the value above zero; other finite values get row -1.
    // With max 100 and a lower end of 1, the value 10 lies halfway down.
    if (max > 0 && lo > 0 && v > 0)
        return topMargin + roundPixel((std::log(max) - std::log(v)) /
                                      (std::log(max) - std::log(lo)) * chartHeight);
    return -1;
}

QVector<double> PermeabilityChart::valueAtPosition(int y) const {
    const double absy = y - topMargin;
    if (!logarithmicY)
        return {max - absy / chartHeight * span};
    const double lo = max - span;
    // Interpolates between the logarithms of the ends: halfway down an axis from 100 to 1 reads
    // 10, not 50.5.
    if (max > 0 && lo > 0)
        return {std::exp(std::log(max) - absy * (std::log(max) - std::log(lo)) / chartHeight)};
    return {-1};
}

QString PermeabilityChart::valueText(double v) {
    if (std::isnan(v))
        return QString();
    Format f;
    f.max_nr_digits = 4;
    return Value(v, QString(), f).toString();
}

void PermeabilityChart::drawValues(QPainter &qp) {
    if (!updateFrequencyRange())
        return;
    drawBandsIfEnabled(qp);
    double minimum, maximum;
    if (fixedValues) {
        minimum = minDisplayValue;
        maximum = maxDisplayValue;
    } else {
        minimum = 1000;
        maximum = -1000;
        double minIm = 1000, maxIm = -1000;
        valueExtremes(&minimum, &maximum, &minIm, &maxIm);
        // The two traces share one axis, so the second pair of extremes is merged into the first.
        minimum = std::min(minimum, minIm);
        maximum = std::max(maximum, maxIm);
        // A reactance can be zero or negative, which has no logarithm, so the lower end is held at
        // 0.01 or above.
        if (logarithmicY)
            minimum = std::max(minimum, 0.01);
    }
    // Must be set before the grid, whose labels come from valueAtPosition.
    max = maximum;
    span = maximum - minimum;
    if (span == 0 || !std::isfinite(span))
        span = 0.01;

    // Lines are evenly spaced in pixels, about 50 apart, and labelled with whatever value lies
    // there: a height of 250 gives 5. The bottom edge is not among them and gets its label after
    // the loop.
    const int n = chartHeight / 50;
    for (int i = 0; i < n; ++i) {
        const int y = topMargin + roundPixel(double(i) * chartHeight / n);
        qp.setPen(foregroundColor);
        drawHorizontalLine(qp, y, 5);
        qp.setPen(textColor);
        drawValueLabel(qp, y + 4, valueText(valueAtPosition(y)[0]));
    }
    qp.setPen(textColor);
    drawValueLabel(qp, topMargin + chartHeight, valueText(minimum));
    drawTraces(qp);
}

void PermeabilityChart::copyTo(Chart *target) const {
    DualTraceChart::copyTo(target);
    // The setter also moves the copy's menu tick, which assigning the flag would not.
    static_cast<PermeabilityChart *>(target)->setLogarithmicY(logarithmicY);
}
