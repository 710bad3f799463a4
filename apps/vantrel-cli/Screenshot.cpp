#include "Cli.h"
#include "Device.h"
#include "Files.h"

#include "app/AppState.h"
#include "files/AtomicFile.h"
#include "hardware/VNA.h"

#include <QFileInfo>
#include <QImage>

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
    // Found before the analyser is touched.
    checkImageOutput(QStringLiteral("screenshot"), output);

    AppState state;
    const auto vna = connectAnalyser(state, p);
    const QImage image = vna->getScreenshot();
    if (image.isNull())
        failure(QStringLiteral("the analyser sent no complete screen picture"));
    QString error;
    if (!files::write_image(output, image, &error))
        failure(QStringLiteral("cannot write '%1': %2").arg(output, error));
    return Success;
}

} // namespace cli
