// SPDX-License-Identifier: GPL-3.0-or-later
// The analyser's state as the main window shows it: a device lost in the middle of a sweep
// (line dropped, silent, flooding), a port that vanishes while idle, and the questions of the
// device settings window against a device that misbehaves, with the longest event-loop stall
// measured throughout.
#include "CalibrationHarness.h"
#include "Heartbeat.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"

#include "core/link/DeviceQuery.h"
#include "core/log/Logging.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/AutoReconnect.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/ScreenshotWindow.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTime>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Far beyond any stall of a GUI thread that runs no exchange, far below the seconds an
// exchange with a misbehaving analyser takes; the measured values are printed.
constexpr qint64 kStallBoundMs = 1500;

// Each test creates its own window with makeWindow(), after writing whatever settings that window
// should start with. SetUp and TearDown run once per test, not once per row of a table, so a test
// that loops over cases clears the error list and resets the window itself. An assertion that
// leaves the test early is covered by TearDown.
class DeviceState : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("No"));
        if (qEnvironmentVariableIsSet("VANTREL_TEST_DEBUG"))
            vlog::setConsoleLevel(vlog::Level::Debug);
    }
    void TearDown() override {
        // The window is already gone when a test reached its end and reset it. It is still there
        // after a failed ASSERT, possibly with a sweep running, so the sweep is stopped and the
        // thread pool drained before the window and the state inside it are destroyed.
        if (w) {
            stopSweep(*w);
            waitFor([&] { return w->state.threadpool.activeThreadCount() == 0; });
        }
        w.reset();
    }

    // Stores the reconnect choice before the window is built, so that it is in place when the
    // window starts. The window is handed a pointer to the error list, where the texts of its
    // message boxes end up. The list is declared after the window and would be destroyed first,
    // which is why TearDown resets the window explicitly.
    void makeWindow(bool autoReconnect = false) {
        writeVantrelSetting(QStringLiteral("AutoReconnect"), autoReconnect);
        w = makeMainWindow(&errors);
        w->resize(1300, 760);
        w->show();
    }

    // Takes the data lock because a sweep can be writing the list from a worker thread while the
    // test counts.
    size_t points() {
        std::lock_guard<std::mutex> lock(w->state.dataLock);
        return w->state.data.size();
    }

    // The cast is unchecked: it holds only as long as the main window stores a
    // DeviceSettingsWindow in this member.
    DeviceSettingsWindow *device() {
        return static_cast<DeviceSettingsWindow *>(w->deviceSettingsWindow);
    }

    std::unique_ptr<Vantrel> w;
    QStringList errors;
};

// Turns a fault name from a table into a control command: "no-prompt:3" becomes "fault no-prompt
// 3", and "echo-no-prompt", having no colon, only gains the prefix. The copy is needed because
// QString::replace changes the string it is called on.
QString control(const QString &fault) { return "fault " + QString(fault).replace(':', ' '); }

