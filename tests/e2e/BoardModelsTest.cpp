// SPDX-License-Identifier: GPL-3.0-or-later
// The text-shell driver against the simulator's models of real boards, through real
// pseudo-terminals: identification, the reading paths and the number separators.
#include "ChildRun.h"
#include "LogCapture.h"
#include "SimProcess.h"
#include "core/app/AppState.h"
#include "core/hardware/BoardIdentity.h"
#include "core/hardware/NanoVNA.h"
#include "core/link/Connection.h"
#include "core/sweep/BoardRange.h"
#include "core/sweep/SweepWorker.h"
#include "sim/AnalyserModel.h"
#include "sim/Screen.h"

#include <QColor>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs simulated boards through the same connection, worker and driver code as the application,
// and checks what they report, what is sent to them and what they measure. Rig starts a simulator
// with the given options, connects to it and counts failed sweeps; sweep() blocks, after which a
// test reads app.data, the error count and the simulator's command log. Tables of models and
// options feed most tests, with a new Rig for each row. The command-line test starts simulators
// without a Rig, because a child process opens their ports.
struct Rig {
    explicit Rig(const QStringList &args)
        : sim(args) {
        if (sim.started() && open_serial_port(app, sim.portPath()))
            connect_driver(app, true);
        // Direct connections run the lambda in the emitting thread, so no event loop is needed and
        // the count stands when sweep() returns. Both kinds of failure add to the one counter,
        // which is never reset within a Rig.
        QObject::connect(
            &app.worker->signals, &WorkerSignals::sweepError, &app.worker->signals,
            [this] { ++errors; }, Qt::DirectConnection);
        QObject::connect(
            &app.worker->signals, &WorkerSignals::fatalSweepError, &app.worker->signals,
            [this] { ++errors; }, Qt::DirectConnection);
    }
    // Null when nothing was connected or when the connected driver is not a NanoVNA, so tests
    // check it or the port first.
    NanoVNA *driver() { return dynamic_cast<NanoVNA *>(app.vna.get()); }
    // The worker is used again for later sweeps, so its stop flag is cleared before each start.
    // Failure is not returned; it shows in errors and in the worker's message.
    void sweep(const QString &start, const QString &stop, int segments, int points) {
        app.worker->pointsPerSegment = points;
        app.worker->stopped = false;
        app.worker->setInputs(start, stop, QString::number(segments));
        app.threadpool.start(app.worker.get());
        app.threadpool.waitForDone();
    }
    // Matches by prefix: "scan" also counts "scan_bin" commands, and "capture" also counts
    // "capture rle".
    int sent(const QString &prefix) const {
        int n = 0;
        for (const QString &c : sim.commandLog())
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // Members are destroyed in reverse order, so app goes before the simulator whose terminal it
    // has open.
    SimProcess sim;
    AppState app;
    std::atomic<int> errors{0};
};

struct Board {
    const char *model;
    const char *name;
    const char *line;
    // Empty where the version is not to be compared.
    const char *version;
    int points;
    int width, height;
    // bandwidth is also the expected value for the power capability.
    bool mask, raw, binary, bandwidth;
};

const Board kBoards[] = {
    {"nanovna-0.4", "NanoVNA", firmware_line::OriginalOld, "0.4.5", 101, 320, 240, false, false,
     false, false},
    {"nanovna-0.8", "NanoVNA", firmware_line::Original, "0.8.0", 101, 320, 240, true, false, false,
     false},
    {"nanovna-1.2", "NanoVNA", firmware_line::Community, "1.2.27", 101, 320, 240, true, true, false,
     true},
    {"nanovna-h-1.2", "NanoVNA-H", firmware_line::Community, "1.2.43", 101, 320, 240, true, true,
     true, true},
    {"nanovna-h4-1.2", "NanoVNA-H4", firmware_line::Community, "1.2.52", 401, 480, 320, true, true,
     true, true},
    {"nanovna-f-public", "NanoVNA-F", firmware_line::FPublic, "", 101, 400, 240, false, false,
     false, false},
};

} // namespace

