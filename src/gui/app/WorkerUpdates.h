// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;
class WorkerSignals;

// Connects the sweep thread's `updated` signal to `refresh`, run in the thread of `context`
// (the window). Every update is shown while the window keeps up; when kMaxWaitingRefreshes or
// more further updates already wait behind one (a device faster than the window can draw, or a
// starved GUI thread), that one is skipped, since a newer one follows with newer data. The
// backlog, and the time the window spends behind, stay bounded. A costly refresh (5 ms or more)
// is paced to at most once per ten times its cost (its charts repaint after it), the last
// update shown by a catch-up timer or at the sweep's end.
void connect_worker_updates(WorkerSignals *signals, QObject *context,
                            std::function<void()> refresh);

constexpr int kMaxWaitingRefreshes = 3;