// Every case runs a ten-segment sweep, breaks the link after the third segment and then checks all
// the places that tell the user: the error box, the title, the label, the progress bar, the
// markers and the status line.
TEST_F(DeviceState, DeviceLostMidSweepIsSaidPlainlyAndThePartialDataMarked) {
    struct Case {
        const char *fault; // injected once three segments have come
        const char *plain; // what both lines of the box say happened
    };
    const Case cases[] = {
        {"drop-after:1", "was disconnected."},
        {"no-prompt:3", "stopped answering."},
        {"echo-no-prompt", "stopped answering."},
        {"flood", "stopped answering."},
    };
    // Holds both wordings so that each case can also check that the one it does not expect is
    // missing.
    const QString phrases[] = {"was disconnected.", "stopped answering."};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // The list is shared by all cases, and the check for exactly one box below would otherwise
        // count those of the case before.
        errors.clear();
        SimProcess sim({"--dut", "load", "--scan-ms", "300"});
        ASSERT_TRUE(sim.started());
        makeWindow();
        setSweepRange(*w, QStringLiteral("1MHz"), QStringLiteral("100MHz"));
        setSegments(*w, QStringLiteral("10"));
        connectToSim(*w, sim);
        // Connecting already leaves a whole sweep in the window, ten segments of 101 points. The
        // faulted sweep has to replace it, which is what the later check for fewer than 1010
        // points shows.
        ASSERT_EQ(points(), 1010u);
        // One marker inside the part that will come, one beyond it.
        w->markers[0]->setFrequency(QStringLiteral("5MHz"));
        w->markers[0]->frequencyInput->setText(QStringLiteral("5MHz"));
        w->markers[1]->setFrequency(QStringLiteral("90MHz"));
        w->markers[1]->frequencyInput->setText(QStringLiteral("90MHz"));

        int updates = 0;
        // Connected only after the first whole sweep, so the count starts with the sweep that is
        // going to fail.
        QObject::connect(w.get(), &Vantrel::dataAvailable, [&] { ++updates; });
        Heartbeat heartbeat;
        press(*w, WindowButton::Sweep);
        // Three updates stand for three segments, 3 * 101 = 303 points, which is the lower bound
        // checked further down. The fault must not be injected earlier.
        ASSERT_TRUE(waitFor([&] { return updates >= 3; }));
        ASSERT_TRUE(sim.control(control(c.fault)));
        // Both conditions are needed: the box has to be recorded and the sweep has to be over
        // before the port, the button and the partial data are looked at. The long limit leaves
        // room for the timeouts that a silent or flooding device runs into.
        ASSERT_TRUE(waitFor([&] { return !errors.isEmpty() && sweepIdle(*w); }, 60000));
        // Read before the text checks and screenshots, whose own work on this thread would
        // otherwise count as a stall.
        const qint64 stallMs = heartbeat.longestGapMs();
        std::printf("[lost mid-sweep] %s: longest event-loop stall %lld ms\n", c.fault,
                    static_cast<long long>(stallMs));
        EXPECT_LT(stallMs, kStallBoundMs);

        // One box: plain words and what to check, the technical text as the second line.
        ASSERT_EQ(errors.size(), 1) << errors.join('|').toStdString();
        const QStringList lines = errors[0].split('\n');
        ASSERT_EQ(lines.size(), 2) << errors[0].toStdString();
        EXPECT_TRUE(lines[0].startsWith("The analyser on " + sim.portPath() + " " + c.plain))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains("Connect to NanoVNA")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith("Failed reading ")) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral(": the analyser ") + c.plain))
            << lines[1].toStdString();
        // For "flood", for example, the technical line must say "stopped answering." and must not
        // contain "was disconnected.".
        for (const QString &phrase : phrases) {
            if (phrase != c.plain) {
                EXPECT_FALSE(lines[1].contains(phrase)) << lines[1].toStdString();
            }
        }
        if (QString(c.fault).startsWith("drop-after")) {
            EXPECT_TRUE(lines[1].contains(" The port reported: ")) << lines[1].toStdString();
        }
        // Losing the device closes the port, so the button offers to connect again and the user
        // needs no separate disconnect.
        EXPECT_FALSE(w->state.serial.isOpen());
        EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");

        // The partial sweep says so, and the progress stays where it stopped.
        const size_t got = points();
        // The three segments seen before the fault must still be there, and at least one of the
        // ten must be missing, or the sweep would not be partial.
        ASSERT_GE(got, 303u);
        ASSERT_LT(got, 1010u);
        // The same text is expected in the title, the label and the status line. With three
        // segments it reads "partial: 303 of 1010 points".
        const QString partial = QStringLiteral("partial: %1 of 1010 points").arg(got);
        EXPECT_TRUE(w->windowTitle().contains(", " + partial + ")"))
            << w->windowTitle().toStdString();
        EXPECT_EQ(w->markerPanel->sweepPartialLabel->text(), "Sweep ended early: " + partial);
        // isVisibleTo() asks whether the label would show inside the window, so the answer does
        // not depend on the window itself being on screen.
        EXPECT_TRUE(w->markerPanel->sweepPartialLabel->isVisibleTo(w.get()));
        // The integer division counts whole segments, and each of the ten is worth 10 percent: 303
        // / 101 * 10 gives 30.
        EXPECT_EQ(w->sweepPanel->sweepProgressBar->value(), int(got / 101 * 10));

        // A marker beyond the points that came stays normal; the status line says why.
        EXPECT_EQ(w->markers[1]->frequencyInput->toolTip(), "");
        EXPECT_EQ(w->markers[1]->frequencyInput->palette().color(QPalette::Base),
                  QApplication::palette().color(QPalette::Base));
        // With evenly spaced points, 303 of them reach from 1 MHz to about 31 MHz. The marker at 5
        // MHz therefore has a reading, while the one at 90 MHz has no data to show.
        EXPECT_FALSE(w->markers[0]->fieldText("actualfreq").isEmpty());
        const QString status = w->statusBar->currentMessage();
        EXPECT_TRUE(status.startsWith("The sweep ended early (" + partial + ")."))
            << status.toStdString();
        EXPECT_TRUE(status.contains("Marker 2 lies beyond the points measured"))
            << status.toStdString();
        // Keeps the part before the colon, so "drop-after:1" gives "drop-after" and the picture's
        // file name holds no colon.
        const QString name = QString(c.fault).section(':', 0, 0);
        screenshot(w.get(), "lost-mid-sweep-" + name);
        {
            // The box as the window shows it (the test presenter only records its text).
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), errors[0],
                            QMessageBox::Ok, w.get());
            screenshot(&box, "lost-box-" + name);
        }
        // The window goes before the simulator and the update counter, which are locals of this
        // pass and which it is still connected to.
        w.reset();
    }
}

