// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogCapture.h"
#include "SimProcess.h"
#include "core/app/AppState.h"
#include "core/hardware/NanoVNA.h"
#include "core/hardware/NanoVNA_F.h"
#include "core/hardware/NanoVNA_H.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <typeinfo>

namespace {

// A running simulator with the app's port opened on it.
struct SimLink {
    // The port is opened only if the simulator came up. The tests therefore check `sim.started()`
    // before they build a driver on the link.
    explicit SimLink(const QStringList &args = {})
        : sim(args) {
        if (sim.started())
            app.serial.open(sim.portPath());
    }
    // Commands the simulator received after the first `skip`.
    QStringList commandsSince(int skip) const { return sim.commandLog().mid(skip); }

    // Declared before `app`, so it is started first and destroyed last: the app's port goes away
    // while the simulator still runs.
    SimProcess sim;
    AppState app;
};

// True when serialLock is free now (and leaves it free).
bool lockIsFree(AppState &app) {
    // Trying instead of waiting turns a lock left held by an exchange into a failed check and not
    // into a test that hangs.
    if (!app.serialLock.try_lock())
        return false;
    app.serialLock.unlock();
    return true;
}

// A "data" reply line: two decimal numbers separated by one blank.
bool isValueLine(const QString &line) {
    // Both flags start as false, so a line without exactly two parts is rejected. "0.5 -0.25"
    // passes; the frequency "50000" does not.
    const QStringList parts = line.split(QLatin1Char(' '));
    bool re = false, im = false;
    if (parts.size() == 2) {
        parts[0].toDouble(&re);
        parts[1].toDouble(&im);
    }
    return re && im;
}

bool isFrequencyLine(const QString &line) {
    bool ok = false;
    // A value pair such as "0.5 -0.25" does not convert, so this check and `isValueLine` reject
    // each other's lines. The tests rely on that to notice mixed-up replies.
    return line.toLongLong(&ok) > 0 && ok;
}

} // namespace

TEST(DeviceLink, DetectsModelFromFirmwareText) {
    struct Case {
        const char *model;
        const std::type_info &type;
        QString name;
        vlog::Level level;
        QString message;
    };
    // The unknown model still gets a usable plain driver, but with a warning in place of the info
    // message.
    const Case cases[] = {
        {"nanovna-h", typeid(NanoVNA_H), "NanoVNA-H", vlog::Level::Info, "Type: NanoVNA-H"},
        {"nanovna-f", typeid(NanoVNA_F), "NanoVNA-F", vlog::Level::Info, "Type: NanoVNA-F"},
        {"nanovna", typeid(NanoVNA), "NanoVNA", vlog::Level::Info, "Type: Generic NanoVNA"},
        {"unknown", typeid(NanoVNA), "NanoVNA", vlog::Level::Warning,
         "Did not recognize NanoVNA type from firmware."},
    };
    SimLink link;
    ASSERT_TRUE(link.sim.started());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_TRUE(link.sim.control(QStringLiteral("model %1").arg(c.model)));
        // Counted after the model is set, so that only the commands of the detection are compared
        // below.
        const int before = link.sim.commandLog().size();
        LogCapture logs;
        std::shared_ptr<VNA> vna;
        vna = VNA::getVNA(link.app);
        // typeid on this reference gives the type of the object itself, so a plain NanoVNA
        // returned for the H or F model does not pass.
        const VNA &driver = *vna;
        EXPECT_EQ(typeid(driver), c.type);
        EXPECT_EQ(vna->name, c.name);
        EXPECT_TRUE(vna->isValid());
        EXPECT_TRUE(logs.has(vlog::Level::Info, "Finding correct VNA type"));
        EXPECT_TRUE(logs.has(c.level, c.message));
        // Exactly these three exchanges in this order; an extra query during detection fails the
        // test.
        EXPECT_EQ(link.commandsSince(before), QStringList({"info", "version", "help"}));
        EXPECT_TRUE(lockIsFree(link.app));
    }
}

