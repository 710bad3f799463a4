// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's shell logic without a terminal: replies to odd command lines and fault counts.
#include "sim/SimShell.h"

#include <gtest/gtest.h>

namespace {

// Builds a shell with the default configuration on an open device under test. The parse result is
// dereferenced unchecked, so the text given here must be one that parses. A fault that is not
// accepted fails the test but does not end it.
SimShell make_shell(const QStringList &faults = {}) {
    SimShell shell(SimConfig(), *Dut::parse(QStringLiteral("open"), nullptr));
    for (const QString &fault : faults)
        EXPECT_TRUE(shell.addFault(fault, nullptr)) << fault.toStdString();
    return shell;
}

// Feeds blank, incomplete, malformed and unknown lines to the shell and compares echo, body and
// range.
TEST(SimShellTest, AnswersOddCommandLines) {
    struct Case {
        QByteArray line;
        QByteArray body;
        // 50000 is the default start, so it shows that a line left the range alone; "sweep 1M"
        // gives 1000000, which covers the suffix.
        int64_t start; // range afterwards
    } cases[] = {
        {"", "ch> ", 50000},
        {"   ", "ch> ", 50000},
        {"sweep", "50000 900000000 101\r\nch> ", 50000},
        {"sweep abc 5", "usage: sweep {start(Hz)} [stop(Hz)] [points]\r\nch> ", 50000},
        {"sweep -5 100", "usage: sweep {start(Hz)} [stop(Hz)] [points]\r\nch> ", 50000},
        {"scan", "usage: scan {start(Hz)} [stop(Hz)] [points]\r\nch> ", 50000},
        {"sweep  2000000   3000000 101", "ch> ", 2000000},
        {"sweep 1M", "ch> ", 1000000},
        {"data 7", "usage: data [0|1]\r\nch> ", 50000},
        {"reset", "reset?\r\nch> ", 50000},
        {"CAPTURE", "CAPTURE?\r\nch> ", 50000},
    };
    for (const Case &c : cases) {
        // A new shell for each case, as an accepted sweep would otherwise move the start that the
        // next case expects.
        SimShell shell = make_shell();
        const ShellReply reply = shell.handle(c.line);
        EXPECT_EQ(reply.echo, c.line + "\r\n");
        EXPECT_EQ(reply.body, c.body) << c.line.toStdString();
        EXPECT_EQ(shell.frequencies().front(), c.start) << c.line.toStdString();
        EXPECT_FALSE(reply.drop);
    }
}

TEST(SimShellTest, FaultsCountCommandsFromNow) {
    SimShell shell = make_shell({"drop-after:3", "no-prompt:1"});
    // "info" is command 1 and uses up no-prompt:1. The blank line does not count, "version" is
    // command 2 and "cal" is command 3, where drop-after:3 drops the line.
    EXPECT_FALSE(shell.handle("info").body.endsWith("ch> "));
    EXPECT_TRUE(shell.handle("").body.endsWith("ch> ")); // a blank line is no command
    EXPECT_FALSE(shell.handle("version").drop);
    EXPECT_TRUE(shell.handle("cal").drop);

    QString error;
    EXPECT_TRUE(shell.control(QStringLiteral("fault drop-after 0"), &error));
    // A count of 0 holds at once, with no further command needed.
    EXPECT_TRUE(shell.dropNow());
    for (const char *wrong :
         {"fault bogus 1", "fault bad-values", "fault bad-values -1", "model nanovna-x", "noise -1",
          "noise nan", "noise inf", "raw maybe", "dut foo", "jump"}) {
        // Cleared before each line, so that a message left by the previous one cannot pass for
        // this one's.
        error.clear();
        EXPECT_FALSE(shell.control(QString::fromLatin1(wrong), &error)) << wrong;
        EXPECT_FALSE(error.isEmpty()) << wrong;
    }
}

// The range refusals answer only range commands, one per count, and leave the range alone.
TEST(SimShellTest, RangeRefusalsAnswerTheRangeCommandOnly) {
    struct Case {
        const char *fault;
        QByteArray body; // the reply to "scan 2000000 3000000 101"
    } cases[] = {
        {"range-error:2", "error: scan range not accepted\r\nch> "},
        {"range-unknown:2", "scan?\r\nch> "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        SimShell shell = make_shell({c.fault});
        // A bare "sweep" only asks for the range, so it must not use up one of the two refusals;
        // neither must "frequencies" below. The third scan finds the count at zero and is
        // accepted.
        EXPECT_EQ(shell.handle("sweep").body, "50000 900000000 101\r\nch> ");
        EXPECT_EQ(shell.handle("scan 2000000 3000000 101").body, c.body);
        EXPECT_EQ(shell.frequencies().front(), 50000);
        EXPECT_TRUE(shell.handle("frequencies").body.startsWith("50000\r\n"));
        EXPECT_EQ(shell.handle("scan 2000000 3000000 101").body, c.body);
        EXPECT_EQ(shell.handle("scan 2000000 3000000 101").body, "ch> ");
        EXPECT_EQ(shell.frequencies().front(), 2000000);
    }
}

} // namespace
