// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Device.h"

#include "core/app/AppState.h"
#include "core/hardware/NanoVNA.h"
#include "core/hardware/VNA.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace cli {

// Connects to the analyser, asks for its calibration status, and prints what is known of the
// device as one JSON object or as labelled lines. The calibration query is the exchange made here
// after connecting, so the open port and the logged errors are tested straight after it and before
// anything is printed. Both forms then draw on the same prepared values, where an empty text or a
// zero stands for something the device did not tell.
int runInfo(const QStringList &args) {
    CommandParser p(QStringLiteral("info"),
                    QStringLiteral("Connects to the analyser and prints its model, firmware "
                                   "version, features and its own calibration status."));
    addPortOption(p);
    p.addOption(QStringLiteral("json"), QStringLiteral("print a JSON object"));
    p.parse(args);

    AppState state;
    // Counted before connecting, so that errors logged while connecting are weighed by
    // checkExchanges along with those of the calibration query.
    const int errorsBefore = loggedErrorCount();
    const auto vna = connectAnalyser(state, p);
    const QString calibration = vna->getCalibration();
    // A closed port means the calibration text may be incomplete, so the run ends here with the
    // last logged error as its reason.
    if (!state.serial.isOpen())
        failure(QStringLiteral("the analyser went away: %1").arg(lastLoggedError()));
    checkExchanges(errorsBefore, p.value(QStringLiteral("port")));

    // What the board itself says it is, where it tells more than the model's name.
    const Capabilities &found = vna->capabilities();
    // Stays empty when the board's name equals the model's, and both outputs then leave the board
    // out instead of giving one name twice.
    const QString board = found.board != vna->name ? found.board : QString();
    const QString &serialNumber = found.serialNumber;
    // The cast gives null for an analyser of another class, and the bandwidth then stays 0: JSON
    // shows null and the text form drops the line.
    const auto *shell = dynamic_cast<const NanoVNA *>(vna.get());
    const int bandwidth = shell ? shell->bandwidthHz() : 0;
    // A screen 320 wide and 240 high becomes "320x240". Without a screen, JSON carries an empty
    // string while the text form says "none".
    const QString screen =
        found.screen.isEmpty()
            ? QString()
            : QStringLiteral("%1x%2").arg(found.screen.width()).arg(found.screen.height());
    const QString line =
        found.firmwareLine.isEmpty() ? QStringLiteral("unknown") : found.firmwareLine;
    if (p.isSet(QStringLiteral("json"))) {
        // The frequency limits go in as doubles, the number type of QJsonValue, which holds whole
        // hertz exactly up to 2^53.
        QJsonObject o{{QStringLiteral("model"), vna->name},
                      {QStringLiteral("version"), vna->version.toString()},
                      {QStringLiteral("version_text"), vna->version.version_string},
                      {QStringLiteral("features"), QJsonArray::fromStringList(vna->getFeatures())},
                      {QStringLiteral("calibration"), calibration},
                      {QStringLiteral("max_points_per_segment"), vna->maxSegmentPoints()},
                      {QStringLiteral("firmware_line"), line},
                      {QStringLiteral("firmware_version"), found.firmwareVersion},
                      {QStringLiteral("points_per_scan"), found.pointsPerScan},
                      {QStringLiteral("screen"), screen},
                      {QStringLiteral("min_hz"), double(found.minHz)},
                      {QStringLiteral("max_hz"), double(found.maxHz)},
                      {QStringLiteral("bandwidth_hz"),
                       bandwidth > 0 ? QJsonValue(bandwidth) : QJsonValue(QJsonValue::Null)}};
        // Board and serial number are missing keys when unknown, not empty strings, so a reader of
        // the JSON has to test for their presence.
        if (!board.isEmpty())
            o.insert(QStringLiteral("board"), board);
        if (!serialNumber.isEmpty())
            o.insert(QStringLiteral("serial_number"), serialNumber);
        printJson(o);
    } else {
        std::printf("Model: %s\n", vna->name.toLocal8Bit().constData());
        if (!board.isEmpty())
            std::printf("Board: %s\n", board.toLocal8Bit().constData());
        std::printf("Firmware: %s\n", vna->version.toString().toLocal8Bit().constData());
        if (!serialNumber.isEmpty())
            std::printf("Serial number: %s\n", serialNumber.toLocal8Bit().constData());
        std::printf("Firmware line: %s\nPoints per scan: %d\nScreen: %s\n",
                    line.toLocal8Bit().constData(), found.pointsPerScan,
                    (screen.isEmpty() ? QStringLiteral("none") : screen).toLocal8Bit().constData());
        if (bandwidth > 0)
            std::printf("IF bandwidth: %d Hz\n", bandwidth);
        std::printf("Features: %s\nCalibration: %s\n",
                    vna->getFeatures().join(QStringLiteral(", ")).toLocal8Bit().constData(),
                    calibration.toLocal8Bit().constData());
        flushStandardOutput();
    }
    return Success;
}

} // namespace cli
