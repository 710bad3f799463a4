// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <vector>

// The pixels a trace covers on a widget-sized grid: its points and the lines between them,
// counted per pixel. A trace of a million points costs one pass to mark and, when painted, one
// picture of the widget's size; pixels a trace crosses many times are drawn once. Marks can be
// taken back one by one (a replaced segment's old points and lines), leaving every pixel that
// another mark still covers.
class PixelMask {
public:
    // An empty grid of `width` x `height` pixels.
    void reset(int width, int height);
    // Marks a point's pixel (`count` -1 takes a mark back).
    void point(QPoint at, int count = 1) {
        if (at.x() >= 0 && at.y() >= 0 && at.x() < width_ && at.y() < height_)
            mark(at.x(), at.y(), kPoint, count);
    }
    // Marks the pixels of the line from a to b (one pixel wide, clipped to the grid).
    void line(QPoint a, QPoint b, int count = 1);
    bool empty() const { return marked_ == 0; }
    // Adds another grid's marks (of the same size), as if they had been made here.
    void add(const PixelMask &other);

    // The picture of the marks in `color`: lines `lineWidth` and points `pointWidth` pixels
    // wide, as a pen of that width would draw them; transparent elsewhere.
    QImage image(const QColor &color, int lineWidth, int pointWidth) const;

private:
    static constexpr int kLine = 0;
    static constexpr int kPoint = 1;
    void bresenham(int ax, int ay, int bx, int by, int count);
    void mark(int x, int y, int what, int count) {
        Cell &c = cells_[size_t(y) * size_t(width_) + size_t(x)];
        const bool was = c.marks[0] || c.marks[1];
        c.marks[what] += uint32_t(count);
        const bool is = c.marks[0] || c.marks[1];
        marked_ += size_t(is) - size_t(was);
    }
    // How many lines and points cover the pixel.
    struct Cell {
        uint32_t marks[2] = {0, 0};
    };

    int width_ = 0;
    int height_ = 0;
    size_t marked_ = 0;
    std::vector<Cell> cells_;
};
