// SPDX-License-Identifier: GPL-3.0-or-later
// Marker searches on plain value tables: extremes within a range, peaks either side, and
// level crossings between points, with missing and infinite values.
#include "core/analysis/MarkerSearch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Gives only the frequencies, 1000 Hz for index 0, 2000 Hz for index 1 and so on. The searches
// take the values from a separate table of the same length.
DatapointList at(size_t n) {
    DatapointList points;
    for (size_t i = 0; i < n; ++i)
        points.emplace_back(int64_t(i + 1) * 1000, 0, 0);
    return points;
}

const double nan = std::nan("");

TEST(MarkerSearch, Extremes) {
    struct Case {
        const char *name;
        std::vector<double> values;
        bool highest;
        int64_t from, to;
        int expected;
    };
    // A range of 0 to 0 means no limit, and -1 means nothing found. From 2000 to 4000 Hz only
    // indices 1 to 3 count, so the 6 at index 3 wins although the 9 at index 0 is higher.
    const std::vector<Case> cases = {
        {"max", {1, 5, 3, 5, 2}, true, 0, 0, 1}, // the first of equal extremes
        {"min", {1, 5, -3, 5, 2}, false, 0, 0, 2},
        {"max in range", {9, 5, 3, 6, 2}, true, 2000, 4000, 3},
        {"nan skipped", {nan, 1, nan}, true, 0, 0, 1},
        {"all nan", {nan, nan}, true, 0, 0, -1},
        {"minus infinity is lowest", {-3, -INFINITY, 0}, false, 0, 0, 1},
        {"range without points", {1, 2, 3}, true, 10000, 20000, -1},
        {"empty", {}, true, 0, 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search_extreme(at(c.values.size()), c.values, c.highest, c.from, c.to),
                  c.expected)
            << c.name;
}

TEST(MarkerSearch, Peaks) {
    struct Case {
        const char *name;
        std::vector<double> values;
        int from;
        bool forward;
        int expected;
    };
    // The search starts beside the given index, so standing on a peak finds the next one. A flat
    // top is reported at its first point. The end value 5 has a neighbour on one side only and is
    // no peak. Across the gap, 2 is compared with 1 and counts as a peak at index 1.
    const std::vector<Case> cases = {
        {"next", {0, 3, 1, 4, 2, 5, 0}, 1, true, 3},
        {"previous", {0, 3, 1, 4, 2, 5, 0}, 5, false, 3},
        {"none after", {0, 3, 1, 4, 2, 5, 0}, 5, true, -1},
        {"flat top counts once", {0, 2, 2, 1, 3, 0}, 0, true, 1},
        {"edge is no peak", {5, 1, 0}, 2, false, -1},
        {"gap stepped over", {0, 2, nan, 1, 3, 0}, 0, true, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search_peak(c.values, c.from, c.forward), c.expected) << c.name;
}

TEST(MarkerSearch, CrossingsBetweenPoints) {
    struct Case {
        const char *name;
        std::vector<double> values;
        int from;
        double level;
        bool forward;
        double expectedHz;
    };
    // The crossing is interpolated linearly: -2 dB at 2000 Hz and -4 dB at 3000 Hz meet -3 dB at
    // 2500 Hz. Across a missing point the line runs from 1000 to 3000 Hz, with the level three
    // quarters of the way. An infinite end can't be interpolated, so the finite point's frequency
    // is the answer. -1 means no crossing.
    const std::vector<Case> cases = {
        {"falling", {0, -2, -4}, 0, -3, true, 2500},
        {"rising backward", {-4, -2, 0}, 2, -3, false, 1500},
        {"exact point", {0, -3, -6}, 0, -3, true, 2000},
        {"never", {0, -1, -2}, 0, -3, true, -1},
        {"infinite end", {0, -INFINITY}, 0, -3, true, 1000},
        {"missing point skipped", {0, nan, -4}, 0, -3, true, 1000 + 2000 * 0.75},
        {"nan level", {0, -4}, 0, nan, true, -1},
        {"start out of range", {0, -4}, 5, -3, true, -1},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(search_crossing(at(c.values.size()), c.values, c.from, c.level, c.forward),
                         c.expectedHz)
            << c.name;
}

TEST(MarkerSearch, TrackingNames) {
    // Each name must read back as the same mode, so that a mode kept as text survives.
    for (MarkerTracking t :
         {MarkerTracking::Off, MarkerTracking::Max, MarkerTracking::Min, MarkerTracking::Target})
        EXPECT_EQ(tracking_from_name(tracking_name(t)), t);
    EXPECT_EQ(tracking_from_name("garbage"), MarkerTracking::Off);
}

} // namespace
