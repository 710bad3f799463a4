// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep command against the simulator as a script uses it: a range the analyser refuses
// fails the sweep, and Ctrl+C or SIGTERM leaves the analyser sweeping on its own.
#include "SimProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>

namespace {

const QString kCli = QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli");

bool waitUntil(const std::function<bool()> &done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

// A range refused, by the program (beyond what the firmware can be sent) or by the analyser
// (its own answer quoted): the sweep fails instead of writing the range it held before.
TEST(CliSweepControl, RefusedRangeIsASweepFailure) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    QTemporaryDir dir;
    const QString before = dir.filePath("before.s1p");
    QProcess first;
    first.start(kCli, {"sweep", "--port", sim.portPath(), "--start", "3M", "--stop", "4M",
                       "--output", before});
    ASSERT_TRUE(first.waitForFinished(30000));
    ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();

    const QString output = dir.filePath("refused.s1p");
    QProcess p;
    p.start(kCli, {"sweep", "--port", sim.portPath(), "--start", "1M", "--stop", "9e18", "--output",
                   output});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    // Refused before anything is sent: the firmware reads 32-bit numbers.
    EXPECT_TRUE(err.contains("takes frequencies up to 4294967295 Hz")) << err.toStdString();
    EXPECT_TRUE(err.contains("not 9000000000000000000 Hz")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(output));

    ASSERT_TRUE(sim.control("fault range-error 100"));
    QProcess refused;
    refused.start(kCli, {"sweep", "--port", sim.portPath(), "--start", "1M", "--stop", "2M",
                         "--output", output});
    ASSERT_TRUE(refused.waitForFinished(30000));
    const QString answer = QString::fromLocal8Bit(refused.readAllStandardError());
    EXPECT_EQ(refused.exitCode(), 1) << answer.toStdString();
    EXPECT_TRUE(answer.contains("did not sweep 1000000 Hz to 2000000 Hz")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("range not accepted")) << answer.toStdString();
    EXPECT_FALSE(QFile::exists(output));
}

// SIGINT or SIGTERM in the middle of a sweep: no file, and the analyser gets the whole range
// back with "sweep" and "resume", as at the end of every sweep.
TEST(CliSweepControl, InterruptedSweepResumesTheAnalyser) {
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        SimProcess sim({"--dut", "load", "--scan-ms", "200"});
        ASSERT_TRUE(sim.started());
        QTemporaryDir dir;
        const QString output = dir.filePath("never.s2p");
        QProcess p;
        p.start(kCli, {"sweep", "--port", sim.portPath(), "--start", "1M", "--stop", "300M",
                       "--segments", "50", "--output", output});
        ASSERT_TRUE(p.waitForStarted());
        // Well into the sweep: a few segments measured.
        ASSERT_TRUE(waitUntil([&] { return sim.commandLog().count("data 1") >= 2; }, 20000));
        ::kill(pid_t(p.processId()), signalNumber);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains("interrupted"));
        EXPECT_FALSE(QFile::exists(output));
        ASSERT_TRUE(waitUntil([&] { return sim.commandLog().contains("resume"); }, 3000));
        const QStringList log = sim.commandLog();
        EXPECT_EQ(log.at(log.size() - 2), "sweep 1000000 300000000 101");
        EXPECT_EQ(log.last(), "resume");
    }
}
