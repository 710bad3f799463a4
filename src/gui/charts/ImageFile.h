// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QImage;

// Pictures on disk: the image half of core's files, here because encoding needs Qt's GUI library.
namespace files {

// The image format for a file name's extension ("png" for "shot.PNG"), "png" when the name has
// none, and empty when no image writer knows the extension.
QByteArray image_format(const QString &path);

// Encodes `image` in the format of the extension and writes it through AtomicFile; false with
// the reason in `error` (an unknown extension, an image that cannot be encoded, a failed write).
bool write_image(const QString &path, const QImage &image, QString *error = nullptr);

} // namespace files