TEST(BoardModels, IdentifiedWithTheirCapabilities) {
    for (const Board &b : kBoards) {
        SCOPED_TRACE(b.model);
        Rig rig({"--model", b.model});
        ASSERT_TRUE(rig.app.serial.isOpen());
        ASSERT_NE(rig.driver(), nullptr);
        const Capabilities &c = rig.app.vna->capabilities();
        EXPECT_EQ(rig.app.vna->name, b.name);
        EXPECT_EQ(c.board, b.name);
        EXPECT_EQ(c.firmwareLine, b.line);
        if (*b.version) {
            EXPECT_EQ(c.firmwareVersion, b.version);
        }
        EXPECT_EQ(c.pointsPerScan, b.points);
        EXPECT_EQ(c.screen, QSize(b.width, b.height));
        EXPECT_EQ(c.scanMask, b.mask);
        EXPECT_EQ(c.rawBit, b.raw);
        EXPECT_EQ(c.binaryScan, b.binary);
        EXPECT_EQ(c.bandwidth, b.bandwidth);
        EXPECT_EQ(c.power, b.bandwidth);
        // Without a scan mask a segment is held to 101 points; with one, the board's own count
        // applies, which is 401 on the H4.
        EXPECT_EQ(rig.app.vna->maxSegmentPoints(), b.mask ? b.points : 101);
        if (b.bandwidth) {
            EXPECT_GT(rig.driver()->bandwidthHz(), 0);
        }
    }
}

// Every board, every reading path it has, with a dot and (community) a comma: the sweep equals
// the same device's sweep read the old way, within 1e-6.
TEST(BoardModels, EveryPathEqualsTheOldPath) {
    struct Path {
        const char *model;
        QStringList extra;
        // A prefix to look for in the command log, which proves that the intended path was used.
        // Boards with the raw bit send 15, which is 7 + 8; nanovna-0.8 lacks it and sends 7.
        // Boards without a mask ask for "frequencies" instead.
        const char *command; // what a segment sends
    };
    const Path paths[] = {
        {"nanovna-0.4", {}, "frequencies"},
        {"nanovna-0.8", {}, "scan 1000000 30000000 101 7"},
        {"nanovna-1.2", {}, "scan 1000000 30000000 101 15"},
        {"nanovna-1.2", {"--separator", "comma"}, "scan 1000000 30000000 101 15"},
        {"nanovna-h-1.2", {"--scan-bin", "off"}, "scan 1000000 30000000 101 15"},
        {"nanovna-h-1.2",
         {"--scan-bin", "off", "--separator", "comma"},
         "scan 1000000 30000000 101 15"},
        {"nanovna-h-1.2", {}, "scan_bin 1000000 30000000 101 15"},
        {"nanovna-h-1.2", {"--separator", "comma"}, "scan_bin 1000000 30000000 101 15"},
        {"nanovna-h4-1.2", {}, "scan_bin 1000000 30000000 101 15"},
        {"nanovna-f-public", {}, "frequencies"},
    };
    for (const Path &p : paths) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(p.model, p.extra.join(' ')).toStdString());
        // The reflection of a series RLC changes with frequency, so points that were shifted or
        // swapped would not match.
        Rig rig(QStringList{"--model", p.model, "--dut", "series-rlc:20,100n,10p"} + p.extra);
        ASSERT_TRUE(rig.app.serial.isOpen());
        rig.sweep("1MHz", "30MHz", 1, 101);
        EXPECT_EQ(rig.errors, 0) << rig.app.worker->errorMessage().toStdString();
        // Counted before the second reading below, which sends commands of its own to the same
        // device.
        EXPECT_GE(rig.sent(p.command), 1);
        DatapointList shown;
        {
            std::lock_guard<std::mutex> lock(rig.app.dataLock);
            rig.app.worker->holdRawLists();
            shown = rig.app.worker->rawData11;
        }
        ASSERT_EQ(shown.size(), 101u);
        // The qualified name bypasses the virtual call and runs the base class reading on the same
        // driver. The worker has finished by now, so the two do not share the serial line.
        const SegmentReading old = rig.app.vna->VNA::readSegment(1000000, 30000000, 101);
        ASSERT_TRUE(old.ok()) << old.reason.toStdString();
        ASSERT_EQ(old.s11.size(), 101u);
        for (size_t i = 0; i < shown.size(); ++i) {
            // Frequencies are whole hertz and have to match exactly; only the measured values get
            // a tolerance.
            EXPECT_EQ(shown[i].freq, old.frequenciesHz[i]);
            EXPECT_NEAR(shown[i].re, old.s11[i].real(), 1e-6);
            EXPECT_NEAR(shown[i].im, old.s11[i].imag(), 1e-6);
        }
    }
}

