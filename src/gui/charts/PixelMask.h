// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <vector>

// The pixels a trace covers on a widget-sized grid: its points and the lines between them,
// marked once each. A trace of a million points costs one pass to mark and, when painted, one
// picture of the widget's size; pixels a trace crosses many times are drawn once.
class PixelMask {
public:
    // An empty grid of `width` x `height` pixels.
    void reset(int width, int height);
    // Marks a point's pixel.
    void point(QPoint at) {
        if (at.x() >= 0 && at.y() >= 0 && at.x() < width_ && at.y() < height_)
            mark(at.x(), at.y(), kPoint);
    }
    // Marks the pixels of the line from a to b (one pixel wide, clipped to the grid).
    void line(QPoint a, QPoint b);
    bool empty() const { return marked_ == 0; }

    // The picture of the marks in `color`: lines `lineWidth` and points `pointWidth` pixels
    // wide, as a pen of that width would draw them; transparent elsewhere.
    QImage image(const QColor &color, int lineWidth, int pointWidth) const;

private:
    static constexpr uint8_t kLine = 1;
    static constexpr uint8_t kPoint = 2;
    void bresenham(int ax, int ay, int bx, int by);
    void mark(int x, int y, uint8_t what) {
        uint8_t &m = cells_[size_t(y) * size_t(width_) + size_t(x)];
        marked_ += m == 0;
        m |= what;
    }

    int width_ = 0;
    int height_ = 0;
    size_t marked_ = 0;
    std::vector<uint8_t> cells_;
};
