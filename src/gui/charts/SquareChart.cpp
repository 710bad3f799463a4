// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/SquareChart.h"

#include "core/touchstone/ParallelChunks.h"

#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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
    // The imaginary part is subtracted because pixel rows grow downwards. In a widget of 290 by
    // 290 with a chart size of 250, the value 1 lies at (270, 145) and the value i at (145, 20).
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

std::array<int, 5> SquareChart::shape() const {
    return {width(), height(), chartWidth, chartHeight, int(drawLines)};
}

QPoint SquareChart::pixel(const Datapoint &p) const {
    const double halfW = width() / 2.0, halfH = height() / 2.0;
    const double rx = chartWidth / 2.0, ry = chartHeight / 2.0;
    return QPoint(truncPixel(halfW + p.re * rx), truncPixel(halfH - p.im * ry));
}

namespace {
// More threads mark no faster (the grids' memory and their adding up grow with them); below
// some hundred thousand points, starting them costs what they save.
constexpr size_t kMaxMarkingThreads = 4;
constexpr size_t kMinPointsToShare = 250000;
} // namespace

void SquareChart::markSweep(const DatapointList &points, size_t from, size_t to, int count) {
    markSweep(sweep_.mask, points, from, to, count);
}

void SquareChart::markWholeSweep() {
    const DatapointList &points = data();
    const size_t n = points.size();
    // Marks are counts, so grids marked apart add up to the grid of one pass; each chunk's
    // first point still draws its line from the point before. The threads read the list and
    // write their own grid; the widget is not touched until all are done.
    const size_t chunks =
        std::min<size_t>(kMaxMarkingThreads, ParallelChunks::chunksFor(n * sizeof(Datapoint)));
    if (chunks <= 1 || n < kMinPointsToShare) {
        markSweep(sweep_.mask, points, 0, n, 1);
        return;
    }
    std::vector<PixelMask> parts(chunks - 1);
    for (PixelMask &part : parts)
        part.reset(width(), height());
    auto work = [&](size_t i) {
        markSweep(i == 0 ? sweep_.mask : parts[i - 1], points, n * i / chunks, n * (i + 1) / chunks,
                  1);
    };
    ParallelChunks::run(chunks, work);
    for (const PixelMask &part : parts)
        sweep_.mask.add(part);
}

void SquareChart::markSweep(PixelMask &mask, const DatapointList &points, size_t from, size_t to,
                            int count) const {
    const double halfW = width() / 2.0, halfH = height() / 2.0;
    const double rx = chartWidth / 2.0, ry = chartHeight / 2.0;
    const bool lines = drawLines;
    const auto pixel = [=](const Datapoint &p) {
        return QPoint(truncPixel(halfW + p.re * rx), truncPixel(halfH - p.im * ry));
    };
    // Datapoint::finite, spelt out: this loop runs once a point of a million.
    const auto finite = [](const Datapoint &p) {
        return std::isfinite(p.re) && std::isfinite(p.im);
    };
    // A missing point (not a number) is not drawn and breaks the line. What a point marks
    // depends on it and its predecessor alone, so a segment's marks can be taken back.
    bool havePrevious = from > 0 && finite(points[from - 1]);
    QPoint previous = havePrevious ? pixel(points[from - 1]) : QPoint();
    for (size_t i = from; i < to; ++i) {
        const Datapoint &p = points[i];
        if (!finite(p)) {
            havePrevious = false;
            continue;
        }
        const QPoint at = pixel(p);
        // The same pixel again draws nothing new.
        if (!havePrevious || previous != at) {
            mask.point(at, count);
            if (lines && havePrevious)
                mask.line(previous, at, count);
        }
        havePrevious = true;
        previous = at;
    }
}

void SquareChart::setData(ListPtr points, const SweepChange &change) {
    // Marks are kept only while they show the list set before, and not for a hidden chart.
    const bool current = reducedVersion_ == dataVersion() && reducedShape_ == shape() &&
                         !(deferWhileHidden && isHidden());
    const ListPtr old = dataPtr();
    Chart::setData(std::move(points), change);
    const size_t n = data().size(), before = old->size();
    if (!current || change.whole() || n < before)
        return;
    const size_t from = std::min(change.beginIn(n), before);
    const size_t to = n > before ? n : change.endIn(n);
    if (from < to) {
        // The first point after the change marks by its new predecessor.
        markSweep(*old, from, std::min(to + 1, before), -1);
        markSweep(data(), from, std::min(to + 1, n), 1);
        sweep_.image = QImage();
    }
    reducedVersion_ = dataVersion();
}

void SquareChart::reduceToPixels() {
    const std::array<int, 5> now = shape();
    if (reducedVersion_ != dataVersion() || reducedShape_ != now) {
        reducedVersion_ = dataVersion();
        reducedShape_ = now;
        sweep_ = {};
        sweep_.mask.reset(width(), height());
        markWholeSweep();
        reducedReference_ = ~uint64_t(0);
    }
    reduceReference();
}

void SquareChart::reduceReference() {
    const DatapointList &ref = reference();
    const DatapointList &range = data().empty() ? ref : data();
    const std::array<int64_t, 2> span =
        range.empty() ? std::array<int64_t, 2>{}
                      : std::array<int64_t, 2>{range.front().freq, range.back().freq};
    if (reducedReference_ == referenceVersion() && reducedRange_ == span)
        return;
    reducedReference_ = referenceVersion();
    reducedRange_ = span;
    reference_ = {};
    reference_.mask.reset(width(), height());
    if (ref.empty())
        return;
    const int64_t fmin = span[0], fmax = span[1];
    // A reference line reaches back to the previous point even when that one was skipped for
    // its frequency (not when it is missing).
    for (size_t i = 0; i < ref.size(); ++i) {
        if (ref[i].freq < fmin || ref[i].freq > fmax || !ref[i].finite())
            continue;
        const QPoint at = pixel(ref[i]);
        reference_.mask.point(at);
        if (drawLines && i > 0 && ref[i - 1].finite())
            reference_.mask.line(pixel(ref[i - 1]), at);
    }
}

void SquareChart::drawPixels(QPainter &qp, PixelTrace &t, const QColor &color) {
    if (t.mask.empty())
        return;
    const std::array<int, 3> pens{int(color.rgba()), lineThickness, pointSize};
    if (t.image.isNull() || t.pens != pens) {
        t.image = t.mask.image(color, lineThickness, pointSize);
        t.pens = pens;
    }
    qp.drawImage(0, 0, t.image);
}

void SquareChart::drawValues(QPainter &qp) {
    if (data().empty() && reference().empty())
        return;
    reduceToPixels();
    drawPixels(qp, sweep_, sweepColor);
    drawPixels(qp, reference_, referenceColor);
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
    // With only the right button held, the event is left to the parent and the marker stays put.
    if (event->buttons() == Qt::RightButton) {
        event->ignore();
        return;
    }
    // Relative to the chart square and used only for the bounds test; the search below works in
    // widget coordinates.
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
        // The strict comparison keeps the first of equally near points and passes over points
        // whose distance is NaN.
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
