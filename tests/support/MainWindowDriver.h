// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Driving the main window against vantrel-sim in GUI tests (header only: the core tests need no
// QtWidgets).
#include "SimProcess.h"
#include "Wait.h"

#include "core/link/ConnectionAttempt.h"
#include "gui/app/Vantrel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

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
