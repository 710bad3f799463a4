// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class AppState;
class QThread;
class VNA;

// The exchanges of a new connection, run on a thread of their own so the window stays
// responsive: on the port already opened in `app`, identify the analyser and build its driver,
// read its firmware text, then its frequency list. A step whose exchange fails (the driver logs
// an error: no prompt, a lost line) is tried once more; when it fails again the attempt ends,
// closes the port and says why. Cancelling interrupts the exchange in progress.
class ConnectionAttempt : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Connected,     // driver and a frequency list
        NoFrequencies, // driver, but the analyser sent no frequency list; the port stays open
        Failed,        // port closed; `error` says why
        Cancelled,     // port closed
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString port;
        QString error;
        std::shared_ptr<VNA> vna;
        QStringList frequencies;
    };

    explicit ConnectionAttempt(AppState &app, QObject *parent = nullptr);
    // Cancels a running attempt and waits for its thread.
    ~ConnectionAttempt() override;

    // Starts on the open port; false (and nothing started) while an attempt is busy.
    bool start(bool validateInput);
    // From start until `finished` has been delivered.
    bool isBusy() const { return busy_; }
    // Ends a busy attempt: the exchange in progress fails at once and the port is closed.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // Waits at most `ms` for the attempt's thread to end; true when none runs.
    bool wait(unsigned long ms);

    // The message when nothing at all came back from the port.
    static QString noAnswerMessage(const QString &port);

Q_SIGNALS:
    // Delivered on this object's thread, once per start.
    void finished(const ConnectionAttempt::Result &result);

private:
    Result run(bool validateInput);
    void deliver(Result result);

    AppState &app_;
    QThread *thread_ = nullptr;
    std::atomic<bool> cancelled_{false};
    bool busy_ = false;
};
