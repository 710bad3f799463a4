// SPDX-License-Identifier: GPL-3.0-or-later
// The window's refresh on the sweep thread's updates: every update shown while the window keeps
// up, and a backlog (updates queued while the GUI thread was busy) shown without replaying it.
#include "GuiTestApp.h"

#include "core/sweep/SweepWorker.h"
#include "gui/app/Vantrel.h"
#include "gui/app/WorkerUpdates.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Emits `count` updates from another thread while the GUI thread waits for it, then lets the
// window handle what was queued; returns how many refreshes the window made.
int refreshesAfterBacklog(Vantrel &w, int count) {
    int refreshes = 0;
    const auto c = QObject::connect(&w, &Vantrel::dataAvailable, [&] { ++refreshes; });
    std::thread sweepThread([&] {
        for (int i = 0; i < count; ++i)
            Q_EMIT w.state.worker->signals.updated();
    });
    sweepThread.join();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QObject::disconnect(c);
    return refreshes;
}

} // namespace

TEST(WorkerUpdates, BacklogIsShownOnceItsLatestUpdatesArrive) {
    clearVantrelSettings();
    auto w = std::make_unique<Vantrel>();
    w->endProcess = [] {};
    struct Case {
        int queued;
        int refreshes;
    };
    // Up to kMaxWaitingRefreshes queued updates are each shown (a short sweep's segments); of a
    // longer backlog only the last kMaxWaitingRefreshes.
    for (const Case &c :
         {Case{1, 1}, Case{kMaxWaitingRefreshes, kMaxWaitingRefreshes},
          Case{kMaxWaitingRefreshes + 1, kMaxWaitingRefreshes}, Case{500, kMaxWaitingRefreshes}}) {
        SCOPED_TRACE(c.queued);
        EXPECT_EQ(refreshesAfterBacklog(*w, c.queued), c.refreshes);
    }
}

TEST(WorkerUpdates, UpdatesFromTheGuiThreadAreShownAtOnce) {
    clearVantrelSettings();
    auto w = std::make_unique<Vantrel>();
    w->endProcess = [] {};
    int refreshes = 0;
    QObject::connect(w.get(), &Vantrel::dataAvailable, [&] { ++refreshes; });
    for (int i = 0; i < 10; ++i)
        Q_EMIT w->state.worker->signals.updated();
    EXPECT_EQ(refreshes, 10);
}
