// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweep/SweepWorker.h"
#include "LogCapture.h"
#include "SimProcess.h"
#include "core/app/AppState.h"
#include "core/calibration/CalibrationStore.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The worker against a simulator over a real pseudo-terminal, its signals counted from the
// worker's own thread (no event loop needed).
struct WorkerRig {
    // Returns early, with no slot connected, when the simulator or the port does not come up.
    // Tests that check app.serial.isOpen() first fail there instead of in a sweep without an
    // analyser.
    explicit WorkerRig(const QStringList &simArgs, bool validate = true)
        : sim(simArgs) {
        if (!sim.started() || !open_serial_port(app, sim.portPath()))
            return;
        connect_driver(app, validate);
        SweepWorker &w = *app.worker;
        QObject::connect(
            &w.signals, &WorkerSignals::updated, &w.signals,
            [this] {
                // The slot takes mutex and then dataLock; code that needs both must keep this
                // order. It runs inside the emit, so the worker must not hold dataLock when it
                // signals updated, or it would block on itself. Filling both vectors under one
                // lock keeps progress[i] and snapshots[i] from the same update.
                std::lock_guard<std::mutex> lock(mutex);
                progress.push_back(app.worker->percentage.load());
                std::lock_guard<std::mutex> dlock(app.dataLock);
                snapshots.push_back(app.data);
            },
            Qt::DirectConnection);
        QObject::connect(
            &w.signals, &WorkerSignals::finished, &w.signals, [this] { ++finished; },
            Qt::DirectConnection);
        QObject::connect(
            &w.signals, &WorkerSignals::sweepError, &w.signals, [this] { ++sweepErrors; },
            Qt::DirectConnection);
        QObject::connect(
            &w.signals, &WorkerSignals::fatalSweepError, &w.signals, [this] { ++fatalErrors; },
            Qt::DirectConnection);
    }

