// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Device.h"
#include "Output.h"

#include "core/app/AppState.h"
#include "core/hardware/VNA.h"
#include "gui/windows/ScreenImage.h"

#include <QImage>
#include <QJsonObject>

namespace cli {

// Fetches the analyser's screen and saves it as a picture. The output's format and path are
// checked before connecting, so a wrong option costs no exchange with the device. After that the
// firmware must offer screenshots, the data must convert to an image, and the file is written
// before the JSON report is printed.
int runScreenshot(const QStringList &args) {
    CommandParser p(QStringLiteral("screenshot"),
                    QStringLiteral("Saves the analyser's screen (320 x 240) as a picture; the "
                                   "format follows the extension (png, jpg, bmp, ...) or "
                                   "--format."));
    addPortOption(p);
    p.addOption(QStringLiteral("output"),
                QStringLiteral("picture file to write (required; - writes standard output)"),
                QStringLiteral("FILE.png"));
    p.addOption(QStringLiteral("format"),
                QStringLiteral("picture format, e.g. png (default: by the extension of --output, "
                               "png when it has none; needed for --output -)"),
                QStringLiteral("NAME"));
    p.addOption(QStringLiteral("json"), QStringLiteral("print what was written as JSON"));
    p.parse(args);
    const QString output = p.required(QStringLiteral("output"));
    // Both found before the analyser is touched.
    const QByteArray format = imageFormat(p, output);
    checkJsonBeside(p, output);
    checkWritable(output);

    AppState state;
    const auto vna = connectAnalyser(state, p);
    // Asked before getScreenshot, so firmware without the feature gets a clear message instead of
    // a command it does not offer.
    if (!vna->getFeatures().contains(QStringLiteral("Screenshots")))
        failure(QStringLiteral("this analyser's firmware offers no screenshots"));
    const QImage image = screenImage(vna->getScreenshot());
    // A null image is how unusable screen data shows up here. Testing it now names the analyser as
    // the cause, where writeImage would merely say that there is no picture.
    if (image.isNull())
        failure(QStringLiteral("the analyser sent no complete screen picture"));
    writeImage(output, format, image);
    // The width and height come from the image received, not from the 320 x 240 of the help text.
    if (p.isSet(QStringLiteral("json")))
        printJson(QJsonObject{{QStringLiteral("output"), output},
                              {QStringLiteral("width"), image.width()},
                              {QStringLiteral("height"), image.height()}});
    return Success;
}

} // namespace cli
