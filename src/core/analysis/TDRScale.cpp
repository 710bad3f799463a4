// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/TDRScale.h"

#include <algorithm>
#include <cmath>

namespace {

// Binary search, so the axis must be ascending. Gives axis.size(), one past the end, when all
// samples lie below the value.
int firstAtLeast(const std::vector<double> &axis, double value) {
    return int(std::lower_bound(axis.begin(), axis.end(), value) - axis.begin());
}

// Truncation toward zero to a whole pixel; a value that is not a number lands off the plot.
int pixel(double v) {
    // NaN is not below 0, so it goes to the positive side along with +infinity.
    if (!std::isfinite(v))
        return v < 0 ? -1000000 : 1000000;
    // Clamped before the cast, because converting a double outside int's range is undefined.
    return int(std::clamp(v, -1e6, 1e6));
}

} // namespace

TDRIndexRange tdr_index_range(const std::vector<double> &distanceAxis, const TDRAxes &axes) {
    const int samples = int(distanceAxis.size());
    if (!axes.fixedSpan)
        return {0, (samples + 1) / 2};
    TDRIndexRange r;
    // The axis is two-way and the settings one-way, hence the factor 2: a 5 m start looks for 10
    // m.
    r.a = firstAtLeast(distanceAxis, 2.0 * axes.minDisplayLength);
    r.b = firstAtLeast(distanceAxis, 2.0 * std::max(0.1, axes.maxDisplayLength));
    // An empty range would make the samples per pixel 0, by which tdr_x divides. With 100 samples
    // and both ends past the axis, a = b = 100 becomes 99 to 100.
    if (r.a == r.b) {
        if (r.b < samples - 1)
            ++r.b;
        else
            --r.a;
    }
    return r;
}

TDRImpedanceRange tdr_impedance_range(const TDRAxes &axes, double minZ, double maxZ) {
    if (axes.fixedValues)
        return {std::max(0.0, axes.minImpedance), std::max(0.1, axes.maxImpedance)};
    // Finite impedances from 40 to 60 ohm give an axis from about 38.1 to 63 ohm.
    return {std::max(0.0, minZ / 1.05), std::min(1000.0, maxZ * 1.05)};
}

int tdr_x(int i, const TDRIndexRange &r, const TDRPlot &plot) {
    // Samples per pixel: sample a falls on the left margin and b on the plot's right edge.
    const double xStep = double(r.b - r.a) / plot.width();
    return plot.leftMargin + pixel((i - r.a) / xStep);
}

int tdr_y(double value, double bottom, double perPixel, const TDRPlot &plot) {
    // Rows grow downward, so the offset is taken from the bottom row. In the default plot that row
    // is 320, and a value 100 above the bottom at 2 per pixel lands on row 270.
    return plot.topMargin + plot.height() - pixel((value - bottom) / perPixel);
}

double tdr_length_at(int x, bool limit, const std::vector<double> &distanceAxis,
                     const TDRAxes &axes, const TDRPlot &plot) {
    if (distanceAxis.empty())
        return 0.0;
    const int dx = x - plot.leftMargin;
    // The automatic axis ends at the middle sample, halved from two-way to one-way, to agree with
    // the half of the samples tdr_index_range shows.
    double start = 0.0, end = distanceAxis[distanceAxis.size() / 2] / 2.0;
    if (axes.fixedSpan) {
        start = axes.minDisplayLength;
        end = axes.maxDisplayLength;
    }
    if (limit && dx < 0)
        return start;
    if (limit && dx > plot.width())
        return end;
    return start + dx * ((end - start) / plot.width());
}

double tdr_value_at(int y, const TDRAxes &axes, const TDRImpedanceRange &autoRange,
                    const TDRPlot &plot) {
    // Pixels above the plot's bottom edge, the reverse of tdr_y: row 320 of the default plot gives
    // 0.
    const int dy = plot.widgetHeight - y - plot.bottomMargin;
    double bottom = autoRange.bottom, top = autoRange.top;
    if (axes.fixedValues) {
        bottom = axes.minImpedance;
        top = axes.maxImpedance;
    }
    return bottom + dy * (top - bottom) / plot.height();
}

int tdr_sample_at(int x, const TDRIndexRange &r, int samples, const TDRPlot &plot) {
    const int dx = x - plot.leftMargin;
    if (dx < 0 || dx > plot.width() || samples <= 0)
        return -1;
    const double xStep = double(r.b - r.a) / plot.width();
    // Beyond the last sample of a fixed axis the marker stays on the last one.
    const double sample = std::nearbyint(r.a + dx * xStep);
    return int(std::clamp(sample, 0.0, double(samples - 1)));
}