TEST_F(DeviceState, WholeSweepAfterAPartialOneClearsTheMark) {
    // What follows the partial sweep: the mark goes with the first new data, whether or not the
    // new data's time stamp shows another second than the partial sweep's.
    enum class Next { WholeSweepAtOnce, WholeSweepInALaterSecond, LoadedFile };
    const Next cases[] = {Next::WholeSweepAtOnce, Next::WholeSweepInALaterSecond, Next::LoadedFile};
    const QString file = QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/ring_slot_measured.s1p");
    for (const Next next : cases) {
        SCOPED_TRACE(int(next));
        errors.clear();
        SimProcess sim({"--dut", "load"});
        ASSERT_TRUE(sim.started());
        makeWindow();
        setSegments(*w, QStringLiteral("3"));
        connectToSim(*w, sim);
        // Stopped after the first segment: partial too.
        w->state.worker->setContinuousSweep(false);
        // Scans are slowed only after connecting, so the first sweep stays quick and the next one
        // lasts long enough to be stopped partway.
        ASSERT_TRUE(sim.control("scan-ms 300"));
        int updates = 0;
        QObject::connect(w.get(), &Vantrel::dataAvailable, [&] { ++updates; });
        press(*w, WindowButton::Sweep);
        ASSERT_TRUE(waitFor([&] { return updates >= 1; }));
        press(*w, WindowButton::Stop);
        ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
        // The segment under way when Stop came still completes.
        const size_t got = points();
        ASSERT_LT(got, 303u);
        const QString partial = QStringLiteral("partial: %1 of 303 points").arg(got);
        EXPECT_TRUE(w->windowTitle().contains(partial)) << w->windowTitle().toStdString();
        EXPECT_EQ(w->markerPanel->sweepPartialLabel->text(), "Sweep ended early: " + partial);
        EXPECT_TRUE(w->markerPanel->sweepPartialLabel->isVisibleTo(w.get()));
        // With one segment, 1 * 100 / 3 is cut to 33; with two it is 66.
        EXPECT_EQ(w->sweepPanel->sweepProgressBar->value(), int(double(got / 101) * 100.0 / 3));

        if (next == Next::LoadedFile) {
            w->sweepFiles->loadSweepFrom(file);
            EXPECT_TRUE(w->windowTitle().contains("ring_slot_measured.s1p"))
                << w->windowTitle().toStdString();
        } else {
            if (next == Next::WholeSweepInALaterSecond) {
                // The last eight characters of the source text are its time of day as hh:mm:ss.
                // Waiting until the clock shows another second ensures that the new sweep gets a
                // different stamp, whereas the case that sweeps at once may well get the same one.
                const QString second = w->state.sweepSource().right(8);
                ASSERT_TRUE(waitFor([&] {
                    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) != second;
                }));
            }
            // The new sweep's first segment already clears the mark, long before it ends.
            const int before = updates;
            press(*w, WindowButton::Sweep);
            // The counter still includes the stopped sweep, so only a rise above the remembered
            // value shows new data.
            ASSERT_TRUE(waitFor([&] { return updates > before; }));
            // The sweep must still be running here; otherwise the two checks below would only show
            // that a finished sweep clears the mark.
            EXPECT_TRUE(w->state.worker->running.load());
            EXPECT_FALSE(w->windowTitle().contains("partial")) << w->windowTitle().toStdString();
            EXPECT_FALSE(w->markerPanel->sweepPartialLabel->isVisibleTo(w.get()));
            // Removes the delay so that the remaining segments come quickly.
            ASSERT_TRUE(sim.control("scan-ms 0"));
            ASSERT_TRUE(waitFor([&] { return sweepIdle(*w) && points() == 303; }));
            EXPECT_TRUE(w->windowTitle().contains("@ 303 points"));
            EXPECT_EQ(w->sweepPanel->sweepProgressBar->value(), 100);
        }
        EXPECT_FALSE(w->windowTitle().contains("partial")) << w->windowTitle().toStdString();
        EXPECT_FALSE(w->markerPanel->sweepPartialLabel->isVisibleTo(w.get()));
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        w.reset();
    }
}

