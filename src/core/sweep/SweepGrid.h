#pragma once

#include <cstdint>
#include <vector>

// The segment grid of a sweep: n segments of `points` points (101 unless the analyser takes
// more) on one grid of `step` Hz starting at `start`; segment i runs from
// start + i*points*step to that + (points-1)*step.
struct SweepGrid {
    int64_t start = 0;
    int64_t step = 0;
    int segments = 1;
    int points = 101;

    static SweepGrid make(int64_t start, int64_t stop, int segments, int points = 101);
    int64_t segmentStart(int i) const { return start + int64_t(i) * points * step; }
    int64_t segmentStop(int i) const { return segmentStart(i) + int64_t(points - 1) * step; }
};

// Drops outliers from a point's readings: for each point index on its own, `count` times the
// reading farthest from the first mean goes (ties: the earliest; a reading at the mean never
// goes; at least one reading always stays). Readings are lists of (re, im) of equal length;
// returns, per point, the readings kept.
using Pair = std::pair<double, double>;
std::vector<std::vector<Pair>> truncate_readings(const std::vector<std::vector<Pair>> &readings,
                                                 int count);

// Mean of the kept readings per point.
std::vector<Pair> average_points(const std::vector<std::vector<Pair>> &perPoint);
