// SPDX-License-Identifier: GPL-3.0-or-later
// Connection and sweep control: finding analysers, connecting, sweeping, sweep failures.
#include "core/hardware/Capabilities.h"
#include "core/hardware/Hardware.h"
#include "core/hardware/LostDevice.h"
#include "core/hardware/NanoVNA.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/link/DeviceQuery.h"
#include "core/link/PortList.h"
#include "core/link/Reconnect.h"
#include "core/log/Logging.h"
#include "core/rf/RFTools.h"
#include "core/sweep/BoardRange.h"
#include "core/sweep/SweepFields.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/AutoReconnect.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/windows/DeviceSettingsWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <mutex>

namespace {
const vlog::Logger logger("Vantrel.Vantrel");
// applyInitialRange needs at least this many entries and takes the end frequency from index 100,
// the last of them.
constexpr int kPointsPerSegment = 101;
// Width given to the range when the list starts and ends on the same frequency: a list of nothing
// but 50000000 gives a sweep from 50000000 to 50100000.
constexpr int64_t kSingleFrequencySpanHz = 100000;
} // namespace

QStringList Vantrel::getPort() { return Hardware::getPort(); }

void Vantrel::rescanSerialPort() {
    serialPortInput->clear();
    serialPortInput->addItems(port_box_order(getPort()));
}

bool Vantrel::serialIsOpen() { return state.serial.isOpen(); }

void Vantrel::serialButtonClick() {
    if (autoReconnect->isLooking()) {
        if (connection->isBusy())
            connection->cancel();
        autoReconnect->stop();
        return;
    }
    if (connection->isBusy()) {
        if (connection->isCancelled()) {
            showStatus(QStringLiteral("Ending the last connection attempt; try again in a moment."),
                       5000);
        } else {
            autoReconnect->userDisconnected();
            stopSerial();
        }
        return;
    }
    if (serialIsOpen()) {
        // Only a port lost by itself is reconnected.
        autoReconnect->userDisconnected();
        stopSerial();
    } else {
        autoReconnect->userConnected();
        startSerial();
    }
}

void Vantrel::startSerial() {
    if (connection->isBusy()) {
        showStatus(QStringLiteral("Ending the last connection attempt; try again in a moment."),
                   5000);
        return;
    }
    const QString port = serialPortInput->currentText();
    if (port.trimmed().isEmpty()) {
        showError(QStringLiteral("No serial port given.\nPlug in the analyser and press "
                                 "\"Rescan\", or type its port (for example /dev/ttyACM0)."));
        return;
    }
    QString why;
    if (!open_serial_port(state, port, &why)) {
        showError(QStringLiteral("Could not open the serial port %1.\n%2").arg(port, why));
        return;
    }
    btnSerialToggle->setText(QStringLiteral("Disconnect"));
    // The exchanges run on the attempt's thread; connectionFinished takes over from there.
    connection->start(settings.value(QStringLiteral("SerialInputValidation"), true).toBool());
    connectWaitPort_ = port;
    connectWaitClock_.start();
    showConnectWait();
    if (!connectWaitTimer_.isActive()) {
        connectWaitTimer_.setInterval(250);
        connect(&connectWaitTimer_, &QTimer::timeout, this, &Vantrel::showConnectWait,
                Qt::UniqueConnection);
        connectWaitTimer_.start();
    }
}

void Vantrel::showConnectWait() {
    if (!connection->isBusy() || connection->isCancelled()) {
        connectWaitTimer_.stop();
        return;
    }
    const qint64 seconds = connectWaitClock_.elapsed() / 1000;
    if (seconds < 1) {
        showStatus(QStringLiteral("Connecting to %1 ...").arg(connectWaitPort_));
        return;
    }
    const QString heard =
        state.serial.bytesReceived() == 0 ? QStringLiteral(", no answer yet") : QString();
    showStatus(QStringLiteral("Connecting to %1 ... %2 s%3 (\"Disconnect\" cancels).")
                   .arg(connectWaitPort_, QString::number(seconds), heard));
}