// A count beyond the board's is refused before anything is sent; the firmware's own refusals
// are refusals, their text shown.
TEST(BoardModels, Refusals) {
    Rig rig({"--model", "nanovna-h4-1.2", "--dut", "load"});
    ASSERT_TRUE(rig.app.serial.isOpen());
    // The prefix covers "scan" and "scan_bin", so a request on either path would change the count.
    const int before = rig.sent("scan");
    rig.sweep("1MHz", "30MHz", 1, 402);
    EXPECT_EQ(rig.errors, 1);
    EXPECT_TRUE(rig.app.worker->errorMessage().contains("101 to 401 points per segment, not 402"))
        << rig.app.worker->errorMessage().toStdString();
    EXPECT_EQ(rig.sent("scan"), before);

    struct Case {
        int64_t start, stop;
        int points;
        const char *answer;
    };
    const Case cases[] = {
        {1000000, 2000000, 402, "sweep points exceeds range 401"},
        {2000000, 1000000, 101, "frequency range is invalid"},
    };
    for (const Case &c : cases) {
        // Calling the driver directly goes round the check made for a sweep, so these requests do
        // reach the firmware: 402 points is one over the limit, and the second case has its start
        // above its stop.
        const SegmentReading r = rig.app.vna->readSegment(c.start, c.stop, c.points);
        EXPECT_EQ(r.failure, SegmentReading::Failure::Refused);
        EXPECT_EQ(r.reason, c.answer);
    }
    // The text path answers the same way.
    Rig text({"--model", "nanovna-1.2"});
    // This board's limit is 101 points, so 102 is the smallest count it has to refuse.
    const SegmentReading r = text.app.vna->readSegment(1000000, 2000000, 102);
    EXPECT_EQ(r.failure, SegmentReading::Failure::Refused);
    EXPECT_EQ(r.reason, "sweep points exceeds range 101");
}

// 6 GHz is never sent (the firmware would read 1.7 GHz); 2.8 GHz is swept after a warning.
TEST(BoardModels, FrequencyLimits) {
    Rig rig({"--model", "nanovna-h4-1.2", "--dut", "load"});
    ASSERT_TRUE(rig.app.serial.isOpen());
    // 6000000000 does not fit in 32 bits: less 4294967296 it leaves 1705032704, the 1.7 GHz named
    // above.
    rig.sweep("1MHz", "6GHz", 1, 101);
    EXPECT_EQ(rig.errors, 1);
    EXPECT_TRUE(rig.app.worker->errorMessage().contains(
        "The NanoVNA-H4 takes frequencies up to 4294967295 Hz"))
        << rig.app.worker->errorMessage().toStdString();
    for (const QString &c : rig.sim.commandLog())
        EXPECT_FALSE(c.contains("6000000000")) << c.toStdString();
    EXPECT_TRUE(board_range::beyond_warning(1000000, 2800000000LL, rig.app.vna->capabilities())
                    .contains("measures 600Hz to 2.7GHz"))
        << board_range::beyond_warning(1000000, 2800000000LL, rig.app.vna->capabilities())
               .toStdString();
    // The upper limit is inclusive: a stop at exactly 2.7 GHz gives no warning.
    EXPECT_TRUE(
        board_range::beyond_warning(1000000, 2700000000LL, rig.app.vna->capabilities()).isEmpty());
}

// At 30 Hz a 101-point scan measures about 7 s: it completes, though every fixed wait is
// shorter; a device that falls silent still fails within its bound.
TEST(BoardModels, NarrowBandwidthScanCompletes) {
    Rig rig({"--model", "nanovna-h4-1.2", "--dut", "load"});
    ASSERT_TRUE(rig.app.serial.isOpen());
    QString error;
    ASSERT_TRUE(rig.driver()->setBandwidth(30, &error)) << error.toStdString();
    EXPECT_EQ(rig.driver()->bandwidthHz(), 30);
    // The prompt wait is set short on purpose: the scan can complete only if the time allowed for
    // it follows the bandwidth and the number of points.
    rig.app.vna->setPromptWaitTimeout(1);
    QElapsedTimer clock;
    clock.start();
    rig.sweep("1MHz", "30MHz", 1, 101);
    EXPECT_EQ(rig.errors, 0) << rig.app.worker->errorMessage().toStdString();
    // A lower bound shows that the simulator really took its time; at about 7 s for 101 points,
    // one point takes about 70 ms.
    EXPECT_GE(clock.elapsed(), 6000);
    EXPECT_EQ(rig.app.data.size(), 101u);

    ASSERT_TRUE(rig.sim.control("fault echo-no-prompt"));
    clock.restart();
    rig.sweep("1MHz", "30MHz", 1, 101);
    EXPECT_EQ(rig.errors, 1);
    // The product is 33 s, an upper limit on the whole failing sweep with its repeats.
    EXPECT_LT(clock.elapsed(), 3 * 1000 * (3 + 1 + 7)); // bounded: a few attempts at most
    EXPECT_EQ(rig.app.data.size(), 101u);               // the shown data stays
}

