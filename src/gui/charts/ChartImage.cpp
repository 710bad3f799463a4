// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/ChartImage.h"

#include "gui/charts/ImageFile.h"

// Refuses a null image before anything reaches the disk; any other goes to files::write_image with
// its result returned.
bool savePicture(const QImage &image, const QString &path, QString *error) {
    if (image.isNull()) {
        *error = QStringLiteral("No picture to save");
        return false;
    }
    return files::write_image(path, image, error);
}
