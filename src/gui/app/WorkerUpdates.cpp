// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/WorkerUpdates.h"

#include "core/sweep/WorkerSignals.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

// When the window's refresh is costly (a long sweep's growing lists), it runs at most once per
// this many times its own cost (the repaint of the charts it causes comes on top): refreshing
// then takes a bounded share of the GUI thread however long the sweep grows, and the last
// update is always shown (a timer catches up on it).
constexpr qint64 kCostlyRefreshNs = 5'000'000;
constexpr qint64 kPaceFactor = 10;

struct Pace {
    QElapsedTimer sinceLast;
    qint64 lastCostNs = 0;
    QTimer *catchUp = nullptr;
};

} // namespace

void connect_worker_updates(WorkerSignals *signals, QObject *context,
                            std::function<void()> refresh) {
    // Counted in the emitting thread, before the queued call is posted; shared, not a member
    // of the window, so a late emission never touches a destroyed window.
    auto waiting = std::make_shared<std::atomic<int>>(0);
    auto pace = std::make_shared<Pace>();
    pace->catchUp = new QTimer(context);
    pace->catchUp->setSingleShot(true);
    auto run = [pace, refresh = std::move(refresh)] {
        pace->catchUp->stop();
        QElapsedTimer cost;
        cost.start();
        refresh();
        pace->lastCostNs = cost.nsecsElapsed();
        pace->sinceLast.start();
    };
    QObject::connect(pace->catchUp, &QTimer::timeout, context, run);
    // The end of a sweep shows its last data at once.
    QObject::connect(signals, &WorkerSignals::finished, context, [pace, run] {
        if (pace->catchUp->isActive())
            run();
    });
    QObject::connect(
        signals, &WorkerSignals::updated, signals, [waiting] { ++*waiting; }, Qt::DirectConnection);
    QObject::connect(signals, &WorkerSignals::updated, context, [waiting, pace, run] {
        if (--*waiting >= kMaxWaitingRefreshes)
            return;
        if (pace->lastCostNs >= kCostlyRefreshNs && pace->sinceLast.isValid()) {
            const qint64 leftNs = pace->lastCostNs * kPaceFactor - pace->sinceLast.nsecsElapsed();
            if (leftNs > 0) {
                if (!pace->catchUp->isActive())
                    pace->catchUp->start(int(leftNs / 1'000'000) + 1);
                return;
            }
        }
        run();
    });
}