TEST(DeviceLink, FirmwareVersionChoosesRangeCommand) {
    struct Case {
        QString firmware;
        QString version;
        QString method;
        bool useScan;
    };
    // The suffix matters: 0.2.0 gets the scan command, but 0.2.0-1 still gets the sweep method,
    // while 0.2.3-2 is new enough despite its suffix. The last row has a higher number and is
    // nevertheless kept from scan by its text.
    const Case cases[] = {
        {"0.2.3-2", "0.2.3-2", "New scan command", true},
        {"0.1.9", "0.1.9", "Original sweep method", false},
        {"0.2.0", "0.2.0", "New scan command", true},
        {"0.2.0-1", "0.2.0-1", "Original sweep method", false},
        {"0.4.5 extended with scan", "0.4.5 extended with scan", "Incompatible scan command",
         false},
    };
    SimLink link;
    ASSERT_TRUE(link.sim.started());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firmware.toStdString());
        ASSERT_TRUE(link.sim.control(QStringLiteral("firmware %1").arg(c.firmware)));
        // Built anew for each case after the firmware is set, because the driver picks its method
        // from the version it reads while it is constructed.
        NanoVNA vna(link.app);
        EXPECT_EQ(vna.version.toString(), c.version);
        EXPECT_EQ(vna.getFeatures(), QStringList({c.method, "Screenshots"}));
        EXPECT_EQ(vna.useScan, c.useScan);

        const int before = link.sim.commandLog().size();
        QElapsedTimer timer;
        timer.start();
        vna.setSweep(50000, 900000000);
        const qint64 elapsedMs = timer.elapsed();
        const QString verb = c.useScan ? "scan" : "sweep";
        // Either verb carries start, stop and 101 points, and nothing else may be sent.
        EXPECT_EQ(link.commandsSince(before), QStringList({verb + " 50000 900000000 101"}));
        // "sweep" needs a second to settle before the new range can be read.
        if (!c.useScan) {
            EXPECT_GE(elapsedMs, 1000);
        }
    }
}

TEST(DeviceLink, FeaturesWithoutCapture) {
    SimLink link({"--no-capture", "--firmware", "0.2.0"});
    ASSERT_TRUE(link.sim.started());
    NanoVNA vna(link.app);
    EXPECT_EQ(vna.getFeatures(), QStringList({"New scan command"}));
}

TEST(DeviceLink, ReadValuesSkipsLeftoversOfEarlierWrite) {
    SimLink link;
    ASSERT_TRUE(link.sim.started());
    NanoVNA vna(link.app);
    // Only the echo is read here; 101 frequency lines and a prompt stay behind.
    vna.writeSerial("frequencies");
    LogCapture logs;
    // The leftover frequency lines must be dropped first. If they were taken as the reply,
    // `isValueLine` would reject them even though their number is also 101.
    const QStringList values = vna.readValues11();
    ASSERT_EQ(values.size(), 101);
    for (const QString &line : values)
        EXPECT_TRUE(isValueLine(line)) << line.toStdString();
    EXPECT_TRUE(logs.has(vlog::Level::Debug, "VNA reading data 0"));
    EXPECT_TRUE(logs.has(vlog::Level::Debug, "VNA done reading data 0 (101 values)"));

    // The same the other way round: value pairs are left behind and a frequency reply is wanted.
    vna.writeSerial("data 1");
    const QStringList freqs = vna.readFrequencies();
    ASSERT_EQ(freqs.size(), 101);
    for (const QString &line : freqs)
        EXPECT_TRUE(isFrequencyLine(line)) << line.toStdString();
}

TEST(DeviceLink, BaseSetSweepAndReset) {
    SimLink link;
    ASSERT_TRUE(link.sim.started());
    VNA base(link.app);
    int before = link.sim.commandLog().size();
    base.setSweep(50000, 900000000);
    EXPECT_EQ(link.commandsSince(before), QStringList({"sweep 50000 900000000 101"}));

    NanoVNA vna(link.app);
    // Counted again because constructing the NanoVNA sends commands of its own.
    before = link.sim.commandLog().size();
    vna.resetSweep(1000000, 800000000);
    // The order counts: the range is set first, then the device resumes sweeping.
    EXPECT_EQ(link.commandsSince(before), QStringList({"sweep 1000000 800000000 101", "resume"}));
    // The firmware text is the raw reply, with the echoed command in front and the prompt at the
    // end.
    EXPECT_TRUE(vna.readFirmware().startsWith("info\r\n"));
    EXPECT_TRUE(vna.readFirmware().endsWith("ch> "));
}

