// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/link/Connection.h"

#include "core/app/AppState.h"
#include "core/hardware/NanoVNA.h"
#include "core/hardware/NanoVNA_V2.h"
#include "core/hardware/SerialPort.h"
#include "core/hardware/VNA.h"
#include "core/log/Logging.h"
#include "core/settings/SettingsFileCheck.h"
#include "core/sweep/SweepWorker.h"

#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {
// Opens and closes the analyser's port, builds the driver for it and hands stored settings to that
// driver. The functions that open, close or empty the port take serialLock themselves, and it is a
// plain std::mutex, so a caller must not already hold it. Settings are checked as they are read,
// so a missing or unreadable entry becomes a default.
const vlog::Logger logger("Vantrel.Link");
}

double prompt_wait_setting() {
    const QSettings settings(settings_file::store_path(QStringLiteral("Vantrel")),
                             QSettings::IniFormat);
    bool ok = false;
    const double seconds = settings.value(QStringLiteral("SerialPromptWait")).toDouble(&ok);
    // The negated test also catches NaN, which compares false with everything and would slip past
    // a plain seconds <= 0.
    if (!ok || !(seconds > 0))
        return VNA::PromptWaitSeconds;
    // The value used is the one the field shows: whole seconds within its range.
    if (seconds >= kMaxPromptWaitSeconds)
        return kMaxPromptWaitSeconds;
    // Here seconds is positive and below the maximum, so lround cannot overflow. 7.6 becomes 8,
    // and 0.3 rounds to 0, which the clamp raises to 1.
    return std::clamp(double(std::lround(seconds)), double(kMinPromptWaitSeconds),
                      double(kMaxPromptWaitSeconds));
}

namespace {
int storedInt(const QString &key, int fallback, int low, int high) {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                             QStringLiteral("Vantrel"));
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    // A value out of range gives the fallback, not the nearest bound: a stored power of 9 reads as
    // -1, not 3.
    return ok && value >= low && value <= high ? value : fallback;
}
} // namespace

int device_averaging_setting() {
    return storedInt(QStringLiteral("DeviceAveraging"), 0, 0, NanoVNA_V2::MaxDeviceAveraging);
}

int output_power_setting() {
    return storedInt(QStringLiteral("OutputPower"), -1, -1, NanoVNA_V2::MaxOutputPower);
}

bool offers_device_settings(const VNA &vna) {
    return dynamic_cast<const NanoVNA_V2 *>(&vna) != nullptr && vna.isValid();
}

void apply_bandwidth_setting(VNA &vna) {
    auto *shell = dynamic_cast<NanoVNA *>(&vna);
    if (!shell || !vna.capabilities().bandwidth)
        return;
    // The fallback 0 lies outside the accepted 1 to 1000000, so it can only mean that nothing
    // usable is stored, and no command is sent.
    const int bandwidth = storedInt(QLatin1String(kIfBandwidthKey), 0, 1, 1000000);
    QString error;
    if (bandwidth > 0 && bandwidth != shell->bandwidthHz() &&
        !shell->setBandwidth(bandwidth, &error))
        logger.warning(QStringLiteral("The stored IF bandwidth was not set: %1").arg(error));
}

void apply_device_settings(VNA &vna, int averaging, int power) {
    if (auto *shell = dynamic_cast<NanoVNA *>(&vna)) {
        // The text shell's power; its averaging is the program's own.
        QString error;
        // A power of -1 fails the first test, so the analyser keeps its own.
        if (power >= 0 && vna.capabilities().power && !shell->setPower(power, &error))
            logger.warning(QStringLiteral("The output power was not set: %1").arg(error));
        return;
    }
    auto *v2 = dynamic_cast<NanoVNA_V2 *>(&vna);
    if (!v2)
        return;
    // Unlike in the shell branch, 0 and -1 are passed on as they are.
    v2->setDeviceAveraging(averaging);
    v2->setOutputPower(power);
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
    // Called without serialLock, because the exchanges take it themselves.
    std::shared_ptr<VNA> vna = VNA::getVNA(app);
    vna->validateInput = validateInput;
    vna->setPromptWaitTimeout(prompt_wait_setting());
    app.vna = vna;
    app.worker->setVNA(vna);
    return vna;
}

void close_serial_port(AppState &app) {
    // Exchanges hold this lock from first byte to last, so closing waits for one in progress.
    std::lock_guard<std::mutex> lock(app.serialLock);
    logger.info(QStringLiteral("Closing connection to NanoVNA"));
    app.serial.close();
}

void discard_serial_input(AppState &app) {
    std::lock_guard<std::mutex> lock(app.serialLock);
    // Tested under the lock, so close_serial_port cannot close the port between the test and the
    // discard.
    if (app.serial.isOpen()) {
        try {
            app.serial.discardInput();
        } catch (const SerialError &e) {
            logger.warning(QStringLiteral("Could not discard serial input: %1")
                               .arg(QString::fromLocal8Bit(e.what())));
        }
    }
}
