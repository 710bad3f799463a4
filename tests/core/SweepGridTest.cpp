// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweep/SweepGrid.h"
#include "core/sweep/SegmentCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

TEST(SweepGrid, SegmentsOnOneGrid) {
    struct Case {
        int64_t start, stop;
        int segments;
        int64_t step;
        std::vector<int64_t> segmentStarts;
        int64_t lastPoint;
    };
    // A segment has 101 points, so three have 303 points and 302 steps: 29000000 / 302 = 96026.49,
    // cut to 96026. The second segment starts 101 steps on, at 1000000 + 101 * 96026 = 10698626.
    // The lost fraction leaves the last point at 29999852, 148 Hz short of the stop.
    const Case cases[] = {
        {1000000, 30000000, 1, 290000, {1000000}, 30000000},
        {1000000, 30000000, 3, 96026, {1000000, 10698626, 20397252}, 29999852},
        {1000000, 800000000, 1, 7990000, {1000000}, 800000000},
        // A start above the stop runs downwards.
        {30000000, 1000000, 1, -290000, {30000000}, 1000000},
    };
    for (const Case &c : cases) {
        const SweepGrid g = SweepGrid::make(c.start, c.stop, c.segments);
        EXPECT_EQ(g.step, c.step);
        for (size_t i = 0; i < c.segmentStarts.size(); ++i)
            EXPECT_EQ(g.segmentStart(int(i)), c.segmentStarts[i]);
        EXPECT_EQ(g.segmentStop(c.segments - 1), c.lastPoint);
    }
}

// Larger segments (V2-class analysers) keep one grid: segment i + 1 starts one step after i.
TEST(SweepGrid, LargerSegments) {
    struct Case {
        int points, segments;
        int64_t step, secondStart, lastPoint;
    };
    const Case cases[] = {
        {201, 1, 145000, 0, 30000000},
        {1010, 1, 28741, 0, 29999669},
        {201, 3, 48172, 10682572, 29999544},
        {1024, 2, 14167, 15507008, 29999849},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.points);
        const SweepGrid g = SweepGrid::make(1000000, 30000000, c.segments, c.points);
        EXPECT_EQ(g.step, c.step);
        if (c.segments > 1) {
            EXPECT_EQ(g.segmentStart(1), c.secondStart);
            EXPECT_EQ(g.segmentStart(1), g.segmentStop(0) + g.step);
        }
        EXPECT_EQ(g.segmentStop(c.segments - 1), c.lastPoint);
        EXPECT_LE(g.segmentStop(c.segments - 1), 30000000);
    }
}

