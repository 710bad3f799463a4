// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/ScreenImage.h"

QImage screenImage(const ScreenPicture &picture) {
    if (picture.isNull())
        return {};
    // The picture's pixels already have the image's layout; the copy owns them.
    return QImage(reinterpret_cast<const uchar *>(picture.pixels.data()), picture.width,
                  picture.height, picture.width * 4, QImage::Format_ARGB32)
        .copy();
}
