// SPDX-License-Identifier: GPL-3.0-or-later
// The main window against vantrel-sim over a pseudo-terminal: connecting, sweeping, stopping,
// failures, export and closing during a sweep.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "Wait.h"

#include "core/hardware/SerialPort.h"
#include "core/log/Logging.h"
#include "core/rf/RFTools.h"
#include "core/sweep/SweepWorker.h"
#include "core/touchstone/Touchstone.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Drives a main window against a simulated analyser process and checks what the user would see. A
// test starts a SimProcess, builds the window, and lets connectTo open the port and wait out the
// first sweep; only then does it press buttons or inject faults. Sweeps run on a pool thread, so
// results are awaited with waitFor rather than read straight after a press, and the point lists
// are read under the window's dataLock. The fixture's errors and processEnds are handed to the
// window and collect what it reports, so they must outlive it.
class Connection : public testing::Test {
protected:
    void SetUp() override {
        // Segment count, marker count and window size are stored settings, so a value left by an
        // earlier test would change the defaults that the tests here expect.
        clearVantrelSettings();
        if (qEnvironmentVariableIsSet("VANTREL_TEST_DEBUG"))
            vlog::setConsoleLevel(vlog::Level::Debug);
    }

    static size_t points(Vantrel &w) {
        // The list is shared with the sweep thread, so even its size may only be read under the
        // lock.
        std::lock_guard<std::mutex> lock(w.state.dataLock);
        return w.state.data.size();
    }

    static bool idle(Vantrel &w) { return sweepIdle(w); }

    // Connects and waits for the initial sweep to end.
    static void connectTo(Vantrel &w, const SimProcess &sim) {
        // A failed ASSERT in this helper returns from the helper only; the calling test then
        // carries on.
        startConnecting(w, sim.portPath());
        ASSERT_EQ(w.connectionPanel->btnSerialToggle->text(), "Disconnect");
        // Being idle is not enough, as that also holds before the first sweep has begun; having
        // points as well shows that it delivered data.
        ASSERT_TRUE(waitFor([&] { return idle(w) && points(w) > 0; }));
    }

    QStringList errors;
    int processEnds = 0;
};

TEST_F(Connection, InitialSweepFillsFieldsFromTheAnalyser) {
    SimProcess sim({"--dut", "bandpass:100M,20M,3"});
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors, &processEnds);
    connectTo(*w, sim);
    // The lock is held to the end of the test, so nothing below may wait for a sweep. It is
    // declared after the window and therefore released before the window is destroyed.
    std::lock_guard<std::mutex> lock(w->state.dataLock);
    ASSERT_EQ(w->state.data.size(), 101u);
    ASSERT_EQ(w->state.data21.size(), 101u);
    // The range fields were empty when connecting, so they must now repeat the first and last
    // frequency that the analyser delivered.
    EXPECT_EQ(parseFrequency(w->sweepPanel->sweepStartInput->text()), w->state.data.front().freq);
    EXPECT_EQ(parseFrequency(w->sweepPanel->sweepEndInput->text()), w->state.data.back().freq);
    EXPECT_EQ(parseFrequency(w->sweepPanel->sweepSpanInput->text()),
              w->state.data.back().freq - w->state.data.front().freq);
    EXPECT_NE(w->sweepPanel->sweepStepLabel->text(), "Hz/step");
    EXPECT_FALSE(readoutText(*w, Readout::MinSwr).isEmpty());
    EXPECT_FALSE(readoutText(*w, Readout::MaxGain).isEmpty());
    EXPECT_EQ(w->sweepPanel->sweepProgressBar->value(), 100);
    EXPECT_TRUE(w->sweepPanel->sweepStartInput->isEnabled());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Connection, SingleFrequencyAnalyserGetsAHundredKilohertz) {
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    {
        // Leave the analyser sweeping one frequency, as a user of its screen might.
        SerialPort port;
        port.open(sim.portPath());
        port.write("sweep 10000000 10000000 101\r");
        // Gives the simulator time to answer, so that its reply is in the buffer when discardInput
        // empties it.
        QThread::msleep(100);
        port.discardInput();
        // The port has to be free again before the window opens it.
        port.close();
    }
    auto w = makeMainWindow(&errors, &processEnds);
    connectTo(*w, sim);
    EXPECT_EQ(parseFrequency(w->sweepPanel->sweepStartInput->text()), 10000000);
    // Start and stop were both 10 MHz; the window moves the end up by 100 kHz, giving 10,000,000 +
    // 100,000 = 10,100,000.
    EXPECT_EQ(parseFrequency(w->sweepPanel->sweepEndInput->text()), 10100000);
}

