// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window says about the analyser and the sweep follows what happened last: the
// note of a sweep that ended early goes with the next whole sweep, the device settings window
// follows the connection, a Disconnect during a sweep leaves the readouts of the data shown, and
// the status line tells a silent analyser as the box does.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"

#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Marker.h"
#include "gui/windows/DeviceSettingsWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the main window against a simulated analyser and compares its texts before and after an
// event such as Stop, Disconnect or a fault. A test starts its simulator, calls makeWindow,
// connects, and then slows or breaks the simulator at a chosen moment. Sweeps run on another
// thread, so the tests wait for a condition before they read a text. The texts of message boxes
// collect in errors, which most tests expect to stay empty.
class StatesSaid : public testing::Test {
protected:
    // The settings are written before makeWindow is called, so that the window finds them when it
    // is built.
    void SetUp() override {
        clearVantrelSettings();
        writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("No"));
        writeVantrelSetting(QStringLiteral("AutoReconnect"), false);
    }
    void TearDown() override {
        // The pointer is null when a test ended before makeWindow or has already reset the window
        // itself.
        if (w) {
            stopSweep(*w);
            // The sweep's thread belongs to a pool inside the window's state, so it has to finish
            // before the window is destroyed.
            waitFor([&] { return w->state.threadpool.activeThreadCount() == 0; });
        }
        // errors is declared after w and would be destroyed first. Resetting here ends the window
        // while the list it was given still exists.
        w.reset();
    }
    void makeWindow() { w = makeMainWindow(&errors); }
    QString status() const { return w->statusBar->currentMessage(); }

    std::unique_ptr<Vantrel> w;
    QStringList errors;
};

