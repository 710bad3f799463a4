// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/PixelMask.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Counts line and point marks per pixel in a row-major grid and turns the marked pixels into one
// picture. line() clips a segment and hands it to bresenham(), which calls mark() for the pixels
// inside the grid; image() then paints a square for each count that is not zero. marked_ is the
// number of cells holding a mark, so it has to follow every write to cells_. reset() comes before
// marking, because a grid without a size takes no marks.
void PixelMask::reset(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    marked_ = 0;
    cells_.assign(size_t(width_) * size_t(height_), Cell{});
}

void PixelMask::add(const PixelMask &other) {
    if (other.width_ != width_ || other.height_ != height_)
        return;
    // The pass visits every cell, so the total is counted afresh. Sums wrap as unsigned numbers,
    // which lets a -1 held here cancel a 1 from the other grid.
    marked_ = 0;
    for (size_t i = 0; i < cells_.size(); ++i) {
        Cell &c = cells_[i];
        c.marks[0] += other.cells_[i].marks[0];
        c.marks[1] += other.cells_[i].marks[1];
        marked_ += size_t(c.marks[0] || c.marks[1]);
    }
}

// Taking a line back needs the same ends in the same order: (0,0) to (2,1) passes through (1,1),
// but (2,1) to (0,0) passes through (1,0).
void PixelMask::line(QPoint a, QPoint b, int count) {
    if (width_ == 0 || height_ == 0)
        return;
    const auto inside = [this](int x, int y) {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    };
    if (inside(a.x(), a.y()) && inside(b.x(), b.y())) {
        bresenham(a.x(), a.y(), b.x(), b.y(), count);
        return;
    }
    // Clip to the grid first (Liang-Barsky): an end far outside must not cost its distance.
    double x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    // Narrows t0..t1 to the part inside one edge. On a grid 100 wide, x from -50 to 150 gives t0 =
    // 50/200 = 0.25 and t1 = 149/200 = 0.745, so x runs from 0 to 99.
    const auto clip = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!clip(-dx, x0) || !clip(dx, width_ - 1 - x0) || !clip(-dy, y0) ||
        !clip(dy, height_ - 1 - y0))
        return;
    bresenham(int(std::lround(x0 + t0 * dx)), int(std::lround(y0 + t0 * dy)),
              int(std::lround(x0 + t1 * dx)), int(std::lround(y0 + t1 * dy)), count);
}

void PixelMask::bresenham(int ax, int ay, int bx, int by, int count) {
    // Between the two pixel centres; both ends lie on the grid (rounding after clipping may
    // put one just beside it).
    const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    const int ex = std::abs(bx - ax), ey = -std::abs(by - ay);
    int err = ex + ey;
    for (;;) {
        if (ax >= 0 && ay >= 0 && ax < width_ && ay < height_)
            mark(ax, ay, kLine, count);
        if (ax == bx && ay == by)
            break;
        // Both tests use the error from before the step, so x and y can advance together on a
        // diagonal.
        const int e2 = 2 * err;
        if (e2 >= ey) {
            err += ey;
            ax += sx;
        }
        if (e2 <= ex) {
            err += ex;
            ay += sy;
        }
    }
}

QImage PixelMask::image(const QColor &color, int lineWidth, int pointWidth) const {
    QImage out(std::max(1, width_), std::max(1, height_), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (marked_ == 0)
        return out;
    const QRgb pixel = color.rgba();
    const QRgb premultiplied = qPremultiply(pixel);
    // A pen of width w covers the w x w square from (x - w/2, y - w/2), as a point of that
    // pen does.
    const auto square = [&](int x, int y, int w) {
        // At x = 10 a width of 3 covers 9 to 11 and a width of 2 covers 9 and 10. Pixels are
        // overwritten, not blended, so overlapping squares keep a translucent colour even.
        const int x0 = std::max(0, x - w / 2), y0 = std::max(0, y - w / 2);
        const int x1 = std::min(width_ - 1, x - w / 2 + w - 1);
        const int y1 = std::min(height_ - 1, y - w / 2 + w - 1);
        for (int yy = y0; yy <= y1; ++yy) {
            auto *row = reinterpret_cast<QRgb *>(out.scanLine(yy));
            for (int xx = x0; xx <= x1; ++xx)
                row[xx] = premultiplied;
        }
    };
    for (int y = 0; y < height_; ++y) {
        const Cell *cells = cells_.data() + size_t(y) * size_t(width_);
        for (int x = 0; x < width_; ++x) {
            const Cell &m = cells[x];
            if (m.marks[kLine])
                square(x, y, std::max(1, lineWidth));
            if (m.marks[kPoint])
                square(x, y, std::max(1, pointWidth));
        }
    }
    return out;
}
