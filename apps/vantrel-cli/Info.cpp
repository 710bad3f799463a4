#include "Cli.h"
#include "Device.h"

#include "core/app/AppState.h"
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

    if (p.isSet(QStringLiteral("json"))) {
        printJson(QJsonObject{
            {QStringLiteral("model"), vna->name},
            {QStringLiteral("version"), vna->version.toString()},
            {QStringLiteral("version_text"), vna->version.version_string},
            {QStringLiteral("features"), QJsonArray::fromStringList(vna->getFeatures())},
            {QStringLiteral("calibration"), calibration}});
    } else {
        std::printf("Model: %s\nFirmware: %s\nFeatures: %s\nCalibration: %s\n",
                    vna->name.toLocal8Bit().constData(),
                    vna->version.toString().toLocal8Bit().constData(),
                    vna->getFeatures().join(QStringLiteral(", ")).toLocal8Bit().constData(),
                    calibration.toLocal8Bit().constData());
        flushStandardOutput();
    }
    return Success;
}

} // namespace cli
