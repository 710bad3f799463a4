// SPDX-License-Identifier: GPL-3.0-or-later
// Pure chart computations, without any window.
#include "QtPrinters.h"

#include "gui/charts/ChartScales.h"
#include "gui/charts/MagnitudeChart.h"

#include <gtest/gtest.h>

namespace {

// Trailing zeros and a bare decimal point are dropped, so 50500 reads 50.5k and 50000 reads 50k.
// Rounding happens within the chosen unit: 4999999 is 4.999999M and comes out as 5M, while 49999
// still keeps its three decimals as 49.999k. A negative value keeps its sign and is scaled by its
// magnitude.
TEST(ChartScales, ShortenFrequency) {
    const struct {
        int64_t f;
        const char *text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {49999, "49.999k"},
        {50000, "50k"},
        {50500, "50.5k"},
        {1000000, "1M"},
        {4999999, "5M"},
        {5000000, "5M"},
        {7100000, "7.1M"},
        {14350000, "14.35M"},
        {144000000, "144M"},
        {433900000, "433.9M"},
        {1500000000, "1.5G"},
        {-2000000, "-2M"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortenFrequency(c.f), c.text) << c.f;
}

// The text depends on how the number was made and not only on its value: -80 made as whole has no
// decimals, the same -80 made as real keeps one.
TEST(ChartScales, NumberTextIntegersAndReals) {
    EXPECT_EQ(ChartNumber::whole(-80).text(), "-80");
    EXPECT_EQ(ChartNumber::real(-80).text(), "-80.0");
    EXPECT_EQ(ChartNumber::real(14.35).text(), "14.35");
    // An integer zero made by a ceiling of a negative number is never "-0".
    EXPECT_EQ(ChartNumber::whole(10 * std::ceil(-0.31)).text(), "0");
    // 1e20 is beyond a 64-bit integer, whose largest value is about 9.2e18, so the digits cannot
    // come from a conversion to one.
    EXPECT_EQ(ChartNumber::whole(1e20).text(), "100000000000000000000");
}

// Up to a magnitude of 100 there are at most two decimals and at least one, except that an exact
// zero is a plain 0; 150 and -2500.4 lose their decimals. 0.001 rounds to 0.00 and is trimmed to
// 0.0. The double nearest to 2.005 lies just below it, so it rounds down to 2.00.
TEST(ChartScales, TickValueText) {
    const struct {
        double v;
        const char *text;
    } cases[] = {{0, "0"},       {1.25, "1.25"}, {-0.333333, "-0.33"}, {10, "10.0"},
                 {12.5, "12.5"}, {100, "100.0"}, {150, "150"},         {-2500.4, "-2500"},
                 {0.001, "0.0"}, {2.005, "2.0"}};
    for (const auto &c : cases)
        EXPECT_EQ(tickValueText(c.v), c.text) << c.v;
}

TEST(ChartScales, PixelRoundingTiesToEvenAndSaturates) {
    EXPECT_EQ(roundPixel(62.5), 62);
    EXPECT_EQ(roundPixel(63.5), 64);
    EXPECT_EQ(roundPixel(-0.5), 0);
    // Converting NaN or a huge double straight to int is undefined in C++. These results must be
    // defined and far off the image, NaN on the negative side and 1e300 on the positive.
    EXPECT_LT(roundPixel(std::nan("")), -1000000);
    EXPECT_GT(roundPixel(1e300), 1000000);
    // Truncation goes towards zero, so a negative position moves right: -16.9 gives -16, not -17.
    EXPECT_EQ(truncPixel(-16.9), -16);
}

// 100 MHz over 250 pixels is 400 kHz a pixel, starting at column 30. 51 MHz is half the span: 30 +
// 125 = 155, and frequencyAt takes column 155 back to the same value. Column 0 is 30 pixels left
// of the area, which unlimited means 12 MHz below the start, a negative frequency.
TEST(ChartScales, FrequencyAxisLinear) {
    FrequencyAxis axis{30, 250, 300, 1000000, 101000000, false};
    EXPECT_EQ(axis.xOf(1000000), 30);
    EXPECT_EQ(axis.xOf(101000000), 280);
    EXPECT_EQ(axis.xOf(51000000), 155);
    EXPECT_EQ(axis.frequencyAt(155), 51000000);
    EXPECT_EQ(axis.frequencyAt(30), 1000000);
    // Limited to the span outside the area, unlimited it extrapolates.
    EXPECT_EQ(axis.frequencyAt(0), 1000000);
    EXPECT_EQ(axis.frequencyAt(300), 101000000);
    EXPECT_EQ(axis.frequencyAt(0, false), 1000000 - 12000000);
}

// Two decades over 200 pixels make 100 pixels a decade. Column 80 is 50 pixels in, half a decade
// above 1 MHz, and 3162277.66 is rounded to the nearest hertz.
TEST(ChartScales, FrequencyAxisLogarithmic) {
    FrequencyAxis axis{30, 200, 250, 1000000, 100000000, true};
    EXPECT_EQ(axis.xOf(1000000), 30);
    EXPECT_EQ(axis.xOf(10000000), 130); // one decade of two
    EXPECT_EQ(axis.xOf(100000000), 230);
    EXPECT_EQ(axis.frequencyAt(130), 10000000);
    EXPECT_EQ(axis.frequencyAt(80), 3162278); // 10^6.5
}

// With start equal to stop there is no scale to divide by. The column is then half of the third
// field, 301 / 2 = 150, and not the centre of the plot area, which would be 30 + 125 = 155. The
// way back has no answer and returns -1.
TEST(ChartScales, EmptySpanPutsEverythingInTheMiddle) {
    FrequencyAxis axis{30, 250, 301, 5000000, 5000000, false};
    EXPECT_EQ(axis.xOf(5000000), 150);
    EXPECT_EQ(axis.xOf(1), 150);
    EXPECT_EQ(axis.frequencyAt(100), -1);
}

// The second argument is the near point and the third the far one that may lie outside. Only the
// far point's height decides the edge. In the first case the segment falls from 50 to 10 and
// crosses row 30 after 20 of 40 rows, so x is halfway between 100 and 120.
TEST(ChartScales, ClipToTheTopBottomOrNotAtAll) {
    const PlotArea area{30, 30, 250, 250};
    // Above: meets the top edge line halfway.
    EXPECT_EQ(clipToEdge(area, QPointF(100, 50), QPointF(120, 10)), QPointF(110, 30));
    // Below: meets the bottom edge line.
    EXPECT_EQ(clipToEdge(area, QPointF(100, 270), QPointF(100, 290)), QPointF(100, 280));
    // The intersection may lie outside the area's columns; it is used unchanged.
    EXPECT_EQ(clipToEdge(area, QPointF(40, 40), QPointF(0, 20)), QPointF(20, 30));
    // Outside only to a side: the segment shrinks to the point itself.
    EXPECT_EQ(clipToEdge(area, QPointF(270, 100), QPointF(300, 120)), QPointF(270, 100));
    // Parallel to the edge cannot happen with the far point above or below, except for a
    // zero-length direction, which gives the point itself.
    EXPECT_EQ(clipToEdge(area, QPointF(100, 20), QPointF(100, 20)), QPointF(100, 20));
}

TEST(ChartScales, FrequencyTicksOnOneTwoFiveSteps) {
    const struct {
        int64_t fstart, fstop;
        int width;
        const char *inner; // the labels between the two ends
    } cases[] = {
        {1000000, 101000000, 250, "20M 40M 60M 80M"},
        {1000000, 900000000, 250, "200M 400M 600M"},
        {50000, 1500000000, 1200,
         "100M 200M 300M 400M 500M 600M 700M 800M 900M 1G 1.1G 1.2G "
         "1.3G 1.4G"},
        {144000000, 146000000, 250, "144.5M 145M 145.5M"},
        {1000000, 2000000, 400, "1.2M 1.4M 1.6M 1.8M"},
        {10, 20, 250, "12 14 16 18"},
    };
    // In the second case 800M is missing from the labels on purpose. Its tick would be at 30 + 250
    // * 799 / 899 = 252, and four characters of 7 pixels would end its label at 252 - 20 + 28 =
    // 260, just where the stop label begins (280 - 20).
    for (const auto &c : cases) {
        const FrequencyAxis axis{30, c.width, c.width + 50, c.fstart, c.fstop, false};
        const auto ticks = frequencyTicks(axis);
        // This has to stop the test, since front() and back() on an empty list are undefined.
        ASSERT_GE(ticks.size(), 2u);
        EXPECT_EQ(ticks.front().text, shortenFrequency(c.fstart));
        EXPECT_EQ(ticks.back().pos, 30 + c.width);
        EXPECT_EQ(ticks.back().text, shortenFrequency(c.fstop));
        QStringList inner;
        // The two ends are checked above and may be off the step, so only the ticks between them
        // are compared.
        for (size_t i = 1; i + 1 < ticks.size(); ++i)
            inner << ticks[i].text;
        EXPECT_EQ(inner.join(QLatin1Char(' ')).toStdString(), c.inner) << c.fstart;
        // Labels (from 20 pixels left of their tick, 7 pixels a character) never touch.
        for (size_t i = 1; i < ticks.size(); ++i)
            EXPECT_GT(ticks[i].pos - 20, ticks[i - 1].pos - 20 + 7 * ticks[i - 1].text.size())
                << ticks[i].text.toStdString();
    }
    // Below 100 pixels only the start label.
    EXPECT_EQ(frequencyTicks({30, 99, 150, 1000000, 101000000, false}).size(), 1u);
}

// 250 pixels at 50 a line leave room for five steps: 0...40 needs at least 8, which goes up to 10,
// and 0...13.33 needs 2.67, which goes up to 5. Angles use 90 where 1-2-5 steps would give 100.
// The range's own ends get no tick, and an empty or NaN range gets none at all.
TEST(ChartScales, ValueTicksOnOneTwoFiveSteps) {
    const struct {
        double lo, hi;
        int height;
        bool angles;
        const char *labels;
    } cases[] = {
        {-180, 180, 250, true, "-90 0 90"},
        {1, 3, 250, false, "1.5 2.0 2.5"},
        {0, 40, 250, false, "10 20 30"},
        {-1, 1, 250, false, "-0.5 0 0.5"},
        {0, 1e-3, 250, false, "0.0002 0.0004 0.0006 0.0008"},
        {-0.01, 0.01, 250, false, "-0.005 0 0.005"},
        {0, 13.33, 250, false, "5 10"},
        {5, 5, 250, false, ""},
        {0, NAN, 250, false, ""},
    };
    for (const auto &c : cases) {
        const ValueTicks t = valueTicks(c.lo, c.hi, c.height, 50, c.angles);
        QStringList labels;
        // The text comes from the tick set, not from tickValueText, which would turn 0.0002 into
        // 0.0.
        for (double v : t.values)
            labels << t.text(v);
        EXPECT_EQ(labels.join(QLatin1Char(' ')).toStdString(), c.labels) << c.lo << " " << c.hi;
    }
    // The step is rounded up, never down, so lines cannot come closer than asked; a value already
    // on a 1-2-5 step stays as it is.
    for (double v : {0.3, 1.0, 7.0, 13.33, 2e9})
        EXPECT_GE(niceStep(v), v);
    EXPECT_EQ(niceStep(13.33), 20);
    EXPECT_EQ(niceStep(0.3), 0.5);
    EXPECT_EQ(niceStep(1), 1);
}

TEST(ChartScales, DegenerateRangesAreSmallAndSymmetric) {
    const struct {
        double min, max;
        const char *lo, *hi;
    } dB[] = {
        {0, 0, "-10", "10"},       // an ideal thru's gain
        {-20, -20, "-30", "-10"},  // one value on a multiple of ten
        {100, -100, "-100", "0"},  // no finite value (an ideal open's gain)
        {-43.2, -3.1, "-50", "0"}, // an ordinary sweep keeps its snapped range
    };
    for (const auto &c : dB) {
        const SnappedRange r = snapOutwardTo10(c.min, c.max);
        EXPECT_EQ(r.min.text().toStdString(), c.lo);
        EXPECT_EQ(r.max.text().toStdString(), c.hi);
        EXPECT_LT(r.min.value, r.max.value);
    }
    // The half width in these rows is a tenth of the magnitude taken up to a nice step: 50 gives
    // 5, and 0.3 gives 0.03, which becomes 0.05. Zero has no magnitude to scale by, so like NaN
    // and infinity it gets -1...1.
    const struct {
        double v, lo, hi;
    } values[] = {{0, -1, 1},        {50, 45, 55}, {-50, -55, -45},
                  {0.3, 0.25, 0.35}, {NAN, -1, 1}, {INFINITY, -1, 1}};
    for (const auto &c : values) {
        const ValueRange r = degenerateRange(c.v);
        EXPECT_DOUBLE_EQ(r.min, c.lo) << c.v;
        EXPECT_DOUBLE_EQ(r.max, c.hi) << c.v;
    }
}

TEST(ChartScales, DbGridOfATypicalSweep) {
    const SnappedRange r = snapOutwardTo10(-43.2, -3.1);
    EXPECT_EQ(r.min.text(), "-50");
    EXPECT_EQ(r.max.text(), "0");
    const DbGrid g = dbGrid(r.min, r.max, r.max - r.min, 30, 250);
    EXPECT_EQ(g.step, 10);
    ASSERT_EQ(g.ticks.size(), 5u);
    const char *labels[] = {"-40", "-30", "-20", "-10", ""};
    // These rows are mirrored about the area, so 280 - row + 30 turns 80 into 230, the place of
    // -40 dB: 30 + 250 * 40 / 50. The ticks run upwards from the first step above the minimum, and
    // the one at the maximum has no label.
    const int rows[] = {80, 130, 180, 230, 280};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(g.ticks[i].text, labels[i]);
        EXPECT_EQ(g.ticks[i].pos, 280 - rows[i] + 30);
    }
}

// The count is the span divided by the step, because the maximum has a line and the minimum has
// none: 1.5 dB in steps of 0.1 makes 15. A span of 4e9 in steps of 10 would make 400 million
// lines, hence the limit checked at the end.
TEST(ChartScales, DbGridStepsBySpan) {
    const struct {
        double min, max, step;
        size_t count;
        const char *firstLabel;
    } cases[] = {
        {-9, 0, 1, 9, "-8"},        {-20, 0, 5, 4, "-15"},   {-10, 0, 2, 5, "-8"},
        {-1.5, 0, 0.1, 15, "-1.4"}, {-3, 0, 0.5, 6, "-2.5"}, {-80, 10, 10, 9, "-70"},
    };
    for (const auto &c : cases) {
        const DbGrid g = dbGrid(c.min, c.max, c.max - c.min, 30, 250);
        EXPECT_EQ(g.step, c.step) << c.min;
        EXPECT_EQ(g.ticks.size(), c.count) << c.min;
        ASSERT_FALSE(g.ticks.empty());
        EXPECT_EQ(g.ticks[0].text, c.firstLabel) << c.min;
    }
    // An absurd typed span stays a bounded number of lines.
    EXPECT_LE(dbGrid(-2e9, 2e9, 4e9, 30, 250).ticks.size(), 1000u);
}

TEST(ChartScales, WheelZoomOneNotchInAndOut) {
    const PlotArea area{30, 30, 250, 250};
    ZoomCorners c{};
    // In about the centre: a tenth off each axis, split evenly.
    ASSERT_TRUE(wheelZoomCorners(area, 120, 155, 155, true, true, &c));
    // A tenth of 250 is 25, or 12.5 a side: 42.5 and 267.5, both truncated.
    EXPECT_EQ(c.x1, 42);
    EXPECT_EQ(c.y1, 42);
    EXPECT_EQ(c.x2, 267);
    EXPECT_EQ(c.y2, 267);
    // Out: a ninth added.
    ASSERT_TRUE(wheelZoomCorners(area, -120, 155, 155, true, true, &c));
    // A ninth undoes a tenth, since 0.9 * 10 / 9 is 1. Here it is 27.8 pixels, 13.9 a side, so the
    // corners lie outside the area: 16.1 and 293.9, truncated.
    EXPECT_EQ(c.x1, 16);
    EXPECT_EQ(c.x2, 293);
    // At the left edge the left side stays where it is.
    ASSERT_TRUE(wheelZoomCorners(area, 120, 30, 155, true, false, &c));
    // The pointer's place in the area splits the change, so at the left edge all 25 pixels come
    // off the right. The vertical axis is switched off and keeps its full extent.
    EXPECT_EQ(c.x1, 30);
    EXPECT_EQ(c.x2, 255);
    EXPECT_EQ(c.y1, 30);
    EXPECT_EQ(c.y2, 280);
    // A wheel delta of zero is no zoom, and the return value says so.
    EXPECT_FALSE(wheelZoomCorners(area, 0, 155, 155, true, true, &c));
}

// A band open to the left begins at column 31, clear of the axis line at 30, and one that starts
// exactly at the first frequency is treated the same way. A band that covers the whole span is not
// shaded, just like one outside it; both give a null rectangle.
TEST(ChartScales, BandShadingCases) {
    const FrequencyAxis axis{30, 250, 300, 1000000, 101000000, false};
    const PlotArea area{30, 30, 250, 250};
    const struct {
        const char *what;
        int64_t start, end;
        QRect rect;
    } cases[] = {
        {"inside", 11000000, 51000000, QRect(55, 30, 100, 250)},
        {"only start inside", 51000000, 200000000, QRect(155, 30, 125, 250)},
        {"only end inside", 0, 51000000, QRect(31, 30, 124, 250)},
        {"covers the span", 0, 200000000, QRect()},
        {"ends exactly at fstop", 51000000, 101000000, QRect(155, 30, 125, 250)},
        {"starts exactly at fstart", 1000000, 51000000, QRect(31, 30, 124, 250)},
        {"outside", 200000000, 300000000, QRect()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bandRect(axis, area, {QStringLiteral("b"), c.start, c.end}), c.rect) << c.what;
}

// The top is never below 1 and otherwise goes up to the next tenth, 1.23 to 1.3. A whole top is
// written without decimals, as 2.
TEST(ChartScales, MagnitudeRangeFitsTheMeasurement) {
    const struct {
        double maximum;
        const char *top;
    } cases[] = {{0, "1"}, {0.3, "1"}, {1.0, "1"}, {1.23, "1.3"}, {2.0, "2"}, {-1e300, "1"}};
    for (const auto &c : cases) {
        const SnappedRange r = MagnitudeChart::magnitudeRange(c.maximum);
        EXPECT_EQ(r.min.text(), "0");
        EXPECT_EQ(r.max.text(), c.top) << c.maximum;
    }
}

} // namespace
