// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/RealImaginaryChart.h"

#include "core/rf/Decimal.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>

#include <cmath>

// Draws resistance and reactance against one shared set of grid rows, each with its own limits,
// and lets the user fix, type or zoom those limits. drawValues() picks the range, from the fixed
// limits or from the data, and stores it in the min, max and span members; reRow(), imRow() and
// valueAtPosition() convert with what the last paint stored. Typed and zoomed limits live apart in
// the minDisplay and maxDisplay members, and setFixedValues() decides whether they may be used.
// The menu actions must all exist before updateMenu() runs, since it writes their texts and check
// states.
RealImaginaryChart::RealImaginaryChart(const QString &name_, QWidget *parent)
    : DualTraceChart(name_, parent) {
    setUpFrame(45, 45, 230, 250, QSize(320, 290));
    // This chart's data axis has two pairs of limits.
    yMenu->clear();
    yModeGroup = new QActionGroup(this);
    yAutomaticAction = yMenu->addAction(QStringLiteral("Automatic"));
    yFixedAction = yMenu->addAction(QStringLiteral("Fixed span"));
    for (QAction *a : {yAutomaticAction, yFixedAction}) {
        a->setCheckable(true);
        yModeGroup->addAction(a);
        // One click toggles both actions of the group. The comparison lets the first signal
        // through and stops the second, which finds fixedValues already in step.
        connect(a, &QAction::toggled, this, [this] {
            if (fixedValues != yFixedAction->isChecked())
                setFixedValues(yFixedAction->isChecked());
        });
    }
    yAutomaticAction->setChecked(true);
    yMenu->addSeparator();
    yMaximumRealAction = yMenu->addAction(QString());
    connect(yMaximumRealAction, &QAction::triggered, this, [this] { setMaximumRealValue(); });
    yMinimumRealAction = yMenu->addAction(QString());
    connect(yMinimumRealAction, &QAction::triggered, this, [this] { setMinimumRealValue(); });
    yMenu->addSeparator();
    yMaximumImagAction = yMenu->addAction(QString());
    connect(yMaximumImagAction, &QAction::triggered, this, [this] { setMaximumImagValue(); });
    yMinimumImagAction = yMenu->addAction(QString());
    connect(yMinimumImagAction, &QAction::triggered, this, [this] { setMinimumImagValue(); });
    // QMenu::clear() deletes the actions the menu owns, so these two pointers must not be kept;
    // the four actions above take their place.
    yMaximumAction = yMinimumAction = nullptr;
    updateMenu();
}

// Relies on span_real not being 0, which drawValues() ensures by putting 0.01 in its place.
int RealImaginaryChart::reRow(double v) const {
    if (!std::isfinite(v))
        return kNoRow;
    return valueRow(v, max_real, span_real, topMargin, chartHeight);
}

int RealImaginaryChart::imRow(double v) const {
    if (!std::isfinite(v))
        return kNoRow;
    return valueRow(v, max_imag, span_imag, topMargin, chartHeight);
}

// A request to fix the axes falls back to automatic when the limits do not allow it: R from 50 to
// 50 is turned down, X from 50 to 50 is accepted. The check marks are then set from the outcome,
// not from the request.
void RealImaginaryChart::setFixedValues(bool fixed) {
    // Equal X limits are fine (the span becomes 0.01); equal R limits are not.
    fixedValues = fixed && minDisplayReal < maxDisplayReal && minDisplayImag <= maxDisplayImag;
    // Without the blockers, setting the check marks would run the toggled handlers and could call
    // this method again halfway through.
    const QSignalBlocker a(yAutomaticAction), b(yFixedAction);
    yFixedAction->setChecked(fixedValues);
    yAutomaticAction->setChecked(!fixedValues);
    update();
}

void RealImaginaryChart::askLimit(const QString &title, const QString &label, ChartNumber &limit,
                                  const ChartNumber &other, bool isMinimum) {
    const auto v = askNumber(this, title, label, limit, 2);
    if (!v)
        return;
    // The negated comparisons refuse equal values and NaN as well: with R fixed at 0 to 100, a new
    // minimum of 100 is dropped. While the axis is automatic the value is stored unchecked, and
    // setFixedValues() judges the pair later.
    if (fixedValues && (isMinimum ? !(*v < other.value) : !(*v > other.value)))
        return;
    limit = ChartNumber::real(*v);
    if (fixedValues)
        update();
}

