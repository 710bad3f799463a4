// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

// Chart pictures on disk. The format follows the file's suffix (png when there is none); the
// file is replaced only when the whole picture was written, so a failed save keeps the old one.
// False with `error` filled when the picture cannot be encoded or written.
bool savePicture(const QImage &image, const QString &path, QString *error);
