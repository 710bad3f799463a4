#include "core/link/Connection.h"

#include "core/app/AppState.h"
#include "core/hardware/NanoVNA.h"
#include "core/hardware/SerialPort.h"
#include "core/hardware/VNA.h"
#include "core/log/Logging.h"
#include "core/sweep/SweepWorker.h"

#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {
const vlog::Logger logger("Vantrel.Vantrel");
}

double prompt_wait_setting() {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                             QStringLiteral("Vantrel"));
    bool ok = false;
    const double seconds = settings.value(QStringLiteral("SerialPromptWait")).toDouble(&ok);
    if (!ok || !(seconds > 0))
        return VNA::PromptWaitSeconds;
    // The value used is the one the field shows: whole seconds within its range.
    if (seconds >= kMaxPromptWaitSeconds)
        return kMaxPromptWaitSeconds;
    return std::clamp(double(std::lround(seconds)), double(kMinPromptWaitSeconds),
                      double(kMaxPromptWaitSeconds));
}

void apply_board_settings(VNA &vna) {
    auto *shell = dynamic_cast<NanoVNA *>(&vna);
    if (!shell)
        return;
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                             QStringLiteral("Vantrel"));
    bool ok = false;
    QString error;
    const int bandwidth = settings.value(QLatin1String(kIfBandwidthKey)).toInt(&ok);
    if (ok && bandwidth > 0 && vna.capabilities().bandwidth && bandwidth != shell->bandwidthHz() &&
        !shell->setBandwidth(bandwidth, &error))
        logger.warning(QStringLiteral("The stored IF bandwidth was not set: %1").arg(error));
    const int power = settings.value(QLatin1String(kOutputPowerKey)).toInt(&ok);
    if (ok && vna.capabilities().power && !shell->setPower(power, &error))
        logger.warning(QStringLiteral("The stored output power was not set: %1").arg(error));
}

bool open_serial_port(AppState &app, const QString &portName, QString *error) {
    std::lock_guard<std::mutex> lock(app.serialLock);
    logger.info(QStringLiteral("Opening serial port %1").arg(portName));
    try {
        app.serial.open(portName);
        app.serial.setTimeout(0.05);
    } catch (const SerialError &e) {
        const QString why = QString::fromLocal8Bit(e.what());
        logger.error(QStringLiteral("Tried to open %1 and failed: %2").arg(portName, why));
        if (error)
            *error = why;
        return false;
    }
    return true;
}

std::shared_ptr<VNA> connect_driver(AppState &app, bool validateInput) {
    QThread::msleep(50);
    std::shared_ptr<VNA> vna = VNA::getVNA(app);
    vna->validateInput = validateInput;
    vna->setPromptWaitTimeout(prompt_wait_setting());
    app.vna = vna;
    app.worker->setVNA(vna);
    return vna;
}

void close_serial_port(AppState &app) {
    std::lock_guard<std::mutex> lock(app.serialLock);
    logger.info(QStringLiteral("Closing connection to NanoVNA"));
    app.serial.close();
}

void discard_serial_input(AppState &app) {
    std::lock_guard<std::mutex> lock(app.serialLock);
    if (app.serial.isOpen()) {
        try {
            app.serial.discardInput();
        } catch (const SerialError &e) {
            logger.warning(QStringLiteral("Could not discard serial input: %1")
                               .arg(QString::fromLocal8Bit(e.what())));
        }
    }
}
