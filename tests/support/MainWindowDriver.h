#pragma once

// Driving the main window against vantrel-sim in GUI tests (header only: the core tests need no
// QtWidgets).
#include "SimProcess.h"

#include "core/link/ConnectionAttempt.h"
#include "gui/app/Vantrel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

// Runs the event loop until `done` holds; false after `ms` without it.
inline bool waitFor(const std::function<bool()> &done, int ms = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// No sweep running and none queued.
inline bool sweepIdle(Vantrel &w) {
    return w.btnSweep->isEnabled() && w.state.threadpool.activeThreadCount() == 0;
}

// Connects as a user would and waits for the connection (off the GUI thread) and the first
// sweep it starts.
inline void connectToSim(Vantrel &w, const SimProcess &sim) {
    w.serialPortInput->setEditText(sim.portPath());
    w.serialButtonClick();
    ASSERT_EQ(w.btnSerialToggle->text(), "Disconnect");
    ASSERT_TRUE(waitFor([&] { return !w.connection->isBusy() && sweepIdle(w); }));
}
