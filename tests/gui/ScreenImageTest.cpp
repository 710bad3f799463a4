// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/ScreenImage.h"
#include "core/hardware/NanoVNA.h"

#include <gtest/gtest.h>

#include <QByteArray>

TEST(ScreenImage, KeepsEveryPixelAndANullPictureStaysNull) {
    // Three by two RGB565 pixels, most significant byte first: red, green, blue, white, black,
    // and the darkest grey.
    const quint16 pixels[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x0821};
    QByteArray raw;
    for (quint16 p : pixels)
        raw += char(p >> 8), raw += char(p & 0xFF);
    const ScreenPicture picture = NanoVNA::imageFromRgb565(raw, 3, 2);
    const QImage image = screenImage(picture);
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(image.pixel(0, 0), 0xFFF80000u);
    EXPECT_EQ(image.pixel(2, 1), 0xFF080408u);

    EXPECT_TRUE(screenImage(ScreenPicture()).isNull());
    EXPECT_TRUE(screenImage(NanoVNA::imageFromRgb565(raw.left(11), 3, 2)).isNull());
}
