// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/link/ConnectionAttempt.h"

#include "core/app/AppState.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/log/LoggedErrors.h"
#include "core/log/Logging.h"

#include <QThread>

#include <climits>

namespace {
// Brings up a driver on an already open port without blocking the caller. start puts run on a new
// thread; run identifies the analyser, applies the stored settings, reads firmware and
// frequencies, and its result is queued back to deliver, which emits finished. Drivers report
// failure by logging, so twice judges each step by the errors logged meanwhile, not by its return
// value. The worker reads cancelled_, hence the atomic, while busy_ is left to the object's own
// thread.
const vlog::Logger logger("Vantrel.Link");

// Runs one step of the connection; a step during which the drivers logged an error is run
// once more. `failure` receives the last error when the second run failed as well.
template <typename Step>
auto twice(LoggedErrors &errors, const std::atomic<bool> &cancelled, const QString &what,
           QString *failure, Step step) -> decltype(step()) {
    for (int run = 1;; ++run) {
        // Cleared before each run, so an error from the first try, or from applying settings
        // between steps, does not count against this one.
        errors.clear();
        auto result = step();
        // A cancelled step returns with failure still empty, whatever was logged, so run has to
        // test cancelled_ before it looks at failure.
        if (errors.count() == 0 || cancelled)
            return result;
        if (run == 2) {
            *failure = errors.messages().constLast();
            return result;
        }
        logger.warning(QStringLiteral("Trying again: %1").arg(what));
    }
}
} // namespace

ConnectionAttempt::ConnectionAttempt(AppState &app, QObject *parent)
    : QObject(parent)
    , app_(app) {}

ConnectionAttempt::~ConnectionAttempt() {
    cancel();
    // The worker uses this object and app_, so destruction must wait for it without a limit.
    wait(ULONG_MAX);
}

QString ConnectionAttempt::noAnswerMessage(const QString &port) {
    return QStringLiteral("No analyser answered on %1.").arg(port);
}

void ConnectionAttempt::cancel() {
    if (!busy_ || cancelled_)
        return;
    // Set before the interrupt: the interrupted exchange fails with an error, and twice must
    // already see the flag or it would run the step again.
    cancelled_ = true;
    logger.info(QStringLiteral("Connection attempt cancelled"));
    // serialLock is not taken here, since the exchange to be interrupted holds it until it ends.
    app_.serial.interrupt();
}

bool ConnectionAttempt::wait(unsigned long ms) {
    if (!thread_)
        return true;
    // After a time-out thread_ is kept, so a later call can wait again.
    if (!thread_->wait(ms))
        return false;
    delete thread_;
    thread_ = nullptr;
    return true;
}

bool ConnectionAttempt::start(bool validateInput) {
    if (busy_)
        return false;
    wait(ULONG_MAX); // a finished attempt's thread has only to return
    busy_ = true;
    cancelled_ = false;
    thread_ = QThread::create([this, validateInput] {
        Result result = run(validateInput);
        // Queued to this object's thread; dropped if the object is gone by then.
        QMetaObject::invokeMethod(
            this, [this, result] { deliver(result); }, Qt::QueuedConnection);
    });
    thread_->start();
    return true;
}

void ConnectionAttempt::deliver(Result result) {
    // Cancelled while the result was on its way: nothing runs on the port any more.
    if (cancelled_ && result.outcome != Outcome::Cancelled) {
        if (app_.serial.isOpen())
            close_serial_port(app_);
        result.outcome = Outcome::Cancelled;
        result.vna.reset();
    }
    // Cleared before the signal, so a slot connected to finished can call start again.
    busy_ = false;
    Q_EMIT finished(result);
}

ConnectionAttempt::Result ConnectionAttempt::run(bool validateInput) {
    Result result;
    result.port = app_.serial.name();
    LoggedErrors errors;
    QString failure;
    const auto endWith = [&](Outcome outcome) {
        close_serial_port(app_);
        result.outcome = outcome;
        result.vna.reset();
        return result;
    };
    const auto failed = [&](const QString &doing) {
        // No byte received means a silent port; otherwise something answered, and the last logged
        // error is shown as well.
        if (app_.serial.bytesReceived() == 0)
            result.error = noAnswerMessage(result.port);
        else
            result.error =
                QStringLiteral("The analyser on %1 did not answer as expected while %2.\n%3")
                    .arg(result.port, doing, failure);
        logger.error(QStringLiteral("Connection to %1 failed: %2").arg(result.port, failure));
        return endWith(Outcome::Failed);
    };

    QThread::msleep(50);
    if (cancelled_)
        return endWith(Outcome::Cancelled);
    result.vna = twice(errors, cancelled_, QStringLiteral("identifying the analyser"), &failure,
                       [this] { return VNA::getVNA(app_); });
    if (cancelled_)
        return endWith(Outcome::Cancelled);
    if (!failure.isEmpty())
        return failed(QStringLiteral("identifying it"));
    // A refusal comes with a driver object and need not have logged an error, so it needs its own
    // check.
    if (result.vna && !result.vna->refusal.isEmpty()) {
        result.error = result.vna->refusal;
        logger.error(QStringLiteral("Connection to %1 refused: %2").arg(result.port, result.error));
        return endWith(Outcome::Failed);
    }
    result.vna->validateInput = validateInput;
    // Set before the firmware and frequency exchanges, so that they already use the stored wait.
    result.vna->setPromptWaitTimeout(prompt_wait_setting());
    apply_device_settings(*result.vna, device_averaging_setting(), output_power_setting());
    apply_bandwidth_setting(*result.vna);

    const QString firmware = twice(errors, cancelled_, QStringLiteral("reading the firmware"),
                                   &failure, [&result] { return result.vna->readFirmware(); });
    if (cancelled_)
        return endWith(Outcome::Cancelled);
    if (!failure.isEmpty())
        return failed(QStringLiteral("reading its firmware"));
    logger.info(firmware);

    result.frequencies = twice(errors, cancelled_, QStringLiteral("reading the frequencies"),
                               &failure, [&result] { return result.vna->readFrequencies(); });
    if (cancelled_)
        return endWith(Outcome::Cancelled);
    if (!failure.isEmpty())
        return failed(QStringLiteral("reading its frequencies"));
    // An empty list without a logged error is not a failure: the driver is still returned and the
    // port stays open.
    result.outcome = result.frequencies.isEmpty() ? Outcome::NoFrequencies : Outcome::Connected;
    return result;
}
