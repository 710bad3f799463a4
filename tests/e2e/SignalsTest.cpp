// SPDX-License-Identifier: GPL-3.0-or-later
// The program ended by a signal as a user's session ends it: SIGTERM (logout) and SIGINT
// (Ctrl+C) close it as its window closes (settings written, demo simulator ended); SIGKILL
// leaves no simulator behind either.
#include "Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// Fields of /proc/PID/stat after the command name: state, parent pid.
bool procStat(qint64 pid, QString *comm, char *state, qint64 *ppid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that has gone has no stat file, which callers see as false.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = f.readAll();
    // The name may itself hold spaces or parentheses, hence the first "(" and the last ")": "42
    // (a) b) S 7" gives the name "a) b".
    const int open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < 0)
        return false;
    *comm = QString::fromLocal8Bit(line.mid(open + 1, close - open - 1));
    // Skips the ")" and the space after it, so the state comes first and the parent pid second.
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 2)
        return false;
    *state = rest[0].isEmpty() ? '?' : rest[0][0];
    *ppid = rest[1].toLongLong();
    return true;
}

// The running (not zombie) simulator started by `parent`, or 0.
qint64 simulatorChildOf(qint64 parent) {
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QString comm;
        char state;
        qint64 ppid;
        // The order matters: the variables are set only once procStat has succeeded, and a process
        // may vanish between the listing and the read.
        if (number && procStat(pid, &comm, &state, &ppid) && ppid == parent &&
            comm.startsWith(QLatin1String("vantrel-sim")) && state != 'Z')
            return pid;
    }
    return 0;
}

// A zombie counts as dead, since an ended process keeps its /proc entry until its parent collects
// it.
bool alive(qint64 pid) {
    QString comm;
    char state;
    qint64 ppid;
    return procStat(pid, &comm, &state, &ppid) && state != 'Z';
}

class Signals : public testing::TestWithParam<int> {
protected:
    // Starts "vantrel --demo" and waits until its simulator runs and the first sweep started.
    void startDemo() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", home.path());
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(home.path());
        app.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel"), {"--demo", "-d"});
        ASSERT_TRUE(app.waitForStarted(5000));
        ASSERT_TRUE(
            waitFor([&] { return (sim = simulatorChildOf(app.processId())) != 0; }, 15000, 20));
        ASSERT_TRUE(waitFor(
            [&] {
                app.waitForReadyRead(50);
                errText += QString::fromLocal8Bit(app.readAllStandardError());
                return errText.contains("Starting initial sweep");
            },
            30000, 20))
            << errText.toStdString();
    }

    void TearDown() override {
        // A failed test must not leave its simulator running.
        if (sim != 0 && alive(sim))
            ::kill(pid_t(sim), SIGKILL);
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    QTemporaryDir home;
    QProcess app;
    // 0 means no simulator was found; TearDown must then skip the kill, as pid 0 would address the
    // test's own process group.
    qint64 sim = 0;
    QString errText;
};

TEST_P(Signals, EndsAsClosingTheWindowDoes) {
    startDemo();
    ::kill(pid_t(app.processId()), GetParam());
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    errText += QString::fromLocal8Bit(app.readAllStandardError());
    EXPECT_TRUE(errText.contains(QStringLiteral("Received signal %1, closing").arg(GetParam())))
        << errText.toStdString();
    const QSettings settings(home.filePath("Vantrel/Vantrel.ini"), QSettings::IniFormat);
    EXPECT_EQ(settings.value("MarkerCount").toInt(), 3);
    EXPECT_TRUE(settings.contains("WindowWidth"));
    EXPECT_TRUE(waitFor([&] { return !alive(sim); }, 5000, 20));
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, Signals, testing::Values(SIGTERM, SIGINT));

TEST_F(Signals, KillLeavesNoSimulator) {
    startDemo();
    ::kill(pid_t(app.processId()), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_TRUE(waitFor([&] { return !alive(sim); }, 5000, 20)) << "simulator " << sim;
}

} // namespace
