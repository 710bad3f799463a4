// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// The compressed screen that "capture rle" sends, little-endian throughout: u16 0x4D42, u16
// width, u16 height, u8 8 (bits a pixel), u8 1 (compression); u16 palette size and that many
// RGB565 colours; then each row as u16 byte count and the row's palette indices, packbits
// coded. Empty when the picture holds more than 256 colours.
namespace screen {

QByteArray encode_rle(const std::vector<uint16_t> &pixels, int width, int height);

} // namespace screen
