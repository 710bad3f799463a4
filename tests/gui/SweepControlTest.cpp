// SPDX-License-Identifier: GPL-3.0-or-later
// Sweep control in the main window against the simulator: refused ranges, averaging counts that
// leave nothing to average, the wait for slow scans, an unreadable frequency list at connection
// and a sweep asked for while the last one still ends.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"

#include "core/hardware/VNA.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

class SweepControl : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("No"));
    }
    void TearDown() override {
        if (w) {
            stopSweep(*w);
            waitFor([&] { return w->state.threadpool.activeThreadCount() == 0; });
        }
        w.reset();
    }
    void makeWindow() { w = makeMainWindow(&errors); }
    DatapointList shown() {
        std::lock_guard<std::mutex> lock(w->state.dataLock);
        return w->state.data;
    }
    // A window connected to `sim` that shows a clean first sweep of 3 to 4 MHz; returns it.
    DatapointList connectShowingThreeToFourMHz(const SimProcess &sim) {
        makeWindow();
        setSweepRange(*w, QStringLiteral("3M"), QStringLiteral("4M"));
        connectToSim(*w, sim);
        return shown();
    }

    std::unique_ptr<Vantrel> w;
    QStringList errors;
};

// A range the firmware cannot be sent: an error box, and the sweep shown before stays.
TEST_F(SweepControl, RefusedRangeFailsTheSweepAndKeepsTheShownData) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    const DatapointList before = connectShowingThreeToFourMHz(sim);
    ASSERT_EQ(before.size(), 101u);
    ASSERT_EQ(before.front().freq, 3000000);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    w->sweepPanel->sweepEndInput->setText(QStringLiteral("9000000000000000000"));
    startSweep(*w);
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    // Refused before anything is sent: the firmware reads 32-bit numbers.
    EXPECT_TRUE(errors[0].contains("takes frequencies up to 4294967295 Hz"))
        << errors[0].toStdString();
    const DatapointList after = shown();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.front().freq, before.front().freq);
    EXPECT_EQ(after.back().freq, before.back().freq);
    // It shows how far the refused sweep came.
    EXPECT_EQ(w->sweepPanel->sweepProgressBar->value(), 0);
    EXPECT_TRUE(w->state.serial.isOpen());
}

bool sameData(const DatapointList &a, const DatapointList &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].freq != b[i].freq || a[i].re != b[i].re || a[i].im != b[i].im)
            return false;
    return true;
}

// The range command answered with an error line or as an unknown command: the sweep fails
// with the analyser's words, and the data shown before stays, point for point.
TEST_F(SweepControl, RangeCommandAnsweredWithAnErrorFailsTheSweepAndKeepsTheShownData) {
    struct Case {
        const char *fault;
        const char *reply; // the analyser's line quoted in the box
    };
    const Case cases[] = {
        {"range-error", "error: scan range not accepted"},
        {"range-unknown", "scan?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        errors.clear();
        SimProcess sim({"--dut", "load"});
        ASSERT_TRUE(sim.started());
        const DatapointList before = connectShowingThreeToFourMHz(sim);
        ASSERT_EQ(before.size(), 101u);
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

        // Every attempt at the segment and the closing range command are refused.
        ASSERT_TRUE(sim.control(QStringLiteral("fault %1 20").arg(c.fault)));
        startSweep(*w);
        ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors[0].startsWith("The analyser did not sweep 3000000 Hz to 4000000 Hz"))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.reply))) << errors[0].toStdString();
        EXPECT_TRUE(sameData(shown(), before));
        EXPECT_EQ(w->sweepPanel->sweepProgressBar->value(), 0);
        EXPECT_TRUE(w->state.serial.isOpen());
        EXPECT_TRUE(w->sweepPanel->btnSweep->isEnabled());

        // Once the analyser takes the range again, the next sweep goes through.
        ASSERT_TRUE(sim.control(QStringLiteral("fault %1 0").arg(c.fault)));
        startSweep(*w);
        ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
        EXPECT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        EXPECT_EQ(shown().size(), 101u);
        EXPECT_EQ(w->sweepPanel->sweepProgressBar->value(), 100);
        w.reset();
    }
}

