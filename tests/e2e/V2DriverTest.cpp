// The V2 driver against vantrel-sim --model v2 through a real pseudo-terminal: one
// identification path for both kinds of analyser, segments equal to the text shell's, larger
// segments, and the faults of the binary line (damaged records, a stall, a dropped line, a
// flood).
#include "LogCapture.h"
#include "SimProcess.h"
#include "core/app/AppState.h"
#include "core/hardware/NanoVNA_V2.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/sweep/SweepWorker.h"

#include <QElapsedTimer>
#include <QRegularExpression>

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
        bool screenshots;
    };
    const Case cases[] = {
        {{"--model", "v2"}, "NanoVNA-V2", "1.0.0", false},
        {{"--model", "nanovna-h"}, "NanoVNA-H", "0.2.3-2", true},
        {{"--model", "nanovna"}, "NanoVNA", "0.2.3-2", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        Rig rig(c.args);
        ASSERT_TRUE(rig.vna);
        EXPECT_EQ(rig.vna->name, c.name);
        EXPECT_EQ(rig.vna->version.toString(), c.version);
        EXPECT_EQ(rig.vna->getFeatures().contains(QStringLiteral("Screenshots")), c.screenshots);
        EXPECT_EQ(rig.vna->readFrequencies().size(), 101);
        EXPECT_FALSE(logs.messages().join('\n').contains(QLatin1String("ERROR")))
            << logs.messages().join('\n').toStdString();
    }
}

TEST(V2Driver, InfoTextAndNoScreenshot) {
    Rig rig(v2Args());
    ASSERT_TRUE(rig.v2());
    const QString info = rig.vna->readFirmware();
    for (const char *line : {"Variant: 2", "Protocol: 1", "Hardware revision: 2", "Firmware: 1.0"})
        EXPECT_TRUE(info.contains(QLatin1String(line))) << info.toStdString();
    EXPECT_TRUE(
        rig.vna->getFeatures().contains(QStringLiteral("No screenshots (the protocol has none)")));
    EXPECT_TRUE(rig.vna->getScreenshot().isNull());
    // The connection's frequency list: the device's own range from its registers.
    const QStringList f = rig.vna->readFrequencies();
    ASSERT_EQ(f.size(), 101);
    EXPECT_EQ(f.first(), "50000");
    EXPECT_EQ(f.last(), "900000000");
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

// Larger segments: FIFO reads of at most 255 records; the device repeats nothing; the text
// shell refuses anything but 101.
TEST(V2Driver, LargerSegmentsReadInChunks) {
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
    EXPECT_EQ(log.count(QStringLiteral("fifo 30 255")), 2);
    EXPECT_EQ(log.count(QStringLiteral("fifo 30 45")), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("write2 20 300")));
    EXPECT_TRUE(log.contains(QStringLiteral("write2 22 1")));

    Rig shell(QStringList{"--model", "nanovna"} + kDevice);
    shell.sweep(1, 201);
    EXPECT_EQ(shell.errors, 1);
    EXPECT_EQ(shell.app.worker->errorMessage(), SweepWorker::segmentPointsMessage(201, 101, 101));
    EXPECT_FALSE(shell.vna->setSegmentPoints(201));
    EXPECT_FALSE(v2.vna->setSegmentPoints(1025));
    EXPECT_FALSE(v2.vna->setSegmentPoints(100));
}

// Damaged records are read once more; a second damage, a stall, a dropped line or a flood end
// the sweep as a serial failure, within bounded time.
TEST(V2Driver, FaultsOfTheBinaryLine) {
    struct Case {
        const char *fault;
        bool fails;
        const char *log;
        double maxSeconds;
    };
    const Case cases[] = {
        {"bad-checksum 1", false,
         "Damaged segment 1000000 to 100006600 (a measured point with a "
         "wrong checksum); reading it again",
         10},
        {"bad-checksum 2", true,
         "Exception while reading the segment 1000000 to 100006600: a "
         "measured point with a wrong checksum",
         10},
        {"stall 1", false, "received 0 of 3232 bytes", 10},
        {"stall", true,
         "Exception while reading the segment 1000000 to 100006600: received 0 "
         "of 3232 bytes",
         10},
        {"drop-after 2", true, "Exception while reading the segment 200993332 to 299999932", 10},
        {"flood", true, "the line does not fall quiet", 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        Rig rig(v2Args());
        ASSERT_TRUE(rig.v2());
        rig.v2()->setAnswerMargin(0.5);
        LogCapture logs;
        ASSERT_TRUE(rig.sim.control(QStringLiteral("fault ") + QLatin1String(c.fault)));
        const double seconds = rig.sweep(3);
        EXPECT_LT(seconds, c.maxSeconds);
        EXPECT_EQ(rig.fatal, c.fails ? 1 : 0);
        EXPECT_EQ(rig.errors, 0);
        EXPECT_TRUE(logs.contains(QString::fromLatin1(c.log)))
            << logs.messages().join('\n').toStdString();
        std::lock_guard<std::mutex> lock(rig.app.dataLock);
        if (c.fails) {
            EXPECT_EQ(rig.app.worker->errorMessage(),
                      "Failed reading frequencies: the analyser stopped answering.");
        } else {
            EXPECT_EQ(rig.app.data.size(), 303u);
        }
    }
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
    EXPECT_EQ(log.count(QStringLiteral("fifo 30 101")), 3 * 9);
    EXPECT_EQ(log.count(QStringLiteral("write2 22 1")), 3 * 9);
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