TEST_F(StatesSaid, TheNoteOfASweepEndedEarlyGoesWithTheNextWholeSweep) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    makeWindow();
    setSegments(*w, QStringLiteral("3"));
    connectToSim(*w, sim);
    // Slowed only after connecting, so the first sweep is quick. With 300 ms a scan, two of the
    // three segments are still to come when the first update arrives, and Stop cuts the sweep
    // short.
    ASSERT_TRUE(sim.control("scan-ms 300"));
    int updates = 0;
    QObject::connect(w.get(), &Vantrel::dataAvailable, [&] { ++updates; });
    press(*w, WindowButton::Sweep);
    ASSERT_TRUE(waitFor([&] { return updates >= 1; }));
    press(*w, WindowButton::Stop);
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
    EXPECT_TRUE(status().startsWith("The sweep ended early (")) << status().toStdString();

    ASSERT_TRUE(sim.control("scan-ms 0"));
    press(*w, WindowButton::Sweep);
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
    EXPECT_FALSE(status().contains("ended early")) << status().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(StatesSaid, TheOpenDeviceSettingsWindowFollowsTheConnection) {
    SimProcess h({"--model", "nanovna-h", "--dut", "load"});
    SimProcess f({"--model", "nanovna-f", "--dut", "load", "--firmware", "0.4.0-1"});
    ASSERT_TRUE(h.started() && f.started());
    makeWindow();
    auto *device = static_cast<DeviceSettingsWindow *>(w->deviceSettingsWindow);
    connectToSim(*w, h);
    // The window stays open from here on, so every later change of its texts has to come from the
    // connection and not from opening it again.
    device->show();
    ASSERT_TRUE(waitFor([&] { return !w->deviceBusy(); }));
    EXPECT_EQ(device->statusLabel->text(), "Connected to NanoVNA-H.");

    w->connectionPanel->serialButtonClick(); // Disconnect
    // There is no wait after the click: the old name must be gone by the time the click handler
    // returns.
    EXPECT_NE(device->statusLabel->text(), "Connected to NanoVNA-H.");
    EXPECT_FALSE(device->featureList->item(0)->text().startsWith("NanoVNA-H"));
    connectToSim(*w, f);
    ASSERT_TRUE(waitFor([&] { return !w->deviceBusy(); }));
    EXPECT_EQ(device->statusLabel->text(), "Connected to NanoVNA-F.");
    EXPECT_EQ(device->featureList->item(0)->text(), "NanoVNA-F v0.4.0-1");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(StatesSaid, DisconnectDuringASweepKeepsTheReadoutsOfTheDataShown) {
    SimProcess sim({"--dut", "bandpass:10M,4M,3"});
    ASSERT_TRUE(sim.started());
    makeWindow();
    setSweepRange(*w, QStringLiteral("1MHz"), QStringLiteral("20MHz"));
    connectToSim(*w, sim);
    w->markers[0]->setFrequency(QStringLiteral("10000000"));
    // The marker was moved after the first sweep had come in, so the readouts are refreshed by
    // hand before they are noted.
    w->dataUpdated();
    const QString swr = readoutText(*w, Readout::MinSwr);
    const QString gain = readoutText(*w, Readout::MaxGain);
    const QString readout = w->markers[0]->fieldText("actualfreq");
    // Blank texts would make the comparisons at the end pass without proving anything.
    ASSERT_FALSE(swr.isEmpty());
    ASSERT_FALSE(gain.isEmpty());
    ASSERT_FALSE(readout.isEmpty());

    ASSERT_TRUE(sim.control("scan-ms 3000"));
    // The log already holds the scans of the first sweep, so a new one is recognised by the count
    // growing.
    const int scans = sim.commandLog().filter("scan ").size();
    press(*w, WindowButton::Sweep);
    ASSERT_TRUE(waitFor([&] { return sim.commandLog().filter("scan ").size() > scans; }));
    w->connectionPanel->serialButtonClick(); // Disconnect while the segment is measured
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
    // Updates queued by the ended sweep may still be waiting. Ten turns of the event loop let them
    // act on the readouts before these are compared.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(readoutText(*w, Readout::MinSwr), swr);
    EXPECT_EQ(readoutText(*w, Readout::MaxGain), gain);
    EXPECT_EQ(w->markers[0]->fieldText("actualfreq"), readout);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(StatesSaid, TheStatusLineTellsASilentAnalyserAsTheBoxDoes) {
    struct Case {
        const char *fault;
        const char *said;
    };
    const Case cases[] = {
        {"no-prompt 3", "stopped answering"},
        {"drop-after 1", "was disconnected"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // Both cases share one fixture, so the box of the first must not count for the second.
        errors.clear();
        SimProcess sim({"--dut", "load", "--scan-ms", "200"});
        ASSERT_TRUE(sim.started());
        makeWindow();
        setSegments(*w, QStringLiteral("4"));
        connectToSim(*w, sim);
        int updates = 0;
        QObject::connect(w.get(), &Vantrel::dataAvailable, [&] { ++updates; });
        QStringList lines;
        // The status bar keeps only its latest message, so every change is recorded. A wrong line
        // that was soon replaced would still be found.
        QObject::connect(w->statusBar, &QStatusBar::messageChanged,
                         [&](const QString &text) { lines << text; });
        press(*w, WindowButton::Sweep);
        ASSERT_TRUE(waitFor([&] { return updates >= 1; }));
        // The fault is set after the first of four segments, so it strikes a sweep that was
        // already delivering data.
        ASSERT_TRUE(sim.control(QStringLiteral("fault ") + c.fault));
        ASSERT_TRUE(waitFor([&] { return !errors.isEmpty() && sweepIdle(*w); }, 60000));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(c.said)) << errors[0].toStdString();
        const QString other =
            QString(c.said) == "stopped answering" ? "was disconnected" : "stopped answering";
        // The phrase of this fault must appear in exactly one status line and the phrase of the
        // other fault in none.
        EXPECT_EQ(lines.filter(c.said).size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.filter(other).isEmpty()) << lines.join('\n').toStdString();
        // The connected functions refer to updates and lines, which end with this pass of the
        // loop, so the window goes first.
        w.reset();
    }
}

} // namespace