// Bad replies on the one-exchange paths are read again, as bad text always was.
TEST(BoardModels, BadRepliesAreReadAgain) {
    struct Case {
        const char *model;
        QStringList extra;
        const char *control;
        // Text expected in the log, which shows that the bad reply was noticed and not just
        // overwritten by a good one.
        const char *log;
    };
    // The cases cover a number with the wrong separator, replies cut short and values that are no
    // numbers, over text and binary scans.
    const Case cases[] = {
        {"nanovna-1.2", {}, "freq-line 15500000,5", "could not convert string to float"},
        {"nanovna-1.2", {}, "data-line 0.1", "could not convert string to float"},
        {"nanovna-1.2", {}, "fault short-scan 1", "The scan reply broke off"},
        {"nanovna-h4-1.2", {}, "fault short-scan 1", "Damaged binary scan"},
        {"nanovna-h4-1.2", {}, "fault bad-values 1", "Got a non-float data value"},
        {"nanovna-0.8", {}, "fault bad-freq 1", "could not convert string to float"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.model, c.control).toStdString());
        Rig rig(QStringList{"--model", c.model, "--dut", "load"} + c.extra);
        ASSERT_TRUE(rig.app.serial.isOpen());
        // The fault is set after connecting, so that it meets the sweep and not the
        // identification.
        ASSERT_TRUE(rig.sim.control(c.control));
        LogCapture logs;
        rig.sweep("1MHz", "30MHz", 1, 101);
        EXPECT_EQ(rig.errors, 0) << rig.app.worker->errorMessage().toStdString();
        EXPECT_TRUE(logs.contains(c.log)) << logs.messages().join('\n').toStdString();
        EXPECT_TRUE(logs.contains("Re-reading scan"));
        std::lock_guard<std::mutex> lock(rig.app.dataLock);
        ASSERT_EQ(rig.app.data.size(), 101u);
        // Point 50 is the middle of the 101. A load reflects nothing, so a value left over from
        // the bad reply would show here.
        EXPECT_EQ(rig.app.data[50].re, 0.0);
    }
    // Twenty bad replies end the sweep as they always did.
    Rig rig({"--model", "nanovna-h4-1.2", "--dut", "load", "--fault", "bad-values:20"});
    rig.sweep("1MHz", "30MHz", 1, 101);
    EXPECT_EQ(rig.errors, 1);
    EXPECT_TRUE(rig.app.worker->errorMessage().startsWith("Failed reading scan 20 times."))
        << rig.app.worker->errorMessage().toStdString();
}

// With the device's own calibration on, the raw bit still reads what the analyser measures;
// boards without it say once that the device's correction lies under ours.
TEST(BoardModels, DeviceCalibration) {
    Rig rig({"--model", "nanovna-h4-1.2", "--dut", "short", "--raw", "--device-cal", "on"});
    ASSERT_TRUE(rig.app.serial.isOpen());
    // False although the device's calibration is on, because this board can be read beneath it
    // with the raw bit.
    EXPECT_FALSE(rig.driver()->deviceCorrectionUnder());
    const SegmentReading raw = rig.app.vna->readSegment(1000000, 30000000, 101);
    ASSERT_TRUE(raw.ok());
    // The base class reading does not use the raw bit, so it returns what the device has already
    // corrected.
    const SegmentReading corrected = rig.app.vna->VNA::readSegment(1000000, 30000000, 101);
    ASSERT_TRUE(corrected.ok());
    for (size_t i = 0; i < raw.s11.size(); ++i) {
        const double hz = double(raw.frequenciesHz[i]);
        // The expected value is a short, reflection -1, passed through the simulator's own model
        // of the raw analyser.
        const auto want = AnalyserModel::rawS11(hz, {-1.0, 0.0});
        EXPECT_NEAR(raw.s11[i].real(), want.real(), 1e-6);
        EXPECT_NEAR(raw.s11[i].imag(), want.imag(), 1e-6);
        // What "data" gives is the device's correction: a perfect short.
        EXPECT_NEAR(corrected.s11[i].real(), -1.0, 1e-6);
        // Guards the test itself: if the two readings were alike, the checks above could not tell
        // the paths apart.
        EXPECT_GT(std::abs(raw.s11[i] - corrected.s11[i]), 0.01);
    }

    // Created before the Rig, because the message is logged while connecting.
    LogCapture logs;
    Rig old({"--model", "nanovna-0.8", "--device-cal", "on"});
    ASSERT_NE(old.driver(), nullptr);
    EXPECT_TRUE(old.driver()->deviceCorrectionUnder());
    EXPECT_TRUE(logs.contains("applies its own calibration"));
    Rig off({"--model", "nanovna-0.8"});
    EXPECT_FALSE(off.driver()->deviceCorrectionUnder());
}

