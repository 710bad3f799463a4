// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/TDRScale.h"

#include <gtest/gtest.h>

namespace {

// Two-way distances of 16384 samples 0.012 m apart.
std::vector<double> axis() {
    // The last sample lies at 0.012 x 16383 = 196.596 m two-way, or 98.298 m of cable.
    std::vector<double> d(16384);
    for (size_t k = 0; k < d.size(); ++k)
        d[k] = 0.012 * double(k);
    return d;
}

// The pixel tests below rest on this size: the plot runs from x = 30 to 430 and from y = 20 at the
// top to 320 at the bottom.
TDRPlot plot() {
    TDRPlot p;
    p.widgetWidth = 450; // plot 400 x 300
    p.widgetHeight = 345;
    return p;
}

} // namespace

TEST(TDRScale, IndexRanges) {
    const std::vector<double> d = axis();
    TDRAxes automatic;
    EXPECT_EQ(tdr_index_range(d, automatic).a, 0);
    // Without a fixed span the plot shows the first half of the samples.
    EXPECT_EQ(tdr_index_range(d, automatic).b, 8192);

    struct Case {
        double min, max;
        int a, b;
    };
    // Display lengths are one-way and are doubled before the axis is searched: 1.2 m becomes 2.4
    // m, or index 200. Between two samples the later one is taken, so 0.1003 m, or 16.7 samples,
    // gives 17.
    const std::vector<Case> cases = {
        {0.0, 50.0, 0, 8334}, // 100 m two-way: index 8334 (100.008 m)
        {1.2, 2.4, 200, 400},
        {0.1003, 0.1004, 17, 18},     // narrower than one sample: still one sample
        {0.0, 0.0, 0, 17},            // the end is at least 0.1 m
        {500.0, 600.0, 16383, 16384}, // both beyond the axis: the last sample
    };
    for (const Case &c : cases) {
        TDRAxes fixed;
        fixed.fixedSpan = true;
        fixed.minDisplayLength = c.min;
        fixed.maxDisplayLength = c.max;
        const TDRIndexRange r = tdr_index_range(d, fixed);
        EXPECT_EQ(r.a, c.a) << c.min << ".." << c.max;
        EXPECT_EQ(r.b, c.b) << c.min << ".." << c.max;
    }
}

TEST(TDRScale, ImpedanceRanges) {
    TDRAxes axes;
    // The automatic range leaves 5 % of room: 21 / 1.05 = 20 and 105 x 1.05 = 110.25. It is then
    // held within 0 to 1000 ohm.
    TDRImpedanceRange r = tdr_impedance_range(axes, 21.0, 105.0);
    EXPECT_DOUBLE_EQ(r.bottom, 20.0);
    EXPECT_DOUBLE_EQ(r.top, 110.25);
    r = tdr_impedance_range(axes, -30.0, 5000.0);
    EXPECT_DOUBLE_EQ(r.bottom, 0.0);
    EXPECT_DOUBLE_EQ(r.top, 1000.0);
    axes.fixedValues = true;
    axes.minImpedance = -5.0;
    axes.maxImpedance = 0.0;
    // Fixed limits ignore the measured 21 and 105. A negative bottom becomes 0, and the top stays
    // at least 0.1 so that the scale keeps a height.
    r = tdr_impedance_range(axes, 21.0, 105.0);
    EXPECT_DOUBLE_EQ(r.bottom, 0.0);
    EXPECT_DOUBLE_EQ(r.top, 0.1);
}

TEST(TDRScale, PixelsAndValues) {
    const std::vector<double> d = axis();
    const TDRPlot p = plot();
    const TDRIndexRange r{0, 8192};
    EXPECT_EQ(tdr_x(0, r, p), 30);
    EXPECT_EQ(tdr_x(4096, r, p), 230);
    // 30 + 400 x 8191 / 8192 = 429.95, where rounding would give 430.
    EXPECT_EQ(tdr_x(8191, r, p), 429); // truncated toward zero
    EXPECT_EQ(tdr_y(0.0, 0.0, 1.0, p), 320);
    EXPECT_EQ(tdr_y(150.0, 0.0, 1.0, p), 170);

    TDRAxes automatic;
    EXPECT_DOUBLE_EQ(tdr_length_at(30, false, d, automatic, p), 0.0);
    EXPECT_DOUBLE_EQ(tdr_length_at(430, false, d, automatic, p), d[8192] / 2);
    // With the flag set, a pointer outside the plot reads the nearest edge; without it the scale
    // simply goes on, so x = 0 gives a negative length.
    EXPECT_DOUBLE_EQ(tdr_length_at(500, true, d, automatic, p), d[8192] / 2);
    EXPECT_DOUBLE_EQ(tdr_length_at(0, true, d, automatic, p), 0.0);
    EXPECT_LT(tdr_length_at(0, false, d, automatic, p), 0.0);
    EXPECT_EQ(tdr_length_at(100, false, {}, automatic, p), 0.0);

    TDRAxes fixed;
    fixed.fixedSpan = true;
    fixed.minDisplayLength = 10.0;
    fixed.maxDisplayLength = 30.0;
    // A quarter of the way across: 10 + 0.25 x 20 = 15 m.
    EXPECT_DOUBLE_EQ(tdr_length_at(130, false, d, fixed, p), 15.0);

    fixed.fixedValues = true;
    fixed.minImpedance = 0.0;
    fixed.maxImpedance = 300.0;
    EXPECT_DOUBLE_EQ(tdr_value_at(320, fixed, {}, p), 0.0);
    EXPECT_DOUBLE_EQ(tdr_value_at(20, fixed, {}, p), 300.0);
    EXPECT_DOUBLE_EQ(tdr_value_at(170, automatic, {40.0, 100.0}, p), 70.0);
}

TEST(TDRScale, SampleUnderThePointerStaysInsideTheProfile) {
    const TDRPlot p = plot();
    EXPECT_EQ(tdr_sample_at(30, {0, 8192}, 16384, p), 0);
    EXPECT_EQ(tdr_sample_at(230, {0, 8192}, 16384, p), 4096);
    EXPECT_EQ(tdr_sample_at(29, {0, 8192}, 16384, p), -1);
    EXPECT_EQ(tdr_sample_at(431, {0, 8192}, 16384, p), -1);
    // A fixed axis ending beyond the last sample: its right edge maps past it.
    EXPECT_EQ(tdr_sample_at(430, {16000, 16384}, 16384, p), 16383);
    // An exact half goes to the even sample.
    EXPECT_EQ(tdr_sample_at(31, {0, 20}, 16384, p), 0);
    EXPECT_EQ(tdr_sample_at(33, {0, 20}, 16384, p), 0); // 0.15
    EXPECT_EQ(tdr_sample_at(40, {0, 20}, 16384, p), 0); // 0.5
    // Pixel 40 rules out rounding halves up, which would give 1, and pixel 60 rules out rounding
    // them down, which would also give 1.
    EXPECT_EQ(tdr_sample_at(60, {0, 20}, 16384, p), 2); // 1.5
}
