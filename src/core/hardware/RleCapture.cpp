// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/RleCapture.h"

#include <limits>
#include <vector>

namespace rle_capture {
namespace {

// Going through uchar keeps a byte of 0x80 or more from being sign-extended. The caller makes sure
// that at + 1 lies within the bytes.
unsigned u16(const QByteArray &b, int at) {
    return unsigned(uchar(b[at])) | unsigned(uchar(b[at + 1])) << 8;
}

// Each colour moves to the top of its own byte and the low bits stay zero: 0xFFFF becomes
// 0xFFF8FCF8, opaque.
quint32 argb(unsigned p) {
    return 0xFF000000u + ((p & 0xF800u) << 8) + ((p & 0x07E0u) << 5) + ((p & 0x001Fu) << 3);
}

} // namespace

// Hops from one row count to the next without looking into the runs. Two colours and one row of 3
// data bytes give 10 + 4 + 2 + 3 = 19.
int length(const QByteArray &bytes, int width, int height) {
    if (bytes.size() < HeaderBytes)
        return NeedMore;
    if (u16(bytes, 0) != 0x4D42 || int(u16(bytes, 2)) != width || int(u16(bytes, 4)) != height ||
        uchar(bytes[6]) != 8 || uchar(bytes[7]) != 1)
        return Malformed;
    const int colours = int(u16(bytes, 8));
    if (colours < 1 || colours > 256)
        return Malformed;
    int at = HeaderBytes + 2 * colours;
    for (int row = 0; row < height; ++row) {
        // Also catches the case where the previous row's count led past the end of the bytes.
        if (bytes.size() < at + 2)
            return NeedMore;
        at += 2 + int(u16(bytes, at));
    }
    return bytes.size() < at ? NeedMore : at;
}

ScreenPicture decode(const QByteArray &bytes) {
    if (bytes.size() < HeaderBytes)
        return {};
    const int width = int(u16(bytes, 2)), height = int(u16(bytes, 4));
    // NeedMore and Malformed are negative and so never equal the size. Once this passes, the
    // palette and each row's count and data lie within the bytes, and the reads below rely on
    // that.
    if (width < 1 || height < 1 || length(bytes, width, height) != bytes.size())
        return {};
    // A repeat codes 128 pixels in two bytes: some tens of megabytes of runs can announce more
    // pixels than a picture in memory may hold (2 GiB), and such a picture is none.
    if (qint64(width) * height * 4 > qint64(std::numeric_limits<int>::max()))
        return {};
    const int colours = int(u16(bytes, 8));
    std::vector<quint32> palette(static_cast<size_t>(colours));
    for (int i = 0; i < colours; ++i)
        palette[size_t(i)] = argb(u16(bytes, HeaderBytes + 2 * i));
    ScreenPicture image(width, height);
    int at = HeaderBytes + 2 * colours;
    for (int y = 0; y < height; ++y) {
        const int end = at + 2 + int(u16(bytes, at));
        at += 2;
        quint32 *row = image.row(y);
        int x = 0;
        // Refuses a pixel past the row's width or an index outside the palette; either makes the
        // whole picture null.
        auto put = [&](int index) {
            if (x >= width || index >= colours)
                return false;
            row[x++] = palette[size_t(index)];
            return true;
        };
        while (at < end) {
            const int n = int(static_cast<signed char>(bytes[at++]));
            if (n >= 0) {
                // A run must end within its own row's data, or it would eat the next row's count.
                if (at + n + 1 > end)
                    return {};
                for (int i = 0; i <= n; ++i)
                    if (!put(uchar(bytes[at++])))
                        return {};
            } else if (n != -128) {
                if (at >= end)
                    return {};
                const int index = uchar(bytes[at++]);
                // The header byte 0xFE is -2 and gives 1 + 2 = 3 pixels.
                for (int i = 0; i < 1 - n; ++i)
                    if (!put(index))
                        return {};
            }
        }
        // Too many pixels already failed in put(), so this catches a row that ends short.
        if (x != width)
            return {};
    }
    return image;
}

} // namespace rle_capture
