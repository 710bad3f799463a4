#include "app/WorkerUpdates.h"

#include "sweep/WorkerSignals.h"

#include <atomic>
#include <memory>

void connect_worker_updates(WorkerSignals *signals, QObject *context,
                            std::function<void()> refresh) {
    // Counted in the emitting thread, before the queued call is posted; shared, not a member
    // of the window, so a late emission never touches a destroyed window.
    auto waiting = std::make_shared<std::atomic<int>>(0);
    QObject::connect(
        signals, &WorkerSignals::updated, signals, [waiting] { ++*waiting; },
        Qt::DirectConnection);
    QObject::connect(signals, &WorkerSignals::updated, context,
                     [waiting, refresh = std::move(refresh)] {
                         if (--*waiting >= kMaxWaitingRefreshes)
                             return;
                         refresh();
                     });
}
