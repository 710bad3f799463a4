// Connection and sweep control: finding analysers, connecting, sweeping, sweep failures.
#include "app/AutoReconnect.h"
#include "app/Connection.h"
#include "app/Logging.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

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
        autoReconnect->stop();
        return;
    }
    if (serialIsOpen())
        stopSerial();
    else
        startSerial();
}

void Vantrel::startSerial() {
    if (!open_serial_port(state, serialPortInput->currentText()))
        return;
    autoReconnect->connected(serialPortInput->currentText());
    btnSerialToggle->setText(QStringLiteral("Disconnect"));
    connect_driver(state, settings.value(QStringLiteral("SerialInputValidation"), true).toBool());

    logger.info(state.vna->readFirmware());
    const QStringList frequencies = state.vna->readFrequencies();
    if (frequencies.isEmpty()) {
        logger.warning(QStringLiteral("No frequencies read"));
        return;
    }
    if (!applyInitialRange(frequencies))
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
    close_serial_port(state);
    btnSerialToggle->setText(QStringLiteral("Connect to NanoVNA"));
}

void Vantrel::sweep() {
    if (!serialIsOpen())
        return;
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
}

void Vantrel::showFatalSweepError() {
    if (autoReconnect->portLost(state.worker->errorMessage()))
        return;
    showError(state.worker->errorMessage());
    stopSerial();
}
