// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Driving the main window against vantrel-sim in GUI tests (header only: the core tests need no
// QtWidgets).
#include "SimProcess.h"
#include "Wait.h"

#include "core/link/ConnectionAttempt.h"
#include "gui/app/BenchSetup.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/MarkerPanel.h"
#include "gui/app/SweepFiles.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A main window for a test: its error texts go to `errors` (unseen when null) instead of a modal
// box, and closing it ends no process (counted in `processEnds` when given).
inline std::unique_ptr<Vantrel> makeMainWindow(QStringList *errors = nullptr,
                                               int *processEnds = nullptr) {
    auto w = std::make_unique<Vantrel>();
    w->errorPresenter = [errors](const QString &text) {
        if (errors)
            *errors << text;
    };
    w->endProcess = [processEnds] {
        if (processEnds)
            ++*processEnds;
    };
    return w;
}

// No sweep running and none queued.
inline bool sweepIdle(Vantrel &w) {
    return w.sweepPanel->btnSweep->isEnabled() && w.state.threadpool.activeThreadCount() == 0;
}

// The sweep's range and segment count as a script sets them (textChanged, no textEdited).
inline void setSweepRange(Vantrel &w, const QString &start, const QString &stop) {
    w.sweepPanel->sweepStartInput->setText(start);
    w.sweepPanel->sweepEndInput->setText(stop);
}

inline void setSegments(Vantrel &w, const QString &segments) {
    w.sweepPanel->sweepCountInput->setText(segments);
}

// Sweep and Stop as the window's own controls start and stop a sweep.
inline void startSweep(Vantrel &w) { w.sweepPanel->sweep(); }
inline void stopSweep(Vantrel &w) { w.sweepPanel->stopSweep(); }

// The buttons a test presses as a user would.
enum class WindowButton { Sweep, Stop, Connect };

inline QPushButton *windowButton(Vantrel &w, WindowButton button) {
    switch (button) {
    case WindowButton::Sweep:
        return w.sweepPanel->btnSweep;
    case WindowButton::Stop:
        return w.sweepPanel->btnStopSweep;
    case WindowButton::Connect:
        break;
    }
    return w.connectionPanel->btnSerialToggle;
}

inline void press(Vantrel &w, WindowButton button) { windowButton(w, button)->click(); }

// The readouts of the window a test reads: the S11/S21 summary and the TDR's cable length.
enum class Readout { MinSwr, ReturnLoss, MinGain, MaxGain, CableLength };

inline QString readoutText(const Vantrel &w, Readout which) {
    switch (which) {
    case Readout::MinSwr:
        return w.markerPanel->s11_min_swr_label->text();
    case Readout::ReturnLoss:
        return w.markerPanel->s11_min_rl_label->text();
    case Readout::MinGain:
        return w.markerPanel->s21_min_gain_label->text();
    case Readout::MaxGain:
        return w.markerPanel->s21_max_gain_label->text();
    case Readout::CableLength:
        break;
    }
    return w.tdr_result_label->text();
}

// Waits until no sweep runs or waits; false when one still does after `ms`.
inline bool waitSweepIdle(Vantrel &w, qint64 ms = 30000) {
    return waitFor([&] { return sweepIdle(w); }, ms);
}

// Types `port` into the port box and presses Connect, as a user would; the attempt then runs
// off the GUI thread.
inline void startConnecting(Vantrel &w, const QString &port) {
    w.connectionPanel->serialPortInput->setEditText(port);
    w.connectionPanel->serialButtonClick();
}

// Connects as a user would and waits for the connection (off the GUI thread) and the first
// sweep it starts.
inline void connectToSim(Vantrel &w, const SimProcess &sim) {
    startConnecting(w, sim.portPath());
    ASSERT_EQ(w.connectionPanel->btnSerialToggle->text(), "Disconnect");
    ASSERT_TRUE(waitFor([&] { return !w.connection->isBusy() && sweepIdle(w); }));
}
