// SPDX-License-Identifier: GPL-3.0-or-later
// How the sweep worker reads what the analyser sends, against vantrel-sim: numbers at the edges
// of a double, malformed entries, and sweep settings changed while a sweep runs.
#include "LogCapture.h"
#include "SimProcess.h"
#include "core/app/AppState.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/sweep/SweepGrid.h"
#include "core/sweep/SweepWorker.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace {

// Pairs one simulated analyser with the application state a sweep needs, and adds both of the
// worker's error signals into a single count. Construction starts the simulator, opens its port
// and connects the driver; if the simulator or the port fails, the rig still exists with the port
// closed, so each test checks serial.isOpen() before it sweeps. sim is declared before app and is
// therefore destroyed after it.
struct Rig {
    explicit Rig(bool validate)
        : sim({"--dut", "load"}) {
        if (sim.started() && open_serial_port(app, sim.portPath()))
            connect_driver(app, validate);
        // A direct connection runs the slot in the thread that emits, here the pool's, so no event
        // loop is needed. That is also why errors is atomic.
        QObject::connect(
            &app.worker->signals, &WorkerSignals::sweepError, &app.worker->signals,
            [this] { ++errors; }, Qt::DirectConnection);
        QObject::connect(
            &app.worker->signals, &WorkerSignals::fatalSweepError, &app.worker->signals,
            [this] { ++errors; }, Qt::DirectConnection);
    }
    // Blocks until the pool is idle, so a test can read the results as soon as this returns. The
    // stop flag is cleared first because a flag left from an earlier stop would otherwise still be
    // set when the worker runs.
    void sweep(int segments) {
        app.worker->stopped = false;
        app.worker->setInputs(QStringLiteral("1MHz"), QStringLiteral("30MHz"),
                              QString::number(segments));
        app.threadpool.start(app.worker.get());
        app.threadpool.waitForDone();
    }
    SimProcess sim;
    AppState app;
    std::atomic<int> errors{0};
};

} // namespace

// The middle line of one reply carries an odd text; a load reads 0 + 0j everywhere else.
TEST(SweepReading, ReplyTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *control;
        bool validate;
        const char *log; // a message expected in the log
        bool reread;     // the reply was read again, so point 50 is the load's own
        double re, im;   // point 50 otherwise
        // One segment from 1 to 30 MHz has 101 points and 100 steps of 290 kHz, so point 50 lies
        // at 1000000 + 50 * 290000 = 15500000 Hz.
        int64_t hz;      // frequency of point 50
    };
    // Text that is no number is read again even with validation off. 1e400 overflows a double:
    // validation refuses it, and without validation it arrives as infinity. 1e-400 underflows to 0
    // and passes even with validation. The 25-digit frequency consists of digits but cannot fit
    // into 64 bits.
    const Case cases[] = {
        {"data-line +-0.5 0.1", true,
         "An exception occurred reading data 0: could not convert string to float: '+-0.5 0.1'",
         true, 0, 0, 15500000},
        {"data-line 0.1 +-0.5", false,
         "An exception occurred reading data 0: could not convert string to float: '0.1 +-0.5'",
         true, 0, 0, 15500000},
        {"data-line 1e400 0", true, "Got a non-float data value: 1e400 0 (1e400)", true, 0, 0,
         15500000},
        {"data-line 0 -1e400", true, "Got a non-float data value: 0 -1e400 (-1e400)", true, 0, 0,
         15500000},
        {"data-line 1e400 0", false, "Read 101 values", false, inf, 0, 15500000},
        {"data-line 1e-400 0.25", true, "Read 101 values", false, 0.0, 0.25, 15500000},
        {"freq-line 1234567890123456789012345", true,
         "Got a non-digit frequency: 1234567890123456789012345", true, 0, 0, 15500000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control);
        Rig rig(c.validate);
        ASSERT_TRUE(rig.app.serial.isOpen());
        ASSERT_TRUE(rig.sim.control(QString::fromLatin1(c.control)));
        LogCapture logs;
        rig.sweep(1);
        EXPECT_EQ(rig.errors, 0);
        EXPECT_TRUE(logs.contains(QString::fromLatin1(c.log)))
            << logs.messages().join('\n').toStdString();
        const QString rereadLog = QString::fromLatin1(c.control).startsWith("freq")
                                      ? QStringLiteral("Re-reading frequencies")
                                      : QStringLiteral("Re-reading data 0");
        // Compared in both directions: the rows that accept the odd value must not log a re-read
        // either.
        EXPECT_EQ(logs.contains(rereadLog), c.reread);
        // Declared after rig, so the lock is released before the rig and its mutex are destroyed
        // at the end of the iteration.
        std::lock_guard<std::mutex> lock(rig.app.dataLock);
        ASSERT_EQ(rig.app.data.size(), 101u);
        const Datapoint &p = rig.app.data[50];
        EXPECT_EQ(p.freq, c.hz);
        // Exact equality also works for the infinity row, where a tolerance check would compute
        // inf - inf, which is NaN.
        EXPECT_EQ(p.re, c.reread ? 0.0 : c.re);
        EXPECT_EQ(p.im, c.reread ? 0.0 : c.im);
    }
}

