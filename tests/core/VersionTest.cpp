// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/Version.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

// Checks how Version splits a text into three numbers and a trailing note, how it prints them
// again, and how two versions compare. The tables pair a text with the expected result: a text
// without a usable version gives zeros and an empty note, and the comparison operators look at the
// note as well as the numbers.
TEST(Version, Parsing) {
    struct Case {
        QString text;
        int major, minor, revision;
        QString note;
    };
    const Case cases[] = {
        {"0.2.3-2", 0, 2, 3, "-2"},
        {"0.1.9", 0, 1, 9, ""},
        {"0.2.0", 0, 2, 0, ""},
        {"0.2.0-1", 0, 2, 0, "-1"},
        {"1.2.3.4", 1, 2, 3, ".4"},
        // The leading group is greedy: the last number after white space wins.
        {"NanoVNA 1.0.1 build 0.4.5 (extended with scan)", 0, 4, 5, " (extended with scan)"},
        {"Version:\t0.7.1", 0, 7, 1, ""},
        {"v0.2.3", 0, 0, 0, ""},
        {"", 0, 0, 0, ""},
        {"no version here", 0, 0, 0, ""},
        {"99999999999.1.2", 2147483647, 1, 2, ""},
        // White space before the version may hold line feeds, text before it may not; the note
        // ends at a line feed.
        {"x \n 1.2.3-rc\nmore", 1, 2, 3, "-rc"},
        {"a\nb 1.2.3", 0, 0, 0, ""},
        {"1.2.3\n4.5.6", 4, 5, 6, ""},
        {"1.2.3 and 4.5", 1, 2, 3, " and 4.5"},
        {"v 1.2. 3.4.5x", 3, 4, 5, "x"},
        {QString(100000, QLatin1Char(' ')) + "1.2.3", 1, 2, 3, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Version v(c.text);
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.revision, c.revision);
        EXPECT_EQ(v.note, c.note);
        // The text is kept unchanged even when no version was found in it.
        EXPECT_EQ(v.version_string, c.text);
    }
}

TEST(Version, ParsedLogLine) {
    // The capture has to exist before the Version, because the constructor logs the line checked
    // below.
    LogCapture logs;
    Version v(QStringLiteral("0.2.3-2"));
    EXPECT_TRUE(logs.has(vlog::Level::Debug, "Parsed version as \"0.2.3-2\""));
    EXPECT_EQ(v.toString(), "0.2.3-2");
    // The note is appended as it stands, so it has to bring its own separator.
    EXPECT_EQ(Version::getVersion(1, 10, 0, "-rc").toString(), "1.10.0-rc");
    EXPECT_EQ(Version().toString(), "0.0.0");
}

TEST(Version, Comparisons) {
    struct Case {
        const char *a, *b;
        // All five results are listed because none can be derived from another: with differing
        // notes, "not less" does not mean "greater or equal".
        bool gt, lt, eq, ge, le;
    };
    const Case cases[] = {
        {"0.2.3-2", "0.2.0", true, false, false, true, false},
        {"0.1.9", "0.2.0", false, true, false, false, true},
        {"0.2.0", "0.2.0", false, false, true, true, true},
        // Same numbers, different note: neither ordered nor equal.
        {"0.2.0-1", "0.2.0", false, false, false, false, false},
        {"1.0.0", "0.9.9", true, false, false, true, false},
        {"0.10.0", "0.9.0", true, false, false, true, false},
        {"0.2.10", "0.2.9", true, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const Version a{QString(c.a)}, b{QString(c.b)};
        EXPECT_EQ(a > b, c.gt);
        EXPECT_EQ(a < b, c.lt);
        EXPECT_EQ(a == b, c.eq);
        EXPECT_EQ(a >= b, c.ge);
        EXPECT_EQ(a <= b, c.le);
    }
}
