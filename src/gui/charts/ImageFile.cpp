// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/ImageFile.h"

#include "core/files/AtomicFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

namespace files {

// Saves a picture in the format its file extension names. write_image asks image_format first,
// encodes into memory and hands the finished bytes to write_file, so a failure before that last
// step leaves an existing file at the path untouched.
QByteArray image_format(const QString &path) {
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix.isEmpty())
        return QByteArrayLiteral("png");
    // The list depends on the image plugins Qt finds at run time, so a common extension can still
    // be refused.
    return QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray();
}

bool write_image(const QString &path, const QImage &image, QString *error) {
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QByteArray format = image_format(path);
    if (format.isEmpty())
        return fail(QStringLiteral("No image format is known for the extension \"%1\"")
                        .arg(QFileInfo(path).suffix()));
    if (image.isNull())
        return fail(QStringLiteral("There is no picture to save"));
    // Encoded in memory first: image writers do not all report a failed write.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is passed by name because a buffer has no file name to take it from.
    if (!image.save(&buffer, format.constData()))
        return fail(QStringLiteral("The picture could not be encoded as %1")
                        .arg(QString::fromLatin1(format.toUpper())));
    return write_file(path, bytes, error);
}

} // namespace files
