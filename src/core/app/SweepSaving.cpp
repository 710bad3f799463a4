// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/SweepSaving.h"

#include "core/app/AppState.h"
#include "core/app/SweepArchive.h"
#include "core/log/Logging.h"
#include "core/sweep/SweepWorker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {
// Takes each pass the worker reports, hands it to a pool with one thread for writing, and brings
// the outcome back to the object's own thread. passCompleted counts a pass into pending_ and
// queues a task; the task saves the file and posts written(), which counts it out again. failed_
// is atomic because the pool thread reads it, while folder_, active_ and saved_ stay out of the
// task.
const vlog::Logger logger("Vantrel.SweepSaving");
}

SweepSaving::SweepSaving(AppState &state, QObject *parent)
    : QObject(parent)
    , state_(state) {
    pool_.setMaxThreadCount(1); // one writer: files come out in the order of the passes
    connect(&state.worker->signals, &WorkerSignals::passCompleted, this,
            &SweepSaving::passCompleted);
}

// The owner's members are gone by now (children are deleted last): only the writes
// still running are waited for.
SweepSaving::~SweepSaving() { pool_.waitForDone(); }

bool SweepSaving::start(const QString &folder, QString *error) {
    const QString clean = folder.trimmed();
    if (clean.isEmpty() || !QFileInfo(clean).isDir()) {
        if (error)
            *error =
                clean.isEmpty()
                    ? QStringLiteral("Choose a folder to save the sweeps in.")
                    : QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(clean));
        return false;
    }
    folder_ = clean;
    saved_ = 0;
    // passCompleted turns passes away while this is set, so a start after a failure has to clear
    // it.
    failed_ = false;
    active_ = true;
    state_.worker->reportPasses = true;
    logger.info(QStringLiteral("Saving every sweep in %1").arg(folder_));
    return true;
}

// Passes already queued are still written, because the pool task looks at failed_ and not at
// active_.
void SweepSaving::stop() {
    if (active_)
        logger.info(QStringLiteral("Saving sweeps stopped after %1 files").arg(saved_));
    active_ = false;
    state_.worker->reportPasses = false;
}

void SweepSaving::waitForWrites() {
    pool_.waitForDone();
    // When the pool is done, the calls to written() are only posted. Delivering them here brings
    // saved_ and pending_ up to date before returning.
    QCoreApplication::sendPostedEvents(this);
}

void SweepSaving::passCompleted(const DatapointList &s11, const DatapointList &s21) {
    if (!active_ || failed_)
        return;
    // The count includes the pass being written now. With 16 outstanding, new passes are dropped
    // until written() has run for one of them.
    if (pending_ >= MaxPending) {
        logger.warning(QStringLiteral("Sweep not saved: %1 earlier sweeps are still being written")
                           .arg(int(pending_)));
        return;
    }
    ++pending_;
    // The task gets its own copies, since a later start() may change folder_ while it waits. The
    // time is that of the pass's arrival, not of the write.
    const QString folder = folder_;
    const QString name = state_.sweepTitle();
    const QDateTime when = QDateTime::currentDateTime();
    pool_.start([this, folder, name, when, s11, s21] {
        QString path, error;
        // When skipped, path and error both stay empty, which is how written() tells a skipped
        // write from a failed one.
        if (!failed_)
            path = sweep_archive::save(folder, name, when, s11, s21, &error);
        // Handled on the GUI thread; dropped with this object when it is gone.
        QMetaObject::invokeMethod(
            this, [this, path, error] { written(path, error); }, Qt::QueuedConnection);
    });
}

void SweepSaving::written(const QString &path, const QString &error) {
    --pending_;
    if (!path.isEmpty()) {
        ++saved_;
        logger.debug(QStringLiteral("Saved sweep to %1").arg(path));
        Q_EMIT saved(path);
        return;
    }
    if (error.isEmpty() || !active_)
        return; // a write skipped after an earlier failure, or saving was switched off
    // Makes the tasks still queued skip their writes. stop() then clears active_, so a further
    // failure returns early above and failed() is not emitted again for it.
    failed_ = true;
    const QString message =
        QStringLiteral("Could not save the sweep in %1: %2\nSaving every sweep has stopped; "
                       "the sweep goes on.")
            .arg(QDir::toNativeSeparators(folder_), error);
    logger.error(message);
    stop();
    Q_EMIT failed(message);
}