void RealImaginaryChart::setMinimumRealValue() {
    askLimit(QStringLiteral("Minimum real value"), QStringLiteral("Set minimum real value"),
             minDisplayReal, maxDisplayReal, true);
}
void RealImaginaryChart::setMaximumRealValue() {
    askLimit(QStringLiteral("Maximum real value"), QStringLiteral("Set maximum real value"),
             maxDisplayReal, minDisplayReal, false);
}
void RealImaginaryChart::setMinimumImagValue() {
    askLimit(QStringLiteral("Minimum imaginary value"),
             QStringLiteral("Set minimum imaginary value"), minDisplayImag, maxDisplayImag, true);
}
void RealImaginaryChart::setMaximumImagValue() {
    askLimit(QStringLiteral("Maximum imaginary value"),
             QStringLiteral("Set maximum imaginary value"), maxDisplayImag, minDisplayImag, false);
}

// Returns R first and X second, the order zoomTo() indexes. With R at 0 to 100, X at -100 to 100
// and a height of 250, a row 50 below the top margin gives 80 and 60.
QVector<double> RealImaginaryChart::valueAtPosition(int y) const {
    const double absy = y - topMargin;
    return {max_real - absy / chartHeight * span_real, max_imag - absy / chartHeight * span_imag};
}

void RealImaginaryChart::zoomTo(int x1, int y1, int x2, int y2) {
    const QVector<double> a = valueAtPosition(y1), b = valueAtPosition(y2);
    // A drag along a single row gives equal values, so the value axes stay as they are and only
    // the frequency span changes.
    if (a.size() == 2 && b.size() == 2 && a[0] != b[0]) {
        // The corners may come in either order, hence the min and max. Rounding follows the test
        // above, so 50.001 and 50.004 both become 50 and setFixedValues() then returns to
        // automatic.
        minDisplayReal = ChartNumber::real(roundTo(std::min(a[0], b[0]), 2));
        maxDisplayReal = ChartNumber::real(roundTo(std::max(a[0], b[0]), 2));
        minDisplayImag = ChartNumber::real(roundTo(std::min(a[1], b[1]), 2));
        maxDisplayImag = ChartNumber::real(roundTo(std::max(a[1], b[1]), 2));
        setFixedValues(true);
    }
    // Positions that map to zero or a negative frequency count as 1, and two equal results leave
    // the span alone.
    const int64_t f1 = std::max<int64_t>(1, frequencyAtPosition(x1, false));
    const int64_t f2 = std::max<int64_t>(1, frequencyAtPosition(x2, false));
    if (f1 != f2) {
        minFrequency = std::min(f1, f2);
        maxFrequency = std::max(f1, f2);
        setFixedSpan(true);
    }
    update();
}

void RealImaginaryChart::updateMenu() {
    xMinimumAction->setText(QStringLiteral("Start (%1)").arg(shortenFrequency(minFrequency)));
    xMaximumAction->setText(QStringLiteral("Stop (%1)").arg(shortenFrequency(maxFrequency)));
    yMaximumRealAction->setText(QStringLiteral("Maximum R (%1)").arg(maxDisplayReal.text()));
    yMinimumRealAction->setText(QStringLiteral("Minimum R (%1)").arg(minDisplayReal.text()));
    yMaximumImagAction->setText(QStringLiteral("Maximum jX (%1)").arg(maxDisplayImag.text()));
    yMinimumImagAction->setText(QStringLiteral("Minimum jX (%1)").arg(minDisplayImag.text()));
    // Passing the current states back in refreshes the check marks; for the value axes it also
    // tests the limits again and asks for a repaint.
    setFixedSpan(fixedSpan);
    setFixedValues(fixedValues);
}

// Adds up the empty share of both axes for each division count and keeps the smallest sum. Data
// from 0 to 70 on an axis from 0 to 100 leaves 0.3 empty; a flat axis adds nothing. At a height of
// 250 the counts 6 down to 2 are tried.
int RealImaginaryChart::bestDivisions(const RealImagRange &r) const {
    const int most = std::max(1, chartHeight / 40), fewest = std::max(1, chartHeight / 100);
    const auto unused = [](double lo, double hi, const ValueRange &a) {
        return hi > lo ? 1 - (hi - lo) / (a.max - a.min) : 0.0;
    };
    int best = std::max(1, chartHeight / 50);
    double least = 2;
    for (int n = most; n >= fewest; --n) {
        const double u = unused(r.minReal, r.maxReal, alignToDivisions(r.minReal, r.maxReal, n)) +
                         unused(r.minImag, r.maxImag, alignToDivisions(r.minImag, r.maxImag, n));
        // The small margin keeps rounding noise from deciding a tie, so the larger count, tried
        // first, wins. A NaN sum fails the test and leaves the default count in place.
        if (u < least - 1e-9) {
            least = u;
            best = n;
        }
    }
    return best;
}