TEST(Truncate, DropsFarthestFromFirstMean) {
    using Readings = std::vector<std::vector<Pair>>;
    struct Case {
        const char *name;
        Readings readings; // one point per reading
        int count;
        std::vector<Pair> kept;
    };
    const Case cases[] = {
        {"five readings, two farthest go",
         {{{1, 0}}, {{2, 0}}, {{3, 0}}, {{10, 0}}, {{-6, 0}}},
         2,
         {{1, 0}, {2, 0}, {3, 0}}},
        {"equal distances: the earliest goes",
         {{{1, 0}}, {{-1, 0}}, {{0, 1}}, {{0, -1}}},
         1,
         {{-1, 0}, {0, 1}, {0, -1}}},
        {"a reading at the mean never goes", {{{0, 0}}, {{1, 0}}, {{-1, 0}}}, 3, {{0, 0}}},
        {"all at the mean: nothing goes", {{{2, 2}}, {{2, 2}}}, 1, {{2, 2}, {2, 2}}},
        {"count 0 keeps all", {{{1, 0}}, {{5, 0}}}, 0, {{1, 0}, {5, 0}}},
        {"more than there are: one stays", {{{1, 0}}, {{3, 0}}}, 5, {{3, 0}}},
        // Mean 1.1: after 4 goes, a 0 (distance 1.21) goes before 1.5 (0.16), although 1.5
        // would be farthest from the recomputed mean.
        {"mean not recomputed",
         {{{0, 0}}, {{0, 0}}, {{0, 0}}, {{4, 0}}, {{1.5, 0}}},
         2,
         {{0, 0}, {0, 0}, {1.5, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto kept = truncate_readings(c.readings, c.count);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0], c.kept);
    }
}

TEST(Truncate, ReadingsOfDifferentLengthsUseTheCommonPoints) {
    const std::vector<std::vector<Pair>> readings = {{{1, 1}, {2, 2}, {3, 3}}, {{3, 3}, {4, 4}}};
    // The second reading has only two points, so the third point of the first is left out. The
    // averages are then (1 + 3) / 2 = 2 and (2 + 4) / 2 = 3.
    const auto avg = average_points(truncate_readings(readings, 0));
    ASSERT_EQ(avg.size(), 2u);
    EXPECT_EQ(avg[0], Pair(2, 2));
    EXPECT_EQ(avg[1], Pair(3, 3));
    EXPECT_TRUE(average_points(truncate_readings({}, 1)).empty());
}

// A segment's returned frequencies must be the segment asked for, within the analyser's
// rounding: the stale range of a refused command, a clipped range or a short list are not.
TEST(SegmentCheck, ReturnedFrequenciesMatchTheRequest) {
    const auto grid = [](int64_t first, int64_t step, int count) {
        std::vector<int64_t> f;
        for (int i = 0; i < count; ++i)
            f.push_back(first + i * step);
        return f;
    };
    struct Case {
        const char *name;
        std::vector<int64_t> frequencies;
        int64_t start, stop;
        bool match;
    };
    const Case cases[] = {
        {"exact", grid(1000000, 10000, 101), 1000000, 2000000, true},
        {"rounded by a few Hz", grid(1000003, 9999, 101), 1000000, 2000000, true},
        {"one point Hz apart", grid(100, 1, 101), 100, 200, true},
        {"previous range", grid(3000000, 10000, 101), 1000000, 2000000, false},
        {"stop clipped", grid(1000000, 9000, 101), 1000000, 2000000, false},
        {"one point short", grid(1000000, 10000, 100), 1000000, 1990000, false},
        {"none", {}, 1000000, 2000000, false},
        {"refused huge stop", grid(3000000, 10000, 101), 1000000, 9000000000000000000, false},
        {"hostile values", grid(INT64_MAX - 200, 1, 101), -1000, 1000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString why = segment_mismatch(c.frequencies, c.start, c.stop, 101);
        EXPECT_EQ(why.isEmpty(), c.match) << why.toStdString();
    }
}

// A log sweep: linear segments whose points lie within 1 % of a true log grid, joined in
// order, the segment count raised as far as that needs.
TEST(SweepGrid, LogGridWithinOnePercent) {
    struct Case {
        int64_t start, stop;
        int segments, points, minSegments;
    };
    const Case cases[] = {
        {50000, 900000000, 1, 101, 30},   // four decades and more
        {1000000, 30000000, 1, 101, 11},  // HF
        {1000000, 30000000, 40, 101, 40}, // more segments asked for than needed
        {10000000, 3000000000, 2, 1024, 20},
        {100000000, 101000000, 1, 101, 1}, // a narrow range needs one segment
    };
    for (const Case &c : cases) {
        const SweepGrid g = SweepGrid::makeLog(c.start, c.stop, c.segments, c.points);
        ASSERT_TRUE(g.isLog()) << c.start;
        EXPECT_GE(g.segments, c.minSegments) << c.start;
        EXPECT_LE(log_grid_deviation(g), kLogGridTolerance) << c.start;
        const std::vector<int64_t> f = g.frequencies();
        EXPECT_EQ(f.size(), size_t(g.segments) * size_t(c.points));
        EXPECT_EQ(f.front(), c.start);
        EXPECT_NEAR(double(f.back()), double(c.stop), double(c.stop) * 1e-3);
        EXPECT_TRUE(std::is_sorted(f.begin(), f.end()) &&
                    std::adjacent_find(f.begin(), f.end()) == f.end())
            << c.start;
        // Evenly in log frequency: the first and last segment span the same ratio.
        const auto logSpan = [&](int i) {
            return std::log(double(g.segmentStop(i)) / double(g.segmentStart(i)));
        };
        EXPECT_NEAR(logSpan(0), logSpan(g.segments - 1), 0.02 * logSpan(0)) << c.start;
    }
    // Where no log grid fits, the linear grid stays.
    EXPECT_FALSE(SweepGrid::makeLog(0, 1000000, 1).isLog());
    EXPECT_FALSE(SweepGrid::makeLog(1000000, 1000000, 1).isLog());
    EXPECT_FALSE(SweepGrid::makeLog(1, 300, 1).isLog()); // steps below 1 Hz
}
