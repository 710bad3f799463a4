// SPDX-License-Identifier: GPL-3.0-or-later
// Trace math against a memory: the memory between its points, missing where it has no value,
// and no infinity or division by zero leaking into a chart.
#include "core/rf/TraceMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TraceMath, DifferenceAndQuotientTable) {
    const double nan = std::nan("");
    // As complex numbers the memory is 1, j, 0 and a missing value. Halfway between the first two,
    // at 150 Hz, it is 0.5 + 0.5j, so 1 + j less the memory leaves 0.5 + 0.5j.
    const DatapointList memory = {{100, 1.0, 0.0}, {200, 0.0, 1.0}, {300, 0.0, 0.0}, {400, nan, 0}};
    struct Case {
        const char *name;
        Datapoint point;
        TraceOperation op;
        double re, im; // NaN: missing
    };
    // A zero memory spoils only the quotient; the difference stays an ordinary value. At 350 Hz
    // one missing neighbour is enough to make the result missing, and outside 100 to 400 Hz the
    // memory is not extended.
    const std::vector<Case> cases = {
        {"on a memory point", {100, 2.0, 0.0}, TraceOperation::Quotient, 2.0, 0.0},
        {"between points", {150, 1.0, 1.0}, TraceOperation::Difference, 0.5, 0.5},
        {"quotient of j", {200, 0.0, 2.0}, TraceOperation::Quotient, 2.0, 0.0},
        {"over a zero memory", {300, 1.0, 0.0}, TraceOperation::Quotient, nan, nan},
        {"less a zero memory", {300, 1.0, 0.0}, TraceOperation::Difference, 1.0, 0.0},
        {"beside a missing memory point", {350, 1.0, 0.0}, TraceOperation::Difference, nan, nan},
        {"below the memory", {50, 1.0, 0.0}, TraceOperation::Difference, nan, nan},
        {"above the memory", {500, 1.0, 0.0}, TraceOperation::Quotient, nan, nan},
        {"missing sweep point", {100, nan, 0.0}, TraceOperation::Quotient, nan, nan},
        {"infinite sweep point", {100, INFINITY, 0.0}, TraceOperation::Quotient, nan, nan},
        {"just over one", {100, 1.0000001, 0.0}, TraceOperation::Quotient, 1.0000001, 0.0},
    };
    for (const Case &c : cases) {
        const DatapointList out = trace_math({c.point}, memory, c.op);
        // A missing result still occupies its place: one point in gives one point out, at the same
        // frequency.
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0].freq, c.point.freq) << c.name;
        if (std::isnan(c.re)) {
            EXPECT_FALSE(out[0].finite()) << c.name;
        } else {
            EXPECT_NEAR(out[0].re, c.re, 1e-12) << c.name;
            EXPECT_NEAR(out[0].im, c.im, 1e-12) << c.name;
        }
    }
    EXPECT_TRUE(trace_math({}, memory, TraceOperation::Quotient).empty());
    // An empty memory does not shorten the sweep either; its point comes back without a finite
    // value.
    EXPECT_FALSE(trace_math({{100, 1, 0}}, {}, TraceOperation::Quotient)[0].finite());
}

} // namespace
