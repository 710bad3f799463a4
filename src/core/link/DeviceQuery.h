// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>

class QThread;

// One question to the analyser (its calibration state, its screen) run on a thread of its own,
// so the window stays responsive however the analyser answers (silent, without a prompt,
// flooding): every exchange is bounded, and the answer comes back queued. Cancel lets the
// caller go on at once; the exchange in progress ends within its own bound and its answer is
// dropped.
class DeviceQuery : public QObject {
    Q_OBJECT
public:
    using Job = std::function<QVariant()>;

    explicit DeviceQuery(QObject *parent = nullptr);
    // Waits for a job still running (its exchanges are bounded).
    ~DeviceQuery() override;

    // Runs `job` off this thread; false (and nothing started) while a job, even a cancelled
    // one, still runs.
    bool start(const QString &what, Job job);
    // A job runs, cancelled or not.
    bool isBusy() const { return running_; }
    // A job runs whose answer is still wanted.
    bool isWaiting() const { return running_ && !cancelled_; }
    // The answer of the running job will be dropped; `finished` is not sent for it.
    void cancel();
    QString what() const { return what_; }
    // Waits at most `ms` for the job's thread; true when none runs.
    bool wait(unsigned long ms);

Q_SIGNALS:
    // The answer of a job that was not cancelled, on this object's thread.
    void finished(const QString &what, const QVariant &answer);
    // A job started or ended (also a cancelled one, once its thread has returned).
    void busyChanged(bool busy);

private:
    void deliver(const QVariant &answer);

    QThread *thread_ = nullptr;
    QString what_;
    bool running_ = false;
    std::atomic<bool> cancelled_{false};
};