TEST(DeviceLink, ScreenshotAndShortCapture) {
    SimLink link;
    ASSERT_TRUE(link.sim.started());
    NanoVNA vna(link.app);
    const ScreenPicture image = vna.getScreenshot();
    ASSERT_EQ(image.size(), QSize(320, 240));
    // The four corners are red, green, blue and white, which shows swapped colour channels as well
    // as a flipped picture. The full values are F8 and FC because red and blue have five bits and
    // green six.
    EXPECT_EQ(image.pixel(0, 0), 0xFFF80000u);
    EXPECT_EQ(image.pixel(319, 0), 0xFF00FC00u);
    EXPECT_EQ(image.pixel(0, 239), 0xFF0000F8u);
    EXPECT_EQ(image.pixel(319, 239), 0xFFF8FCF8u);
    // The time-out must be back at its default after a capture, here after a good one and below
    // after a failed one; otherwise later reads would run with the wrong limit.
    EXPECT_DOUBLE_EQ(link.app.serial.timeout(), SerialPort::DefaultTimeoutSeconds);

    ASSERT_TRUE(link.sim.control("fault short-capture 1"));
    LogCapture logs;
    EXPECT_TRUE(vna.getScreenshot().isNull());
    EXPECT_TRUE(logs.contains("Exception while capturing screenshot: received "));
    EXPECT_DOUBLE_EQ(link.app.serial.timeout(), SerialPort::DefaultTimeoutSeconds);
    EXPECT_TRUE(lockIsFree(link.app));
    // After the cut-off picture the next exchange must still find its own reply and return all 101
    // values.
    EXPECT_EQ(vna.readValues11().size(), 101);
}

TEST(DeviceLink, FloodedCaptureIsDamagedNotAPicture) {
    SimLink link;
    ASSERT_TRUE(link.sim.started());
    NanoVNA vna(link.app);
    // Starts as true so that the check for false proves that the call set it.
    bool damaged = true;
    EXPECT_EQ(vna.captureScreen(&damaged).size(), QSize(320, 240));
    EXPECT_FALSE(damaged);
    // The flood follows the echo: what comes where the picture belongs is not one.
    ASSERT_TRUE(link.sim.control("fault flood"));
    EXPECT_TRUE(vna.captureScreen(&damaged).isNull());
    EXPECT_TRUE(damaged);
    EXPECT_TRUE(lockIsFree(link.app));
}