// Averaging switched in the sweep settings during a sweep counts from the next segment on.
TEST(SweepReading, AveragingSwitchedDuringSweep) {
    struct Case {
        const char *name;
        bool averagingBefore;
        bool averagingAfter;
        int readingsBefore, readingsAfter;
    };
    // The switch comes after two of five segments, so switching on gives 1+1+2+2+2 = 8 readings
    // and switching off 2+2+1+1+1 = 7.
    const Case cases[] = {
        {"switched on", false, true, 1, 2},
        {"switched off", true, false, 2, 1},
    };
    // Must describe the same range and segment count as rig.sweep(5) below, since the expected
    // scan commands are built from it.
    const SweepGrid grid = SweepGrid::make(1000000, 30000000, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(true);
        ASSERT_TRUE(rig.app.serial.isOpen());
        SweepWorker &w = *rig.app.worker;
        w.setAveraging(c.averagingBefore, "2", "0");
        std::atomic<bool> switched{false};
        QObject::connect(
            &w.signals, &WorkerSignals::updated, &w.signals,
            [&] {
                // The lock is still held when setAveraging runs, so setAveraging must not take
                // dataLock itself. The exchange makes the switch happen once, even if updated is
                // emitted again while the list still holds 202 points.
                std::lock_guard<std::mutex> lock(rig.app.dataLock);
                // After the second segment's hand-over, as a person would in the settings window.
                if (rig.app.data.size() == 202 && !switched.exchange(true))
                    w.setAveraging(c.averagingAfter, "2", "0");
            },
            Qt::DirectConnection);
        // Commands sent while connecting are already in the log; only those after this index
        // belong to the sweep.
        const int before = rig.sim.commandLog().size();
        rig.sweep(5);
        QStringList expected;
        for (int i = 0; i < 5; ++i) {
            const QString scan =
                QStringLiteral("scan %1 %2 101").arg(grid.segmentStart(i)).arg(grid.segmentStop(i));
            for (int r = 0; r < (i < 2 ? c.readingsBefore : c.readingsAfter); ++r)
                expected << scan << "frequencies"
                         << "data 0"
                         << "data 1";
        }
        expected << "sweep 1000000 30000000 101"
                 << "resume";
        QStringList log = rig.sim.commandLog().mid(before);
        // Waits up to 200 * 10 ms = 2 s for the last commands to be logged. The loop goes by
        // length alone, so a wrong or additional command still fails the comparison below.
        for (int i = 0; i < 200 && log.size() < expected.size(); ++i) {
            QThread::msleep(10);
            log = rig.sim.commandLog().mid(before);
        }
        EXPECT_EQ(log, expected);
        EXPECT_EQ(rig.app.data.size(), 505u);
    }
}

// Continuous mode switched off during a pass ends it at the next segment.
TEST(SweepReading, ContinuousSwitchedOffDuringPass) {
    Rig rig(true);
    ASSERT_TRUE(rig.app.serial.isOpen());
    SweepWorker &w = *rig.app.worker;
    w.setContinuousSweep(true);
    std::atomic<int> updates{0};
    QObject::connect(
        &w.signals, &WorkerSignals::updated, &w.signals,
        [&] {
            // Three first-pass segments, then the first continuous update.
            if (++updates == 4)
                w.setContinuousSweep(false);
        },
        Qt::DirectConnection);
    const int before = rig.sim.commandLog().size();
    rig.sweep(3);
    // A fifth update would mean that another segment was read after continuous mode went off.
    EXPECT_EQ(updates, 4);
    QStringList log = rig.sim.commandLog().mid(before);
    for (int i = 0; i < 200 && !log.contains("resume"); ++i) {
        QThread::msleep(10);
        log = rig.sim.commandLog().mid(before);
    }
    // Four segment reads, then the reset.
    EXPECT_EQ(log.filter(QRegularExpression("^scan ")).size(), 4);
    // Each segment read sends four commands (scan, frequencies, data 0, data 1), so four reads
    // fill entries 0 to 15 and the reset must be all that follows.
    EXPECT_EQ(log.mid(16), QStringList({"sweep 1000000 30000000 101", "resume"}));
}
