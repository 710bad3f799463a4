#include "gui/charts/SquareChart.h"

#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

SquareChart::SquareChart(const QString &name_, QWidget *parent)
    : Chart(name_, parent) {
    // The square sits centred in whatever room the chart gets; a width that followed the
    // height would widen the main window beyond the screen.
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    chartWidth = 250;
    chartHeight = 250;
    setMinimumSize(chartWidth + 40, chartHeight + 40);
    QPalette p = palette();
    p.setColor(backgroundRole(), backgroundColor);
    setPalette(p);
    setAutoFillBackground(true);
}

QPointF SquareChart::planePosition(double re, double im) const {
    return {width() / 2.0 + re * chartWidth / 2.0, height() / 2.0 - im * chartHeight / 2.0};
}

int SquareChart::getXPosition(const Datapoint &p) const {
    return truncPixel(planePosition(p.re, p.im).x());
}

int SquareChart::getYPosition(const Datapoint &p) const {
    return truncPixel(planePosition(p.re, p.im).y());
}

void SquareChart::paintEvent(QPaintEvent *) {
    QPainter qp(this);
    drawGrid(qp);
    drawValues(qp);
}

void SquareChart::drawValues(QPainter &qp) {
    if (data().empty() && reference().empty())
        return;
    const auto pixel = [this](const Datapoint &p) {
        const QPointF at = planePosition(p.re, p.im);
        return QPoint(truncPixel(at.x()), truncPixel(at.y()));
    };
    const QPen pointPen(sweepColor, pointSize);
    points_.clear();
    run_.clear();
    const auto flush = [&] {
        if (run_.size() >= 2)
            qp.drawPolyline(run_.constData(), run_.size());
        run_.clear();
    };
    // A missing point (not a number) is not drawn and breaks the line.
    qp.setPen(QPen(sweepColor, lineThickness));
    for (const Datapoint &p : data()) {
        if (!p.finite()) {
            flush();
            continue;
        }
        const QPoint at = pixel(p);
        points_.append(at);
        if (drawLines)
            run_.append(at);
    }
    flush();
    qp.setPen(pointPen);
    qp.drawPoints(points_.constData(), points_.size());

    const DatapointList &range = data().empty() ? reference() : data();
    const int64_t fmin = range.front().freq, fmax = range.back().freq;
    const DatapointList &ref = reference();
    points_.clear();
    run_.clear();
    qp.setPen(QPen(referenceColor, lineThickness));
    // A reference line reaches back to the previous point even when that one was skipped for
    // its frequency (not when it is missing).
    for (size_t i = 0; i < ref.size(); ++i) {
        if (ref[i].freq < fmin || ref[i].freq > fmax || !ref[i].finite()) {
            flush();
            continue;
        }
        const QPoint at = pixel(ref[i]);
        points_.append(at);
        if (drawLines) {
            if (run_.isEmpty() && i > 0 && ref[i - 1].finite())
                run_.append(pixel(ref[i - 1]));
            run_.append(at);
        }
    }
    flush();
    qp.setPen(QPen(referenceColor, pointSize));
    qp.drawPoints(points_.constData(), points_.size());

    const QList<Marker *> &list = markers();
    for (int k = 0; k < list.size(); ++k) {
        if (const Datapoint *p = markerPoint(list[k]))
            drawMarker(getPosition(*p), qp, list[k]->color, k + 1);
    }
}

void SquareChart::resizeEvent(QResizeEvent *event) {
    Chart::resizeEvent(event);
    chartWidth = chartHeight = std::min(width(), height()) - 40;
    update();
}

void SquareChart::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() == Qt::RightButton) {
        event->ignore();
        return;
    }
    const double absx = event->x() - (width() - chartWidth) / 2.0;
    const double absy = event->y() - (height() - chartHeight) / 2.0;
    if (absx < 0 || absx > chartWidth || absy < 0 || absy > chartHeight ||
        (data().empty() && reference().empty())) {
        event->ignore();
        return;
    }
    const DatapointList &target = data().empty() ? reference() : data();
    size_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < target.size(); ++i) {
        const QPointF at = planePosition(target[i].re, target[i].im);
        const double d = std::hypot(at.x() - event->x(), at.y() - event->y());
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    if (Marker *m = getActiveMarker()) {
        const QString text = QString::number(target[nearest].freq);
        m->setFrequency(text);
        m->frequencyInput->setText(text);
    }
}