// Every capture size, raw and compressed, decoded pixel for pixel; a board without capture
// offers none.
TEST(BoardModels, CapturesOfEverySize) {
    struct Case {
        const char *model;
        // points is the number of points in the traces on the device's screen, needed to draw the
        // expected picture.
        int width, height, points;
        const char *command;
    };
    const Case cases[] = {
        {"nanovna-0.8", 320, 240, 101, "capture"},
        {"nanovna-1.2", 320, 240, 101, "capture rle"},
        {"nanovna-h4-1.2", 480, 320, 401, "capture rle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        Rig rig({"--model", c.model, "--dut", "open"});
        ASSERT_TRUE(rig.app.serial.isOpen());
        EXPECT_TRUE(rig.app.vna->getFeatures().contains("Screenshots"));
        // Starts as true, so the check for false proves that captureScreen() has set it.
        bool damaged = true;
        const ScreenPicture image = rig.app.vna->captureScreen(&damaged);
        ASSERT_FALSE(image.isNull());
        EXPECT_FALSE(damaged);
        // Has to come before the captures further down, which would add to the count.
        EXPECT_EQ(rig.sent(c.command), 1);
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        // An open: S11 at 0 dB, S21 at the bottom of the scale, on the device's own points.
        const DatapointList s11(size_t(c.points), Datapoint(1, 1.0, 0.0));
        const DatapointList s21(size_t(c.points), Datapoint(1, 0.0, 0.0));
        const std::vector<uint16_t> want = screen::render_pixels(s11, s21, c.width, c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint16_t p = want[size_t(y) * size_t(c.width) + size_t(x)];
                // A pixel packs 5 bits of red, 6 of green and 5 of blue. They are shifted up to 8
                // bits with zeros below, so 0xFFFF becomes (248, 252, 248) and not pure white.
                const QRgb rgb = qRgb((p >> 11) << 3, ((p >> 5) & 0x3F) << 2, (p & 0x1F) << 3);
                // Differences are added up and checked once, as a check per pixel could report up
                // to 153,600 failures for one picture.
                wrong += image.pixel(x, y) != rgb ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
        // A capture cut short is refused, and the next one comes whole.
        ASSERT_TRUE(rig.sim.control("fault short-capture 1"));
        EXPECT_TRUE(rig.app.vna->captureScreen(&damaged).isNull());
        EXPECT_EQ(rig.app.vna->captureScreen(&damaged).size(), QSize(c.width, c.height));
    }
    Rig f({"--model", "nanovna-f-public"});
    EXPECT_FALSE(f.app.vna->getFeatures().contains("Screenshots"));
    EXPECT_FALSE(f.app.vna->capabilities().capture);
}

// vantrel-cli with real boards: info names the board, sweep takes the board's own points, sets
// bandwidth and power, and warns once on stderr.
TEST(BoardModels, CommandLine) {
    const QString cli = QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli");
    // Removes the directory and the files written to it when the test ends.
    QTemporaryDir dir;
    SimProcess h4({"--model", "nanovna-h4-1.2", "--dut", "load", "--scan-ms", "5"});
    ASSERT_TRUE(h4.started());
    const ChildResult info = run_child(cli, {"info", "--port", h4.portPath()});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    for (const char *line : {"Model: NanoVNA-H4", "Firmware line: community 1.x",
                             "Points per scan: 401", "Screen: 480x320", "IF bandwidth: 1000 Hz"})
        EXPECT_TRUE(info.out.contains(line)) << line << "\n" << info.out.toStdString();
    const ChildResult json = run_child(cli, {"info", "--port", h4.portPath(), "--json"});
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(o.value("points_per_scan").toInt(), 401);
    EXPECT_EQ(o.value("screen").toString(), "480x320");
    EXPECT_EQ(o.value("firmware_version").toString(), "1.2.52");

    const QString out = dir.filePath("h4.s1p");
    // "max" stands for the board's 401 points. The stop of 2.8 GHz lies above the 2.7 GHz that the
    // board measures, which leads to a warning and still to exit code 0.
    const ChildResult sweep =
        run_child(cli, {"sweep", "--port", h4.portPath(), "--start", "1M", "--stop", "2.8G",
                        "--points-per-segment", "max", "--bandwidth", "100", "--power", "2",
                        "--output", out});
    ASSERT_EQ(sweep.exitCode, 0) << sweep.err.toStdString();
    EXPECT_TRUE(sweep.err.contains("The NanoVNA-H4 measures 600Hz to 2.7GHz"))
        << sweep.err.toStdString();
    EXPECT_EQ(sweep.err.count("measures 600Hz"), 1);
    EXPECT_TRUE(h4.commandLog().contains("bandwidth 100 hz"));
    EXPECT_TRUE(h4.commandLog().contains("power 2"));
    // The leading space makes 401 match as a whole number, and the last scan is taken because it
    // is sure to come after the settings.
    EXPECT_TRUE(h4.commandLog().filter("scan_bin").last().endsWith(" 401 15"));

    // This board has no raw bit, so a sweep with its calibration on has to warn, and still
    // succeeds.
    SimProcess old({"--model", "nanovna-0.8", "--device-cal", "on"});
    const ChildResult corrected =
        run_child(cli, {"sweep", "--port", old.portPath(), "--start", "1M", "--stop", "30M",
                        "--output", dir.filePath("old.s1p")});
    ASSERT_EQ(corrected.exitCode, 0) << corrected.err.toStdString();
    EXPECT_EQ(corrected.err.count("applies its own calibration"), 1) << corrected.err.toStdString();
    // Asking for a setting the board lacks is an error with exit code 1, unlike the warnings
    // above.
    const ChildResult noBandwidth =
        run_child(cli, {"sweep", "--port", old.portPath(), "--bandwidth", "100", "--output",
                        dir.filePath("none.s1p")});
    EXPECT_EQ(noBandwidth.exitCode, 1);
    EXPECT_TRUE(noBandwidth.err.contains("has no IF bandwidth setting"))
        << noBandwidth.err.toStdString();
}

// A capture over a slow line takes as long as its bytes keep coming: 153,600 bytes at 50 kB/s
// are over 3 s, longer than any fixed wait it had.
TEST(BoardModels, CaptureOverASlowLine) {
    // 320 * 240 pixels of 2 bytes are 153,600 bytes, or about 3.07 s at this rate. The check for
    // 2500 ms leaves some room below that.
    Rig rig({"--model", "nanovna-0.8", "--link-bytes-per-s", "50000"});
    ASSERT_TRUE(rig.app.serial.isOpen());
    QElapsedTimer clock;
    clock.start();
    bool damaged = true;
    const ScreenPicture image = rig.app.vna->captureScreen(&damaged);
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_EQ(image.size(), QSize(320, 240));
    EXPECT_FALSE(damaged);
}

// The narrowest bandwidth: 101 points at 10 Hz measure about 20 s, and the scan completes
// (slow: VANTREL_SLOW_TESTS=1).
TEST(BoardModels, NarrowestBandwidthScanCompletes) {
    // Any value other than exactly "1" skips the test, an unset variable included. GTEST_SKIP
    // returns at once, so no simulator is started.
    if (qgetenv("VANTREL_SLOW_TESTS") != "1")
        GTEST_SKIP() << "slow: run with VANTREL_SLOW_TESTS=1";
    Rig rig({"--model", "nanovna-h4-1.2", "--dut", "load"});
    ASSERT_TRUE(rig.app.serial.isOpen());
    QString error;
    ASSERT_TRUE(rig.driver()->setBandwidth(10, &error)) << error.toStdString();
    EXPECT_EQ(rig.driver()->bandwidthHz(), 10);
    QElapsedTimer clock;
    clock.start();
    rig.sweep("1MHz", "30MHz", 1, 101);
    EXPECT_EQ(rig.errors, 0) << rig.app.worker->errorMessage().toStdString();
    // The bound lies just under the expected 20 s, so a scan that had ignored the bandwidth
    // setting would finish too soon and fail.
    EXPECT_GE(clock.elapsed(), 19000);
    EXPECT_EQ(rig.app.data.size(), 101u);
}
