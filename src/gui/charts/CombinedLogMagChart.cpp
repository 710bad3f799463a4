// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/CombinedLogMagChart.h"

#include <QPainter>

#include <cmath>

namespace {
// Keeps the S21 sweep and reference as shared lists beside the S11 lists of the base chart and
// paints all four on one dB axis. Each setter stores the S21 list first and then passes S11 to the
// base. A null S21 list becomes an empty one, because data21() and reference21() dereference their
// pointers without a check. Painting takes one common range from the four traces, sets it, and
// then draws the axis, legend, traces and sweep markers.
Chart::ListPtr share(const DatapointList &l) { return std::make_shared<const DatapointList>(l); }
Chart::ListPtr orEmpty(Chart::ListPtr l) { return l ? l : share({}); }

QColor opaque(QColor c) {
    c.setAlpha(255);
    return c;
}
} // namespace

CombinedLogMagChart::CombinedLogMagChart(const QString &name_, QWidget *parent)
    : LogMagChart(name_, parent)
    , data21_(share({}))
    , reference21_(share({})) {}

void CombinedLogMagChart::setCombinedData(const DatapointList &s11, const DatapointList &s21) {
    setCombinedData(share(s11), share(s21));
}

// `change` has to describe both lists: followsData() counts S21 as sweep data, so its cached
// reduction is updated from the same change as that of S11.
void CombinedLogMagChart::setCombinedData(ListPtr s11, ListPtr s21, const SweepChange &change) {
    data21_ = orEmpty(std::move(s21));
    setData(std::move(s11), change);
}

void CombinedLogMagChart::setCombinedReference(const DatapointList &s11, const DatapointList &s21) {
    setCombinedReference(share(s11), share(s21));
}

// The S21 reference has no version of its own. Its cached reduction is judged by the base's
// reference version, so a new S21 list goes in together with a call of setReference().
void CombinedLogMagChart::setCombinedReference(ListPtr s11, ListPtr s21) {
    reference21_ = orEmpty(std::move(s21));
    setReference(std::move(s11));
}

void CombinedLogMagChart::resetReference() {
    reference21_ = share({});
    LogMagChart::resetReference();
}

void CombinedLogMagChart::drawChart(QPainter &qp) {
    qp.setPen(textColor);
    const QFontMetrics metrics = fontMetrics();
    const QString left = QStringLiteral("S11"), right = QStringLiteral("S21");
    qp.drawText(10, 15, left);
    // Normally 8 pixels left of the plot's right edge, but moved further left where the text would
    // come closer than 2 pixels to the widget's border.
    const int rightX =
        std::min(leftMargin + chartWidth - 8, width() - metrics.horizontalAdvance(right) - 2);
    drawTextInside(qp, rightX, 15, right);
    // The legend's S11 line lies at 33..38: the name starts after it.
    drawNameBetween(qp, name + QStringLiteral(" (dB)"), roundPixel(chartWidth / 2.0) - 20,
                    std::max(10 + metrics.horizontalAdvance(left), 38),
                    std::min(rightX, leftMargin + chartWidth - 20));
    qp.setPen(foregroundColor);
    qp.drawLine(leftMargin, topMargin - 5, leftMargin, topMargin + chartHeight + 5);
    qp.drawLine(leftMargin - 5, topMargin + chartHeight, leftMargin + chartWidth,
                topMargin + chartHeight);
}

void CombinedLogMagChart::drawValues(QPainter &qp) {
    if (!updateFrequencyRange())
        return;
    drawBandsIfEnabled(qp);
    // The first argument is the trace's cache slot. Two traces in one slot would replace each
    // other's reduction at each paint.
    const Trace s11 = gainTrace(0, data(), false), s21 = gainTrace(1, data21(), false);
    const Trace r11 = gainTrace(2, reference(), true), r21 = gainTrace(3, reference21(), true);
    // Traces from -60 to -3 dB turn these seeds into -60..0. With fixed values, or without a
    // finite value, setRange() receives the seeds as they are, minimum above maximum.
    double minimum = 100, maximum = 0;
    double lo = 0, hi = 0;
    if (!fixedValues && finiteExtremes({s11, s21, r11, r21}, &lo, &hi)) {
        minimum = std::min(minimum, lo);
        maximum = std::max(maximum, hi);
    }
    setRange(minimum, maximum);
    drawDbAxis(qp);

    const int right = leftMargin + chartWidth;
    if (!data().empty()) {
        qp.setPen(QPen(opaque(sweepColor), 2));
        qp.drawLine(33, 9, 38, 9);
        qp.setPen(QPen(opaque(secondarySweepColor), 2));
        qp.drawLine(right - 20, 9, right - 15, 9);
    }
    if (!reference().empty()) {
        qp.setPen(QPen(opaque(referenceColor), 2));
        qp.drawLine(33, 14, 38, 14);
        qp.setPen(QPen(opaque(secondaryReferenceColor), 2));
        qp.drawLine(right - 20, 14, right - 15, 14);
    }

    drawTrace(qp, s11, sweepColor);
    drawTrace(qp, s21, secondarySweepColor);
    drawTrace(qp, r11, referenceColor);
    drawTrace(qp, r21, secondaryReferenceColor);
    drawMarkers(qp, s11);
    drawMarkers(qp, s21);
}

// The target must be a CombinedLogMagChart, as createCopy() makes it. The copy shares the S21
// lists through their pointers.
void CombinedLogMagChart::copyTo(Chart *target) const {
    LogMagChart::copyTo(target);
    auto *c = static_cast<CombinedLogMagChart *>(target);
    c->data21_ = data21_;
    c->reference21_ = reference21_;
}