TEST(DeviceLink, HangUpIsSeenWithoutReading) {
    // Held in an optional so that the simulator can be ended in the middle of the test.
    std::optional<SimLink> link(std::in_place);
    ASSERT_TRUE(link->sim.started());
    // A second port apart from the one in `link`, so that it outlives the simulator.
    SerialPort port;
    port.open(link->sim.portPath());
    EXPECT_FALSE(port.hungUp());
    link.reset(); // the simulator ends
    QElapsedTimer clock;
    clock.start();
    // The hang-up may take a moment to show, so it is polled for up to 3 seconds.
    while (!port.hungUp() && clock.elapsed() < 3000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(port.hungUp());
    // Noticing the hang-up does not close the port; that is left to the caller, and once closed
    // the port no longer reports one.
    EXPECT_TRUE(port.isOpen());
    port.close();
    EXPECT_FALSE(port.hungUp());
}

TEST(DeviceLink, ClosedPortIsLeftAlone) {
    SimLink link;
    ASSERT_TRUE(link.sim.started());
    NanoVNA vna(link.app);
    EXPECT_EQ(vna.getCalibration(), "cal: load open short thru isoln applied");

    link.app.serial.close();
    const int before = link.sim.commandLog().size();
    LogCapture logs;
    // A closed port has its own answer, unlike the "Unknown" given when an open port fails during
    // the exchange.
    EXPECT_EQ(vna.getCalibration(), "Not connected.");
    EXPECT_TRUE(vna.readVersion().isEmpty());
    EXPECT_TRUE(vna.getScreenshot().isNull());
    vna.writeSerial("resume");
    EXPECT_TRUE(
        logs.has(vlog::Level::Warning, "Writing without serial port being opened (resume)"));
    // None of the four calls may reach the device.
    EXPECT_TRUE(link.commandsSince(before).isEmpty());
}

TEST(DeviceLink, FaultsEndTheExchangeCleanly) {
    struct Case {
        QString control;
        QString failure;
        bool recovers;
    };
    // The first two faults are set to strike once, so the next exchange works again. The dropped
    // port stays gone, and the second read has to fail as well.
    const Case cases[] = {
        {"fault no-prompt 1", "Exception while reading data 0: no prompt", true},
        {"fault non-ascii 1", "Exception while reading data 0: byte 0x", true},
        {"fault drop-after 0", "Exception while reading data 0: ", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control.toStdString());
        // A fresh simulator for each case, since a dropped port cannot be used by the next one.
        SimLink link;
        ASSERT_TRUE(link.sim.started());
        NanoVNA vna(link.app);
        // Shortened only once the driver is built. It keeps the wait for a missing prompt far
        // below the 2.5 seconds allowed.
        vna.setExchangeTimeout(0.5);
        ASSERT_TRUE(link.sim.control(c.control));

        LogCapture logs;
        QElapsedTimer timer;
        timer.start();
        // A failed exchange returns nothing at all, not the lines received up to the fault.
        EXPECT_TRUE(vna.readValues11().isEmpty());
        EXPECT_LT(timer.elapsed(), 2500);
        EXPECT_TRUE(logs.contains(c.failure)) << logs.messages().join('\n').toStdString();
        EXPECT_TRUE(lockIsFree(link.app));

        // The next exchange drains what is left and works, or fails just as cleanly.
        logs.clear();
        timer.restart();
        const QStringList again = vna.readValues11();
        EXPECT_LT(timer.elapsed(), 2500);
        EXPECT_EQ(again.size(), c.recovers ? 101 : 0);
        EXPECT_EQ(logs.contains("Exception while reading data 0: "), !c.recovers);
        EXPECT_TRUE(lockIsFree(link.app));
    }
}

TEST(DeviceLink, DroppedPortDuringVersionAndCalibration) {
    SimLink link;
    ASSERT_TRUE(link.sim.started());
    NanoVNA vna(link.app);
    // Set after the driver is built, because its constructor already needs working exchanges.
    ASSERT_TRUE(link.sim.control("fault drop-after 0"));
    LogCapture logs;
    EXPECT_EQ(vna.getCalibration(), "Unknown");
    EXPECT_TRUE(logs.contains("Exception while reading calibration info: "));
    EXPECT_TRUE(vna.readVersion().isEmpty());
    EXPECT_TRUE(logs.contains("Exception while reading firmware version: "));
    EXPECT_TRUE(vna.getScreenshot().isNull());
    EXPECT_TRUE(logs.contains("Exception while capturing screenshot: "));
    vna.writeSerial("resume");
    EXPECT_TRUE(logs.contains("Exception while writing to serial port (resume): "));
    EXPECT_TRUE(lockIsFree(link.app));
}

TEST(DeviceLink, ConcurrentExchangesNeverInterleave) {
    SimLink link;
    ASSERT_TRUE(link.sim.started());
    NanoVNA vna(link.app);
    // A shorter read time-out keeps a few hundred exchanges quick; the locking is the same.
    link.app.serial.setTimeout(0.01);

    constexpr int perThread = 100;
    // Both threads count into this, hence atomic; it is read only after both have been joined.
    std::atomic<int> bad{0};
    const auto run = [&](const QString &command, bool (*lineOk)(const QString &)) {
        for (int i = 0; i < perThread; ++i) {
            const QString reply = vna.readFromCommand(command);
            QStringList lines = reply.split(QStringLiteral("\r\n"));
            // 103 parts are the echo, 101 lines and the prompt. The size is tested first, so the
            // iterators one step in from both ends are valid. Echo and line check belong to the
            // same command, so a single line from the other thread's reply makes the exchange bad.
            const bool ok = lines.size() == 103 && lines.first() == command &&
                            lines.last() == "ch> " &&
                            std::all_of(lines.begin() + 1, lines.end() - 1, lineOk);
            if (!ok)
                ++bad;
        }
    };
    std::thread a(run, QStringLiteral("frequencies"), &isFrequencyLine);
    std::thread b(run, QStringLiteral("data 0"), &isValueLine);
    a.join();
    b.join();
    EXPECT_EQ(bad.load(), 0);
}
