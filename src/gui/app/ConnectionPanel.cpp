// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/ConnectionPanel.h"

#include "core/hardware/Capabilities.h"
#include "core/hardware/Hardware.h"
#include "core/hardware/LostDevice.h"
#include "core/hardware/NanoVNA.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/link/PortList.h"
#include "core/link/Reconnect.h"
#include "core/log/Logging.h"
#include "core/rf/RFTools.h"
#include "core/sweep/BoardRange.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/AutoReconnect.h"
#include "gui/app/LeftColumn.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/windows/DeviceSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
const vlog::Logger logger("Vantrel.Vantrel");
constexpr int kPointsPerSegment = 101;
constexpr int64_t kSingleFrequencySpanHz = 100000;
} // namespace

ConnectionPanel::ConnectionPanel(Vantrel &window)
    : QObject(&window)
    , window_(window) {
    connect(window_.connection, &ConnectionAttempt::finished, this,
            &ConnectionPanel::connectionFinished);
}

void ConnectionPanel::build(QVBoxLayout *leftColumn) {
    auto *form =
        new QFormLayout(left_column::addBox(QStringLiteral("Serial port control"), leftColumn));
    // A long port name moves under its label rather than losing its start.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    serialPortInput = new QComboBox;
    connect(serialPortInput, &QComboBox::currentTextChanged, serialPortInput,
            &QComboBox::setToolTip);
    rescanSerialPort();
    serialPortInput->setEditable(true);
    auto *rescan = left_column::button(QStringLiteral("Rescan"), this, [this] {
        rescanSerialPort();
        // An empty list alone looks as if the button did nothing.
        if (serialPortInput->count() == 0)
            window_.showStatus(QStringLiteral("No analyser found: connect one by USB, then press "
                                              "Rescan."),
                               8000);
    });
    rescan->setObjectName(QStringLiteral("rescanButton"));
    rescan->setFixedWidth(60);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(serialPortInput);
    portRow->addWidget(rescan);
    form->addRow(QStringLiteral("Serial port"), portRow);

    btnSerialToggle = left_column::button(QStringLiteral("Connect to NanoVNA"), this,
                                          [this] { serialButtonClick(); });
    btnDeviceSettings = left_column::button(QStringLiteral("Manage"), this,
                                            [this] { window_.displayDeviceSettingsWindow(); });
    auto *connectRow = new QHBoxLayout;
    connectRow->addWidget(btnSerialToggle, 1);
    connectRow->addWidget(btnDeviceSettings, 0);
    form->addRow(connectRow);
    autoReconnect = new AutoReconnect(&window_);
    form->addRow(autoReconnect->checkBox);
    form->addRow(autoReconnect->statusLabel);
}

QStringList ConnectionPanel::getPort() { return Hardware::getPort(); }

void ConnectionPanel::rescanSerialPort() {
    serialPortInput->clear();
    serialPortInput->addItems(port_box_order(getPort()));
}

