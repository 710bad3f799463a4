// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli sweep --repeat with --reconnect: the simulator ended mid-run and started again at
// the same link, and a simulator that never comes back.
#include "QtPrinters.h"
#include "SimProcess.h"
#include "Wait.h"

#include "core/touchstone/Touchstone.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Plays an analyser that vanishes during a repeated sweep, and checks what vantrel-cli writes,
// reports and returns. The simulator sits behind a link in a temporary directory, so a second one
// can appear at the same path, while the program runs as a separate process. The tests watch the
// output directory to learn how far the run has come, end the simulator at that moment, and judge
// the exit code, the error text and the files after the process has finished. Sorting by name
// gives a stable order.
QStringList sweepFiles(const QString &dir) {
    return QDir(dir).entryList({QStringLiteral("run_*.s1p")}, QDir::Files, QDir::Name);
}

// Runs vantrel-cli in the background, so that a test can act on the simulator meanwhile. Call
// start() first, then finish(); code and err hold nothing useful before finish() returns.
struct CliProcess {
    QProcess process;
    int code = -1;
    QString err;

    void start(const QStringList &args) {
        process.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli"), args);
        // A fatal assertion leaves just this function, not the test that called it.
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    void finish(int ms) {
        if (!process.waitForFinished(ms)) {
            // Killing a run that hangs keeps the test from waiting without end; the second wait
            // collects the ended process before its status is read.
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "vantrel-cli did not finish";
        }
        // A crash or a kill has no exit code of its own, so -1 stands for it and cannot be
        // mistaken for the codes 0 to 3 the tests expect.
        code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        err = QString::fromLocal8Bit(process.readAllStandardError());
    }
};

// Either kind of analyser: the text shell and a V2-class one.
void backAtTheSameLink(const QStringList &model);

TEST(CliReconnect, SimulatorBackAtTheSameLinkGoesOn) {
    for (const QStringList &model : {QStringList{}, QStringList{"--model", "v2", "--scan-ms", "0"}})
        backAtTheSameLink(model);
}

void backAtTheSameLink(const QStringList &model) {
    SCOPED_TRACE(model.join(' ').toStdString());
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("analyser"));
    // Optional, so that the simulator can be ended with reset() and a new one built with emplace()
    // while the program keeps running.
    std::optional<SimProcess> sim;
    sim.emplace(QStringList{"--link", link, "--dut", "load"} + model);
    ASSERT_TRUE(sim->started());

    CliProcess run;
    run.start({"sweep", "--port", link, "--start", "1MHz", "--stop", "30MHz", "--repeat", "5",
               "--interval", "1", "--reconnect", "30", "--output", dir.filePath("run.s1p")});
    // Two files mean that the one-second pause of --interval has begun. The short polling step
    // matters: seen too late, the third sweep would already be under way.
    ASSERT_TRUE(waitFor([&] { return sweepFiles(dir.path()).size() >= 2; }, 60000, 20));
    sim.reset(); // the analyser goes away during the pause before the third sweep
    // Longer than the interval, so the third sweep falls due while nothing is at the link. That
    // one is missed, and sweeps 1, 2, 4 and 5 remain: four files.
    QThread::msleep(1500);
    sim.emplace(QStringList{"--link", link, "--dut", "load"} + model);
    ASSERT_TRUE(sim->started());
    run.finish(90000);

    EXPECT_EQ(run.code, 3) << run.err.toStdString(); // some sweeps, not all
    EXPECT_TRUE(run.err.contains(QLatin1String("vantrel-cli: 4 of 5 sweeps written; missed: 3")))
        << run.err.toStdString();
    const QStringList files = sweepFiles(dir.path());
    ASSERT_EQ(files.size(), 4) << files.join(' ').toStdString();
    for (const QString &f : files) {
        Touchstone t(dir.filePath(f));
        ASSERT_TRUE(t.load()) << f.toStdString();
        EXPECT_EQ(t.s11data().size(), 101u) << f.toStdString();
    }
}