TEST_F(DeviceState, PortVanishingWhileIdleIsNoticedWithinTwoSeconds) {
    for (const bool autoReconnect : {false, true}) {
        SCOPED_TRACE(autoReconnect);
        errors.clear();
        // The simulator sits in an optional so that the test can end it at a chosen moment with
        // reset(). std::in_place constructs it there directly, without a move.
        std::optional<SimProcess> sim(std::in_place, QStringList{"--dut", "load"});
        ASSERT_TRUE(sim->started());
        makeWindow(autoReconnect);
        connectToSim(*w, *sim);
        const QString title = w->windowTitle();
        Heartbeat heartbeat;
        sim.reset(); // the simulator ends: its terminal hangs up and goes
        QElapsedTimer noticed;
        noticed.start();
        // No button is pressed, so the window has to notice the loss by itself. The limit is
        // longer than the two seconds required below, so a late notice is still measured and
        // printed before it fails.
        ASSERT_TRUE(waitFor([&] { return !w->state.serial.isOpen(); }, 5000));
        const qint64 ms = noticed.elapsed();
        std::printf("[idle loss] reconnect %d: noticed after %lld ms, longest stall %lld ms\n",
                    int(autoReconnect), static_cast<long long>(ms),
                    static_cast<long long>(heartbeat.longestGapMs()));
        EXPECT_LT(ms, 2000);
        EXPECT_LT(heartbeat.longestGapMs(), kStallBoundMs);
        // A loss while idle raises no box, with or without reconnecting. It is reported only in
        // the status texts checked below.
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        EXPECT_EQ(w->windowTitle(), title); // the data shown stays
        if (autoReconnect) {
            EXPECT_TRUE(w->connectionPanel->autoReconnect->isLooking());
            EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(),
                      "Disconnect"); // stops the looking
            EXPECT_TRUE(w->connectionPanel->autoReconnect->statusLabel->text().startsWith(
                "Connection lost at "));
        } else {
            EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
            const QString status = w->statusBar->currentMessage();
            EXPECT_TRUE(status.contains(" was disconnected at ")) << status.toStdString();
            screenshot(w.get(), QStringLiteral("idle-port-lost"));
            // Sweep now says it is not connected instead of failing on a dead port.
            press(*w, WindowButton::Sweep);
            // No task in the pool means that Sweep was turned down before any exchange was
            // started.
            EXPECT_EQ(w->state.threadpool.activeThreadCount(), 0);
            EXPECT_TRUE(errors.isEmpty());
        }
        w.reset();
    }
}

