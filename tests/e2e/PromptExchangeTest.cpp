// SPDX-License-Identifier: GPL-3.0-or-later
// The serial exchange ended by the analyser's prompt, against vantrel-sim: the commands sent
// for every kind of use, slow scans, faults and two threads taking turns on the port.
#include "LogCapture.h"
#include "SimProcess.h"
#include "core/app/AppState.h"
#include "core/hardware/NanoVNA.h"
#include "core/link/Connection.h"
#include "core/sweep/SweepWorker.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A connected analyser on a simulator started with `args`.
struct Rig {
    explicit Rig(const QStringList &args = {})
        : sim(args) {
        if (!sim.started() || !open_serial_port(app, sim.portPath()))
            return;
        connect_driver(app, true);
    }
    bool ready() const { return app.serial.isOpen() && app.vna && app.vna->isValid(); }
    // The simulator's command log after `skip` lines, once it holds `count` of them (the
    // final reset of a sweep is written without waiting for its reply).
    QStringList commands(int skip, int count) const {
        QStringList log = sim.commandLog().mid(skip);
        for (int i = 0; i < 300 && log.size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            log = sim.commandLog().mid(skip);
        }
        return log;
    }
    int logged() const { return sim.commandLog().size(); }
    void sweep(const QString &segments) {
        app.worker->stopped = false;
        app.worker->setInputs(QStringLiteral("1MHz"), QStringLiteral("30MHz"), segments);
        app.threadpool.start(app.worker.get());
        app.threadpool.waitForDone();
    }

    SimProcess sim;
    AppState app;
};

bool lockIsFree(AppState &app) {
    if (!app.serialLock.try_lock())
        return false;
    app.serialLock.unlock();
    return true;
}

// The four commands that read one segment.
QStringList segment(const char *scan) {
    return {QString::fromLatin1(scan), "frequencies", "data 0", "data 1"};
}

const QStringList reset = {"sweep 1000000 30000000 101", "resume"};
const char *const seg0of1 = "scan 1000000 30000000 101";
const char *const seg0of2 = "scan 1000000 15427800 101";
const char *const seg1of2 = "scan 15572078 29999878 101";

} // namespace

// The same commands, in the same order, as the exchange that waited fixed times.
TEST(PromptExchange, CommandsOfConnectionAndCapture) {
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    AppState app;
    ASSERT_TRUE(open_serial_port(app, sim.portPath()));
    connect_driver(app, true);
    app.vna->readFirmware();
    EXPECT_EQ(app.vna->readFrequencies().size(), 101);
    EXPECT_EQ(sim.commandLog(), QStringList({"info", "version", "help", "info", "frequencies"}));

    const int before = sim.commandLog().size();
    EXPECT_EQ(app.vna->getScreenshot().size(), QSize(320, 240));
    EXPECT_EQ(app.vna->getCalibration(), "cal: load open short thru isoln applied");
    EXPECT_EQ(app.vna->readValues11().size(), 101);
    EXPECT_EQ(sim.commandLog().mid(before), QStringList({"capture", "cal", "data 0"}));
}

TEST(PromptExchange, CommandsOfSweeps) {
    struct Case {
        const char *name;
        bool averaging, continuous;
        const char *segments;
        QStringList expected;
    };
    const Case cases[] = {
        {"plain", false, false, "2", segment(seg0of2) + segment(seg1of2) + reset},
        {"averaged", true, false, "1",
         segment(seg0of1) + segment(seg0of1) + segment(seg0of1) + reset},
        // First pass over both segments, then one continuous update of segment 0, then stopped.
        {"continuous", false, true, "2",
         segment(seg0of2) + segment(seg1of2) + segment(seg0of2) + reset},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({"--dut", "load"});
        ASSERT_TRUE(rig.ready());
        SweepWorker &w = *rig.app.worker;
        w.setAveraging(c.averaging, "3", "0");
        w.setContinuousSweep(c.continuous);
        std::atomic<int> handOvers{0};
        QObject::connect(
            &w.signals, &WorkerSignals::updated, &w.signals,
            [&] {
                // Three hand-overs: both first-pass segments and one continuous update.
                if (c.continuous && ++handOvers == 3)
                    w.stopped = true;
            },
            Qt::DirectConnection);
        const int before = rig.logged();
        rig.sweep(c.segments);
        EXPECT_EQ(rig.commands(before, c.expected.size()), c.expected);
        EXPECT_TRUE(lockIsFree(rig.app));
    }
}

