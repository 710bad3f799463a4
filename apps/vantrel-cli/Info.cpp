#include "Cli.h"
#include "Device.h"

#include "core/app/AppState.h"
#include "core/hardware/NanoVNA.h"
#include "core/hardware/VNA.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace cli {

int runInfo(const QStringList &args) {
    CommandParser p(QStringLiteral("info"),
                    QStringLiteral("Connects to the analyser and prints its model, firmware "
                                   "version, features and its own calibration status."));
    addPortOption(p);
    p.addOption(QStringLiteral("json"), QStringLiteral("print a JSON object"));
    p.parse(args);

    AppState state;
    const int errorsBefore = loggedErrorCount();
    const auto vna = connectAnalyser(state, p);
    const QString calibration = vna->getCalibration();
    if (!state.serial.isOpen())
        failure(QStringLiteral("the analyser went away: %1").arg(lastLoggedError()));
    checkExchanges(errorsBefore, p.value(QStringLiteral("port")));

    const Capabilities &board = vna->capabilities();
    const auto *shell = dynamic_cast<const NanoVNA *>(vna.get());
    const int bandwidth = shell ? shell->bandwidthHz() : 0;
    const QString screen =
        board.screen.isEmpty()
            ? QString()
            : QStringLiteral("%1x%2").arg(board.screen.width()).arg(board.screen.height());
    if (p.isSet(QStringLiteral("json"))) {
        QJsonObject out{
            {QStringLiteral("model"), vna->name},
            {QStringLiteral("version"), vna->version.toString()},
            {QStringLiteral("version_text"), vna->version.version_string},
            {QStringLiteral("features"), QJsonArray::fromStringList(vna->getFeatures())},
            {QStringLiteral("calibration"), calibration},
            {QStringLiteral("board"), board.board},
            {QStringLiteral("firmware_line"), board.firmwareLine},
            {QStringLiteral("firmware_version"), board.firmwareVersion},
            {QStringLiteral("points_per_scan"), board.pointsPerScan},
            {QStringLiteral("screen"), screen},
            {QStringLiteral("min_hz"), double(board.minHz)},
            {QStringLiteral("max_hz"), double(board.maxHz)},
            {QStringLiteral("serial_number"), board.serialNumber},
            {QStringLiteral("bandwidth_hz"),
             bandwidth > 0 ? QJsonValue(bandwidth) : QJsonValue(QJsonValue::Null)}};
        printJson(out);
    } else {
        std::printf("Model: %s\nFirmware: %s\nFeatures: %s\nCalibration: %s\n",
                    vna->name.toLocal8Bit().constData(),
                    vna->version.toString().toLocal8Bit().constData(),
                    vna->getFeatures().join(QStringLiteral(", ")).toLocal8Bit().constData(),
                    calibration.toLocal8Bit().constData());
        std::printf("Board: %s\nFirmware line: %s\nFirmware version: %s\n"
                    "Points per scan: %d\nScreen: %s\n",
                    board.board.toLocal8Bit().constData(),
                    (board.firmwareLine.isEmpty() ? QStringLiteral("unknown") : board.firmwareLine)
                        .toLocal8Bit()
                        .constData(),
                    board.firmwareVersion.toLocal8Bit().constData(), board.pointsPerScan,
                    (screen.isEmpty() ? QStringLiteral("none") : screen).toLocal8Bit().constData());
        if (!board.serialNumber.isEmpty())
            std::printf("Serial number: %s\n", board.serialNumber.toLocal8Bit().constData());
        if (bandwidth > 0)
            std::printf("IF bandwidth: %d Hz\n", bandwidth);
        flushStandardOutput();
    }
    return Success;
}

} // namespace cli
