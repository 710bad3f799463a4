#include "sim/Screen.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace screen {
namespace {

constexpr uint16_t kGrid = 0x4208;  // dark grey
constexpr uint16_t kFrame = 0x8410; // grey
constexpr uint16_t kYellow = 0xFFE0;
constexpr uint16_t kCyan = 0x07FF;

// The chart area and its scale: 0 dB at the top, -80 dB at the bottom.
constexpr int kLeft = 10, kTop = 10, kRight = 309, kBottom = 229;
constexpr double kTopDb = 0.0, kBottomDb = -80.0;

class Canvas {
public:
    Canvas()
        : pixels_(size_t(kWidth) * kHeight, 0) {}
    void set(int x, int y, uint16_t colour) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
            pixels_[size_t(y) * kWidth + x] = colour;
    }
    void line(int x0, int y0, int x1, int y1, uint16_t colour) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (true) {
            set(x0, y0, colour);
            if (x0 == x1 && y0 == y1)
                break;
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
    QByteArray bytes() const {
        QByteArray out(kBytes, '\0');
        for (size_t i = 0; i < pixels_.size(); ++i) {
            out[int(2 * i)] = char(pixels_[i] >> 8);
            out[int(2 * i + 1)] = char(pixels_[i] & 0xFF);
        }
        return out;
    }

private:
    std::vector<uint16_t> pixels_;
};

int yFromDb(double db) {
    const double t = (kTopDb - std::clamp(db, kBottomDb, kTopDb)) / (kTopDb - kBottomDb);
    return kTop + int(std::lround(t * (kBottom - kTop)));
}

void trace(Canvas &canvas, const DatapointList &points, uint16_t colour) {
    if (points.size() < 2)
        return;
    int lastX = 0, lastY = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double mag = std::abs(points[i].z());
        const double db = mag > 0 ? 20.0 * std::log10(mag) : kBottomDb;
        const int x = kLeft + int(i * (kRight - kLeft) / (points.size() - 1));
        const int y = yFromDb(db);
        if (i > 0)
            canvas.line(lastX, lastY, x, y, colour);
        lastX = x;
        lastY = y;
    }
}

} // namespace

QByteArray render_screen(const DatapointList &s11, const DatapointList &s21) {
    Canvas canvas;
    for (int i = 0; i <= 10; ++i) {
        const int x = kLeft + i * (kRight - kLeft) / 10;
        canvas.line(x, kTop, x, kBottom, i == 0 || i == 10 ? kFrame : kGrid);
    }
    for (int i = 0; i <= 8; ++i) {
        const int y = kTop + i * (kBottom - kTop) / 8;
        canvas.line(kLeft, y, kRight, y, i == 0 || i == 8 ? kFrame : kGrid);
    }
    trace(canvas, s21, kCyan);
    trace(canvas, s11, kYellow);
    canvas.set(0, 0, kTopLeft);
    canvas.set(kWidth - 1, 0, kTopRight);
    canvas.set(0, kHeight - 1, kBottomLeft);
    canvas.set(kWidth - 1, kHeight - 1, kBottomRight);
    return canvas.bytes();
}

} // namespace screen
