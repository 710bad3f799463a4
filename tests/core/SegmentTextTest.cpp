// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/SegmentText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Failure = SegmentReading::Failure;

// Checks that frequency lines are either all taken or refused with the failure kind, the count of
// bad entries and the name of the part being read.
TEST(SegmentText, FrequencyLines) {
    struct Case {
        QStringList lines;
        Failure failure;
        int badEntries;
    };
    // A usage line is a refusal by the device, not a bad number, so it counts no bad entries. In
    // the last case "2,5" and "x" are both counted, so reading goes on after the first bad one.
    const Case cases[] = {
        {{"1000000", "2000000"}, Failure::None, 0},
        {{}, Failure::NoReply, 0},
        {{"usage: scan {start(Hz)} {stop(Hz)} [points] [outmask]"}, Failure::Refused, 0},
        {{"1000000", "2,5", "x"}, Failure::BadData, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        SegmentReading r;
        std::vector<int64_t> out;
        EXPECT_EQ(take_frequency_lines(c.lines, "frequencies", out, r), c.failure == Failure::None);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.badEntries, c.badEntries);
        if (c.failure != Failure::None) {
            EXPECT_EQ(r.part, "frequencies");
        }
    }
}

// NaN passes the range check (it is no out-of-range number); infinity and values past 9.5 do
// not, with validation on.
TEST(SegmentText, ValueLinesAndRange) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *line;
        bool validate;
        bool ok;
    };
    // Validation affects just the range: "inf 0" and "0 -9.6" pass without it. The limit applies
    // to negative values too.
    const Case cases[] = {
        {"0 0", true, true},     {"1.000000001 -0.0", true, true}, {"nan nan", true, true},
        {"inf 0", true, false},  {"inf 0", false, true},           {"9.500000001 0", true, false},
        {"0 -9.6", true, false}, {"0 -9.6", false, true},          {"0.5  0.5", true, false},
        {"", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        SegmentReading r;
        std::vector<std::complex<double>> out;
        EXPECT_EQ(take_value_lines({QString::fromLatin1(c.line)}, "data 0", c.validate, out, r),
                  c.ok);
        EXPECT_EQ(r.failure, c.ok ? Failure::None : Failure::BadData);
    }
    SegmentReading r;
    EXPECT_TRUE(check_value_range({{0, 0}, {std::nan(""), 1.0000001}}, "data 0", r));
    // Infinity and 9.6 are each counted, so the check does not stop at the first value out of
    // range. The reading passed the check above and now carries the failure.
    EXPECT_FALSE(check_value_range({{0, 0}, {inf, 0}, {0, 9.6}}, "data 1", r));
    EXPECT_EQ(r.badEntries, 2);
    EXPECT_EQ(r.part, "data 1");
    EXPECT_TRUE(r.reason.startsWith("Got a non-float data value: "));
}
