// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/LimitLines.h"

#include <optional>

class FrequencyChart;
class QPainter;

// Draws a frequency chart's limit lines over its values: each segment's upper and lower value
// as a line across its frequencies, a cross on every point outside them, and a PASS or FAIL
// badge in the plot's top right corner for the sweep shown.
class LimitOverlay {
public:
    static void draw(QPainter &painter, const FrequencyChart &chart, const LimitSegments &limits);
    // The pixel row of a value on the chart's value axis, found from its valueAtPosition (any
    // monotonic axis); nullopt when the value lies outside the plot or the axis has no single
    // value.
    static std::optional<int> rowOf(const FrequencyChart &chart, double value);
};
