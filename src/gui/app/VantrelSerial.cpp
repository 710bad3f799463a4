// Connection and sweep control: finding analysers, connecting, sweeping, sweep failures.
#include "app/AutoReconnect.h"
#include "app/Connection.h"
#include "app/DeviceQuery.h"
#include "app/Logging.h"
#include "app/LostDevice.h"
#include "app/PortList.h"
#include "app/SweepFields.h"
#include "app/Vantrel.h"
#include "hardware/Hardware.h"
#include "hardware/VNA.h"
#include "markers/Inputs.h"
#include "markers/Marker.h"
#include "rf/RFTools.h"
#include "sweep/SweepWorker.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <mutex>

namespace {
const vlog::Logger logger("Vantrel.Vantrel");
constexpr int kPointsPerSegment = 101;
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
        if (connection->isCancelled())
            showStatus(QStringLiteral("Ending the last connection attempt; try again in a moment."),
                       5000);
        else
            stopSerial();
        return;
    }
    if (serialIsOpen())
        stopSerial();
    else
        startSerial();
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
    const QString heard = state.serial.bytesReceived() == 0
                              ? QStringLiteral(", no answer yet")
                              : QString();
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
    state.vna = result.vna;
    state.worker->setVNA(result.vna);
    autoReconnect->attemptEnded(true, result.port);
    if (result.outcome == Outcome::NoFrequencies) {
        logger.warning(QStringLiteral("No frequencies read"));
        showStatus(QStringLiteral("Connected to %1, but the analyser sent no frequency list.")
                       .arg(result.port));
        return;
    }
    showStatus(QStringLiteral("Connected to %1.").arg(result.port), 5000);
    if (!applyInitialRange(result.frequencies))
        return;
    Q_EMIT sweepStartInput->textEdited(sweepStartInput->text());
    Q_EMIT sweepStartInput->textChanged(sweepStartInput->text());
    logger.debug(QStringLiteral("Starting initial sweep"));
    sweep();
}

bool Vantrel::applyInitialRange(const QStringList &frequencies) {
    // The range comes from the first and the 101st entry: anything else is not a list we
    // can trust, so the port stays open without a sweep.
    bool whole = frequencies.size() >= kPointsPerSegment;
    for (int i = 0; whole && i < kPointsPerSegment; ++i)
        frequencies.at(i).trimmed().toLongLong(&whole);
    if (!whole) {
        logger.warning(QStringLiteral("Unexpected frequency list (%1 entries): not sweeping")
                           .arg(frequencies.size()));
        return false;
    }
    const QString first = frequencies.at(0).trimmed();
    const QString last = frequencies.at(kPointsPerSegment - 1).trimmed();
    logger.info(
        QStringLiteral("Read starting frequency %1 and end frequency %2").arg(first, last));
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
    // A question to the analyser under way ends at once instead of holding the port.
    if (deviceQuery->isBusy())
        state.serial.interrupt();
    close_serial_port(state);
}

void Vantrel::sweep() {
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
    // One worker object runs every sweep: never start it while a run (e.g. one ended by a
    // fatal error) is still winding down, or two threads would share its lists. A run that has
    // sent "finished" only has to leave its thread: wait that moment (a sweep started from a
    // "finished" handler must not be refused).
    if (!state.worker->running && state.threadpool.activeThreadCount() > 0)
        state.threadpool.waitForDone(1000);
    if (state.threadpool.activeThreadCount() > 0) {
        logger.debug(QStringLiteral("Previous sweep still ending; not starting another"));
        return;
    }
    state.worker->stopped = false;
    sweepProgressBar->setValue(0);
    btnSweep->setDisabled(true);
    btnStopSweep->setEnabled(true);
    toggleSweepSettings(true);

    for (Marker *m : qAsConst(markers))
        m->resetLabels();
    for (QLabel *l : {s11_min_rl_label, s11_min_swr_label, s21_min_gain_label,
                      s21_max_gain_label, tdr_result_label})
        l->clear();
    if (is_digits(sweepCountInput->text()))
        settings.setValue(QStringLiteral("Segments"), sweepCountInput->text());

    logger.debug(QStringLiteral("Starting worker thread"));
    state.worker->setInputs(sweepStartInput->text(), sweepEndInput->text(),
                            sweepCountInput->text());
    state.threadpool.start(state.worker.get());
}

void Vantrel::stopSweep() { state.worker->stopped = true; }

void Vantrel::toggleSweepSettings(bool disabled) {
    for (QLineEdit *f : std::initializer_list<QLineEdit *>{
             sweepStartInput, sweepEndInput, sweepSpanInput, sweepCenterInput, sweepCountInput})
        f->setDisabled(disabled);
}

void Vantrel::showSweepError() {
    showError(state.worker->errorMessage());
    discard_serial_input(state);
    sweepFinished();
    // The sweep cleared the readouts; they show the data still held again.
    dataUpdated();
}

void Vantrel::showFatalSweepError() {
    // The worker only knows that no values came; the port knows why.
    const QString text = lost_device_message(state.serial.name(), state.worker->errorMessage(),
                                             state.serial.lastError());
    // The worker's last commands meet a port that fails at once instead of waiting out a
    // silent analyser while the window closes it.
    state.serial.interrupt();
    if (!autoReconnect->portLost(text)) {
        // Closed before the box shows: nothing notices the lost port a second time meanwhile.
        stopSerial();
        showError(text);
    }
    dataUpdated();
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
