// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/MarkerSearch.h"

#include <cmath>

// Converts marker tracking modes to and from their names and searches a sweep for marker
// positions. The searches read one value per point, in the order of the points, pass over NaN as
// no value, and give -1 when nothing is found. The extreme and peak searches give an index, while
// the crossing search gives a frequency that may lie between two points.
QString tracking_name(MarkerTracking tracking) {
    switch (tracking) {
    case MarkerTracking::Max:
        return QStringLiteral("Max");
    case MarkerTracking::Min:
        return QStringLiteral("Min");
    case MarkerTracking::Target:
        return QStringLiteral("Target");
    case MarkerTracking::Off:
        break;
    }
    return QStringLiteral("Off");
}

// Compares with tracking_name, so the spellings live in one place. An unknown or empty name means
// Off.
MarkerTracking tracking_from_name(const QString &name) {
    for (MarkerTracking t : {MarkerTracking::Max, MarkerTracking::Min, MarkerTracking::Target})
        if (name == tracking_name(t))
            return t;
    return MarkerTracking::Off;
}

int search_extreme(const DatapointList &points, const std::vector<double> &values, bool highest,
                   int64_t fromHz, int64_t toHz) {
    // A range of 0 to 0 stands for the whole sweep.
    const bool whole = fromHz == 0 && toHz == 0;
    int best = -1;
    for (size_t i = 0; i < values.size() && i < points.size(); ++i) {
        if (std::isnan(values[i]))
            continue;
        if (!whole && (points[i].freq < fromHz || points[i].freq > toHz))
            continue;
        // The strict comparison keeps the first of equal values: for 3, 5, 5 the highest is at
        // index 1.
        if (best < 0 ||
            (highest ? values[i] > values[size_t(best)] : values[i] < values[size_t(best)]))
            best = int(i);
    }
    return best;
}

int search_peak(const std::vector<double> &values, int index, bool forward) {
    const int n = int(values.size());
    // Neighbours that are not numbers are stepped over, so a gap does not make a peak.
    const auto neighbour = [&](int i, int direction) {
        for (int k = i + direction; k >= 0 && k < n; k += direction)
            if (!std::isnan(values[size_t(k)]))
                return k;
        return -1;
    };
    const auto isPeak = [&](int i) {
        if (std::isnan(values[size_t(i)]))
            return false;
        const int before = neighbour(i, -1);
        int after = neighbour(i, 1);
        // A flat top: compare with the first different value after it.
        while (after >= 0 && values[size_t(after)] == values[size_t(i)])
            after = neighbour(after, 1);
        // A flat top counts only at its first point: in 1, 3, 3, 2 index 1 is a peak and index 2
        // is not, as the value before it is equal. The outermost values lack a neighbour and are
        // not peaks.
        return before >= 0 && after >= 0 && values[size_t(before)] < values[size_t(i)] &&
               values[size_t(after)] < values[size_t(i)];
    };
    const int step = forward ? 1 : -1;
    // Starts one step away from `index`, so repeated searches move on from peak to peak.
    for (int i = index + step; i >= 0 && i < n; i += step)
        if (isPeak(i))
            return i;
    return -1;
}

double search_crossing(const DatapointList &points, const std::vector<double> &values, int index,
                       double level, bool forward) {
    const int n = int(std::min(values.size(), points.size()));
    if (index < 0 || index >= n || std::isnan(level))
        return -1;
    const int step = forward ? 1 : -1;
    int previous = -1;
    for (int i = index; i >= 0 && i < n; i += step) {
        const double v = values[size_t(i)];
        if (std::isnan(v))
            continue;
        // A level met exactly at the starting point does not count, so a marker already on a
        // crossing goes on to the next.
        if (v == level && i != index)
            return double(points[size_t(i)].freq);
        if (previous >= 0) {
            const double u = values[size_t(previous)];
            if ((u < level && v > level) || (u > level && v < level)) {
                const double f0 = double(points[size_t(previous)].freq);
                const double f1 = double(points[size_t(i)].freq);
                // An infinite end (a zero gain in dB) puts the crossing on the finite point.
                if (!std::isfinite(u) || !std::isfinite(v))
                    return std::isfinite(u) ? f0 : f1;
                // Linear between the two points: from -2 at 100 Hz to -4 at 200 Hz, level -3 gives
                // 150 Hz. Searching backward, f1 is below f0 and the formula still holds.
                return f0 + (level - u) / (v - u) * (f1 - f0);
            }
        }
        // Holds the last point with a value, so a crossing is also found across a gap.
        previous = i;
    }
    return -1;
}