TEST_F(Connection, FieldsHoldingTextAreKept) {
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors, &processEnds);
    // Must come before connecting: the rule under test is that text already in the fields wins
    // over the analyser's own range.
    setSweepRange(*w, "5MHz", "6MHz");
    connectTo(*w, sim);
    EXPECT_EQ(parseFrequency(w->sweepPanel->sweepStartInput->text()), 5000000);
    EXPECT_EQ(parseFrequency(w->sweepPanel->sweepEndInput->text()), 6000000);
    std::lock_guard<std::mutex> lock(w->state.dataLock);
    EXPECT_EQ(w->state.data.front().freq, 5000000);
}

TEST_F(Connection, SweepInSegmentsThenStopMidSweep) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors, &processEnds);
    connectTo(*w, sim);

    setSegments(*w, "3");
    press(*w, WindowButton::Sweep);
    // Checked without waiting, because the controls must be locked by the press itself, before the
    // sweep thread gets anywhere.
    EXPECT_FALSE(w->sweepPanel->btnSweep->isEnabled());
    EXPECT_FALSE(w->sweepPanel->sweepCountInput->isEnabled());
    ASSERT_TRUE(waitFor([&] { return idle(*w); }));
    // One segment is 101 points, so three segments give 3 * 101 = 303.
    EXPECT_EQ(points(*w), 303u);
    EXPECT_EQ(w->settings.value("Segments").toString(), "3");

    // Slower scans leave time to press Stop while segments are still outstanding.
    ASSERT_TRUE(sim.control("scan-ms 100"));
    setSegments(*w, "30");
    press(*w, WindowButton::Sweep);
    ASSERT_TRUE(waitFor([&] { return w->sweepPanel->sweepProgressBar->value() > 0; }));
    press(*w, WindowButton::Stop);
    ASSERT_TRUE(waitFor([&] { return idle(*w); }, 5000));
    // A complete run would hold 30 * 101 = 3030 points, so fewer show that it was cut short.
    EXPECT_LT(points(*w), 3030u);
    EXPECT_TRUE(w->sweepPanel->sweepStartInput->isEnabled());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Connection, ValueFailureKeepsTheConnection) {
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors, &processEnds);
    connectTo(*w, sim);
    ASSERT_TRUE(sim.control("fault bad-freq 20"));
    press(*w, WindowButton::Sweep);
    // The error and the end of the sweep arrive separately; the control states checked below are
    // settled only once both have happened.
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty() && idle(*w); }));
    EXPECT_EQ(errors.value(0), "Failed reading frequencies 20 times.");
    EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Disconnect");
    // Bad values end the sweep but not the connection, unlike the lost link in
    // PulledCableDisconnects.
    EXPECT_TRUE(w->state.serial.isOpen());
    EXPECT_TRUE(w->sweepPanel->sweepStartInput->isEnabled());
    EXPECT_FALSE(w->sweepPanel->btnStopSweep->isEnabled());

    // The link still works: the next sweep succeeds.
    errors.clear();
    press(*w, WindowButton::Sweep);
    ASSERT_TRUE(waitFor([&] { return idle(*w); }));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Connection, PulledCableDisconnects) {
    SimProcess sim({"--scan-ms", "20"});
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors, &processEnds);
    connectTo(*w, sim);
    // The fault is set only after connectTo, so the first sweep completes and the loss strikes the
    // sweep started below.
    ASSERT_TRUE(sim.control("fault drop-after 3"));
    setSegments(*w, "5");
    press(*w, WindowButton::Sweep);
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty() && idle(*w); }));
    EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    EXPECT_FALSE(w->state.serial.isOpen());
    EXPECT_TRUE(w->sweepPanel->sweepStartInput->isEnabled());
    startSweep(*w); // closed port: nothing happens
    // Had startSweep gone ahead, the button would now be disabled, as it is during a sweep.
    EXPECT_TRUE(w->sweepPanel->btnSweep->isEnabled());
}