void Vantrel::connectionFinished(const ConnectionAttempt::Result &result) {
    using Outcome = ConnectionAttempt::Outcome;
    connectWaitTimer_.stop();
    statusBar->clearMessage();
    if (result.outcome == Outcome::Cancelled) {
        showStatus(QStringLiteral("Connection to %1 cancelled.").arg(result.port), 5000);
        return;
    }
    if (result.outcome == Outcome::Failed) {
        btnSerialToggle->setText(QStringLiteral("Connect to NanoVNA"));
        if (autoReconnect->attemptEnded(false, result.port))
            return;
        showError(result.error);
        return;
    }
    // Found again where the lost analyser was, another one is no continuation of its sweeps.
    const QString other =
        autoReconnect->isLooking() && state.vna && result.vna
            ? other_analyser(state.vna->capabilities(), result.vna->capabilities())
            : QString();
    state.vna = result.vna;
    state.worker->setVNA(result.vna);
    if (!other.isEmpty()) {
        autoReconnect->stop();
        autoReconnect->userDisconnected();
        stopSerial();
        showError(QStringLiteral("The analyser on %1 %2, so it was not connected again.\n"
                                 "Press \"Connect to NanoVNA\" to measure with it.")
                      .arg(result.port, other));
        return;
    }
    followConnection();
    if (result.outcome == Outcome::NoFrequencies)
        logger.warning(QStringLiteral("No frequencies read"));
    // Nothing could be swept from a list we cannot read: say so, and stay disconnected.
    if (result.outcome == Outcome::NoFrequencies || !applyInitialRange(result.frequencies)) {
        stopSerial();
        if (autoReconnect->attemptEnded(false, result.port))
            return;
        showError(unreadableFrequencyListMessage(result.port, result.frequencies));
        return;
    }
    autoReconnect->attemptEnded(true, result.port);
    const auto *shell = dynamic_cast<const NanoVNA *>(result.vna.get());
    if (shell && shell->deviceCorrectionUnder())
        showStatus(QStringLiteral("Connected to %1. %2")
                       .arg(result.port, board_range::device_correction_note(result.vna->name)),
                   15000);
    else
        showStatus(QStringLiteral("Connected to %1.").arg(result.port), 5000);
    Q_EMIT sweepStartInput->textEdited(sweepStartInput->text());
    Q_EMIT sweepStartInput->textChanged(sweepStartInput->text());
    logger.debug(QStringLiteral("Starting initial sweep"));
    sweep();
}

QString Vantrel::unreadableFrequencyListMessage(const QString &port,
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

bool Vantrel::applyInitialRange(const QStringList &frequencies) {
    // The range comes from the first and the 101st entry (the last of a board that sweeps
    // more points on its own, when it sent all of them): anything else is not a list we can
    // trust, so the port stays open without a sweep.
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
    if (!sweepStartInput->text().isEmpty() && !sweepEndInput->text().isEmpty())
        return true;
    const int64_t f0 = first.toLongLong();
    const int64_t f1 = last.toLongLong();
    if (f0 == f1) {
        sweepStartInput->setText(RFTools::formatSweepFrequency(double(f0)));
        sweepEndInput->setText(RFTools::formatSweepFrequency(double(f1 + kSingleFrequencySpanHz)));
    } else {
        sweepStartInput->setText(first);
        sweepEndInput->setText(last);
    }
    return true;
}

void Vantrel::stopSerial() {
    btnSerialToggle->setText(QStringLiteral("Connect to NanoVNA"));
    if (connection->isBusy()) {
        // The attempt closes the port itself once its exchange in progress has ended.
        connection->cancel();
        connectWaitTimer_.stop();
        showStatus(QStringLiteral("Cancelling the connection ..."));
        return;
    }
    // The sweep stops first, and the exchange it waits in (a sweep's, or a question to the
    // analyser) fails at once: closing then takes serialLock without waiting out a slow scan on
    // the GUI thread.
    state.worker->stopped = true;
    state.serial.interrupt();
    // Its last word: a V2-class board goes back to its own screen and sweep.
    state.vna->leave();
    close_serial_port(state);
    // A closed port is no longer connected: the status line must not say it still is.
    if (statusBar->currentMessage().startsWith(QLatin1String("Connected to ")))
        statusBar->clearMessage();
    followConnection();
}

void Vantrel::sweep() {
    // The last run may have ended with its "finished" still queued: handled now, it cannot give
    // this sweep's controls back while it runs.
    if (state.threadpool.activeThreadCount() == 0)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (connection->isBusy()) {
        showStatus(QStringLiteral("Still connecting: the sweep starts once connected."), 5000);
        return;
    }
    if (!serialIsOpen()) {
        showStatus(QStringLiteral("Not connected: connect to the analyser first "
                                  "(\"Serial port control\" below)."),
                   8000);
        return;
    }
    sweepProgressBar->setValue(0);
    btnSweep->setDisabled(true);
    btnStopSweep->setEnabled(true);
    toggleSweepSettings(true);

    for (Marker *m : qAsConst(markers))
        m->resetLabels();
    for (QLabel *l : {s11_min_rl_label, s11_min_swr_label, s21_min_gain_label, s21_max_gain_label,
                      tdr_result_label})
        l->clear();
    if (storeSegmentCount && is_digits(sweepCountInput->text()))
        settings.setValue(QStringLiteral("Segments"), sweepCountInput->text());

    // One worker object runs every sweep: never start it while a run (one stopped, or ended by
    // a failure) is still winding down. The start waits for it off the GUI thread.
    if (state.threadpool.activeThreadCount() > 0) {
        queueSweepStart();
        return;
    }
    startWorker();
}

void Vantrel::startWorker() {
    state.worker->stopped = false;
    if (state.vna) {
        // Swept all the same: harmonics-mode boards measure there, less well.
        const QString start = sweepStartInput->text(), stop = sweepEndInput->text();
        const bool standard = start.isEmpty() || stop.isEmpty();
        const int64_t startHz = standard ? SweepWorker::StandardStartHz : parseFrequency(start);
        const int64_t stopHz = standard ? SweepWorker::StandardStopHz : parseFrequency(stop);
        const Capabilities &board = state.vna->capabilities();
        // A range that cannot be sent is refused by the sweep itself, with its own message.
        const QString beyond = board_range::argument_refusal(startHz, stopHz, board).isEmpty()
                                   ? board_range::beyond_warning(startHz, stopHz, board)
                                   : QString();
        if (!beyond.isEmpty())
            showStatus(beyond, 10000);
    }
    logger.debug(QStringLiteral("Starting worker thread"));
    state.worker->setInputs(sweepStartInput->text(), sweepEndInput->text(),
                            sweepCountInput->text());
    state.threadpool.start(state.worker.get());
}

void Vantrel::queueSweepStart() {
    logger.debug(QStringLiteral("Previous sweep still ending; starting once it has"));
    showStatus(QStringLiteral("The previous sweep is still stopping; the sweep starts once it "
                              "has ended."),
               5000);
    if (!queuedSweepTimer) {
        queuedSweepTimer = new QTimer(this);
        queuedSweepTimer->setInterval(10);
        connect(queuedSweepTimer, &QTimer::timeout, this, &Vantrel::startQueuedSweep);
    }
    queuedSweepClock.start();
    queuedSweepTimer->start();
}

void Vantrel::startQueuedSweep() {
    if (state.threadpool.activeThreadCount() > 0) {
        // Bounded: a run that never ends (its port hangs beyond every wait) is not waited for.
        if (queuedSweepClock.elapsed() < kQueuedSweepLimitMs)
            return;
        queuedSweepTimer->stop();
        showStatus(QStringLiteral("The previous sweep did not end; not sweeping."), 8000);
        sweepFinished();
        return;
    }
    queuedSweepTimer->stop();
    // The last signals of the run that ended come before this sweep's.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!serialIsOpen()) {
        sweepFinished();
        return;
    }
    btnSweep->setDisabled(true);
    btnStopSweep->setEnabled(true);
    toggleSweepSettings(true);
    sweepProgressBar->setValue(0);
    startWorker();
}

