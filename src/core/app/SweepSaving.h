// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>

class AppState;

// "Save every sweep": writes each whole pass the sweep worker reports into a folder, off the
// GUI thread and in order. The first failing write stops the saving (shown once and logged),
// never the sweep.
class SweepSaving : public QObject {
    Q_OBJECT
public:
    // Passes waiting to be written beyond this are not saved (a stalled disk must not let them
    // pile up in memory); each one left out is logged.
    static constexpr int MaxPending = 16;

    // Lives as long as `parent`, which outlives `state`'s worker.
    SweepSaving(AppState &state, QObject *parent);
    ~SweepSaving() override;

    // Starts or stops saving into `folder`. Starting needs an existing folder; false with
    // `error` filled otherwise.
    bool start(const QString &folder, QString *error = nullptr);
    void stop();
    bool active() const { return active_; }
    const QString &folder() const { return folder_; }
    // Files written since the last start.
    int savedCount() const { return saved_; }

    // Waits until every queued pass is written (tests, closing).
    void waitForWrites();

public Q_SLOTS:
    void passCompleted(const DatapointList &s11, const DatapointList &s21);

Q_SIGNALS:
    void saved(const QString &path);
    // Saving ended because a write failed; `message` says why (already logged).
    void failed(const QString &message);

private:
    void written(const QString &path, const QString &error);

    AppState &state_;
    QThreadPool pool_;
    QString folder_;
    bool active_ = false;
    int saved_ = 0;
    std::atomic<int> pending_{0};
    std::atomic<bool> failed_{false};
};
