// SPDX-License-Identifier: GPL-3.0-or-later
// The "step below 1 Hz" check counts the points of the segments actually swept: with larger
// segments a span that 101-point segments can sweep may leave a step that rounds to 0 Hz.
#include "QtPrinters.h"

#include "core/sweep/SweepFields.h"
#include "core/sweep/SweepGrid.h"
#include "core/sweep/SweepLimits.h"

#include <gtest/gtest.h>

namespace {

// Checks that the narrow-span refusal, the sweep grid and the step label all count the points per
// segment they are given. Each table row goes through the shared function and is compared with the
// exact text. In the refusal test the same numbers also build a grid, whose step must be at least
// 1 Hz exactly when no message comes back.
TEST(SweepLimits, StepBelowOneHzCountsThePointsPerSegment) {
    struct Case {
        int64_t start, stop;
        int segments, points;
        QString message; // empty: sweepable
    };
    // The step is the span divided by segments x points - 1. Two segments of 1010 points make 2019
    // steps and just fit 2019 Hz; two of 1001 make 2001 steps and miss 2000 Hz by one. For 10 kHz
    // and 1024 points, 9 segments need 9215 Hz and fit, 10 need 10239 Hz and do not.
    const Case cases[] = {
        {1000000, 1000500, 1, 101, {}},
        {1000000, 1000500, 1, 1024,
         "1.00000MHz to 1.00050MHz is too narrow for 1 segment of 1024 points: the step between "
         "points would fall below 1 Hz (one segment needs a span of at least 1023 Hz)"},
        {1000000, 1001023, 1, 1024, {}},
        {1000000, 1001022, 1, 1024,
         "1.00000MHz to 1.00102MHz is too narrow for 1 segment of 1024 points: the step between "
         "points would fall below 1 Hz (one segment needs a span of at least 1023 Hz)"},
        {1000000, 1010000, 3, 1024, {}},
        {1000000, 1010000, 10, 1024,
         "1.00000MHz to 1.01000MHz is too narrow for 10 segments of 1024 points: the step "
         "between points would fall below 1 Hz (at most 9 segments fit)"},
        {1000000, 1010000, 99, 101, {}},
        {1000000, 1010000, 100, 101,
         "1.00000MHz to 1.01000MHz is too narrow for 100 segments of 101 points: the step "
         "between points would fall below 1 Hz (at most 99 segments fit)"},
        {1000000, 1002019, 2, 1010, {}},
        {1000000, 1002000, 2, 1001,
         "1.00000MHz to 1.00200MHz is too narrow for 2 segments of 1001 points: the step "
         "between points would fall below 1 Hz (at most 1 segment fit)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2, %3 x %4")
                         .arg(c.start)
                         .arg(c.stop)
                         .arg(c.segments)
                         .arg(c.points)
                         .toStdString());
        const QString message =
            sweep_limits::step_below_one_hz(c.start, c.stop, c.segments, c.points);
        EXPECT_EQ(message, c.message);
        // The check and the grid agree: what passes steps at least 1 Hz.
        const SweepGrid grid = SweepGrid::make(c.start, c.stop, c.segments, c.points);
        EXPECT_EQ(grid.step >= 1, message.isEmpty());
    }
    // The default stays 101 points.
    EXPECT_TRUE(sweep_limits::step_below_one_hz(1000000, 1000500, 1).isEmpty());
}

TEST(SweepLimits, StepLabelCountsThePointsPerSegment) {
    struct Case {
        int64_t span;
        const char *segments;
        int points;
        QString text;
    };
    // The divisor is again all points less one: 29 MHz / 100 is 290 kHz, 10.23 MHz / 1023 and
    // 20.47 MHz / 2047 are both 10 kHz.
    const Case cases[] = {
        {29000000, "1", 101, QStringLiteral("290.0kHz/step")},
        {10230000, "1", 1024, QStringLiteral("10.00kHz/step")},
        {20470000, "2", 1024, QStringLiteral("10.00kHz/step")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.points);
        // A label that is not produced shows up as "none" in the failure text instead of an empty
        // optional being read.
        EXPECT_EQ(
            step_label_text(c.span, QString::fromLatin1(c.segments), c.points).value_or("none"),
            c.text);
    }
}

} // namespace