bool Vantrel::sweepQueued() const { return queuedSweepTimer && queuedSweepTimer->isActive(); }

bool Vantrel::sweepInProgress() const {
    return state.threadpool.activeThreadCount() > 0 || sweepQueued();
}

void Vantrel::stopSweep() {
    if (sweepQueued()) {
        queuedSweepTimer->stop();
        sweepFinished();
        return;
    }
    state.worker->stopped = true;
}

void Vantrel::toggleSweepSettings(bool disabled) {
    for (QLineEdit *f : std::initializer_list<QLineEdit *>{
             sweepStartInput, sweepEndInput, sweepSpanInput, sweepCenterInput, sweepCountInput})
        f->setDisabled(disabled);
}

// For errors that leave the connection usable: the port stays open, and input left over from the
// failed exchange is dropped so that it is not taken for the answer to a later command.
void Vantrel::showSweepError() {
    showError(state.worker->errorMessage());
    discard_serial_input(state);
    sweepFinished();
    // The sweep cleared the readouts; they show the data still held again.
    dataUpdated();
}

void Vantrel::showFatalSweepError() {
    // The user's Disconnect closed the port under the read: nothing was lost.
    if (autoReconnect->heldByUser() && !serialIsOpen()) {
        dataUpdated();
        return;
    }
    // The worker only knows that no values came; the port knows why.
    const QString portError = state.serial.firstError();
    const QString text =
        lost_device_message(state.serial.name(), state.worker->errorMessage(), portError);
    // The worker's last commands meet a port that fails at once instead of waiting out a
    // silent analyser while the window closes it.
    const QString port = state.serial.name();
    state.serial.interrupt();
    if (!autoReconnect->portLost(text)) {
        // Closed before the box shows: nothing notices the lost port a second time meanwhile.
        stopSerial();
        showStatus(lost_device_status(
            port, QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")), portError));
        showError(text);
    }
    dataUpdated();
}

void Vantrel::followConnection() {
    // An open device settings window shows the analyser connected now, not the last one.
    auto *device = qobject_cast<DeviceSettingsWindow *>(deviceSettingsWindow);
    if (device && device->isVisible())
        device->updateFields();
}

bool Vantrel::deviceBusy() const { return deviceQuery->isBusy(); }

void Vantrel::idlePortLost(const QString &why) {
    const QString port = state.serial.name();
    logger.warning(QStringLiteral("Lost the analyser while idle: %1").arg(why));
    state.serial.interrupt();
    if (autoReconnect->portLost(why))
        return;
    stopSerial();
    showStatus(idle_port_lost_status(
        port, QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss"))));
}
