// SPDX-License-Identifier: GPL-3.0-or-later
// The V2 driver against vantrel-sim --model v2 through a real pseudo-terminal: one
// identification path for both kinds of analyser, segments equal to the text shell's, larger
// segments, and the faults of the binary line (damaged records, a stall, a dropped line, a
// flood).
#include "LogCapture.h"
#include "SimProcess.h"
#include "Wait.h"
#include "core/app/AppState.h"
#include "core/hardware/NanoVNA_V2.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/sweep/SweepWorker.h"
#include "sim/V2Device.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

// An application connected to one simulator, with the worker's outcome counted.
struct Rig {
    explicit Rig(QStringList args)
        : sim(args) {
        if (sim.started() && open_serial_port(app, sim.portPath()))
            vna = connect_driver(app, true);
        QObject::connect(
            &app.worker->signals, &WorkerSignals::sweepError, &app.worker->signals,
            [this] { ++errors; }, Qt::DirectConnection);
        QObject::connect(
            &app.worker->signals, &WorkerSignals::fatalSweepError, &app.worker->signals,
            [this] { ++fatal; }, Qt::DirectConnection);
    }
    // Sweeps 1 MHz to 300 MHz; the wall time in seconds.
    double sweep(int segments, int points = 101) {
        QElapsedTimer timer;
        timer.start();
        app.worker->stopped = false;
        app.worker->pointsPerSegment = points;
        app.worker->setInputs(QStringLiteral("1MHz"), QStringLiteral("300MHz"),
                              QString::number(segments));
        app.threadpool.start(app.worker.get());
        app.threadpool.waitForDone();
        return double(timer.elapsed()) / 1000.0;
    }
    NanoVNA_V2 *v2() const { return dynamic_cast<NanoVNA_V2 *>(vna.get()); }
    SimProcess sim;
    AppState app;
    std::shared_ptr<VNA> vna;
    std::atomic<int> errors{0}, fatal{0};
};

const QStringList kDevice = {"--dut", "bandpass:100M,40M,3", "--raw", "--scan-ms", "0"};

QStringList v2Args(QStringList more = {}) { return QStringList{"--model", "v2"} + kDevice + more; }

} // namespace

