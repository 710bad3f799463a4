// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweep/SweepGrid.h"

#include <algorithm>
#include <cmath>

// Plans the frequencies of a segmented sweep and reduces repeated readings to one value per point.
// make spaces the points evenly; makeLog starts from that grid and looks for segments that follow
// a logarithmic curve, using log_grid_deviation to judge each try and keeping the even grid where
// no layout works. For averaging, truncate_readings regroups the readings by point and drops
// outliers, in the form average_points takes.
SweepGrid SweepGrid::make(int64_t start, int64_t stop, int segments, int points) {
    SweepGrid g;
    g.start = start;
    g.segments = std::max(1, segments);
    // At least two points keep the divisor below at 1 or more. For 1000000 to 2000000 Hz in 2
    // segments of 101 points it is 201, so the step is 4975 Hz.
    g.points = std::max(2, points);
    const int64_t span = stop - start;
    // Integer division truncates toward zero, as the analyser's grid needs whole Hz.
    g.step = span / (g.points - 1 + int64_t(g.segments - 1) * g.points);
    return g;
}

namespace {

// Segment i of a log grid of `segments` segments: from point i*points to i*points+points-1 of
// the true log grid, the step truncated to whole Hz as the analyser takes it.
std::vector<std::pair<int64_t, int64_t>> logLayout(int64_t start, int64_t stop, int segments,
                                                   int points) {
    std::vector<std::pair<int64_t, int64_t>> out;
    const double total = double(int64_t(segments) * points - 1);
    const double lnRatio = std::log(double(stop) / double(start));
    const auto at = [&](int64_t k) {
        return int64_t(std::llround(double(start) * std::exp(lnRatio * double(k) / total)));
    };
    int64_t previousStop = 0;
    for (int i = 0; i < segments; ++i) {
        // From 100 to 800 Hz in 2 segments of 2 points, the log points are 100, 200, 400 and 800,
        // giving the start and step pairs (100, 100) and (400, 400).
        const int64_t a = at(int64_t(i) * points);
        const int64_t b = at(int64_t(i) * points + points - 1);
        const int64_t step = (b - a) / (points - 1);
        // A step below 1 Hz would repeat frequencies, and a start at or below the previous
        // segment's last point would break the rising order. The empty result makes makeLog fall
        // back to the even grid.
        if (step < 1 || a <= previousStop)
            return {};
        out.emplace_back(a, step);
        previousStop = a + step * (points - 1);
    }
    return out;
}

} // namespace

SweepGrid SweepGrid::makeLog(int64_t start, int64_t stop, int segments, int points,
                             int maxSegments) {
    SweepGrid g = make(start, stop, segments, points);
    if (start <= 0 || stop <= start)
        return g;
    // Each segment's ratio r: a line between two log points strays most in its middle, by
    // (1 + r) / (2 sqrt r) - 1; r = 1.3075 keeps that under 0.9 %, leaving room for whole Hz.
    const double lnR = std::log(1.3075);
    const double lnRatio = std::log(double(stop) / double(start));
    // Solves for the n at which points - 1 steps out of n * points - 1 span the ratio r. From 1 to
    // 10 MHz with 101 points this gives about 8.5, so 9 segments.
    const double wanted = (double(g.points - 1) * lnRatio / lnR + 1.0) / double(g.points);
    int n = std::max(g.segments, int(std::min(std::ceil(wanted), double(maxSegments))));
    n = std::min(std::max(n, 1), std::max(maxSegments, g.segments));
    for (; n <= std::max(maxSegments, g.segments); ++n) {
        SweepGrid log = g;
        log.segments = n;
        log.logSegments = logLayout(start, stop, n, g.points);
        if (log.logSegments.empty())
            return g;
        // At maxSegments the layout is taken even when it strays further than the tolerance.
        if (log_grid_deviation(log) <= kLogGridTolerance || n == maxSegments)
            return log;
    }
    return g;
}

std::vector<int64_t> SweepGrid::frequencies() const {
    std::vector<int64_t> out;
    out.reserve(size_t(segments) * size_t(points));
    for (int i = 0; i < segments; ++i)
        for (int k = 0; k < points; ++k)
            out.push_back(segmentStart(i) + int64_t(k) * segmentStep(i));
    return out;
}

double log_grid_deviation(const SweepGrid &grid) {
    const std::vector<int64_t> f = grid.frequencies();
    if (f.size() < 3 || f.front() <= 0)
        return 0;
    const double lnRatio = std::log(double(f.back()) / double(f.front()));
    double worst = 0;
    for (size_t k = 0; k < f.size(); ++k) {
        // The curve runs between the grid's own first and last frequency, not the requested stop,
        // so 100, 200, 400, 800 deviates by 0.
        const double ideal =
            double(f.front()) * std::exp(lnRatio * double(k) / double(f.size() - 1));
        worst = std::max(worst, std::abs(double(f[k]) - ideal) / ideal);
    }
    return worst;
}

std::vector<std::vector<Pair>> truncate_readings(const std::vector<std::vector<Pair>> &readings,
                                                 int count) {
    // The shortest reading sets the number of points, so r[p] below stays in range.
    size_t points = readings.empty() ? 0 : readings.front().size();
    for (const auto &r : readings)
        points = std::min(points, r.size());

    std::vector<std::vector<Pair>> kept(points);
    for (size_t p = 0; p < points; ++p) {
        std::vector<Pair> values;
        values.reserve(readings.size());
        // The mean is taken once over all readings and stays fixed while outliers go. Values 1, 2
        // and 9 have the mean 4: a count of 1 drops 9, a count of 2 also drops 1.
        double meanRe = 0, meanIm = 0;
        for (const auto &r : readings) {
            values.push_back(r[p]);
            meanRe += r[p].first;
            meanIm += r[p].second;
        }
        meanRe /= double(values.size());
        meanIm /= double(values.size());
        for (int c = 0; c < count && values.size() > 1; ++c) {
            double largest = 0;
            size_t worst = values.size();
            for (size_t k = 0; k < values.size(); ++k) {
                const double dr = values[k].first - meanRe, di = values[k].second - meanIm;
                const double d = dr * dr + di * di;
                if (d > largest) {
                    largest = d;
                    worst = k;
                }
            }
            if (worst == values.size())
                break; // every remaining reading lies at the mean
            values.erase(values.begin() + long(worst));
        }
        kept[p] = std::move(values);
    }
    return kept;
}

std::vector<Pair> average_points(const std::vector<std::vector<Pair>> &perPoint) {
    std::vector<Pair> out;
    out.reserve(perPoint.size());
    for (const auto &values : perPoint) {
        double re = 0, im = 0;
        for (const Pair &v : values) {
            re += v.first;
            im += v.second;
        }
        // A point without readings divides by 1 and comes out as (0, 0).
        const double n = values.empty() ? 1.0 : double(values.size());
        out.emplace_back(re / n, im / n);
    }
    return out;
}
