// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/AutoReconnect.h"

#include "core/link/ConnectionAttempt.h"

#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/link/Reconnect.h"
#include "core/log/Logging.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/Vantrel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>

namespace {
// Searches for a lost analyser with a timer until it is connected again. portLost starts the
// timer, look starts an attempt when a tick finds a port, and attemptEnded either ends the search
// or leaves the timer running for another try. looking_ marks a search in progress and changes
// together with the timer, so both must be kept in step.
const vlog::Logger logger("Vantrel.Vantrel");
const QString kAutoReconnect = QStringLiteral("AutoReconnect");

QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")); }
} // namespace

AutoReconnect::AutoReconnect(Vantrel *app)
    : QObject(app)
    , app_(app) {
    checkBox = new QCheckBox(QStringLiteral("Reconnect automatically"));
    // Set before the signal is connected, so restoring the setting neither writes it back nor
    // calls stop.
    checkBox->setChecked(app->settings.value(kAutoReconnect, false).toBool());
    connect(checkBox, &QCheckBox::toggled, this, [this](bool on) {
        app_->settings.setValue(kAutoReconnect, on);
        if (!on)
            stop();
    });
    statusLabel = new QLabel;
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setWordWrap(true);
    statusLabel->hide();

    lookTimer_.setInterval(LookIntervalMs);
    connect(&lookTimer_, &QTimer::timeout, this, &AutoReconnect::look);
}

// A disconnect by the user overrides the ticked box: portLost then returns false and leaves the
// message to its caller.
bool AutoReconnect::enabled() const { return checkBox->isChecked() && !heldByUser_; }

void AutoReconnect::setStatus(const QString &text) {
    statusLabel->setText(text);
    statusLabel->setVisible(!text.isEmpty());
}

void AutoReconnect::connected(const QString &portName) {
    portName_ = portName;
    const QString number = usb_serial_number(portName);
    // The path is replaced each time, but an empty serial number keeps the earlier one, so look
    // can still search by it.
    if (!number.isEmpty())
        serialNumber_ = number;
}

bool AutoReconnect::portLost(const QString &message) {
    if (!enabled())
        return false;
    // Line breaks and runs of spaces become single spaces, so the reason fits into a one-line
    // message.
    const QString reason = message.simplified();
    logger.warning(QStringLiteral("Lost the connection to the analyser on %1 (%2); looking for "
                                  "it once a second")
                       .arg(portName_, reason));
    setStatus(QStringLiteral("Connection lost at %1: %2 Looking for the analyser ...")
                  .arg(now(), reason));
    app_->connectionPanel->stopSerial();
    // showLookingStatus puts this time into its text, so it has to be set first.
    lostAt_ = now();
    showLookingStatus();
    // While looking the button offers to stop it.
    app_->connectionPanel->btnSerialToggle->setText(QStringLiteral("Disconnect"));
    looking_ = true;
    lookTimer_.start();
    return true;
}

void AutoReconnect::stop() {
    // Unticking the box also leads here with no search running; the status text must then stay as
    // it is.
    if (!looking_)
        return;
    looking_ = false;
    lookTimer_.stop();
    logger.info(QStringLiteral("Stopped looking for the analyser"));
    setStatus(QStringLiteral("Stopped looking for the analyser at %1.").arg(now()));
    app_->showStatus(QStringLiteral("Stopped looking for the analyser."), 5000);
    if (!app_->state.serial.isOpen())
        app_->connectionPanel->btnSerialToggle->setText(QStringLiteral("Connect to NanoVNA"));
}

void AutoReconnect::look() {
    // Ticks go on during an attempt, so a busy connection or an open port makes this one do
    // nothing instead of starting a second attempt.
    if (!looking_ || app_->connection->isBusy() || app_->state.serial.isOpen())
        return;
    const QString port = find_lost_analyser(portName_, serialNumber_);
    if (port.isEmpty())
        return;
    app_->connectionPanel->serialPortInput->setEditText(port);
    // The attempt runs off the GUI thread; attemptEnded hears how it went.
    app_->connectionPanel->startSerial();
    if (!app_->state.serial.isOpen())
        app_->connectionPanel->btnSerialToggle->setText(QStringLiteral("Disconnect"));
}

bool AutoReconnect::attemptEnded(bool connectedOk, const QString &portName) {
    if (connectedOk) {
        // Remembered even when no search was running, so a later portLost knows which port to look
        // for.
        connected(portName);
        if (looking_) {
            looking_ = false;
            lookTimer_.stop();
            logger.info(QStringLiteral("Reconnected to the analyser on %1").arg(portName));
            setStatus(QStringLiteral("Reconnected at %1.").arg(now()));
        }
        return false;
    }
    if (!looking_)
        return false;
    // Something answers on the port, but not the analyser (yet): try again later.
    app_->connectionPanel->btnSerialToggle->setText(QStringLiteral("Disconnect"));
    showLookingStatus();
    return true;
}

void AutoReconnect::showLookingStatus() {
    app_->showStatus(QStringLiteral("The analyser on %1 was disconnected at %2; looking for it "
                                    "...")
                         .arg(portName_, lostAt_));
}
