// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point as a user starts it: banner, command line and logging.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Starts the built programs as child processes and judges them by their exit code, their output
// streams and the log file they write. Each test makes a temporary folder, which offscreen() turns
// into the child's settings folder, and then starts a QProcess with that environment. A child that
// should end by itself is waited for; one that stays open is watched through its log file and then
// terminated. The folder is declared before the process, so it is removed only after the process
// object is gone.
QProcessEnvironment offscreen(const QString &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home); // keep the user's settings out of it
    return env;
}

} // namespace

TEST(Main, MissingLogFileNameStartsNothing) {
    QTemporaryDir home;
    QProcess p;
    p.setProcessEnvironment(offscreen(home.path()));
    // -D stands last, so no argument is left to serve as its file name.
    p.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel"), {"-d", "-D"});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith("Vantrel 0.2.2-1")) << out.toStdString();
    EXPECT_TRUE(out.contains("You must enter a file name when using -D"));
    EXPECT_FALSE(out.contains("Settings: ")); // no window was built
}

TEST(Main, LogFileNamedDashDLogsDebugToFileAndConsole) {
    QTemporaryDir home;
    QProcess p;
    // The log name "-d" is a relative path, so the child must run in the folder where logPath
    // looks for it.
    p.setWorkingDirectory(home.path());
    p.setProcessEnvironment(offscreen(home.path()));
    p.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel"), {"-D", "-d"});
    ASSERT_TRUE(p.waitForStarted(5000));
    const QString logPath = home.filePath("-d");
    QString log;
    // The child creates the file at a moment the test cannot know, so each round opens it afresh;
    // 500 rounds of 10 ms give it about 5 s.
    for (int i = 0; i < 500 && !log.contains("Startup..."); ++i) {
        QThread::msleep(10);
        QFile f(logPath);
        if (f.open(QIODevice::ReadOnly))
            log = QString::fromUtf8(f.readAll());
    }
    // With its window open the program does not end by itself.
    p.terminate();
    p.waitForFinished(5000);
    EXPECT_TRUE(log.contains(" - Vantrel - INFO - Startup...")) << log.toStdString();
    // DEBUG reaches the console too.
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(" - INFO - Startup...")) << err.toStdString();
}

TEST(Main, UnopenableLogFileEndsTheProgram) {
    QTemporaryDir home;
    QProcess p;
    p.setProcessEnvironment(offscreen(home.path()));
    // Nothing creates missing-folder, so the log file inside it cannot be opened.
    p.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel"),
            {"-D", home.filePath("missing-folder/vantrel.log")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError())
                    .contains(" - Vantrel - ERROR - Error opening log file: "));
}

TEST(Main, EveryProgramAnswersVersionAndHelpWithoutAWindow) {
    QTemporaryDir home;
    for (const char *program : {"vantrel", "vantrel-cli", "vantrel-sim"}) {
        SCOPED_TRACE(program);
        for (const char *option : {"--version", "--help"}) {
            QProcess p;
            p.setProcessEnvironment(offscreen(home.path()));
            p.start(QStringLiteral(VANTREL_BIN_DIR "/") + program, {option});
            ASSERT_TRUE(p.waitForFinished(10000)) << option;
            EXPECT_EQ(p.exitCode(), 0) << option;
            const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
            // The version must be the whole output, such as "vantrel-cli 0.2.2-1" and a newline,
            // while for the help only the beginning is fixed.
            if (QLatin1String(option) == QLatin1String("--version"))
                EXPECT_EQ(out, QStringLiteral("%1 0.2.2-1\n").arg(program));
            else
                EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: %1").arg(program)))
                    << out.toStdString();
        }
    }
}

TEST(Main, FileOnTheCommandLineIsLoadedAsTheSweep) {
    QTemporaryDir home;
    const QString file = QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/ntwk1.s2p");
    // A missing data file fails here at once and is not mistaken for a program that did not load
    // it.
    ASSERT_TRUE(QFile::exists(file));
    QProcess p;
    p.setProcessEnvironment(offscreen(home.path()));
    const QString logPath = home.filePath("vantrel.log");
    p.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel"), {"-D", logPath, file});
    ASSERT_TRUE(p.waitForStarted(5000));
    QString log;
    for (int i = 0; i < 1000 && !log.contains("Attempting to open file"); ++i) {
        QThread::msleep(10);
        QFile f(logPath);
        if (f.open(QIODevice::ReadOnly))
            log = QString::fromUtf8(f.readAll());
    }
    p.terminate();
    p.waitForFinished(5000);
    EXPECT_TRUE(log.contains("Attempting to open file " + file)) << log.toStdString();
    EXPECT_FALSE(log.contains(" - ERROR - ")) << log.toStdString();
    // The log file's name is an option's value, not a file to load.
    EXPECT_FALSE(log.contains("Attempting to open file " + logPath));
}
