// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/link/DeviceQuery.h"

#include <QThread>

#include <climits>

// Runs one job at a time on its own thread and brings the answer back to the object's thread.
// start launches the job, which queues deliver with its answer; deliver frees the object for the
// next job and emits finished unless cancel was called.
DeviceQuery::DeviceQuery(QObject *parent)
    : QObject(parent) {}

DeviceQuery::~DeviceQuery() {
    cancel();
    wait(ULONG_MAX);
}

bool DeviceQuery::wait(unsigned long ms) {
    if (!thread_)
        return true;
    if (!thread_->wait(ms))
        return false;
    delete thread_;
    thread_ = nullptr;
    return true;
}

bool DeviceQuery::start(const QString &what, Job job) {
    if (running_)
        return false;
    wait(ULONG_MAX); // a finished job's thread has only to return
    running_ = true;
    cancelled_ = false;
    what_ = what;
    thread_ = QThread::create([this, job = std::move(job)] {
        const QVariant answer = job();
        // Queued to this object's thread; dropped if the object is gone by then.
        QMetaObject::invokeMethod(
            this, [this, answer] { deliver(answer); }, Qt::QueuedConnection);
    });
    thread_->start();
    Q_EMIT busyChanged(true);
    return true;
}

// With no job running this stores false, so a stray cancel has no effect.
void DeviceQuery::cancel() { cancelled_ = running_; }

void DeviceQuery::deliver(const QVariant &answer) {
    running_ = false;
    // Read before the flag is reset for the next job.
    const bool wanted = !cancelled_;
    cancelled_ = false;
    Q_EMIT busyChanged(false);
    if (wanted)
        Q_EMIT finished(what_, answer);
}
