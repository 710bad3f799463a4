// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/ScreenPicture.h"

#include <QByteArray>

// The compressed screen of "capture rle", little-endian: u16 0x4D42, u16 width, u16 height,
// u8 8 (bits a pixel), u8 1 (compression); u16 palette size and that many RGB565 colours; then
// each row as u16 byte count and its palette indices, packbits coded (a header n of 0 to 127
// takes n + 1 bytes as they are, -1 to -127 repeats the next byte 1 - n times, -128 is
// nothing).
namespace rle_capture {

constexpr int HeaderBytes = 10; // through the palette size
constexpr int NeedMore = -1;
constexpr int Malformed = -2;

// The whole picture's length once enough of it is here to tell; NeedMore before, Malformed
// when it is no such picture (or not `width` x `height`).
int length(const QByteArray &bytes, int width, int height);
// The picture; null when `bytes` is not exactly one whole, well-formed picture.
ScreenPicture decode(const QByteArray &bytes);

} // namespace rle_capture
