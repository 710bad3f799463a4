// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The longest time the GUI thread spent away from its event loop (header only: the core tests
// need no QtWidgets).
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The longest time between two turns of the event loop, from a timer ticking every 10 ms.
class Heartbeat {
public:
    Heartbeat() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(10);
        clock_.start();
    }
    void restart() {
        longest_ = 0;
        clock_.restart();
    }
    qint64 longestGapMs() {
        tick();
        return longest_;
    }

private:
    void tick() { longest_ = std::max(longest_, clock_.restart()); }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};
