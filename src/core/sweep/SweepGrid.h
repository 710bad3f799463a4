// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The segment grid of a sweep: n segments of `points` points (101 unless the analyser takes
// more) on one grid of `step` Hz starting at `start`; segment i runs from
// start + i*points*step to that + (points-1)*step.
//
// A log grid instead lays each linear segment between two points of a true logarithmic grid of
// segments*points points, with at least as many segments as keep every point within
// kLogGridTolerance of its logarithmic place.
struct SweepGrid {
    int64_t start = 0;
    int64_t step = 0;
    int segments = 1;
    int points = 101;
    // Log grids only: each segment's own start and step.
    std::vector<std::pair<int64_t, int64_t>> logSegments;

    static SweepGrid make(int64_t start, int64_t stop, int segments, int points = 101);
    // A log grid from start to stop with at least `segments` segments (at most `maxSegments`);
    // a linear one where no log grid fits (a start of 0, an empty range, steps below 1 Hz).
    static SweepGrid makeLog(int64_t start, int64_t stop, int segments, int points = 101,
                             int maxSegments = 10000);
    int64_t segmentStart(int i) const {
        return logSegments.empty() ? start + int64_t(i) * points * step
                                   : logSegments[size_t(i)].first;
    }
    int64_t segmentStep(int i) const {
        return logSegments.empty() ? step : logSegments[size_t(i)].second;
    }
    int64_t segmentStop(int i) const {
        return segmentStart(i) + int64_t(points - 1) * segmentStep(i);
    }
    bool isLog() const { return !logSegments.empty(); }
    // Every frequency of the grid, in order.
    std::vector<int64_t> frequencies() const;
};

// Largest relative distance of a log grid's point from its place on a true log grid.
constexpr double kLogGridTolerance = 0.01;
// The largest relative distance of `grid`'s points from the true log grid between its first
// and last point (0 for fewer than 3 points).
double log_grid_deviation(const SweepGrid &grid);

// Drops outliers from a point's readings: for each point index on its own, `count` times the
// reading farthest from the first mean goes (ties: the earliest; a reading at the mean never
// goes; at least one reading always stays). Readings are lists of (re, im) of equal length;
// returns, per point, the readings kept.
using Pair = std::pair<double, double>;
std::vector<std::vector<Pair>> truncate_readings(const std::vector<std::vector<Pair>> &readings,
                                                 int count);

// Mean of the kept readings per point.
std::vector<Pair> average_points(const std::vector<std::vector<Pair>> &perPoint);
