// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Screen.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace screen {
namespace {

// Draws two traces of magnitude in dB over a grid and returns the picture as RGB565 pixels or as
// bytes. The renderer lays down grid, traces and corner pixels in that order on one canvas, and
// later drawing overwrites earlier. Each trace maps its points to pixel positions inside the
// margin and joins them with straight lines. The byte form is made from the finished pixels.
constexpr uint16_t kGrid = 0x4208;  // dark grey
constexpr uint16_t kFrame = 0x8410; // grey
constexpr uint16_t kYellow = 0xFFE0;
constexpr uint16_t kCyan = 0x07FF;

// The chart's scale: 0 dB at the top, -80 dB at the bottom; a 10-pixel margin all round.
constexpr int kMargin = 10;
constexpr double kTopDb = 0.0, kBottomDb = -80.0;

class Canvas {
public:
    Canvas(int width, int height)
        : width_(width)
        , height_(height)
        , pixels_(size_t(width) * size_t(height), 0) {}
    int width() const { return width_; }
    int height() const { return height_; }
    // Points outside the picture are dropped here, so line() needs no clipping of its own.
    void set(int x, int y, uint16_t colour) {
        if (x >= 0 && x < width_ && y >= 0 && y < height_)
            pixels_[size_t(y) * size_t(width_) + size_t(x)] = colour;
    }
    // Bresenham's algorithm in integers, both end points included. dy is kept negative, so err
    // balances the two axes for any slope.
    void line(int x0, int y0, int x1, int y1, uint16_t colour) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (true) {
            set(x0, y0, colour);
            if (x0 == x1 && y0 == y1)
                break;
            // Both tests use this one value, taken before err changes, so a single pass can step
            // in x and y together for a diagonal move.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // Moves the pixels out, so the canvas must not be drawn on afterwards.
    std::vector<uint16_t> take() { return std::move(pixels_); }

private:
    int width_, height_;
    std::vector<uint16_t> pixels_;
};

// Values beyond the scale are clamped to its edge. With top 10 and bottom 229, -20 dB gives t =
// 0.25 and row 65.
int yFromDb(double db, int top, int bottom) {
    const double t = (kTopDb - std::clamp(db, kBottomDb, kTopDb)) / (kTopDb - kBottomDb);
    return top + int(std::lround(t * (bottom - top)));
}

void trace(Canvas &canvas, const DatapointList &points, uint16_t colour) {
    // One point makes no line, and the x step below divides by size - 1.
    if (points.size() < 2)
        return;
    const int kLeft = kMargin, kTop = kMargin;
    const int kRight = canvas.width() - 1 - kMargin, kBottom = canvas.height() - 1 - kMargin;
    int lastX = 0, lastY = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double mag = std::abs(points[i].z());
        const double db = mag > 0 ? 20.0 * std::log10(mag) : kBottomDb;
        // Points are spaced evenly by index, not by frequency; the last lands exactly on the right
        // edge.
        const int x = kLeft + int(i * (kRight - kLeft) / (points.size() - 1));
        const int y = yFromDb(db, kTop, kBottom);
        if (i > 0)
            canvas.line(lastX, lastY, x, y, colour);
        lastX = x;
        lastY = y;
    }
}

} // namespace

std::vector<uint16_t> render_pixels(const DatapointList &s11, const DatapointList &s21, int width,
                                    int height) {
    Canvas canvas(width, height);
    const int kLeft = kMargin, kTop = kMargin;
    const int kRight = width - 1 - kMargin, kBottom = height - 1 - kMargin;
    for (int i = 0; i <= 10; ++i) {
        // Multiplying before dividing keeps rounding from adding up: for a width of 320 the lines
        // start at 10 and 39 and end exactly at 309.
        const int x = kLeft + i * (kRight - kLeft) / 10;
        canvas.line(x, kTop, x, kBottom, i == 0 || i == 10 ? kFrame : kGrid);
    }
    for (int i = 0; i <= 8; ++i) {
        const int y = kTop + i * (kBottom - kTop) / 8;
        canvas.line(kLeft, y, kRight, y, i == 0 || i == 8 ? kFrame : kGrid);
    }
    // S11 is drawn second, so it covers S21 where they meet.
    trace(canvas, s21, kCyan);
    trace(canvas, s11, kYellow);
    canvas.set(0, 0, kTopLeft);
    canvas.set(width - 1, 0, kTopRight);
    canvas.set(0, height - 1, kBottomLeft);
    canvas.set(width - 1, height - 1, kBottomRight);
    return canvas.take();
}

QByteArray rgb565_bytes(const std::vector<uint16_t> &pixels) {
    QByteArray out(int(pixels.size() * 2), '\0');
    for (size_t i = 0; i < pixels.size(); ++i) {
        // High byte first, the opposite of the RLE screen's order: 0xFFE0 becomes FF E0.
        out[int(2 * i)] = char(pixels[i] >> 8);
        out[int(2 * i + 1)] = char(pixels[i] & 0xFF);
    }
    return out;
}

QByteArray render_screen(const DatapointList &s11, const DatapointList &s21, int width,
                         int height) {
    return rgb565_bytes(render_pixels(s11, s21, width, height));
}

} // namespace screen
