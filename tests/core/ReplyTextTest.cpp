// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/ReplyText.h"
#include "core/hardware/ReplyFields.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks how whole shell replies are taken apart: the echoed command first, then CRLF-ended lines,
// then the "ch> " prompt. From such text the functions pick value lines, the version line, a
// firmware model, the capture command or an error line, and a value line is parsed further into
// two numbers. Text that does not fit yields an empty result or false.
TEST(ReplyText, ValueLinesAreThePiecesBetweenEchoAndPrompt) {
    struct Case {
        QString text;
        QStringList lines;
    };
    // An empty line between echo and prompt is kept as one empty entry, while a prompt right after
    // the echo gives no entries.
    const Case cases[] = {
        {"data 0\r\n0.1 0.2\r\n0.3 0.4\r\nch> ", {"0.1 0.2", "0.3 0.4"}},
        {"data 0\r\nch> ", {}},
        {"data 0\r\n\r\nch> ", {""}},
        {"no line end at all", {}},
        // A lone LF does not split: the caller sees the line and refuses it.
        {"frequencies\r\n1000\n2000\r\nch> ", {"1000\n2000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(reply_value_lines(c.text), c.lines);
    }
}

TEST(ReplyText, SecondLineAndModelAndCapture) {
    bool ok = false;
    EXPECT_EQ(reply_second_line("version\r\n0.2.3-2\r\nch> ", &ok), "0.2.3-2");
    EXPECT_TRUE(ok);
    EXPECT_EQ(reply_second_line("version\n0.1.9\nch> ", &ok), "0.1.9");
    EXPECT_TRUE(ok);
    // ok is still true from the call before, so this also shows that the failing path writes
    // false.
    EXPECT_EQ(reply_second_line("version\r\n", &ok), "");
    EXPECT_FALSE(ok);

    EXPECT_EQ(firmware_model("info\r\nBoard: NanoVNA-H\r\nch> "), "NanoVNA-H");
    // The -H name wins although -F stands first in the text, so the choice goes by model and not
    // by position.
    EXPECT_EQ(firmware_model("info\r\nNanoVNA-F and NanoVNA-H\r\n"), "NanoVNA-H");
    EXPECT_EQ(firmware_model("info\r\nBoard: NanoVNA-F\r\n"), "NanoVNA-F");
    // "NanoVNA" is also the start of the two longer names, so it may be the answer only when
    // neither of those is found.
    EXPECT_EQ(firmware_model("info\r\nBoard: NanoVNA\r\n"), "NanoVNA");
    // The echo's first character does not count.
    EXPECT_EQ(firmware_model("NanoVNA\r\nch> "), "");
    EXPECT_EQ(firmware_model(""), "");

    EXPECT_TRUE(help_offers_capture("help\r\nCommands: cal capture vbat\r\nch> "));
    EXPECT_FALSE(help_offers_capture("help\r\nCommands: cal vbat\r\nch> "));
}

TEST(ReplyText, ValueLineHoldsTwoFieldsAndOneBlank) {
    struct Case {
        QString line;
        bool ok;
        double re, im;
    };
    // The separator is exactly one space. Two spaces, a tab, or a space at either end make the
    // line invalid, even when both numbers are readable.
    const Case cases[] = {
        {"0.912345678 -0.012345678", true, 0.912345678, -0.012345678},
        {"+1e-3 5.", true, 1e-3, 5.0},
        {"1.0  2.0", false, 0, 0},
        {" 1.0 2.0", false, 0, 0},
        {"1.0 2.0 ", false, 0, 0},
        {"1.0", false, 0, 0},
        {"1.0 x", false, 0, 0},
        {"1.0\t2.0", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        double re = 0, im = 0;
        EXPECT_EQ(parse_value_line(c.line, &re, &im), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(re, c.re);
            EXPECT_DOUBLE_EQ(im, c.im);
        }
    }
}

TEST(ReplyText, ErrorLinesAreTheShellRefusingACommand) {
    struct Case {
        QString text;
        QString error;
    };
    // A prompt in front of the message is cut off: "ch> Usage: data [0|1]" gives "Usage: data
    // [0|1]". A single word with a question mark, as in "scan?", counts as an error, and number
    // lines do not.
    const Case cases[] = {
        {"usage: scan {start(Hz)} [stop(Hz)] [points]\r\nch> ",
         "usage: scan {start(Hz)} [stop(Hz)] [points]"},
        {"ch> Usage: data [0|1]\r\nch> ", "Usage: data [0|1]"},
        {"error: frequency out of range\r\nch> ", "error: frequency out of range"},
        {"scan?\r\nch> ", "scan?"},
        {"ch> ", ""},
        {"", ""},
        {"1000000\r\n2000000\r\nch> ", ""},
        {"0.5 -0.25\r\nch> ", ""},
        {"what is this?\r\nch> ", ""}, // a sentence is no command echo
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(reply_error_line(c.text), c.error);
    }
}