// One connection path tells the two kinds apart without being told which.
TEST(V2Driver, IdentifiesBothKindsOnOnePath) {
    struct Case {
        QStringList args;
        const char *name;
        const char *version;
    };
    const Case cases[] = {
        {{"--model", "v2"}, "NanoVNA-V2", "1.3.0"},
        {{"--model", "v2plus4"}, "NanoVNA-V2", "1.3.0"},
        {{"--model", "nanovna-h"}, "NanoVNA-H", "0.2.3-2"},
        {{"--model", "nanovna"}, "NanoVNA", "0.2.3-2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        LogCapture logs;
        Rig rig(c.args);
        ASSERT_TRUE(rig.vna);
        EXPECT_EQ(rig.vna->name, c.name);
        EXPECT_EQ(rig.vna->version.toString(), c.version);
        EXPECT_TRUE(rig.vna->getFeatures().contains(QStringLiteral("Screenshots")));
        EXPECT_TRUE(rig.vna->refusal.isEmpty());
        EXPECT_EQ(rig.vna->readFrequencies().size(), 101);
        EXPECT_FALSE(logs.messages().join('\n').contains(QLatin1String("ERROR")))
            << logs.messages().join('\n').toStdString();
    }
}

// Each board named from its revision, with its limits, firmware and unique ID; its screen
// decoded pixel for pixel.
TEST(V2Driver, BoardsTheirLimitsAndTheirScreens) {
    struct Case {
        const char *model;
        const char *board;
        int revision, maxPoints, width, height;
        int64_t maxHz;
    };
    const Case cases[] = {
        {"v2", "V2_2 (S-A-A-2)", 2, 1024, 320, 240, 3000000000},
        {"v2plus4", "V2 Plus4", 4, 65536, 480, 320, 4400000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        Rig rig(v2Args({"--model", c.model}));
        ASSERT_TRUE(rig.v2());
        NanoVNA_V2 &v2 = *rig.v2();
        EXPECT_EQ(v2.board.name, c.board);
        EXPECT_EQ(v2.maxSegmentPoints(), c.maxPoints);
        EXPECT_EQ(v2.board.maxHz, c.maxHz);
        EXPECT_EQ(v2.board.minHz, 10000);
        const QString serial =
            QString::fromLatin1(V2Device::deviceId(c.revision).toHex().toUpper());
        EXPECT_EQ(v2.serialNumber, serial);
        const QString info = v2.readFirmware();
        for (const QString &line :
             {QStringLiteral("Board: NanoVNA ") + c.board,
              QStringLiteral("Hardware revision: %1").arg(c.revision),
              QStringLiteral("Firmware: 1.3"), QStringLiteral("Serial number: ") + serial,
              QStringLiteral("Variant: 2"), QStringLiteral("Protocol: 1")})
            EXPECT_TRUE(info.contains(line)) << info.toStdString();
        EXPECT_TRUE(v2.setSegmentPoints(c.maxPoints));
        EXPECT_FALSE(v2.setSegmentPoints(c.maxPoints + 1));

        bool damaged = true;
        const ScreenPicture image = v2.captureScreen(&damaged);
        EXPECT_FALSE(damaged);
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint32_t p = V2Device::screenPixel(x, y, c.width, c.height);
                const quint32 want = 0xFF000000u + ((p & 0xF800u) << 8) + ((p & 0x07E0u) << 5) +
                                     ((p & 0x001Fu) << 3);
                ASSERT_EQ(image.pixel(x, y), want) << x << "," << y;
            }
        EXPECT_EQ(image.pixel(0, 0), 0xFFF80000u);
        EXPECT_EQ(image.pixel(c.width - 1, c.height - 1), 0xFFF8FCF8u);
    }
}

// A screen that is not one is refused as damaged, within bounded time; a short one is no
// screen.
TEST(V2Driver, DamagedScreensAreRefused) {
    struct Case {
        const char *fault;
        bool damaged;
    };
    const Case cases[] = {{"screen-size 0x0", true},
                          {"screen-size 65535x65535", true},
                          {"screen-size 801x240", true},
                          {"short-screen 1", false},
                          {"flood 7", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        Rig rig(v2Args());
        ASSERT_TRUE(rig.v2());
        ASSERT_TRUE(rig.sim.control(QStringLiteral("fault ") + QLatin1String(c.fault)));
        rig.v2()->setAnswerMargin(0.5);
        LogCapture logs;
        QElapsedTimer timer;
        timer.start();
        bool damaged = !c.damaged;
        EXPECT_TRUE(rig.v2()->captureScreen(&damaged).isNull());
        EXPECT_EQ(damaged, c.damaged);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_TRUE(logs.contains(QStringLiteral("Exception while capturing screenshot")));
    }
}

// A board in bootloader mode, and a device whose registers name no V2, are refused at once,
// before any sweep register is written.
TEST(V2Driver, BootloaderModeAndForeignDevicesAreRefused) {
    struct Case {
        QStringList args;
        QString refusal;
    };
    const Case cases[] = {
        {{"--model", "v2-bootloader"},
         "is in bootloader mode (for firmware updates). Switch it off and on without holding the "
         "lever, then connect again."},
        {{"--model", "v2", "--fault", "bad-identity"},
         "registers read variant 141 and protocol 141"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        Rig rig(c.args);
        ASSERT_TRUE(rig.vna);
        EXPECT_FALSE(rig.vna->isValid());
        EXPECT_TRUE(rig.vna->refusal.startsWith(QStringLiteral("The ")))
            << rig.vna->refusal.toStdString();
        EXPECT_TRUE(rig.vna->refusal.contains(rig.sim.portPath()));
        EXPECT_TRUE(rig.vna->refusal.contains(c.refusal)) << rig.vna->refusal.toStdString();
        for (const QString &line : rig.sim.commandLog())
            EXPECT_FALSE(line.startsWith("write") || line.startsWith("fifo")) << line.toStdString();
    }
}

// The board goes back to its own screen and sweep when the program is done with it.
TEST(V2Driver, LeavesUsbModeWhenDone) {
    SimProcess sim(v2Args());
    {
        AppState app;
        ASSERT_TRUE(open_serial_port(app, sim.portPath()));
        ASSERT_TRUE(connect_driver(app, true)->isValid());
        EXPECT_EQ(app.vna->readSegment(1000000, 2000000, 101).frequenciesHz.size(), 101u);
    }
    EXPECT_TRUE(waitFor([&sim] { return sim.commandLog().endsWith("usb mode off"); }, 5000));
    const QStringList log = sim.commandLog();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[log.size() - 2], "write1 26 2");
}

// Without noise, the same device reads the same through either protocol.
TEST(V2Driver, ThreeSegmentsEqualTheTextShellsSweep) {
    Rig shell(QStringList{"--model", "nanovna"} + kDevice);
    Rig v2(v2Args());
    ASSERT_TRUE(v2.v2());
    shell.sweep(3);
    v2.sweep(3);
    EXPECT_EQ(shell.errors + shell.fatal + v2.errors + v2.fatal, 0);
    const auto compare = [](const DatapointList &a, const DatapointList &b) {
        ASSERT_EQ(a.size(), 303u);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].freq, b[i].freq) << i;
            EXPECT_NEAR(a[i].re, b[i].re, 1e-9) << i;
            EXPECT_NEAR(a[i].im, b[i].im, 1e-9) << i;
        }
    };
    std::lock_guard<std::mutex> l1(shell.app.dataLock);
    std::lock_guard<std::mutex> l2(v2.app.dataLock);
    compare(shell.app.data, v2.app.data);
    compare(shell.app.data21, v2.app.data21);
    // Something passes the band-pass filter: the comparison is not of zeros.
    double peak = 0;
    for (const Datapoint &p : v2.app.data21)
        peak = std::max(peak, std::hypot(p.re, p.im));
    EXPECT_GT(peak, 0.1);
}

