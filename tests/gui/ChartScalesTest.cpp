// Pure chart computations, without any window.
#include "QtPrinters.h"

#include "gui/charts/ChartScales.h"
#include "gui/charts/MagnitudeChart.h"

#include <gtest/gtest.h>

namespace {

TEST(ChartScales, ShortenFrequency) {
    const struct {
        int64_t f;
        const char *text;
    } cases[] = {
        {0, "0"},
        {49999, "49999"},
        {50000, "50k"},
        {50500, "50k"},
        {51500, "52k"},
        {1000000, "1000k"},
        {4999999, "5000k"},
        {5000000, "5.0M"},
        {7100000, "7.1M"},
        {14350000, "14.35M"},
        {50000000, "50.0M"},
        {144000000, "144.0M"},
        {433900000, "433.9M"},
        {1500000000, "1500.0M"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortenFrequency(c.f), c.text) << c.f;
}

TEST(ChartScales, NumberTextIntegersAndReals) {
    EXPECT_EQ(ChartNumber::whole(-80).text(), "-80");
    EXPECT_EQ(ChartNumber::real(-80).text(), "-80.0");
    EXPECT_EQ(ChartNumber::real(14.35).text(), "14.35");
    // An integer zero made by a ceiling of a negative number is never "-0".
    EXPECT_EQ(ChartNumber::whole(10 * std::ceil(-0.31)).text(), "0");
    EXPECT_EQ(ChartNumber::whole(1e20).text(), "100000000000000000000");
}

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
    EXPECT_LT(roundPixel(std::nan("")), -1000000);
    EXPECT_GT(roundPixel(1e300), 1000000);
    EXPECT_EQ(truncPixel(-16.9), -16);
}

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

TEST(ChartScales, FrequencyAxisLogarithmic) {
    FrequencyAxis axis{30, 200, 250, 1000000, 100000000, true};
    EXPECT_EQ(axis.xOf(1000000), 30);
    EXPECT_EQ(axis.xOf(10000000), 130); // one decade of two
    EXPECT_EQ(axis.xOf(100000000), 230);
    EXPECT_EQ(axis.frequencyAt(130), 10000000);
    EXPECT_EQ(axis.frequencyAt(80), 3162278); // 10^6.5
}

TEST(ChartScales, EmptySpanPutsEverythingInTheMiddle) {
    FrequencyAxis axis{30, 250, 301, 5000000, 5000000, false};
    EXPECT_EQ(axis.xOf(5000000), 150);
    EXPECT_EQ(axis.xOf(1), 150);
    EXPECT_EQ(axis.frequencyAt(100), -1);
}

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

TEST(ChartScales, FrequencyTicks) {
    FrequencyAxis axis{30, 250, 300, 1000000, 101000000, false};
    const auto ticks = frequencyTicks(axis);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].pos, 30);
    EXPECT_EQ(ticks[0].text, "1000k");
    EXPECT_EQ(ticks[1].pos, 155);
    EXPECT_EQ(ticks[1].text, "51.0M");
    EXPECT_EQ(ticks[2].pos, 280);
    EXPECT_EQ(ticks[2].text, "101.0M");
    // Below 100 pixels only the start label.
    axis.width = 99;
    EXPECT_EQ(frequencyTicks(axis).size(), 1u);
}

TEST(ChartScales, DbGridOfATypicalSweep) {
    const SnappedRange r = snapOutwardTo10(-43.2, -3.1);
    EXPECT_EQ(r.min.text(), "-50");
    EXPECT_EQ(r.max.text(), "0");
    const DbGrid g = dbGrid(r.min, r.max, r.max - r.min, 30, 250);
    EXPECT_EQ(g.step, 10);
    ASSERT_EQ(g.ticks.size(), 5u);
    const char *labels[] = {"-40", "-30", "-20", "-10", ""};
    const int rows[] = {80, 130, 180, 230, 280};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(g.ticks[i].text, labels[i]);
        EXPECT_EQ(g.ticks[i].pos, 280 - rows[i] + 30);
    }
}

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
    EXPECT_EQ(c.x1, 42);
    EXPECT_EQ(c.y1, 42);
    EXPECT_EQ(c.x2, 267);
    EXPECT_EQ(c.y2, 267);
    // Out: a ninth added.
    ASSERT_TRUE(wheelZoomCorners(area, -120, 155, 155, true, true, &c));
    EXPECT_EQ(c.x1, 16);
    EXPECT_EQ(c.x2, 293);
    // At the left edge the left side stays where it is.
    ASSERT_TRUE(wheelZoomCorners(area, 120, 30, 155, true, false, &c));
    EXPECT_EQ(c.x1, 30);
    EXPECT_EQ(c.x2, 255);
    EXPECT_EQ(c.y1, 30);
    EXPECT_EQ(c.y2, 280);
    EXPECT_FALSE(wheelZoomCorners(area, 0, 155, 155, true, true, &c));
}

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
