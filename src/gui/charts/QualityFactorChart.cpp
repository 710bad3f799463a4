#include "gui/charts/QualityFactorChart.h"

#include <QPainter>

#include <cmath>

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

QVector<double> QualityFactorChart::valueAtPosition(int y) const {
    return {maxQ - double(y - topMargin) / chartHeight * span};
}

void QualityFactorChart::drawChart(QPainter &qp) {
    FrequencyChart::drawChart(qp);
    if (fixedValues) {
        minQ = minDisplayValue;
        maxQ = maxDisplayValue;
    } else {
        double largest = 0;
        for (const Datapoint &p : data()) {
            const double q = p.qFactor();
            if (std::isfinite(q))
                largest = std::max(largest, q);
        }
        minQ = ChartNumber::whole(0);
        maxQ = qualityTop(largest);
    }
    span = maxQ - minQ;
    if (span == 0 || !std::isfinite(span)) {
        span = 0;
        return;
    }
    const int n = chartHeight / 60;
    for (int i = 0; i < n; ++i) {
        const ChartNumber q = ChartNumber::real(minQ + i * span / n);
        const int y = valueRow(q, maxQ, span, topMargin, chartHeight);
        qp.setPen(textColor);
        qp.drawText(3, y + 3, qualityText(q));
        qp.setPen(foregroundColor);
        drawHorizontalLine(qp, y);
    }
    drawValueEnds(qp, qualityText(maxQ), 35, QString());
}

void QualityFactorChart::drawValues(QPainter &qp) {
    if ((data().empty() && reference().empty()) || span == 0)
        return;
    updateFrequencyRange();
    drawBandsIfEnabled(qp);
    drawFrequencyTicks(qp);
    drawData(qp, sweepColor);
    drawData(qp, reference(), referenceColor, defaultRow());
    drawMarkers(qp);
}
