#include "charts/ChartImage.h"

#include "files/AtomicFile.h"

#include <QBuffer>
#include <QFileInfo>

bool savePicture(const QImage &image, const QString &path, QString *error) {
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, format.isEmpty() ? "png" : format.constData())) {
        *error = QStringLiteral("No picture format for '%1'").arg(path);
        return false;
    }
    QString reason;
    if (!files::write_file(path, bytes, &reason)) {
        *error = QStringLiteral("Cannot write '%1': %2").arg(path, reason);
        return false;
    }
    return true;
}
