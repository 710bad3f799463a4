#include "core/sweep/SweepGrid.h"

#include <algorithm>

SweepGrid SweepGrid::make(int64_t start, int64_t stop, int segments, int points) {
    SweepGrid g;
    g.start = start;
    g.segments = std::max(1, segments);
    g.points = std::max(2, points);
    const int64_t span = stop - start;
    // Integer division truncates toward zero, as the analyser's grid needs whole Hz.
    g.step = span / (g.points - 1 + int64_t(g.segments - 1) * g.points);
    return g;
}

std::vector<std::vector<Pair>> truncate_readings(const std::vector<std::vector<Pair>> &readings,
                                                 int count) {
    size_t points = readings.empty() ? 0 : readings.front().size();
    for (const auto &r : readings)
        points = std::min(points, r.size());

    std::vector<std::vector<Pair>> kept(points);
    for (size_t p = 0; p < points; ++p) {
        std::vector<Pair> values;
        values.reserve(readings.size());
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
        const double n = values.empty() ? 1.0 : double(values.size());
        out.emplace_back(re / n, im / n);
    }
    return out;
}