// Stop before the first averaged reading is in: nothing empty is ever handed over, and the data
// shown before stays unless a whole reading of the new segment came.
TEST_F(SweepControl, StopBeforeTheFirstAveragedReadingKeepsTheShownData) {
    enum class When { AtOnce, DuringTheFirstReading };
    for (const When when : {When::AtOnce, When::DuringTheFirstReading}) {
        SCOPED_TRACE(int(when));
        errors.clear();
        SimProcess sim({"--dut", "load"});
        ASSERT_TRUE(sim.started());
        makeWindow();
        setSegments(*w, QStringLiteral("1"));
        connectToSim(*w, sim);
        const DatapointList before = shown();
        ASSERT_EQ(before.size(), 101u);
        SweepSettingsWindow *settings = w->sweepSettingsWindow;
        settings->averagedSweepRadioButton->setChecked(true);
        settings->averages->setText(QStringLiteral("4"));
        settings->truncates->setText(QStringLiteral("0"));
        Q_EMIT settings->averages->textEdited(settings->averages->text());
        ASSERT_TRUE(settings->averagingRefusedLabel->isHidden());
        ASSERT_TRUE(sim.control(QStringLiteral("scan-ms 800")));

        size_t fewest = before.size();
        int updates = 0;
        QObject::connect(w.get(), &Vantrel::dataAvailable, [&] {
            ++updates;
            fewest = std::min(fewest, shown().size());
        });
        const int scansBefore = sim.commandLog().filter("scan ").size();
        press(*w, WindowButton::Sweep);
        if (when == When::AtOnce) {
            press(*w, WindowButton::Stop);
        } else {
            ASSERT_TRUE(
                waitFor([&] { return sim.commandLog().filter("scan ").size() > scansBefore; }));
            press(*w, WindowButton::Stop);
        }
        ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
        const int scans = sim.commandLog().filter("scan ").size() - scansBefore;
        std::printf("[stop before the first averaged reading] case %d: %d scans, %d updates\n",
                    int(when), scans, updates);
        EXPECT_EQ(fewest, before.size());
        const DatapointList after = shown();
        ASSERT_EQ(after.size(), before.size());
        // Stopped before any scan went out: the very data shown before.
        if (scans == 0) {
            EXPECT_TRUE(sameData(after, before));
        }
        // The scan under way when Stop came is the only reading taken.
        EXPECT_LE(scans, 1);
        if (when == When::DuringTheFirstReading) {
            EXPECT_EQ(scans, 1);
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(w->sweepPanel->btnSweep->isEnabled());
        w.reset();
    }
}

// Counts that leave nothing to average are refused with a message; the sweep goes on with the
// last accepted counts instead of handing over an empty sweep.
TEST_F(SweepControl, AveragingWithNothingToAverageIsRefused) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    makeWindow();
    SweepSettingsWindow *settings = w->sweepSettingsWindow;
    settings->averagedSweepRadioButton->setChecked(true);
    EXPECT_TRUE(settings->averagingRefusedLabel->isHidden());
    struct Case {
        const char *averages, *discard;
        bool taken;
    };
    const Case cases[] = {{"0", "0", false},   {"-3", "0", false},   {"3", "3", false},
                          {"3", "5", false},   {"2", "-1", false},   {"x", "0", false},
                          {"1", "0", true},    {"5", "2", true},     {"0", "0", false},
                          {"1000", "0", true}, {"1001", "0", false}, {"1000000", "0", false},
                          {"5", "2", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.averages) + "/" + c.discard);
        settings->averages->setText(QString::fromLatin1(c.averages));
        settings->truncates->setText(QString::fromLatin1(c.discard));
        Q_EMIT settings->averages->textEdited(settings->averages->text());
        EXPECT_EQ(settings->averagingRefusedLabel->isHidden(), c.taken);
        if (!c.taken) {
            EXPECT_TRUE(settings->averagingRefusedLabel->text().contains(
                "averaging needs at least 1 measurement"));
            EXPECT_TRUE(settings->averagingRefusedLabel->text().contains("at most 1000"));
        }
    }
    EXPECT_FALSE(w->state.worker->setAveraging(true, QStringLiteral("0"), QStringLiteral("0")));

    // Averaging 0 was refused: the sweep averages 5 readings dropping 2 and shows every point.
    connectToSim(*w, sim);
    EXPECT_EQ(shown().size(), 101u);
    EXPECT_EQ(w->sweepPanel->sweepProgressBar->value(), 100);
    EXPECT_EQ(sim.commandLog().count("data 0"), 5);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// SerialPromptWait reaches the window's connection, and the device settings window sets it.