// A scan that takes five seconds is waited for, not mistaken for a lost analyser.
TEST(PromptExchange, SlowScanSegmentCompletes) {
    Rig rig({"--dut", "load", "--scan-ms", "5000"});
    ASSERT_TRUE(rig.ready());
    std::atomic<int> errors{0};
    SweepWorker &w = *rig.app.worker;
    QObject::connect(
        &w.signals, &WorkerSignals::fatalSweepError, &w.signals, [&] { ++errors; },
        Qt::DirectConnection);
    QObject::connect(
        &w.signals, &WorkerSignals::sweepError, &w.signals, [&] { ++errors; },
        Qt::DirectConnection);
    LogCapture logs;
    rig.sweep("1");
    EXPECT_EQ(errors, 0) << w.errorMessage().toStdString();
    std::lock_guard<std::mutex> lock(rig.app.dataLock);
    EXPECT_EQ(rig.app.data.size(), 101u);
    EXPECT_FALSE(logs.contains("Got a non-digit frequency"));
}

// Each fault ends its exchange within the bounded wait, with its log line and the lock free;
// the exchange after it is clean.
TEST(PromptExchange, FaultsEndAsBeforeAndTheNextExchangeIsClean) {
    struct Case {
        const char *name;
        QString control;
        // Runs the faulty step; true when its neutral result came back.
        bool (*step)(NanoVNA &);
        QString failure;
    };
    const Case cases[] = {
        {"reply without prompt", "fault no-prompt 1",
         [](NanoVNA &v) { return v.readValues11().isEmpty(); },
         "Exception while reading data 0: no prompt from the analyser within 0.5 s"},
        {"non-ASCII echo", "fault non-ascii 1",
         [](NanoVNA &v) { return v.readFrequencies().isEmpty(); },
         "Exception while reading frequencies: byte 0x"},
        {"non-ASCII version", "fault non-ascii 1",
         [](NanoVNA &v) { return v.readVersion().isEmpty(); },
         "Exception while reading firmware version: byte 0x"},
        // The owed prompt of a range command never comes: the next exchange gives up on it.
        {"range command without prompt", "fault no-prompt 1",
         [](NanoVNA &v) {
             v.setSweep(1000000, 2000000);
             return v.readFrequencies().isEmpty();
         },
         "Exception while reading frequencies: no prompt from the analyser within 0.5 s"},
        {"short capture", "fault short-capture 1",
         [](NanoVNA &v) { return v.getScreenshot().isNull(); },
         "Exception while capturing screenshot: received "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.ready());
        auto &vna = static_cast<NanoVNA &>(*rig.app.vna);
        vna.setExchangeTimeout(0.5);
        vna.setPromptWaitTimeout(0.5);
        ASSERT_TRUE(rig.sim.control(c.control));
        LogCapture logs;
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(c.step(vna));
        EXPECT_LT(timer.elapsed(), 4000);
        EXPECT_TRUE(logs.contains(c.failure)) << logs.messages().join('\n').toStdString();
        EXPECT_TRUE(lockIsFree(rig.app));

        logs.clear();
        const QStringList values = vna.readValues11();
        ASSERT_EQ(values.size(), 101);
        EXPECT_FALSE(values.first().contains("ch>"));
        EXPECT_FALSE(logs.contains("Exception"));
        EXPECT_EQ(vna.readFrequencies().size(), 101);
    }
}

// A dropped line fails every exchange at once, never waiting for prompts it still owes.
TEST(PromptExchange, DroppedLineFailsAtOnce) {
    Rig rig({"--scan-ms", "200"});
    ASSERT_TRUE(rig.ready());
    auto &vna = static_cast<NanoVNA &>(*rig.app.vna);
    ASSERT_TRUE(rig.sim.control("fault drop-after 1"));
    LogCapture logs;
    QElapsedTimer timer;
    timer.start();
    vna.setSweep(1000000, 2000000);
    EXPECT_TRUE(vna.readFrequencies().isEmpty());
    EXPECT_TRUE(vna.readValues11().isEmpty());
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_TRUE(logs.contains("Exception while reading frequencies: "));
    EXPECT_TRUE(lockIsFree(rig.app));
}

// Two threads take turns on the port, each with range commands whose prompts it leaves owed:
// every reply is whole and its own.
TEST(PromptExchange, TwoThreadsNeverInterleave) {
    Rig rig;
    ASSERT_TRUE(rig.ready());
    VNA &vna = *rig.app.vna;
    constexpr int perThread = 100;
    std::atomic<int> bad{0};
    const auto run = [&](const QString &command, int64_t startHz) {
        for (int i = 0; i < perThread; ++i) {
            vna.setSweep(startHz + i, startHz + 100000000);
            const QString reply = vna.readFromCommand(command);
            const QStringList lines = reply.split(QStringLiteral("\r\n"));
            bool ok = lines.size() == 103 && lines.first() == command && lines.last() == "ch> ";
            for (int k = 1; ok && k < lines.size() - 1; ++k)
                ok = !lines[k].isEmpty() && !lines[k].contains("ch>") &&
                     !lines[k].startsWith("scan");
            bad += ok ? 0 : 1;
        }
    };
    std::thread a(run, QStringLiteral("frequencies"), 1000000);
    std::thread b(run, QStringLiteral("data 0"), 2000000);
    a.join();
    b.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(lockIsFree(rig.app));
}
