// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QtGlobal>

#include <vector>

// A picture of the analyser's screen, kept free of any drawing library so the drivers need none:
// rows from the top, each pixel 0xAARRGGBB (the layout of an ARGB32 image).
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<quint32> pixels;

    ScreenPicture() = default;
    // Room for width x height pixels, all zero.
    ScreenPicture(int w, int h)
        : width(w)
        , height(h)
        , pixels(size_t(w) * size_t(h)) {}

    bool isNull() const { return pixels.empty(); }
    QSize size() const { return isNull() ? QSize() : QSize(width, height); }
    quint32 pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    quint32 *row(int y) { return pixels.data() + size_t(y) * size_t(width); }
};
