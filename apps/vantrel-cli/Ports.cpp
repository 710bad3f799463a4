// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "core/hardware/Hardware.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace cli {

// Prints the ports Hardware::getPort() finds, as lines or as a JSON array; finding none still
// returns Success, with no lines or with an empty array, so a script has to look at the output and
// not at the exit status.
int runPorts(const QStringList &args) {
    CommandParser p(
        QStringLiteral("ports"),
        QStringLiteral("Lists the serial ports that carry the analyser's USB IDs "
                       "(0483:5740, and 04b4:0008 of V2-class analysers), one per line."));
    p.addOption(QStringLiteral("json"), QStringLiteral("print {\"ports\": [...]} as JSON"));
    p.parse(args);
    const QStringList ports = Hardware::getPort();
    if (p.isSet(QStringLiteral("json"))) {
        printJson(QJsonObject{{QStringLiteral("ports"), QJsonArray::fromStringList(ports)}});
    } else {
        for (const QString &port : ports)
            std::printf("%s\n", port.toLocal8Bit().constData());
        flushStandardOutput();
    }
    return Success;
}

} // namespace cli