TEST_F(SweepControl, StoredPromptWaitReachesTheWindowsConnection) {
    writeVantrelSetting(QStringLiteral("SerialPromptWait"), 40);
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    makeWindow();
    connectToSim(*w, sim);
    EXPECT_DOUBLE_EQ(w->state.vna->promptWaitTimeout(), 40.0);

    auto *device = static_cast<DeviceSettingsWindow *>(w->deviceSettingsWindow);
    EXPECT_EQ(device->promptWaitInput->value(), 40);
    EXPECT_EQ(device->promptWaitInput->minimum(), 1);
    EXPECT_EQ(device->promptWaitInput->maximum(), 120);
    device->promptWaitInput->setValue(75);
    EXPECT_DOUBLE_EQ(w->state.vna->promptWaitTimeout(), 75.0);
    EXPECT_EQ(w->settings.value(QStringLiteral("SerialPromptWait")).toInt(), 75);
}

// A stored wait outside the field's range is used as the field shows it: clamped to 1 to 120 s.
TEST_F(SweepControl, StoredPromptWaitIsUsedAsTheFieldShowsIt) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    struct Case {
        const char *stored;
        int seconds; // used by the connection and shown in the field
    };
    const Case cases[] = {{"200", 120}, {"86400", 120}, {"0.3", 1}, {"7", 7}, {"slow", 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        writeVantrelSetting(QStringLiteral("SerialPromptWait"), QString::fromLatin1(c.stored));
        makeWindow();
        connectToSim(*w, sim);
        auto *device = static_cast<DeviceSettingsWindow *>(w->deviceSettingsWindow);
        EXPECT_EQ(device->promptWaitInput->value(), c.seconds);
        EXPECT_DOUBLE_EQ(w->state.vna->promptWaitTimeout(), double(c.seconds));
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        w.reset();
    }
}

// A 17 s scan with the wait set to 40 s completes in the window (slow: VANTREL_SLOW_TESTS=1).
TEST_F(SweepControl, SlowScanWithinTheStoredWaitCompletes) {
    if (qgetenv("VANTREL_SLOW_TESTS") != "1")
        GTEST_SKIP() << "slow: run with VANTREL_SLOW_TESTS=1";
    writeVantrelSetting(QStringLiteral("SerialPromptWait"), 40);
    SimProcess sim({"--dut", "load", "--scan-ms", "17000"});
    ASSERT_TRUE(sim.started());
    makeWindow();
    startConnecting(*w, sim.portPath());
    ASSERT_TRUE(waitFor([&] { return !w->connection->isBusy() && sweepIdle(*w); }, 60000));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(shown().size(), 101u);
    EXPECT_TRUE(w->state.serial.isOpen());
}

// A frequency list at connection that is not 101 whole numbers: a message, and disconnected.
TEST_F(SweepControl, UnreadableFrequencyListAtConnectionIsShown) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.control(QStringLiteral("freq-line 12.5")));
    makeWindow();
    startConnecting(*w, sim.portPath());
    ASSERT_TRUE(waitFor([&] { return !w->connection->isBusy() && !errors.isEmpty(); }));
    EXPECT_TRUE(errors[0].contains("not 101 whole numbers of Hz (101 entries)"))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith("Disconnected.")) << errors[0].toStdString();
    EXPECT_FALSE(w->state.serial.isOpen());
    EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    EXPECT_FALSE(sim.commandLog().join('\n').contains("scan"));
}

