// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waiting in tests for something another thread or process brings about, with the event loop
// running (queued signals, timers) so the waited-for thing can happen.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// Runs the event loop until `done` holds, asking every `pollMs`; false after `ms` without it.
inline bool waitFor(const std::function<bool()> &done, qint64 ms = 30000, int pollMs = 2) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(pollMs);
    }
    return true;
}
