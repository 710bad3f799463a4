// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

// The scales of the TDR chart as pure functions of its axis settings, the plot size and the
// profile: which samples are shown, where a sample is drawn and what a pixel stands for.
// Lengths in metres one-way unless named two-way, impedances in ohms, pixels from the widget's
// top left corner.

struct TDRAxes {
    bool fixedSpan = false;
    double minDisplayLength = 0.0;
    double maxDisplayLength = 50.0;
    bool fixedValues = false;
    double minImpedance = 0.0;
    double maxImpedance = 1000.0;
};

struct TDRPlot {
    int leftMargin = 30;
    int topMargin = 20;
    int rightMargin = 20;
    int bottomMargin = 25;
    int widgetWidth = 350;
    int widgetHeight = 345;
    int width() const { return widgetWidth - leftMargin - rightMargin; }
    int height() const { return widgetHeight - topMargin - bottomMargin; }
};

// Samples a (first) to b (one past the last) of the profile that the length axis shows.
struct TDRIndexRange {
    int a = 0;
    int b = 0;
};

// Fixed axis: from the first sample at least twice the start length away to the first at
// least twice the end length (0.1 m at least), widened to one sample when both coincide;
// automatic: the first half of the samples. `distanceAxis` is two-way and ascending.
TDRIndexRange tdr_index_range(const std::vector<double> &distanceAxis, const TDRAxes &axes);

// Bottom and top of the impedance axis. Automatic: 5 % around the finite impedances seen,
// never below 0 nor above 1000 ohm; the bounds are given as `minZ`, `maxZ`.
struct TDRImpedanceRange {
    double bottom = 0.0;
    double top = 1000.0;
};
TDRImpedanceRange tdr_impedance_range(const TDRAxes &axes, double minZ, double maxZ);

// Pixel column of sample i.
int tdr_x(int i, const TDRIndexRange &r, const TDRPlot &plot);
// Pixel row of a value on a scale of `perPixel` units per pixel above `bottom`.
int tdr_y(double value, double bottom, double perPixel, const TDRPlot &plot);

// The one-way length under pixel column x; held to the axis with `limit`.
double tdr_length_at(int x, bool limit, const std::vector<double> &distanceAxis,
                     const TDRAxes &axes, const TDRPlot &plot);
// The impedance under pixel row y.
double tdr_value_at(int y, const TDRAxes &axes, const TDRImpedanceRange &autoRange,
                    const TDRPlot &plot);
// The sample under pixel column x, held inside the profile; -1 outside the plot.
int tdr_sample_at(int x, const TDRIndexRange &r, int samples, const TDRPlot &plot);