// Sweep pressed while the stopped run still waits for the analyser: the GUI thread does not
// wait; the status line says so and the sweep starts once the run has ended.
TEST_F(SweepControl, SweepAskedForWhileTheLastOneEndsStartsAfterIt) {
    SimProcess sim({"--dut", "load", "--scan-ms", "1500"});
    ASSERT_TRUE(sim.started());
    makeWindow();
    connectToSim(*w, sim);
    const int scansBefore = sim.commandLog().filter("scan ").size();
    startSweep(*w);
    ASSERT_TRUE(waitFor([&] { return sim.commandLog().filter("scan ").size() > scansBefore; }));
    stopSweep(*w);
    startSweep(*w);
    EXPECT_TRUE(w->statusBar->currentMessage().contains("still stopping"))
        << w->statusBar->currentMessage().toStdString();
    EXPECT_FALSE(w->sweepPanel->btnSweep->isEnabled());
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
    // The stopped run's segment and the queued sweep's.
    EXPECT_EQ(sim.commandLog().filter("scan ").size(), scansBefore + 2);
    EXPECT_EQ(w->sweepPanel->sweepProgressBar->value(), 100);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace

namespace {

// The last run's "finished" still queued when the next sweep starts: handled, it does not give
// the running sweep back its Sweep button or its fields.
TEST_F(SweepControl, SweepStartedWhileTheLastEndIsQueuedKeepsItsControls) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    makeWindow();
    connectToSim(*w, sim);
    ASSERT_TRUE(sim.control(QStringLiteral("scan-ms 200")));
    startSweep(*w);
    // The run ends on its thread while the GUI thread handles nothing: its end stays queued.
    QElapsedTimer clock;
    clock.start();
    while (w->state.threadpool.activeThreadCount() > 0 && clock.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_EQ(w->state.threadpool.activeThreadCount(), 0);
    ASSERT_TRUE(sim.control(QStringLiteral("scan-ms 2000")));
    startSweep(*w);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_GT(w->state.threadpool.activeThreadCount(), 0);
    EXPECT_FALSE(w->sweepPanel->btnSweep->isEnabled());
    EXPECT_TRUE(w->sweepPanel->btnStopSweep->isEnabled());
    EXPECT_FALSE(w->sweepPanel->sweepStartInput->isEnabled());
    EXPECT_FALSE(w->sweepPanel->sweepCountInput->isEnabled());
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
    EXPECT_TRUE(w->sweepPanel->btnSweep->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace

namespace {

// Stop pressed while bad readings are being read again: the re-reads end at once and nothing is
// reported; a failure that came before the Stop is still shown.
TEST_F(SweepControl, StopEndsTheRereadsAtOnceAndKeepsAFailureThatCameFirst) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    makeWindow();
    connectToSim(*w, sim);
    const auto dataReads = [&] { return sim.commandLog().filter("data 0").size(); };

    ASSERT_TRUE(sim.control(QStringLiteral("fault bad-values 1000")));
    const int before = dataReads();
    startSweep(*w);
    ASSERT_TRUE(waitFor([&] { return dataReads() >= before + 3; }));
    stopSweep(*w);
    const int atStop = dataReads();
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
    // The read under way when Stop came may finish; no other follows.
    EXPECT_LE(dataReads(), atStop + 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // Twenty bad readings end the sweep; Stop comes after, before the window heard of it.
    ASSERT_TRUE(sim.control(QStringLiteral("fault bad-values 20")));
    startSweep(*w);
    QElapsedTimer clock;
    clock.start();
    while (w->state.worker->errorMessage().isEmpty() && clock.elapsed() < 30000)
        QThread::msleep(5);
    stopSweep(*w);
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Failed reading data 0 20 times.")) << errors[0].toStdString();
}

} // namespace