void RealImaginaryChart::drawValues(QPainter &qp) {
    if (!updateFrequencyRange())
        return;
    drawBandsIfEnabled(qp);
    if (fixedValues) {
        min_real = minDisplayReal;
        max_real = maxDisplayReal;
        min_imag = minDisplayImag;
        max_imag = maxDisplayImag;
    } else {
        double minRe = 1000, maxRe = 0, minIm = 1000, maxIm = -1000;
        valueExtremes(&minRe, &maxRe, &minIm, &maxIm);
        const RealImagRange r = realImagRange(minRe, maxRe, minIm, maxIm);
        // Both axes share the grid's rows: each gets as many divisions of a 1-2-5 step, as
        // many as leave the least of both axes empty.
        const int n = divisions_ = bestDivisions(r);
        const ValueRange re = alignToDivisions(r.minReal, r.maxReal, n);
        const ValueRange im = alignToDivisions(r.minImag, r.maxImag, n);
        const auto number = [](double v) {
            return v == std::floor(v) ? ChartNumber::whole(v) : ChartNumber::real(v);
        };
        min_real = number(re.min);
        max_real = number(re.max);
        min_imag = number(im.min);
        max_imag = number(im.max);
    }
    span_real = max_real - min_real;
    // Row conversion divides by the span. Fixed X limits of 50 and 50 end up here and get 0.01.
    if (span_real == 0 || !std::isfinite(span_real))
        span_real = 0.01;
    span_imag = max_imag - min_imag;
    if (span_imag == 0 || !std::isfinite(span_imag))
        span_imag = 0.01;

    const int n = fixedValues ? std::max(1, chartHeight / 50) : divisions_;
    const int right = leftMargin + chartWidth;
    // Labels with the decimals their division needs (one at most for typed limits).
    const auto decimals = [n](double span) { return std::min(12, stepDecimals(span / n)); };
    const int dr = fixedValues ? 1 : decimals(span_real),
              dx = fixedValues ? 1 : decimals(span_imag);
    const auto text = [](double v, int d) {
        // Rounding comes before the test for zero, so -0.04 with one decimal reads "0" and not
        // "-0.0".
        const double r = roundTo(v, d);
        return r == 0 ? QStringLiteral("0") : QString::number(r, 'f', d);
    };
    // The loop leaves out the bottom row: R from 0 to 100 in 5 divisions labels 100, 80, 60, 40
    // and 20, and the minimum is written after the loop.
    for (int i = 0; i < n; ++i) {
        const int y = topMargin + roundPixel(double(i) * chartHeight / n);
        qp.setPen(foregroundColor);
        drawHorizontalLine(qp, y, 5);
        qp.setPen(textColor);
        drawValueLabel(qp, y + 4, text(max_real - i * span_real / n, dr));
        drawTextInside(qp, right + 8, y + 4, text(max_imag - i * span_imag / n, dx));
    }
    qp.setPen(textColor);
    drawValueLabel(qp, topMargin + chartHeight, text(min_real, dr));
    drawTextInside(qp, right + 8, topMargin + chartHeight, text(min_imag, dx));
    // Comes last because reRow() and imRow() need the ranges and spans set above.
    drawTraces(qp);
}

void RealImaginaryChart::copyTo(Chart *target) const {
    auto *c = static_cast<RealImaginaryChart *>(target);
    // The limits go over before the base copy, so that a call of setFixedValues() on the target
    // would judge these values and not its defaults. The painted range is left out, as
    // drawValues() works it out again.
    c->minDisplayReal = minDisplayReal;
    c->maxDisplayReal = maxDisplayReal;
    c->minDisplayImag = minDisplayImag;
    c->maxDisplayImag = maxDisplayImag;
    DualTraceChart::copyTo(target);
}