TEST_F(DeviceState, DeviceQueriesRunOffTheGuiThreadAgainstAMisbehavingAnalyser) {
    struct Case {
        const char *fault;
        // Three of the faults leave the row at "Unknown"; with the last one the calibration text
        // still arrives.
        QString calibration; // the row after Refresh
    };
    const Case cases[] = {
        {"echo-no-prompt", "Unknown"},
        {"no-prompt:1", "Unknown"},
        {"flood", "Unknown"},
        {"no-prompt:0", "load open short thru isoln applied"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        errors.clear();
        SimProcess sim({"--dut", "load"});
        ASSERT_TRUE(sim.started());
        makeWindow();
        connectToSim(*w, sim);
        DeviceSettingsWindow *d = device();
        d->show();
        // Any question asked on connecting or on showing the window has to be finished first, so
        // that the fault hits the refresh and not that earlier exchange.
        ASSERT_TRUE(waitFor([&] { return !w->deviceQuery->isBusy(); }));
        ASSERT_TRUE(sim.control(control(c.fault)));

        Heartbeat heartbeat;
        QElapsedTimer click;
        click.start();
        // click() runs the connected handlers before it returns, so the time measured next is how
        // long the GUI thread was held. The busy row and the disabled buttons are checked without
        // running the event loop, so the handler itself has to set them.
        d->btnRefresh->click();
        EXPECT_LT(click.elapsed(), 1000);
        EXPECT_TRUE(d->busyRow->isVisible());
        EXPECT_EQ(d->busyLabel->text(), "Asking the analyser ...");
        EXPECT_TRUE(d->btnCancel->isVisible());
        EXPECT_FALSE(d->btnRefresh->isEnabled());
        EXPECT_FALSE(d->btnCaptureScreenshot->isEnabled());
        if (QString(c.fault) == "echo-no-prompt")
            screenshot(d, QStringLiteral("device-busy"));
        ASSERT_TRUE(waitFor([&] { return !w->deviceQuery->isBusy(); }, 30000));
        const qint64 stallMs = heartbeat.longestGapMs();
        std::printf("[refresh] %s: %lld ms, longest event-loop stall %lld ms\n", c.fault,
                    static_cast<long long>(click.elapsed()), static_cast<long long>(stallMs));
        EXPECT_LT(stallMs, kStallBoundMs);
        EXPECT_EQ(d->calibrationStatusLabel->text(), c.calibration);
        EXPECT_FALSE(d->busyRow->isVisible());
        EXPECT_TRUE(d->btnRefresh->isEnabled());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        d->hide();
        w.reset();
    }
}

TEST_F(DeviceState, CancelGivesControlBackAtOnce) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    makeWindow();
    connectToSim(*w, sim);
    DeviceSettingsWindow *d = device();
    d->show();
    ASSERT_TRUE(waitFor([&] { return !w->deviceQuery->isBusy(); }));
    ASSERT_TRUE(sim.control("fault echo-no-prompt"));
    d->btnCaptureScreenshot->click();
    EXPECT_EQ(d->busyLabel->text(), "Capturing the screen ...");
    ASSERT_TRUE(d->btnCancel->isVisible());
    // Cancelling frees the window at once but does not end the exchange, so the busy row is hidden
    // while the capture button stays disabled until the query is no longer busy.
    d->btnCancel->click();
    EXPECT_FALSE(d->busyRow->isVisible());
    // The capture in progress ends by itself within its bound; its answer is dropped.
    EXPECT_FALSE(d->btnCaptureScreenshot->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !w->deviceQuery->isBusy(); }, 30000));
    EXPECT_TRUE(d->btnCaptureScreenshot->isEnabled());
    // A cancelled capture must not open the picture window when its answer arrives late.
    EXPECT_FALSE(d->screenshotWindow->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

    // Disconnect while a question waits: the port closes at once.
    d->btnRefresh->click();
    // The question must still be open here, or the disconnect below would only be tried on an idle
    // device.
    ASSERT_TRUE(w->deviceQuery->isBusy());
    Heartbeat heartbeat;
    // The connect button is a toggle: with the port open, pressing it disconnects.
    press(*w, WindowButton::Connect);
    EXPECT_FALSE(w->state.serial.isOpen());
    EXPECT_LT(heartbeat.longestGapMs(), 500);
    ASSERT_TRUE(waitFor([&] { return !w->deviceQuery->isBusy(); }, 5000));
    EXPECT_EQ(d->calibrationStatusLabel->text(), "Not connected.");
}

TEST_F(DeviceState, CaptureFromAFloodingAnalyserIsRefused) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    makeWindow();
    connectToSim(*w, sim);
    DeviceSettingsWindow *d = device();
    d->show();
    ASSERT_TRUE(waitFor([&] { return !w->deviceQuery->isBusy(); }));
    // The flood follows the echo of the next command and never ends.
    ASSERT_TRUE(sim.control("fault flood"));
    Heartbeat heartbeat;
    d->btnCaptureScreenshot->click();
    ASSERT_TRUE(waitFor([&] { return !w->deviceQuery->isBusy(); }, 30000));
    EXPECT_LT(heartbeat.longestGapMs(), kStallBoundMs);
    // Comparing the whole list also proves that there was only one box. The next line pins the
    // wording itself, which this comparison cannot do because it takes the text from the class
    // under test.
    EXPECT_EQ(errors, QStringList{DeviceSettingsWindow::damagedScreenMessage()});
    EXPECT_TRUE(errors.value(0).startsWith("The analyser sent a damaged picture"));
    EXPECT_FALSE(d->screenshotWindow->isVisible());
    // The damaged picture is not kept either, so nothing of it can be shown or saved later.
    EXPECT_TRUE(d->screenshotWindow->pix.isNull());
}

} // namespace
