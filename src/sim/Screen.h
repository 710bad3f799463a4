// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

// The analyser's screen as sent by "capture": RGB565 pixels, most significant byte first, row
// by row from the top; 320 x 240 unless a board's screen is another size.
namespace screen {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kBytes = kWidth * kHeight * 2;

// Corner pixels, so a reader can check its conversion and orientation.
constexpr uint16_t kTopLeft = 0xF800;     // red
constexpr uint16_t kTopRight = 0x07E0;    // green
constexpr uint16_t kBottomLeft = 0x001F;  // blue
constexpr uint16_t kBottomRight = 0xFFFF; // white

// A grid with the S11 (yellow) and S21 (cyan) log magnitude traces of one sweep, one RGB565
// value a pixel, row by row.
std::vector<uint16_t> render_pixels(const DatapointList &s11, const DatapointList &s21,
                                    int width = kWidth, int height = kHeight);
// The same as "capture" sends it.
QByteArray render_screen(const DatapointList &s11, const DatapointList &s21, int width = kWidth,
                         int height = kHeight);
// Pixels as "capture" sends them: two bytes each, most significant first.
QByteArray rgb565_bytes(const std::vector<uint16_t> &pixels);

} // namespace screen