// Larger segments: one FIFO read of the whole sweep each; the sweep registers written only
// when they change; the text shell refuses anything but 101.
TEST(V2Driver, LargerSegmentsWriteOnlyWhatChanges) {
    Rig v2(v2Args());
    v2.sweep(2, 300);
    EXPECT_EQ(v2.errors + v2.fatal, 0);
    {
        std::lock_guard<std::mutex> lock(v2.app.dataLock);
        ASSERT_EQ(v2.app.data.size(), 600u);
        const int64_t step = v2.app.data[1].freq - v2.app.data[0].freq;
        for (size_t i = 1; i < v2.app.data.size(); ++i)
            ASSERT_EQ(v2.app.data[i].freq - v2.app.data[i - 1].freq, step) << i;
    }
    const QStringList log = v2.sim.commandLog();
    const auto count = [&log](const char *prefix) {
        int n = 0;
        for (const QString &line : log)
            n += line.startsWith(QLatin1String(prefix)) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(log.count(QStringLiteral("fifo 30 0")), 2);
    EXPECT_EQ(count("fifo"), 2);
    EXPECT_EQ(log.count(QStringLiteral("write2 20 300")), 1);
    EXPECT_EQ(log.count(QStringLiteral("write2 22 1")), 1);
    EXPECT_EQ(count("write8 10 "), 1);
    EXPECT_EQ(count("write8 00 "), 2);
    EXPECT_EQ(log.count(QStringLiteral("write1 30 0")), 2);

    Rig shell(QStringList{"--model", "nanovna"} + kDevice);
    shell.sweep(1, 201);
    EXPECT_EQ(shell.errors, 1);
    EXPECT_EQ(shell.app.worker->errorMessage(), SweepWorker::segmentPointsMessage(201, 101, 101));
    EXPECT_FALSE(shell.vna->setSegmentPoints(201));
    EXPECT_FALSE(v2.vna->setSegmentPoints(1025));
    EXPECT_FALSE(v2.vna->setSegmentPoints(100));
}

// The slow first pass after each change of range (1.8 ms a point here) is the board's normal
// pace: 1024-point segments complete, the wait following the records.
TEST(V2Driver, FirstPassPaceAt1024Points) {
    Rig rig(v2Args({"--scan-ms", "101"}));
    ASSERT_TRUE(rig.v2());
    rig.v2()->setAnswerMargin(0.3);
    const double seconds = rig.sweep(2, 1024);
    EXPECT_EQ(rig.errors + rig.fatal, 0) << rig.app.worker->errorMessage().toStdString();
    EXPECT_GE(seconds, 2 * 1024 * 1.8e-3);
    std::lock_guard<std::mutex> lock(rig.app.dataLock);
    EXPECT_EQ(rig.app.data.size(), 2048u);
}

// The Plus4 sweeps 16,384 points in one segment and one FIFO read.
TEST(V2Driver, Plus4SweepsSixteenThousandPointsInOneRead) {
    Rig rig(v2Args({"--model", "v2plus4"}));
    ASSERT_TRUE(rig.v2());
    rig.sweep(1, 16384);
    EXPECT_EQ(rig.errors + rig.fatal, 0) << rig.app.worker->errorMessage().toStdString();
    {
        std::lock_guard<std::mutex> lock(rig.app.dataLock);
        ASSERT_EQ(rig.app.data.size(), 16384u);
        EXPECT_EQ(rig.app.data.front().freq, 1000000);
        EXPECT_EQ(rig.app.data.back().freq, 1000000 + 16383 * ((299000000) / 16383));
    }
    const QStringList log = rig.sim.commandLog();
    EXPECT_EQ(log.count(QStringLiteral("fifo 30 0")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("write2 20 16384")));
}

// The device's own averaging and power are written once, when set.
TEST(V2Driver, DeviceAveragingAndPowerAreWrittenOnce) {
    Rig rig(v2Args());
    ASSERT_TRUE(rig.v2());
    rig.v2()->setDeviceAveraging(4);
    rig.v2()->setOutputPower(3);
    rig.sweep(3);
    EXPECT_EQ(rig.errors + rig.fatal, 0);
    const QStringList log = rig.sim.commandLog();
    EXPECT_EQ(log.count(QStringLiteral("write1 40 4")), 1);
    EXPECT_EQ(log.count(QStringLiteral("write1 42 3")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("averaging 4")));
    EXPECT_TRUE(log.contains(QStringLiteral("power 3")));
}

// Damaged or missing records are read once more; a second failure ends the sweep within bounded
// time with a message that names what happened, the shown data kept.
TEST(V2Driver, FaultsOfTheBinaryLine) {
    struct Case {
        const char *fault;
        bool fails;
        const char *said; // in the log, and in the worker's message when it fails
        double maxSeconds;
    };
    const Case cases[] = {
        {"bad-checksum 1", false,
         "Segment 1000000 to 100006600 not read (a checksum did not match, at measured point 51 "
         "of 101); reading it again",
         10},
        {"bad-checksum 2", true,
         "The analyser sent damaged readings (a checksum did not match) twice: the segment "
         "1000000 Hz to 100006600 Hz, at measured point 51 of 101.",
         10},
        {"bad-index 2", true, "damaged readings (a frequency index out of range) twice", 10},
        {"repeat-index 2", true, "damaged readings (a frequency index repeated) twice", 10},
        {"extra-fifo 2", true, "damaged readings (5 bytes more than asked) twice", 10},
        {"short-fifo 2", true, "the analyser stopped in the middle of measured point 101 of 101",
         10},
        {"stall 1", false, "no measured point came within", 10},
        {"stall", true, "no measured point came within", 10},
        {"drop-after 2", true, "Exception while reading the segment 200993332 to 299999932", 10},
        {"flood", true, "the line does not fall quiet", 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        Rig rig(v2Args());
        ASSERT_TRUE(rig.v2());
        rig.v2()->setAnswerMargin(0.5);
        rig.sweep(1); // shown data the failure must keep
        LogCapture logs;
        ASSERT_TRUE(rig.sim.control(QStringLiteral("fault ") + QLatin1String(c.fault)));
        const double seconds = rig.sweep(3);
        EXPECT_LT(seconds, c.maxSeconds);
        EXPECT_EQ(rig.errors + rig.fatal, c.fails ? 1 : 0);
        EXPECT_TRUE(logs.contains(QString::fromLatin1(c.said)))
            << logs.messages().join('\n').toStdString();
        std::lock_guard<std::mutex> lock(rig.app.dataLock);
        if (c.fails) {
            EXPECT_FALSE(rig.app.data.empty());
            // Damage is said as damage, and the line stays connected; silence is a lost line.
            const bool damage = QByteArray(c.said).contains("damaged readings");
            EXPECT_EQ(rig.errors, damage ? 1 : 0);
            if (damage) {
                EXPECT_TRUE(rig.app.worker->errorMessage().contains(QLatin1String(c.said)))
                    << rig.app.worker->errorMessage().toStdString();
                EXPECT_TRUE(rig.app.worker->errorMessage().startsWith(
                    QLatin1String("The analyser sent damaged readings (")));
            }
        } else {
            EXPECT_EQ(rig.app.data.size(), 303u);
        }
    }
}

// A host that falls behind loses the newest points from the board's queue: the gap in the
// indices is damage, and the segment read again is whole.
TEST(V2Driver, QueueOverflowIsSeenAsDamage) {
    Rig rig(v2Args({"--scan-ms", "101"}));
    ASSERT_TRUE(rig.v2());
    LogCapture logs;
    ASSERT_TRUE(rig.sim.control(QStringLiteral("fault lag 400")));
    rig.sweep(1, 1000);
    EXPECT_EQ(rig.errors + rig.fatal, 0);
    EXPECT_TRUE(logs.contains(QStringLiteral("(a gap in the frequency indices: points were lost, "
                                             "at measured point 128 of 1000); reading it again")))
        << logs.messages().join('\n').toStdString();
    std::lock_guard<std::mutex> lock(rig.app.dataLock);
    ASSERT_EQ(rig.app.data.size(), 1000u);
    for (size_t i = 1; i < rig.app.data.size(); ++i)
        ASSERT_GT(rig.app.data[i].freq, rig.app.data[i - 1].freq);
}

// Older firmware sends no checksum; the records are read all the same.
TEST(V2Driver, OlderFirmwareWithoutChecksums) {
    Rig rig(v2Args({"--v2-no-checksum"}));
    rig.sweep(1);
    EXPECT_EQ(rig.errors + rig.fatal, 0);
    std::lock_guard<std::mutex> lock(rig.app.dataLock);
    EXPECT_EQ(rig.app.data.size(), 101u);
}

// A device that floods from the start is no V2 device; the text shell's checks end it.
TEST(V2Driver, FloodBeforeIdentificationIsNoV2) {
    SimProcess sim({"--model", "v2", "--fault", "flood"});
    AppState app;
    ASSERT_TRUE(open_serial_port(app, sim.portPath()));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(NanoVNA_V2::answersIndicate(app));
    EXPECT_LT(timer.elapsed(), 5000);
}

// Averaging stays the program's own: each segment is read `averages` times with the device
// averaging nothing (valuesPerFrequency 1), and the mean comes closer to the noiseless device.
TEST(V2Driver, AveragedSweepIsTheProgramsOwnAveraging) {
    const QStringList device = {"--model", "v2",        "--dut", "bandpass:100M,40M,3",
                                "--raw",   "--scan-ms", "0"};
    Rig clean(device);
    Rig single(device + QStringList{"--noise", "0.02", "--seed", "7"});
    Rig averaged(device + QStringList{"--noise", "0.02", "--seed", "8"});
    ASSERT_TRUE(averaged.v2());
    ASSERT_TRUE(averaged.app.worker->setAveraging(true, QStringLiteral("9"), QStringLiteral("0")));
    clean.sweep(3);
    single.sweep(3);
    averaged.sweep(3);
    EXPECT_EQ(clean.errors + clean.fatal + single.errors + single.fatal + averaged.errors +
                  averaged.fatal,
              0);

    const QStringList log = averaged.sim.commandLog();
    EXPECT_EQ(log.count(QStringLiteral("fifo 30 0")), 3 * 9);
    EXPECT_EQ(log.count(QStringLiteral("write2 22 1")), 1);
    for (const QString &line : log) {
        if (line.startsWith(QLatin1String("write2 22 "))) {
            EXPECT_EQ(line, QStringLiteral("write2 22 1"));
        }
    }
    // Mean distance from the noiseless sweep: nine readings average the noise down by about 3.
    const auto meanError = [&](Rig &rig) {
        std::lock_guard<std::mutex> l1(rig.app.dataLock);
        std::lock_guard<std::mutex> l2(clean.app.dataLock);
        EXPECT_EQ(rig.app.data.size(), 303u);
        EXPECT_EQ(clean.app.data.size(), 303u);
        double sum = 0;
        const size_t n = std::min(rig.app.data.size(), clean.app.data.size());
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(rig.app.data[i].freq, clean.app.data[i].freq);
            sum += std::abs(rig.app.data[i].z() - clean.app.data[i].z());
        }
        return n ? sum / double(n) : 0.0;
    };
    const double singleError = meanError(single);
    const double averagedError = meanError(averaged);
    EXPECT_GT(singleError, 0.005);
    EXPECT_LT(averagedError, singleError / 2) << singleError;
}

// The device's own measuring time (10 ms per point by default): every FIFO read waits for the
// points being measured, within the bounded waits, and the sweep equals the unpaced one.
TEST(V2Driver, SweepAtTheDevicesMeasuringTime) {
    Rig paced({"--model", "v2", "--dut", "bandpass:100M,40M,3", "--raw"});
    Rig unpaced(v2Args());
    ASSERT_TRUE(paced.v2());
    const double seconds = paced.sweep(3);
    unpaced.sweep(3);
    EXPECT_EQ(paced.errors + paced.fatal + unpaced.errors + unpaced.fatal, 0);
    // 303 points at 10 ms each cannot come sooner; the upper bound only catches a hang.
    EXPECT_GE(seconds, 2.9);
    EXPECT_LT(seconds, 120.0);
    std::lock_guard<std::mutex> l1(paced.app.dataLock);
    std::lock_guard<std::mutex> l2(unpaced.app.dataLock);
    ASSERT_EQ(paced.app.data.size(), 303u);
    ASSERT_EQ(unpaced.app.data.size(), 303u);
    for (size_t i = 0; i < 303; ++i) {
        ASSERT_EQ(paced.app.data[i].freq, unpaced.app.data[i].freq) << i;
        EXPECT_NEAR(paced.app.data[i].re, unpaced.app.data[i].re, 1e-9) << i;
        EXPECT_NEAR(paced.app.data21[i].im, unpaced.app.data21[i].im, 1e-9) << i;
    }
}

// Exact zeros, an exact -1 and a value just over 1 come through the records as they are.
TEST(V2Driver, EdgeValuesThroughTheRecords) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("edge.s2p"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("# HZ S RI R 50\n"
                  "1000000 1.0000001 0 0 0 0 0 1.0000001 0\n"
                  "300000000 1.0000001 0 0 0 0 0 1.0000001 0\n");
    }
    struct Case {
        QString dut;
        std::complex<double> s11, s21;
    };
    const Case cases[] = {
        {QStringLiteral("short"), {-1, 0}, {0, 0}},
        {QStringLiteral("load"), {0, 0}, {0, 0}},
        {QStringLiteral("file:") + file, {1.0000001, 0}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dut.toStdString());
        Rig rig({"--model", "v2", "--dut", c.dut, "--scan-ms", "0"});
        ASSERT_TRUE(rig.v2());
        rig.sweep(1);
        EXPECT_EQ(rig.errors + rig.fatal, 0) << rig.app.worker->errorMessage().toStdString();
        std::lock_guard<std::mutex> lock(rig.app.dataLock);
        ASSERT_EQ(rig.app.data.size(), 101u);
        for (size_t i = 0; i < rig.app.data.size(); ++i) {
            EXPECT_NEAR(rig.app.data[i].re, c.s11.real(), 1e-9) << i;
            EXPECT_NEAR(rig.app.data[i].im, c.s11.imag(), 1e-9) << i;
            EXPECT_NEAR(rig.app.data21[i].re, c.s21.real(), 1e-9) << i;
        }
        if (c.s11 == std::complex<double>(0, 0)) {
            EXPECT_EQ(rig.app.data[50].re, 0.0);
            EXPECT_EQ(rig.app.data21[50].im, 0.0);
        }
    }
}
