// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/RleScreen.h"

#include <map>

namespace screen {
namespace {

// Packs a picture of 16-bit colours into a palette followed by run-length coded rows. The encoder
// first walks the pixels to build the palette, then turns each row into one-byte indices and packs
// it on its own, so no run crosses a row end. Multi-byte numbers go out low byte first.
void put16(QByteArray &out, unsigned v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// Packbits: a header n of 0..127 takes n + 1 bytes as they are; -1..-127 repeats the next byte
// 1 - n times.
QByteArray packbits(const QByteArray &row) {
    QByteArray out;
    int i = 0;
    const int n = row.size();
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out += char(1 - run);
            out += row[i];
            i += run;
            continue;
        }
        // A literal stretch stops just before the next equal pair, leaving it to be coded as a
        // run: 5 5 5 7 8 8 becomes -2 5, 0 7, -1 8.
        int literal = 1;
        while (i + literal < n && literal < 128 &&
               !(i + literal + 1 < n && row[i + literal] == row[i + literal + 1]))
            ++literal;
        out += char(literal - 1);
        out += row.mid(i, literal);
        i += literal;
    }
    return out;
}

} // namespace

QByteArray encode_rle(const std::vector<uint16_t> &pixels, int width, int height) {
    // Indices follow first appearance; emplace refuses a colour already seen, so the palette holds
    // no duplicates.
    std::map<uint16_t, int> index;
    std::vector<uint16_t> palette;
    for (uint16_t p : pixels)
        if (index.emplace(p, int(palette.size())).second)
            palette.push_back(p);
    // An index must fit in one byte.
    if (palette.size() > 256)
        return {};
    QByteArray out;
    put16(out, 0x4D42);
    put16(out, unsigned(width));
    put16(out, unsigned(height));
    out += char(8);
    out += char(1);
    put16(out, unsigned(palette.size()));
    for (uint16_t colour : palette)
        put16(out, colour);
    QByteArray row(width, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[x] = char(index[pixels[size_t(y) * size_t(width) + size_t(x)]]);
        const QByteArray packed = packbits(row);
        put16(out, unsigned(packed.size()));
        out += packed;
    }
    return out;
}

} // namespace screen
