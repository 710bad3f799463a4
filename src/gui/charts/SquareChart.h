// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/Chart.h"
#include "gui/charts/PixelMask.h"

#include <QVector>

#include <array>

// The base of the charts that plot the complex value itself in a square: the unit circle of
// diameter chartWidth (= chartHeight) pixels centred in the widget. It draws the sweep and the
// reference (the reference only within the sweep's frequency range) and moves the active marker
// to the point nearest to the pointer in the plane. No zoom, no axis modes, no bands.
class SquareChart : public Chart {
    Q_OBJECT
public:
    explicit SquareChart(const QString &name = QString(), QWidget *parent = nullptr);

    // The real-valued position of a complex value: centre plus value times the radius.
    QPointF planePosition(double re, double im) const;
    int getXPosition(const Datapoint &point) const override;
    int getYPosition(const Datapoint &point) const override;
    // Takes the replaced points' marks back and marks the new ones, while the old list is
    // still at hand.
    void setData(ListPtr points, const SweepChange &change) override;
    using Chart::setData;

    // Centre of the unit circle (truncated widget centre).
    int cx() const { return width() / 2; }
    int cy() const { return height() / 2; }

protected:
    virtual void drawGrid(QPainter &painter) = 0;
    void drawValues(QPainter &painter);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // A trace reduced to the pixels it covers, and its picture in the current pens.
    struct PixelTrace {
        PixelMask mask;
        QImage image;
        std::array<int, 3> pens{};
    };
    // Maps the sweep and the reference to pixels once per data change and size.
    void reduceToPixels();
    std::array<int, 5> shape() const;
    QPoint pixel(const Datapoint &p) const;
    // Adds (`count` 1) or takes back (-1) the marks of points [from, to) and of the lines that
    // reach them from their predecessors.
    void markSweep(const DatapointList &points, size_t from, size_t to, int count);
    void markSweep(PixelMask &mask, const DatapointList &points, size_t from, size_t to,
                   int count) const;
    // Marks the whole sweep afresh: a long one in chunks on several threads.
    void markWholeSweep();
    void reduceReference();
    void drawPixels(QPainter &painter, PixelTrace &trace, const QColor &color);

    PixelTrace sweep_;
    PixelTrace reference_;
    uint64_t reducedVersion_ = ~uint64_t(0);
    std::array<int, 5> reducedShape_{};
    // What the reference marks were made for: the reference and the sweep's frequency range.
    uint64_t reducedReference_ = ~uint64_t(0);
    std::array<int64_t, 2> reducedRange_{};
};
