// SPDX-License-Identifier: GPL-3.0-or-later
// Phases unwrapped and group delays taken hand-over by hand-over equal a whole pass, and the
// range said to have changed covers every value that did.
#include "SweepSteps.h"

#include "gui/charts/PhaseMath.h"
#include "gui/charts/PhaseUnwrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Compares bits, so 0.0 and -0.0 count as different and no rounding is forgiven, while two NaNs
// match whatever their bits.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

TEST(PhaseUnwrap, HandOversEqualAWholePass) {
    for (const size_t segment : {size_t(5), size_t(61)}) {
        // One object lives through all steps of a segment size, so a mistake in one update is
        // carried into the next and found there.
        PhaseUnwrap kept;
        std::vector<double> before;
        for (const SweepStep &step : sweepSteps(6, segment)) {
            SCOPED_TRACE(step.name + ", segment " + std::to_string(segment));
            const SweepChange said = kept.update(step.s11, step.change);
            const std::vector<double> whole = unwrappedDegrees(step.s11);
            ASSERT_EQ(kept.degrees().size(), whole.size());
            for (size_t i = 0; i < whole.size(); ++i) {
                ASSERT_TRUE(same(kept.degrees()[i], whole[i])) << i;
                // Values that already existed and now differ must lie in the reported range, whose
                // end is exclusive. Newly appended ones are not checked against it.
                if (i < before.size() && !same(before[i], whole[i])) {
                    EXPECT_TRUE(i >= said.from && i < said.to) << i;
                }
            }
            before = whole;
        }
    }
}

TEST(PhaseUnwrap, GroupDelaysOfARangeEqualAWholePass) {
    const DatapointList points = sweepSteps(4, 9).back().s11;
    const std::vector<double> whole = groupDelays(points, false);
    // The filler -1.0 exposes entries that no range wrote.
    std::vector<double> parts(points.size(), -1.0);
    const std::vector<double> phi = unwrappedDegrees(points);
    // The last range may end past the list: ten points would give 0 to 7, then 7 to 14.
    for (size_t from = 0; from < points.size(); from += 7)
        groupDelaysIn(points, phi, false, from, from + 7, parts);
    EXPECT_EQ(parts, whole);
}

} // namespace
