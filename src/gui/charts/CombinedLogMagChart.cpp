#include "gui/charts/CombinedLogMagChart.h"

#include <QPainter>

#include <cmath>

namespace {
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

void CombinedLogMagChart::setCombinedData(ListPtr s11, ListPtr s21) {
    data21_ = orEmpty(std::move(s21));
    setData(std::move(s11));
}

void CombinedLogMagChart::setCombinedReference(const DatapointList &s11, const DatapointList &s21) {
    setCombinedReference(share(s11), share(s21));
}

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
    qp.drawText(roundPixel(chartWidth / 2.0) - 20, 15, name + QStringLiteral(" (dB)"));
    qp.drawText(10, 15, QStringLiteral("S11"));
    drawTextInside(qp, leftMargin + chartWidth - 8, 15, QStringLiteral("S21"));
    qp.setPen(foregroundColor);
    qp.drawLine(leftMargin, topMargin - 5, leftMargin, topMargin + chartHeight + 5);
    qp.drawLine(leftMargin - 5, topMargin + chartHeight, leftMargin + chartWidth,
                topMargin + chartHeight);
}

void CombinedLogMagChart::drawValues(QPainter &qp) {
    if (!updateFrequencyRange())
        return;
    drawBandsIfEnabled(qp);
    double minimum = 100, maximum = 0;
    const auto widen = [&](const Datapoint &p) {
        const double v = logMag(p);
        if (!std::isfinite(v))
            return;
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    };
    if (!fixedValues) {
        for (const DatapointList *l : {&data(), &data21()})
            for (const Datapoint &p : *l)
                widen(p);
        for (const DatapointList *l : {&reference(), &reference21()})
            for (const Datapoint &p : *l)
                if (p.freq >= fstart && p.freq <= fstop)
                    widen(p);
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

    const RowFunction row = [this](size_t, const Datapoint &p) { return getYPosition(p); };
    drawData(qp, data(), sweepColor, row);
    drawData(qp, data21(), secondarySweepColor, row);
    drawData(qp, reference(), referenceColor, row);
    drawData(qp, reference21(), secondaryReferenceColor, row);
    drawMarkers(qp, data(), row);
    drawMarkers(qp, data21(), row);
}

void CombinedLogMagChart::copyTo(Chart *target) const {
    LogMagChart::copyTo(target);
    auto *c = static_cast<CombinedLogMagChart *>(target);
    c->data21_ = data21_;
    c->reference21_ = reference21_;
}
