// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/log/Logging.h"
#include "LogCapture.h"
#include "core/app/CommandLine.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Checks how command line arguments become log options and file arguments, and how setupLogging
// turns those options into a log file or a reported failure. parseLogOptions and fileArguments
// read the same arguments and must agree that the word after -D is the log's name, whatever it
// looks like. The logging tests share one open log file across all loggers, so they close it
// before reading it back or opening it again.
TEST(CommandLine, Options) {
    struct Case {
        QStringList args;
        vlog::Level console;
        QString file;
        bool missing;
    };
    // In "-D -d" the word -d is taken as the file name and still switches the console to Debug. A
    // -D in last place has no name to take, which sets missingFileName and leaves the name empty.
    // An option meant for Qt changes nothing.
    const Case cases[] = {
        {{"vantrel"}, vlog::Level::Warning, "", false},
        {{"vantrel", "-d"}, vlog::Level::Debug, "", false},
        {{"vantrel", "-D", "log.txt"}, vlog::Level::Warning, "log.txt", false},
        {{"vantrel", "-D", "-d"}, vlog::Level::Debug, "-d", false},
        {{"vantrel", "-D"}, vlog::Level::Warning, "", true},
        {{"vantrel", "-d", "-D"}, vlog::Level::Debug, "", true},
        {{"vantrel", "-platform", "offscreen"}, vlog::Level::Warning, "", false},
    };
    for (const Case &c : cases) {
        const LogOptions o = parseLogOptions(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(o.consoleLevel, c.console);
        EXPECT_EQ(o.logFile, c.file);
        EXPECT_EQ(o.missingFileName, c.missing);
    }
}

TEST(CommandLine, FilesAreNeitherOptionsNorTheLogFile) {
    struct Case {
        QStringList args;
        QStringList files;
    };
    // The word after -D is skipped even when it begins with a dash, so "-D -d c.s1p" leaves only
    // c.s1p. A trailing -D must not read past the end of the list.
    const Case cases[] = {
        {{"vantrel"}, {}},
        {{"vantrel", "a.s2p"}, {"a.s2p"}},
        {{"vantrel", "-d", "-D", "log.txt", "a.s1p", "b.s2p"}, {"a.s1p", "b.s2p"}},
        {{"vantrel", "-D", "-d", "c.s1p"}, {"c.s1p"}},
        {{"vantrel", "--demo", "-D"}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileArguments(c.args), c.files) << c.args.join(' ').toStdString();
}

TEST(Logging, LineFormAndFileHandler) {
    QTemporaryDir dir;
    const QString path = dir.filePath("vantrel.log");
    LogOptions options;
    options.logFile = path;
    ASSERT_TRUE(setupLogging(options));
    // The debug line must reach the file although nothing here sets a console level.
    vlog::Logger("Vantrel.Hardware").debug("first");
    vlog::Logger("Vantrel.Touchstone").warning("second");
    vlog::closeLogFile();
    // Opening the same path again must keep the first two lines; a truncated file would hold only
    // "third" and fail the count below.
    ASSERT_TRUE(setupLogging(options)); // appends
    vlog::Logger("Vantrel").info("third");
    vlog::closeLogFile();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // The form is date, time with milliseconds after a comma, logger name, level and message, each
    // set apart by " - ".
    const QRegularExpression form(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - (\S+) - (DEBUG|INFO|WARNING) - (.*)$)");
    const char *expected[][3] = {{"Vantrel.Hardware", "DEBUG", "first"},
                                 {"Vantrel.Touchstone", "WARNING", "second"},
                                 {"Vantrel", "INFO", "third"}};
    for (int i = 0; i < 3; ++i) {
        const auto m = form.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), expected[i][0]);
        EXPECT_EQ(m.captured(2), expected[i][1]);
        EXPECT_EQ(m.captured(3), expected[i][2]);
    }
}

TEST(Logging, UnopenableFileLogsErrorAndFails) {
    // The capture must exist before setupLogging runs, as the failure is reported through the log
    // itself.
    LogCapture capture;
    LogOptions options;
    // The parent folder doesn't exist, so opening for append can't create the file either and
    // gives error 2.
    options.logFile = "/nonexistent-folder/x/vantrel.log";
    EXPECT_FALSE(setupLogging(options));
    // The system's own text and number, then the details on the next line.
    EXPECT_TRUE(capture.has(vlog::Level::Error,
                            "Error opening log file: [Errno 2] No such file or directory: "
                            "'/nonexistent-folder/x/vantrel.log'\n"
                            "while opening /nonexistent-folder/x/vantrel.log for appending"))
        << capture.messages().join('\n').toStdString();

    QTemporaryDir dir;
    // Drops the messages of the first failure, so that the check below reads only those of the
    // second.
    capture.clear();
    // A folder exists but can't be opened for writing, which gives error 21 instead of 2.
    options.logFile = dir.path(); // a folder
    EXPECT_FALSE(setupLogging(options));
    EXPECT_TRUE(capture.contains("Error opening log file: [Errno 21] Is a directory: '" +
                                 dir.path() + "'"));
}