    // Returns while the worker is still running. Until threadpool.waitForDone() has returned, read
    // results through updates() and data(), which take the locks.
    void start(const QString &startText, const QString &stopText, const QString &segments) {
        app.worker->stopped = false;
        app.worker->setInputs(startText, stopText, segments);
        app.threadpool.start(app.worker.get());
    }
    void sweep(const QString &startText, const QString &stopText, const QString &segments) {
        start(startText, stopText, segments);
        app.threadpool.waitForDone();
    }
    size_t updates() {
        std::lock_guard<std::mutex> lock(mutex);
        return progress.size();
    }
    // Gives up silently after 1000 * 10 ms = 10 s, so a sweep that stalls shows up in the checks
    // that follow the call, not here.
    void waitForUpdates(size_t n) {
        for (int i = 0; i < 1000 && updates() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Returns a copy made under the lock, which the caller can keep while later sweeps change
    // app.data.
    DatapointList data() {
        std::lock_guard<std::mutex> lock(app.dataLock);
        return app.data;
    }
    // Like sent(), after giving the simulator up to 2 s to log at least `atLeast` of them:
    // the final reset is written without waiting for its reply.
    int sentEventually(const QString &text, int atLeast = 1) const {
        for (int i = 0; i < 200 && sent(text) < atLeast; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return sent(text);
    }
    // Commands starting with `text` that the simulator received.
    int sent(const QString &text) const {
        int n = 0;
        for (const QString &c : sim.commandLog())
            n += c.startsWith(text) ? 1 : 0;
        return n;
    }

    // Members are destroyed from the last to the first: the simulator outlives app, but the mutex,
    // vectors and counters used by the slots are gone before app is. A sweep must therefore have
    // ended before the rig leaves scope.
    SimProcess sim;
    AppState app;
    std::mutex mutex;
    std::vector<double> progress;
    std::vector<DatapointList> snapshots; // app.data at each "updated"
    std::atomic<int> finished{0}, sweepErrors{0}, fatalErrors{0};
};

// Reduces a list to its frequency axis, so that two sweeps can be compared by grid although noise
// makes their values differ.
std::vector<int64_t> frequencies(const DatapointList &list) {
    std::vector<int64_t> out;
    for (const Datapoint &p : list)
        out.push_back(p.freq);
    return out;
}

} // namespace

TEST(SweepWorker, SegmentGridAndReset) {
    struct Case {
        const char *start, *stop, *segments;
        size_t points;
        int64_t first, second, last;
        const char *firstScan;
        const char *reset;
    };
    // With three segments the 303 points share one grid: 29 MHz / 302 steps is 96026 Hz after
    // dropping the fraction. The second point is then 1096026, the first segment stops at 1000000
    // + 100 * 96026 = 10602600, and the last point is 1000000 + 302 * 96026 = 29999852. The reset
    // still names the full 30000000, not the last grid point.
    const Case cases[] = {
        {"1MHz", "30MHz", "1", 101, 1000000, 1290000, 30000000, "scan 1000000 30000000 101",
         "sweep 1000000 30000000 101"},
        {"1MHz", "30MHz", "3", 303, 1000000, 1096026, 29999852, "scan 1000000 10602600 101",
         "sweep 1000000 30000000 101"},
        {"", "30MHz", "1", 101, 1000000, 8990000, 800000000, "scan 1000000 800000000 101",
         "sweep 1000000 800000000 101"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.segments);
        WorkerRig rig({"--dut", "load"});
        ASSERT_TRUE(rig.app.serial.isOpen());
        rig.sweep(c.start, c.stop, c.segments);
        EXPECT_EQ(rig.finished, 1);
        EXPECT_EQ(rig.sweepErrors + rig.fatalErrors, 0);
        const auto f = frequencies(rig.app.data);
        ASSERT_EQ(f.size(), c.points);
        ASSERT_EQ(rig.app.data21.size(), c.points);
        EXPECT_EQ(f[0], c.first);
        EXPECT_EQ(f[1], c.second);
        EXPECT_EQ(f.back(), c.last);
        EXPECT_EQ(rig.sent(c.firstScan), 1);
        // The scan above was answered before the sweep went on, but the reset may reach the log
        // after the worker has ended, so it is waited for.
        EXPECT_EQ(rig.sentEventually(c.reset), 1);
        EXPECT_EQ(rig.sentEventually("resume"), 1);
        EXPECT_DOUBLE_EQ(rig.app.worker->percentage, 100.0);
    }
}

TEST(SweepWorker, UnsweepableRangeEndsWithoutResetOrFinished) {
    const QString unparseable =
        QStringLiteral("Unable to parse frequency inputs - check start and stop fields.");
    struct Case {
        QString start, stop, segments, message;
    };
    // The narrow case spans 50 Hz over 100 steps, which is 0.5 Hz a step; a span of 100 Hz would
    // just reach the 1 Hz limit.
    const Case cases[] = {
        {"10MHz", "10MHz", "1", unparseable},
        {"abc", "30MHz", "1", unparseable},
        {"5m", "30MHz", "1",
         "Start 5m is below 1 Hz (lower-case m means milli: did you mean 5MHz?) - check start "
         "and stop fields."},
        {"-5M", "30MHz", "1", "Start -5M is below 1 Hz - check start and stop fields."},
        {"1MHz", "14.05mhz", "1",
         "Stop 14.05mhz is below 1 Hz (lower-case m means milli: did you mean 14.05MHz?) - "
         "check start and stop fields."},
        {"1000000", "1000050", "1",
         "1.00000MHz to 1.00005MHz is too narrow for 1 segment of 101 points: the step between "
         "points would fall below 1 Hz (one segment needs a span of at least 100 Hz)."},
        {"1MHz", "30MHz", "1000000000",
         "1000000000 segments are too many: at most 10000 can be swept"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        WorkerRig rig({});
        ASSERT_TRUE(rig.app.serial.isOpen());
        const int before = rig.sim.commandLog().size();
        rig.sweep(c.start, c.stop, c.segments);
        EXPECT_EQ(rig.sweepErrors, 1);
        // Refused inputs end the run with sweepError alone. A read that fails during a sweep
        // differs: it is followed by the reset and by finished.
        EXPECT_EQ(rig.finished, 0);
        EXPECT_EQ(rig.app.worker->errorMessage(), c.message);
        EXPECT_EQ(rig.sim.commandLog().size(), before); // nothing sent, no reset
        // The early exit has to clear running as well, or the worker would look busy after a
        // refused sweep.
        EXPECT_FALSE(rig.app.worker->running);
    }
}

TEST(SweepWorker, SegmentCountKeptWhenNotAPositiveWholeNumber) {
    WorkerRig rig({"--dut", "load"});
    // Sets the count that the loop expects to survive: 2 * 101 = 202 points.
    rig.sweep("1MHz", "30MHz", "2");
    EXPECT_EQ(rig.app.data.size(), 202u);
    // Reading 1a as a leading 1 would sweep one segment and leave 101 points, which the size check
    // would catch.
    for (const char *text : {"0", "-3", "1a", ""}) {
        rig.sweep("1MHz", "30MHz", text);
        EXPECT_EQ(rig.app.data.size(), 202u) << text;
    }
}

TEST(SweepWorker, LargestSegmentCountRunsUntilStopped) {
    // The largest segment count is not allocated up front: the sweep reads segment by segment
    // and ends on Stop like any other. (Larger counts are refused, see above.)
    WorkerRig rig({"--dut", "load"});
    ASSERT_TRUE(rig.app.serial.isOpen());
    rig.start("1MHz", "30MHz", "10000");
    // Stopping only after the first hand-over ensures that there is a segment to check. The full
    // run would be 10000 * 101 = 1010000 points.
    rig.waitForUpdates(1);
    rig.app.worker->stopped = true;
    rig.app.threadpool.waitForDone();
    EXPECT_EQ(rig.app.worker->segmentCount, 10000);
    EXPECT_EQ(rig.finished, 1);
    EXPECT_EQ(rig.sweepErrors + rig.fatalErrors, 0);
    // A lower bound, because the worker may deliver further segments before it sees the stop flag.
    EXPECT_GE(rig.data().size(), 101u);
}

TEST(SweepWorker, ValidationRereadsAndGivesUp) {
    {
        // One bad reply is followed by a good one, so the second reading of data 0 completes the
        // sweep.
        WorkerRig rig({"--fault", "bad-values:1"});
        rig.sweep("1MHz", "30MHz", "1");
        EXPECT_EQ(rig.finished, 1);
        EXPECT_EQ(rig.sweepErrors, 0);
        EXPECT_EQ(rig.sent("data 0"), 2); // one re-read after the bad reply
        EXPECT_EQ(rig.app.data.size(), 101u);
    }
    {
        // Twenty bad replies use up all 20 attempts at data 0, so the worker reports an error
        // instead of accepting the values.
        WorkerRig rig({"--fault", "bad-values:20"});
        rig.sweep("1MHz", "30MHz", "1");
        EXPECT_EQ(rig.sweepErrors, 1);
        EXPECT_EQ(rig.fatalErrors, 0);
        EXPECT_EQ(rig.finished, 1); // the reset and "finished" still follow
        EXPECT_EQ(rig.sentEventually("resume"), 1);
        EXPECT_EQ(rig.app.worker->errorMessage(),
                  "Failed reading data 0 20 times.\n"
                  "Data outside expected valid ranges, or in an unexpected format.\n\n"
                  "You can disable data validation on the device settings screen.");
    }
    {
        // Without validation the bad reply is taken at the first reading. The loop searches the
        // whole list for its point, so the check does not depend on where in the reply it sits.
        WorkerRig rig({"--fault", "bad-values:1"}, /*validate=*/false);
        rig.sweep("1MHz", "30MHz", "1");
        EXPECT_EQ(rig.sweepErrors, 0);
        EXPECT_EQ(rig.sent("data 0"), 1);
        bool found = false;
        for (const Datapoint &p : rig.app.data)
            found = found || (p.re == 9.6 && p.im == 0.1);
        EXPECT_TRUE(found);
    }
    {
        // The frequency list has the same limit of 20 attempts but its own message, without the
        // hint about validation.
        WorkerRig rig({"--fault", "bad-freq:20"});
        rig.sweep("1MHz", "30MHz", "1");
        EXPECT_EQ(rig.sweepErrors, 1);
        EXPECT_EQ(rig.app.worker->errorMessage(), "Failed reading frequencies 20 times.");
    }
}

TEST(SweepWorker, DroppedConnectionIsFatalAndStillFinishes) {
    // Connecting takes flush (no command), info, version, help; the sweep then scans and reads.
    WorkerRig rig({"--fault", "drop-after:6"});
    ASSERT_TRUE(rig.app.serial.isOpen());
    rig.sweep("1MHz", "30MHz", "3");
    EXPECT_EQ(rig.fatalErrors, 1);
    EXPECT_EQ(rig.finished, 1);
    const QString message = rig.app.worker->errorMessage();
    // The connection may drop during either kind of read, so both messages are accepted.
    EXPECT_TRUE(message == "Failed reading data: the analyser stopped answering." ||
                message == "Failed reading frequencies: the analyser stopped answering.")
        << message.toStdString();
    // The first pass ended early: the progress stays where it got to.
    EXPECT_LT(rig.app.worker->percentage.load(), 100.0);
    EXPECT_FALSE(rig.app.worker->firstPassComplete.load());
    EXPECT_EQ(rig.app.worker->plannedPoints.load(), 303);
    // Points are counted by whole segments, so the total after a drop is 0, 101 or 202: a multiple
    // of 101 below the planned 3 * 101 = 303.
    EXPECT_EQ(rig.app.worker->deliveredPoints.load() % 101, 0);
    EXPECT_LT(rig.app.worker->deliveredPoints.load(), 303);
    EXPECT_FALSE(rig.app.worker->running);
}

TEST(SweepWorker, AveragingProgress) {
    WorkerRig rig({"--dut", "load", "--noise", "0.01"});
    // Set before the sweep so that both segments are averaged over five readings.
    rig.app.worker->setAveraging(true, "5", "2");
    rig.sweep("1MHz", "30MHz", "2");
    EXPECT_EQ(rig.finished, 1);
    ASSERT_EQ(rig.app.data.size(), 202u);
    // Five readings per segment each move the bar by 10 %, then the segment's hand-over.
    const std::vector<double> expected = {10, 20, 30, 40, 50, 50, 60, 70, 80, 90, 100, 100};
    // Each of the two segments signals five readings and one hand-over, 2 * 6 = 12 updates. A
    // reading is worth 100 / (2 * 5) = 10 %, and the hand-over repeats the last value.
    ASSERT_EQ(rig.progress.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(rig.progress[i], expected[i], 1e-9) << i;
    EXPECT_EQ(rig.sent("data 0"), 10);
    // Averaging five noisy readings of a load stays near zero.
    for (const Datapoint &p : rig.app.data)
        EXPECT_LT(std::hypot(p.re, p.im), 0.05);
}

TEST(SweepWorker, StopDuringThirdSegmentDeliversThree) {
    // The slow scan makes each segment last at least 150 ms, leaving room to stop in the middle of
    // one.
    WorkerRig rig({"--dut", "load", "--scan-ms", "150"});
    rig.start("1MHz", "30MHz", "5");
    // Two updates mean that segments 1 and 2 are delivered; the 60 ms that follow are well within
    // the third scan.
    rig.waitForUpdates(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // inside segment 3
    rig.app.worker->stopped = true;
    rig.app.threadpool.waitForDone();
    // Stop takes effect between segments: the one being read is finished and delivered, so 3 * 101
    // = 303 points arrive rather than 202.
    EXPECT_EQ(rig.app.data.size(), 303u);
    EXPECT_EQ(rig.finished, 1);
    EXPECT_EQ(rig.sentEventually("resume"), 1);
}

TEST(SweepWorker, ContinuousUpdatesOneSegmentInPlace) {
    WorkerRig rig({"--dut", "load", "--noise", "0.01"});
    rig.app.worker->setContinuousSweep(true);
    rig.start("1MHz", "30MHz", "3");
    // Three updates come from the first pass and two from the continuous pass, which are snapshots
    // 0 to 4 used below.
    rig.waitForUpdates(5);
    rig.app.worker->stopped = true;
    rig.app.threadpool.waitForDone();
    // The snapshots are read without the mutex, which is possible because waitForDone() has
    // returned and no slot can be adding to them.
    const DatapointList firstPass = rig.snapshots[2];
    const DatapointList updated = rig.snapshots[3]; // the first continuous update
    ASSERT_EQ(updated.size(), 303u);
    EXPECT_EQ(frequencies(updated), frequencies(firstPass));
    size_t changed = 0;
    for (size_t i = 0; i < updated.size(); ++i)
        if (updated[i] != firstPass[i]) {
            EXPECT_LT(i, 101u); // the first continuous update replaces segment 0 only
            ++changed;
        }
    // Noise should change nearly all 101 points of the segment. The bound leaves room for a few
    // that happen to read the same twice.
    EXPECT_GT(changed, 90u);
    EXPECT_EQ(rig.finished, 1);
    EXPECT_EQ(rig.snapshots[0].size(), 101u);
    EXPECT_EQ(rig.snapshots[1].size(), 202u);
    // The second continuous update replaces segment 1 and keeps segment 0 of the first.
    const DatapointList &second = rig.snapshots[4];
    EXPECT_TRUE(std::equal(second.begin(), second.begin() + 101, updated.begin()));
    EXPECT_FALSE(std::equal(second.begin() + 101, second.begin() + 202, updated.begin() + 101));
}

// A file loaded between two segments takes the lists from the worker: the next segment is
// not appended to the file's points but brings the sweep's whole lists back.
TEST(SweepWorker, ListsReplacedMidSweepGetTheWholeSweepBack) {
    WorkerRig rig({"--dut", "load", "--noise", "0.01"});
    // One point at 7 MHz, inside the swept range but not at its start: if it stayed at the front
    // of the list, the checks on size, first frequency and order would notice.
    const DatapointList file11{{7000000, 0.5, 0.5}}, file21{{7000000, 0.25, 0.25}};
    std::atomic<int> seen{0};
    // Qt calls slots in the order they were connected, so the rig's own slot copies app.data
    // before this one replaces it. That is why snapshots[0] still has the sweep's 101 points.
    QObject::connect(
        &rig.app.worker->signals, &WorkerSignals::updated, &rig.app.worker->signals,
        [&] {
            if (++seen == 1)
                rig.app.saveData(file11, file21, QStringLiteral("loaded.s2p"));
        },
        Qt::DirectConnection);
    rig.sweep("1MHz", "30MHz", "3");
    ASSERT_EQ(rig.snapshots.size(), 3u);
    EXPECT_EQ(rig.snapshots[0].size(), 101u);
    // The second segment alone must restore the first: appending to the file's list would have
    // given 1 + 101 = 102 points here.
    EXPECT_EQ(rig.snapshots[1].size(), 202u);
    const DatapointList shown = rig.data();
    ASSERT_EQ(shown.size(), 303u);
    EXPECT_EQ(rig.app.s21()->size(), 303u);
    EXPECT_EQ(shown.front().freq, 1000000);
    const auto below = [](const Datapoint &a, const Datapoint &b) { return a.freq < b.freq; };
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(), below));
    // The source label has to change back together with the lists, or the sweep would be shown
    // under the file's name.
    EXPECT_NE(rig.app.sweepSource(), QStringLiteral("loaded.s2p"));
    EXPECT_EQ(rig.finished, 1);
}

TEST(SweepWorker, CorrectsWithCalibrationFromSimulatedStandards) {
    WorkerRig rig({"--raw", "--noise", "0.0002", "--dut", "short"});
    // Switches the simulated device before sweeping, with the same range and segment count each
    // time, so the three standards and the device measured later share one set of frequencies.
    auto measure = [&](const char *dut) {
        rig.sim.control(QStringLiteral("dut ") + dut);
        rig.sweep("1MHz", "300MHz", "2");
        return rig.data();
    };
    Calibration cal;
    // No calibration is published yet, so these lists hold uncorrected readings, which is what the
    // calculation needs.
    cal.s11short = measure("short");
    cal.s11open = measure("open");
    cal.s11load = measure("load");
    ASSERT_TRUE(cal.calculateCorrections().first);
    // Takes effect for the sweep that follows; the three lists already measured stay as they are.
    rig.app.calibration.publish(cal);

    // 25 ohm to ground: gamma = -1/3 at every frequency.
    const DatapointList raw = measure("series-rlc:25,0,0");
    // Holds the shown points, which are corrected by now; the uncorrected ones are in the worker's
    // rawData11.
    ASSERT_EQ(raw.size(), 202u);
    // Against 50 ohm the reflection is (25 - 50) / (25 + 50) = -1/3, and a pure resistance adds no
    // imaginary part.
    for (const Datapoint &p : raw) {
        EXPECT_NEAR(p.re, -1.0 / 3.0, 0.005) << p.freq;
        EXPECT_NEAR(p.im, 0.0, 0.005) << p.freq;
    }
    // The stored raw points differ: the analyser model is far from ideal.
    std::lock_guard<std::mutex> lock(rig.app.dataLock);
    // Called with dataLock held and before rawData11 is read, because the raw lists may be left
    // empty until they are asked for.
    rig.app.worker->holdRawLists();
    ASSERT_EQ(rig.app.worker->rawData11.size(), 202u);
    // Adding 1/3 gives the distance from the ideal -1/3. It must exceed 0.01, twice the tolerance
    // that the corrected points meet.
    EXPECT_GT(std::abs(rig.app.worker->rawData11[0].re + 1.0 / 3.0), 0.01);
}

// Raw lists cost memory only where they differ from the shown ones: an uncorrected sweep keeps
// none until someone asks for them, a corrected one keeps them from its first corrected segment.
TEST(SweepWorker, RawListsAreKeptOnlyWhereSomethingCorrects) {
    WorkerRig rig({"--dut", "load", "--noise", "0.01"});
    rig.sweep("1MHz", "30MHz", "3");
    {
        // The block releases dataLock before the next sweep. Holding it would leave the worker
        // waiting for the lock and this thread waiting for the worker.
        std::lock_guard<std::mutex> lock(rig.app.dataLock);
        EXPECT_TRUE(rig.app.worker->rawData11.empty());
        rig.app.worker->holdRawLists();
        EXPECT_EQ(rig.app.worker->rawData11, rig.app.data.get());
        EXPECT_EQ(rig.app.worker->rawData21, rig.app.data21.get());
    }
    // A delay of 1 ns is enough to make the shown points differ from the readings, so the worker
    // has to keep both. It is set while no sweep is running.
    rig.app.worker->offsetDelay = 1e-9;
    rig.sweep("1MHz", "30MHz", "3");
    std::lock_guard<std::mutex> lock(rig.app.dataLock);
    ASSERT_EQ(rig.app.worker->rawData11.size(), 303u);
    EXPECT_NE(rig.app.worker->rawData11, rig.app.data.get());
    // The correction changes the values of a point, not its frequency, so both lists stay aligned
    // index by index.
    EXPECT_EQ(rig.app.worker->rawData11[5].freq, rig.app.data[5].freq);
}