TEST_F(Connection, ExportReadsBackEqual) {
    // Noise gives the points uneven values, which makes the comparison after reloading stricter
    // than round numbers would.
    SimProcess sim({"--dut", "bandpass:100M,20M,3", "--raw", "--noise", "0.01"});
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors, &processEnds);
    connectTo(*w, sim);
    QTemporaryDir dir;
    const QString s1p = dir.filePath("sweep.s1p");
    const QString s2p = dir.filePath("sweep.s2p");
    ASSERT_EQ(w->sweepFiles->exportS1PTo(s1p), "");
    ASSERT_EQ(w->sweepFiles->exportS2PTo(s2p), "");

    Touchstone one(s1p);
    one.load();
    Touchstone two(s2p);
    two.load();
    std::lock_guard<std::mutex> lock(w->state.dataLock);
    EXPECT_EQ(one.s11data(), w->state.data);
    // An s1p file describes one port, so no S21 points may come out of it.
    EXPECT_TRUE(one.s21data().empty());
    EXPECT_EQ(two.s11data(), w->state.data);
    EXPECT_EQ(two.s21data(), w->state.data21);
}

TEST_F(Connection, ClosingDuringASweepStopsItAndSavesSettings) {
    SimProcess sim({"--scan-ms", "300"});
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors, &processEnds);
    connectTo(*w, sim);
    setSegments(*w, "50");
    press(*w, WindowButton::Sweep);
    // A press only queues the work; closing before the worker runs would not test stopping it.
    ASSERT_TRUE(waitFor([&] { return w->state.worker->running.load(); }));
    QElapsedTimer timer;
    timer.start();
    w->close();
    // The limit is far below the time that fifty segments of slowed scans need, so closing cannot
    // have waited for the whole sweep.
    EXPECT_LT(timer.elapsed(), 2600);
    EXPECT_EQ(processEnds, 1);
    // A separate settings object reads back what closing stored.
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Vantrel", "Vantrel");
    EXPECT_EQ(s.value("MarkerCount").toInt(), 3);
    EXPECT_EQ(s.value("WindowWidth").toInt(), w->width());
    // The closed window still exists here, and the worker must have left the pool before the
    // window is destroyed at the end of the test.
    EXPECT_TRUE(waitFor([&] { return w->state.threadpool.activeThreadCount() == 0; }, 3000));
}

} // namespace

// The calibration assistant starts the next sweep from the worker's "finished": that sweep must
// run although the previous run is only just leaving its thread.
TEST_F(Connection, SweepStartedFromFinishedRuns) {
    SimProcess sim({"--dut", "load"});
    auto w = makeMainWindow(&errors, &processEnds);
    connectTo(*w, sim);
    // The simulator's own command log shows that both runs reached the analyser, independently of
    // the signals in the window.
    const int resetsBefore = sim.commandLog().count("resume");
    int started = 0;
    // The window is the context object, so the lambda runs in the window's thread even if the
    // signal is emitted from the worker's.
    QObject::connect(&w->state.worker->signals, &WorkerSignals::finished, w.get(), [&] {
        // Counts finished runs: the first one (0 becomes 1) starts the second sweep, and the
        // second only raises the count to 2. Without this condition each sweep would start another
        // without end.
        if (started++ == 0)
            startSweep(*w);
    });
    startSweep(*w);
    ASSERT_TRUE(waitFor([&] { return started >= 2 && idle(*w); }));
    ASSERT_TRUE(waitFor([&] { return sim.commandLog().count("resume") >= resetsBefore + 2; }));
    EXPECT_TRUE(errors.isEmpty());
}
