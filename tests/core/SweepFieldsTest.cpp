// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic behind the four sweep fields and the step label, at the edges of the int64
// range a typed frequency can reach ("9e18"); run under the sanitizers by scripts/sanitize.
#include "QtPrinters.h"

#include "core/rf/RFTools.h"
#include "core/sweep/SweepFields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {
// Drives the conversions between start and stop and centre and span, and the step label, with
// values up to the largest int64. A conversion that would leave the range from 0 to that limit has
// to return nothing instead of a wrapped number. Halves round to even, and the range check applies
// to the rounded value.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(SweepFields, CenterSpanChecksBeforeSubtracting) {
    struct Case {
        const char *name;
        int64_t start, stop;
        bool some;
        int64_t center, span;
    };
    // The sum of 9e18 and kMax does not fit in int64, yet their centre does: it is
    // 9111686018427387903.5, which rounds to the even ...904. With a start of -1, kMax - (-1)
    // would already overflow, so the sign has to be tested before the subtraction.
    const Case cases[] = {
        {"usual", 1000000, 30000000, true, 15500000, 29000000},
        {"start not a frequency, stop at the limit", -1, kMax, false, 0, 0},
        {"stop not a frequency", 1000000, -1, false, 0, 0},
        {"start above stop", 200000000, 100000000, false, 0, 0},
        {"9e18 to the limit", 9000000000000000000, kMax, true, 9111686018427387904,
         kMax - 9000000000000000000},
        {"0 to the limit", 0, kMax, true, 4611686018427387904, kMax},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto cs = center_span_from(c.start, c.stop);
        ASSERT_EQ(cs.has_value(), c.some);
        if (cs) {
            EXPECT_EQ(cs->center, c.center);
            EXPECT_EQ(cs->span, c.span);
        }
    }
}

TEST(SweepFields, StartStopNeverLeavesTheRange) {
    struct Case {
        const char *name;
        int64_t center, span;
        bool some;
        int64_t start, stop;
    };
    // For centre 1 and span 3 the edges are -0.5 and 2.5, which round to 0 and 2, so the start is
    // accepted. kMax with span 2 would stop at kMax + 1, which is 2^63 and one too many.
    const Case cases[] = {
        {"usual", 15500000, 29000000, true, 1000000, 30000000},
        {"negative start", 1000000, 4000000, false, 0, 0},
        {"start of -0.5 rounds to 0", 1, 3, true, 0, 2},
        {"start of -1.5 rounds to -2", 1, 5, false, 0, 0},
        {"start of -0.5, stop 4.5 rounds to 4", 2, 5, true, 0, 4},
        {"stop beyond int64", 9000000000000000000, 9000000000000000000, false, 0, 0},
        {"stop at 2^63", kMax, 2, false, 0, 0},
        {"centre not a frequency", -1, 100, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto se = start_stop_from(c.center, c.span);
        ASSERT_EQ(se.has_value(), c.some);
        if (se) {
            EXPECT_EQ(se->start, c.start);
            EXPECT_EQ(se->stop, c.stop);
        }
    }
}

TEST(SweepFields, StepLabelAtTheEdges) {
    // value_or turns a missing label into "none", so a failure prints readable text instead of
    // dereferencing an empty optional.
    EXPECT_EQ(step_label_text(29000000, "1").value_or("none"), "290.0kHz/step");
    EXPECT_FALSE(step_label_text(-1, "1").has_value());
    EXPECT_FALSE(step_label_text(29000000, "1a").has_value());
    EXPECT_FALSE(step_label_text(29000000, "0").has_value());
    // Huge spans and counts give a text, never an overflow.
    EXPECT_TRUE(step_label_text(9000000000000000000, "1").has_value());
    // The segment count itself is beyond the int64 range here, and a label is still expected.
    EXPECT_TRUE(step_label_text(kMax, "99999999999999999999999").has_value());
}

} // namespace