void ConnectionPanel::fitToFont(const QFont &font) {
    if (auto *rescan = window_.findChild<QPushButton *>(QStringLiteral("rescanButton"))) {
        rescan->setFont(font);
        rescan->setFixedWidth(qMax(60, QFontMetrics(font).horizontalAdvance(rescan->text()) + 18));
    }
    // Room for a usual port name; the row moves under its label when the box is too narrow.
    serialPortInput->setFont(font);
    serialPortInput->setMinimumContentsLength(QStringLiteral("/dev/ttyACM00").size());
    serialPortInput->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void ConnectionPanel::serialButtonClick() {
    ConnectionAttempt *connection = window_.connection;
    if (autoReconnect->isLooking()) {
        if (connection->isBusy())
            connection->cancel();
        autoReconnect->stop();
        return;
    }
    if (connection->isBusy()) {
        if (connection->isCancelled()) {
            window_.showStatus(
                QStringLiteral("Ending the last connection attempt; try again in a moment."), 5000);
        } else {
            autoReconnect->userDisconnected();
            stopSerial();
        }
        return;
    }
    if (window_.state.serial.isOpen()) {
        // Only a port lost by itself is reconnected.
        autoReconnect->userDisconnected();
        stopSerial();
    } else {
        autoReconnect->userConnected();
        startSerial();
    }
}

void ConnectionPanel::startSerial() {
    if (window_.connection->isBusy()) {
        window_.showStatus(
            QStringLiteral("Ending the last connection attempt; try again in a moment."), 5000);
        return;
    }
    const QString port = serialPortInput->currentText();
    if (port.trimmed().isEmpty()) {
        window_.showError(QStringLiteral("No serial port given.\nPlug in the analyser and press "
                                         "\"Rescan\", or type its port (for example "
                                         "/dev/ttyACM0)."));
        return;
    }
    QString why;
    if (!open_serial_port(window_.state, port, &why)) {
        window_.showError(QStringLiteral("Could not open the serial port %1.\n%2").arg(port, why));
        return;
    }
    btnSerialToggle->setText(QStringLiteral("Disconnect"));
    // The exchanges run on the attempt's thread; connectionFinished takes over from there.
    window_.connection->start(
        window_.settings.value(QStringLiteral("SerialInputValidation"), true).toBool());
    connectWaitPort_ = port;
    connectWaitClock_.start();
    showConnectWait();
    if (!connectWaitTimer_.isActive()) {
        connectWaitTimer_.setInterval(250);
        connect(&connectWaitTimer_, &QTimer::timeout, this, &ConnectionPanel::showConnectWait,
                Qt::UniqueConnection);
        connectWaitTimer_.start();
    }
}

void ConnectionPanel::showConnectWait() {
    if (!window_.connection->isBusy() || window_.connection->isCancelled()) {
        connectWaitTimer_.stop();
        return;
    }
    const qint64 seconds = connectWaitClock_.elapsed() / 1000;
    if (seconds < 1) {
        window_.showStatus(QStringLiteral("Connecting to %1 ...").arg(connectWaitPort_));
        return;
    }
    const QString heard =
        window_.state.serial.bytesReceived() == 0 ? QStringLiteral(", no answer yet") : QString();
    window_.showStatus(QStringLiteral("Connecting to %1 ... %2 s%3 (\"Disconnect\" cancels).")
                           .arg(connectWaitPort_, QString::number(seconds), heard));
}

void ConnectionPanel::connectionFinished(const ConnectionAttempt::Result &result) {
    using Outcome = ConnectionAttempt::Outcome;
    connectWaitTimer_.stop();
    window_.statusBar->clearMessage();
    if (result.outcome == Outcome::Cancelled) {
        window_.showStatus(QStringLiteral("Connection to %1 cancelled.").arg(result.port), 5000);
        return;
    }
    if (result.outcome == Outcome::Failed) {
        btnSerialToggle->setText(QStringLiteral("Connect to NanoVNA"));
        if (autoReconnect->attemptEnded(false, result.port))
            return;
        window_.showError(result.error);
        return;
    }
    if (refuseOtherAnalyser(result))
        return;
    followConnection();
    if (result.outcome == Outcome::NoFrequencies)
        logger.warning(QStringLiteral("No frequencies read"));
    // Nothing could be swept from a list we cannot read: say so, and stay disconnected.
    if (result.outcome == Outcome::NoFrequencies || !applyInitialRange(result.frequencies)) {
        stopSerial();
        if (autoReconnect->attemptEnded(false, result.port))
            return;
        window_.showError(unreadableFrequencyListMessage(result.port, result.frequencies));
        return;
    }
    autoReconnect->attemptEnded(true, result.port);
    showConnected(result);
    SweepPanel *sweep = window_.sweepPanel;
    Q_EMIT sweep->sweepStartInput->textEdited(sweep->sweepStartInput->text());
    Q_EMIT sweep->sweepStartInput->textChanged(sweep->sweepStartInput->text());
    logger.debug(QStringLiteral("Starting initial sweep"));
    sweep->sweep();
}

bool ConnectionPanel::refuseOtherAnalyser(const ConnectionAttempt::Result &result) {
    AppState &state = window_.state;
    const QString other =
        autoReconnect->isLooking() && state.vna && result.vna
            ? other_analyser(state.vna->capabilities(), result.vna->capabilities())
            : QString();
    state.vna = result.vna;
    state.worker->setVNA(result.vna);
    if (other.isEmpty())
        return false;
    autoReconnect->stop();
    autoReconnect->userDisconnected();
    stopSerial();
    window_.showError(QStringLiteral("The analyser on %1 %2, so it was not connected again.\n"
                                     "Press \"Connect to NanoVNA\" to measure with it.")
                          .arg(result.port, other));
    return true;
}

void ConnectionPanel::showConnected(const ConnectionAttempt::Result &result) {
    const auto *shell = dynamic_cast<const NanoVNA *>(result.vna.get());
    if (shell && shell->deviceCorrectionUnder())
        window_.showStatus(
            QStringLiteral("Connected to %1. %2")
                .arg(result.port, board_range::device_correction_note(result.vna->name)),
            15000);
    else
        window_.showStatus(QStringLiteral("Connected to %1.").arg(result.port), 5000);
}

QString ConnectionPanel::unreadableFrequencyListMessage(const QString &port,
                                                        const QStringList &frequencies) {
    const QString what =
        frequencies.isEmpty()
            ? QStringLiteral("no frequency list")
            : QStringLiteral("a frequency list that is not %1 whole numbers of Hz (%2 entries)")
                  .arg(kPointsPerSegment)
                  .arg(frequencies.size());
    return QStringLiteral("The analyser on %1 sent %2, so nothing can be swept.\nDisconnected.")
        .arg(port, what);
}

bool ConnectionPanel::applyInitialRange(const QStringList &frequencies) {
    // The range comes from the first and the 101st entry (the last of a board that sweeps
    // more points on its own, when it sent all of them): anything else is not a list we can
    // trust, so the port stays open without a sweep.
    const AppState &state = window_.state;
    const int own = state.vna ? state.vna->capabilities().pointsPerScan : kPointsPerSegment;
    const int points =
        own > kPointsPerSegment && frequencies.size() == own ? own : kPointsPerSegment;
    bool whole = frequencies.size() >= points;
    for (int i = 0; whole && i < points; ++i)
        frequencies.at(i).trimmed().toLongLong(&whole);
    if (!whole) {
        logger.warning(QStringLiteral("Unexpected frequency list (%1 entries): not sweeping")
                           .arg(frequencies.size()));
        return false;
    }
    const QString first = frequencies.at(0).trimmed();
    const QString last = frequencies.at(points - 1).trimmed();
    logger.info(QStringLiteral("Read starting frequency %1 and end frequency %2").arg(first, last));
    FrequencyInputWidget *start = window_.sweepPanel->sweepStartInput;
    FrequencyInputWidget *stop = window_.sweepPanel->sweepEndInput;
    if (!start->text().isEmpty() && !stop->text().isEmpty())
        return true;
    const int64_t f0 = first.toLongLong();
    const int64_t f1 = last.toLongLong();
    if (f0 == f1) {
        start->setText(RFTools::formatSweepFrequency(double(f0)));
        stop->setText(RFTools::formatSweepFrequency(double(f1 + kSingleFrequencySpanHz)));
    } else {
        start->setText(first);
        stop->setText(last);
    }
    return true;
}

void ConnectionPanel::stopSerial() {
    btnSerialToggle->setText(QStringLiteral("Connect to NanoVNA"));
    if (window_.connection->isBusy()) {
        // The attempt closes the port itself once its exchange in progress has ended.
        window_.connection->cancel();
        connectWaitTimer_.stop();
        window_.showStatus(QStringLiteral("Cancelling the connection ..."));
        return;
    }
    // The sweep stops first, and the exchange it waits in (a sweep's, or a question to the
    // analyser) fails at once: closing then takes serialLock without waiting out a slow scan on
    // the GUI thread.
    AppState &state = window_.state;
    state.worker->stopped = true;
    state.serial.interrupt();
    // Its last word: a V2-class board goes back to its own screen and sweep.
    state.vna->leave();
    close_serial_port(state);
    // A closed port is no longer connected: the status line must not say it still is.
    if (window_.statusBar->currentMessage().startsWith(QLatin1String("Connected to ")))
        window_.statusBar->clearMessage();
    followConnection();
}

void ConnectionPanel::sweepLostAnalyser() {
    AppState &state = window_.state;
    // The user's Disconnect closed the port under the read: nothing was lost.
    if (autoReconnect->heldByUser() && !state.serial.isOpen())
        return;
    // The worker only knows that no values came; the port knows why.
    const QString portError = state.serial.firstError();
    const QString text =
        lost_device_message(state.serial.name(), state.worker->errorMessage(), portError);
    // The worker's last commands meet a port that fails at once instead of waiting out a
    // silent analyser while the window closes it.
    const QString port = state.serial.name();
    state.serial.interrupt();
    if (autoReconnect->portLost(text))
        return;
    // Closed before the box shows: nothing notices the lost port a second time meanwhile.
    stopSerial();
    window_.showStatus(lost_device_status(
        port, QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")), portError));
    window_.showError(text);
}

void ConnectionPanel::idlePortLost(const QString &why) {
    AppState &state = window_.state;
    const QString port = state.serial.name();
    logger.warning(QStringLiteral("Lost the analyser while idle: %1").arg(why));
    state.serial.interrupt();
    if (autoReconnect->portLost(why))
        return;
    stopSerial();
    window_.showStatus(idle_port_lost_status(
        port, QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss"))));
}

void ConnectionPanel::followConnection() {
    // An open device settings window shows the analyser connected now, not the last one.
    auto *device = qobject_cast<DeviceSettingsWindow *>(window_.deviceSettingsWindow);
    if (device && device->isVisible())
        device->updateFields();
}