// Another analyser at the link when it comes back (another board, or the same board with
// other firmware): the run stops there and names both, and writes nothing of the other one.
TEST(CliReconnect, AnotherAnalyserAtTheSameLinkStopsTheRun) {
    struct Case {
        const char *name;
        QStringList before, after;
        const char *told; // both analysers as the line names them
    };
    // In the first pair the board differs and the firmware is the same, in the second it is the
    // other way round, so a change in either one has to be noticed alone.
    const Case cases[] = {
        {"another board",
         {"--model", "nanovna-h"},
         {"--model", "nanovna-f", "--dut", "short"},
         "is now a NanoVNA-F (firmware 0.2.3-2), not the NanoVNA-H "
         "(firmware 0.2.3-2) swept before"},
        {"other firmware",
         {"--model", "nanovna-h"},
         {"--model", "nanovna-h", "--firmware", "0.4.5-7"},
         "is now a NanoVNA-H (firmware 0.4.5-7), not the NanoVNA-H "
         "(firmware 0.2.3-2) swept before"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("analyser"));
        std::optional<SimProcess> sim;
        sim.emplace(QStringList{"--link", link, "--dut", "bandpass:10M,4M,3"} + c.before);
        ASSERT_TRUE(sim->started());

        CliProcess run;
        run.start({"sweep", "--port", link, "--start", "1MHz", "--stop", "30MHz", "--repeat", "5",
                   "--interval", "1", "--reconnect", "30", "--output", dir.filePath("run.s1p")});
        ASSERT_TRUE(waitFor([&] { return sweepFiles(dir.path()).size() >= 2; }, 60000, 20));
        sim.reset();
        QThread::msleep(1500);
        sim.emplace(QStringList{"--link", link} + c.after);
        ASSERT_TRUE(sim->started());
        run.finish(90000);

        const int written = sweepFiles(dir.path()).size();
        EXPECT_GE(written, 2);
        // Two files were seen before the simulator ended; a third is tolerated in case that sweep
        // got through first.
        EXPECT_LE(written, 3);
        EXPECT_EQ(run.code, 3) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.told))) << run.err.toStdString();
        // Finding an analyser at the link is not enough to count as a reconnection; its identity
        // has to match as well.
        EXPECT_FALSE(run.err.contains(QLatin1String("reconnected"))) << run.err.toStdString();
    }
}

TEST(CliReconnect, SimulatorThatNeverComesBackEndsWithExit3) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("analyser"));
    std::optional<SimProcess> sim;
    sim.emplace(QStringList{"--link", link});
    ASSERT_TRUE(sim->started());

    CliProcess run;
    run.start({"sweep", "--port", link, "--repeat", "4", "--interval", "1", "--reconnect", "2",
               "--output", dir.filePath("run.s1p")});
    // One file is enough here, since what matters is that the run ends with something written but
    // not everything.
    ASSERT_TRUE(waitFor([&] { return sweepFiles(dir.path()).size() >= 1; }, 60000, 20));
    sim.reset();
    QElapsedTimer timer;
    timer.start();
    run.finish(60000);
    EXPECT_EQ(run.code, 3) << run.err.toStdString(); // one sweep was written
    EXPECT_TRUE(run.err.contains(QLatin1String("the port did not come back within 2 s")))
        << run.err.toStdString();
    // Every sweep not written is named, also those that never ran.
    EXPECT_TRUE(run.err.endsWith(QLatin1String("1 of 4 sweeps written; missed: 2, 3, 4\n")))
        << run.err.toStdString();
    // The directory has to agree with the summary: no partial file from a sweep that was cut
    // short.
    EXPECT_EQ(sweepFiles(dir.path()).size(), 1);
}

TEST(CliReconnect, NegativeSecondsAreAUsageError) {
    QProcess p;
    p.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli"),
            {"sweep", "--port", "/nonexistent", "--output", "/tmp/x.s1p", "--reconnect", "-1"});
    // The port does not exist either, so exit code 2 instead of 1 shows that the option is refused
    // before the port is tried.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
}

} // namespace
