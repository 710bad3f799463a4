// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep settings window drives the sweep worker: averaged and continuous sweeps of the main
// window against vantrel-sim, seen in the simulator's command log.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SimProcess.h"

#include "core/link/ConnectionAttempt.h"
#include "core/sweep/SweepGrid.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Clears the stored settings before each test, so a sweep mode kept by one test cannot change the
// next. Each test builds its own window and simulator as locals; they are destroyed before the
// fixture's error list, which the window reports into.
class SweepModes : public testing::Test {
protected:
    void SetUp() override { clearVantrelSettings(); }

    static bool idle(Vantrel &w) { return sweepIdle(w); }

    static void connectTo(Vantrel &w, const SimProcess &sim) { connectToSim(w, sim); }

    // Matches whole log entries. Tests compare counts taken before and after a sweep, so commands
    // already logged while connecting do not disturb the result.
    static int count(const QStringList &log, const QString &command) {
        return int(std::count(log.begin(), log.end(), command));
    }

    // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for typing by the
    // user. The signal is therefore sent by hand, or slots listening for edits would not run.
    static void typeInto(QLineEdit *field, const QString &text) {
        field->setText(text);
        Q_EMIT field->textEdited(text);
    }

    QStringList errors;
};

TEST_F(SweepModes, AveragedSweepReadsEachSegmentFourTimes) {
    SimProcess sim({"--dut", "atten:6", "--noise", "0.01", "--seed", "3"});
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors);
    connectTo(*w, sim);
    SweepSettingsWindow *s = w->sweepSettingsWindow;
    s->averagedSweepRadioButton->setChecked(true);
    typeInto(s->averages, "4");
    typeInto(s->truncates, "1");

    setSweepRange(*w, "10000000", "20000000");
    setSegments(*w, "2");
    // Taken after connecting and before the start, so the difference below holds just this sweep's
    // readings.
    const int before = count(sim.commandLog(), "data 0");
    startSweep(*w);
    ASSERT_TRUE(waitFor([&] { return idle(*w); }));
    const QStringList log = sim.commandLog();
    // Two segments read four times each give 2 x 4 = 8 readings; the truncate setting of 1 does
    // not lower the number read. The base counted for "data 0" serves "data 1" as well, so both
    // must have been read equally often before the sweep.
    EXPECT_EQ(count(log, "data 0") - before, 8);
    EXPECT_EQ(count(log, "data 1") - before, 8);
    EXPECT_TRUE(errors.isEmpty());
    std::lock_guard<std::mutex> lock(w->state.dataLock);
    // The repeated readings are folded into one result: two segments of 101 points, not eight.
    EXPECT_EQ(w->state.data.size(), 202u);
}

TEST_F(SweepModes, ContinuousSweepKeepsSweepingUntilStop) {
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors);
    connectTo(*w, sim);
    SweepSettingsWindow *s = w->sweepSettingsWindow;
    s->continuousSweepRadioButton->setChecked(true);
    setSweepRange(*w, "10000000", "20000000");
    setSegments(*w, "1");
    const int before = count(sim.commandLog(), "data 0");
    startSweep(*w);
    // The first pass and at least three more.
    ASSERT_TRUE(waitFor([&] { return count(sim.commandLog(), "data 0") - before >= 4; }));
    EXPECT_FALSE(idle(*w));
    EXPECT_TRUE(w->sweepPanel->btnStopSweep->isEnabled());
    stopSweep(*w);
    ASSERT_TRUE(waitFor([&] { return idle(*w); }));
    // Counted once the worker is idle, so a pass still running at the stop is already included.
    const int after = count(sim.commandLog(), "data 0");
    // Leaves time for an unwanted further pass, then delivers the events queued meanwhile, as
    // sleeping blocks this thread's event loop.
    QThread::msleep(500);
    QCoreApplication::processEvents();
    EXPECT_EQ(count(sim.commandLog(), "data 0"), after);

    // Back to single: one pass, then the sweep ends by itself.
    s->singleSweepRadioButton->setChecked(true);
    startSweep(*w);
    ASSERT_TRUE(waitFor([&] { return idle(*w); }));
    // With one segment, a single pass reads "data 0" exactly once.
    EXPECT_EQ(count(sim.commandLog(), "data 0"), after + 1);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace

namespace {

// "Logarithmic sweep" lays the window's sweep on a log grid and is kept for the next start.
TEST_F(SweepModes, LogSweepIsKeptAndSweepsALogGrid) {
    SimProcess sim({"--dut", "atten:6"});
    ASSERT_TRUE(sim.started());
    {
        auto w = makeMainWindow(&errors);
        connectTo(*w, sim);
        w->sweepSettingsWindow->logSweepCheckBox->setChecked(true);
        setSweepRange(*w, "1000000", "30000000");
        setSegments(*w, "1");
        // Sends the edit signal with unchanged text, so that the label is read after the range,
        // the segments and the log setting are all in place.
        Q_EMIT w->sweepPanel->sweepEndInput->textEdited(w->sweepPanel->sweepEndInput->text());
        EXPECT_EQ(w->sweepPanel->sweepStepLabel->text(), "log, 13 seg");
        startSweep(*w);
        ASSERT_TRUE(waitFor([&] { return idle(*w); }));
        // Declared after the window, the lock is released before the window that owns the mutex is
        // destroyed at the end of the block.
        std::lock_guard<std::mutex> lock(w->state.dataLock);
        const std::vector<int64_t> grid = SweepGrid::makeLog(1000000, 30000000, 1).frequencies();
        // Must stop the test on a mismatch, since the loop indexes the data by the grid's size.
        ASSERT_EQ(w->state.data.size(), grid.size());
        for (size_t i = 0; i < grid.size(); ++i)
            EXPECT_EQ(w->state.data[i].freq, grid[i]) << i;
        EXPECT_TRUE(errors.isEmpty());
    }
    // The first window is gone by now and the settings were not cleared in between, so the check
    // mark can only come from what was stored. The worker must have the mode too, without another
    // click.
    auto again = makeMainWindow(&errors);
    EXPECT_TRUE(again->sweepSettingsWindow->logSweepCheckBox->isChecked());
    EXPECT_TRUE(again->state.worker->logSpacing);
}

} // namespace
