// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>

#include <cstdint>
#include <vector>

// Marker searches on one chart's values (see ChartQuantity): the highest or lowest point,
// the next peak either side of a point, and where the values cross a level. Points whose value
// is not a number are skipped; every search returns -1 (or a frequency of -1) when it finds
// nothing.

// How a marker follows each new sweep.
enum class MarkerTracking { Off, Max, Min, Target };

// What a marker searches on and how it tracks; kept with the marker and in the set-up.
struct MarkerSearchSettings {
    MarkerTracking tracking = MarkerTracking::Off;
    QString chart = QStringLiteral("S11 Return Loss");
    // The range searched; 0 and 0 for the whole sweep.
    int64_t fromHz = 0;
    int64_t toHz = 0;
    // Target level in the chart's unit; relative to the reference marker's value when the
    // marker is a delta marker.
    double targetLevel = -3.0;
};

QString tracking_name(MarkerTracking tracking); // "Off", "Max", "Min", "Target"
MarkerTracking tracking_from_name(const QString &name);

// Index of the highest (or lowest) value among the points from `fromHz` to `toHz` (both 0:
// all); the first of equal extremes.
int search_extreme(const DatapointList &points, const std::vector<double> &values, bool highest,
                   int64_t fromHz = 0, int64_t toHz = 0);
// Index of the nearest peak (a point higher than its neighbours, a flat top counting once at
// its first point) after `index` (or before it with `forward` false).
int search_peak(const std::vector<double> &values, int index, bool forward);
// Frequency where the values first cross `level` going from `index` forward (or backward),
// between the two points around the crossing on a straight line; a point exactly at the level
// counts. -1 when they never cross.
double search_crossing(const DatapointList &points, const std::vector<double> &values, int index,
                       double level, bool forward);
