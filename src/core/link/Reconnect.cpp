// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/link/Reconnect.h"

#include "core/app/AppState.h"
#include "core/hardware/Capabilities.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/log/Logging.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace {
// Finds a lost analyser's port again, opens it and tells whether the device there is still the
// same one. The USB serial number ties the steps together: it has to be read with
// usb_serial_number while the port exists, because find_lost_analyser needs it once the path is
// gone.
const vlog::Logger logger("Vantrel.Link");

// The name may be a full path, a short port name or a symlink; canonicalFilePath resolves the
// link, so an alias of /dev/ttyUSB0 matches too.
bool samePort(const QSerialPortInfo &info, const QString &portName) {
    return info.systemLocation() == portName || info.portName() == portName ||
           QFileInfo(portName).canonicalFilePath() == info.systemLocation();
}
} // namespace

bool reopen_analyser(AppState &app, const QString &portName, bool validateInput, QString *error) {
    if (!open_serial_port(app, portName, error))
        return false;
    const std::shared_ptr<VNA> vna = connect_driver(app, validateInput);
    // An open port is no proof of an analyser; only a version string that is not blank counts as
    // an answer.
    if (app.serial.isOpen() && !vna->version.version_string.trimmed().isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("no analyser answered on %1").arg(portName);
    logger.warning(QStringLiteral("No analyser answered on %1").arg(portName));
    close_serial_port(app);
    return false;
}

QString usb_serial_number(const QString &portName) {
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        if (samePort(info, portName))
            return info.serialNumber();
    return {};
}

QString find_lost_analyser(const QString &portName, const QString &serialNumber) {
    if (QFileInfo::exists(portName))
        return portName;
    // An empty number would equal that of any port that reports none and pick an unrelated device.
    if (serialNumber.isEmpty())
        return {};
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        if (info.serialNumber() == serialNumber)
            return info.systemLocation();
    return {};
}

QString analyser_identity(const Capabilities &analyser) {
    QString text = QStringLiteral("%1 (firmware %2")
                       .arg(analyser.board.isEmpty() ? QStringLiteral("analyser") : analyser.board,
                            analyser.firmwareVersion.trimmed());
    if (!analyser.serialNumber.isEmpty())
        text += QStringLiteral(", serial %1").arg(analyser.serialNumber);
    return text + QLatin1Char(')');
}

QString other_analyser(const Capabilities &before, const Capabilities &now) {
    // A missing number on either side proves nothing: "" against "123" is no difference, "122"
    // against "123" is.
    const bool serialsDiffer = !before.serialNumber.isEmpty() && !now.serialNumber.isEmpty() &&
                               before.serialNumber != now.serialNumber;
    if (before.board == now.board &&
        before.firmwareVersion.trimmed() == now.firmwareVersion.trimmed() && !serialsDiffer)
        return {};
    return QStringLiteral("is now a %1, not the %2 swept before")
        .arg(analyser_identity(now), analyser_identity(before));
}
