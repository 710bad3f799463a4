#include "charts/ChartImage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

bool savePicture(const QImage &image, const QString &path, QString *error) {
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, format.isEmpty() ? "png" : format.constData())) {
        *error = QStringLiteral("No picture format for '%1'").arg(path);
        return false;
    }
    QSaveFile file(path);
    // Every write and the flush are checked: a short write on a full disk can still commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.flush() || !file.commit()) {
        *error = QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
