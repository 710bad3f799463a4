#include "Cli.h"
#include "Device.h"

#include "app/AppState.h"
#include "hardware/VNA.h"

#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

namespace cli {

int runScreenshot(const QStringList &args) {
    CommandParser p(QStringLiteral("screenshot"),
                    QStringLiteral("Saves the analyser's screen (320 x 240) as a picture; the "
                                   "format follows the extension (png, jpg, bmp, ...)."));
    addPortOption(p);
    p.addOption(QStringLiteral("output"), QStringLiteral("picture file to write"),
                QStringLiteral("FILE.png"));
    p.parse(args);
    const QString output = p.required(QStringLiteral("output"));

    AppState state;
    const auto vna = connectAnalyser(state, p);
    const QImage image = vna->getScreenshot();
    if (image.isNull())
        failure(QStringLiteral("the analyser sent no complete screen picture"));
    // Through QSaveFile, so a failed write leaves an existing picture as it was.
    QSaveFile file(output);
    const QByteArray format = QFileInfo(output).suffix().toLower().toLatin1();
    if (!file.open(QIODevice::WriteOnly) ||
        !image.save(&file, format.isEmpty() ? "png" : format.constData()) || !file.commit())
        failure(QStringLiteral("cannot write '%1': %2").arg(output, file.errorString()));
    return Success;
}

} // namespace cli
