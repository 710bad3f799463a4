// SPDX-License-Identifier: GPL-3.0-or-later
// Charts drawn from their traces reduced to pixel columns look as a drawing of every point does,
// keep a single-point spike among a million points, and take NaN, infinities, zero and values
// just over 1 on every chart.
#include "GuiTestApp.h"

#include "core/touchstone/ParallelChunks.h"
#include "gui/charts/ChartCatalog.h"
#include "gui/charts/ColumnReduction.h"
#include "gui/charts/LogMagChart.h"
#include "gui/charts/PhaseChart.h"
#include "gui/charts/PixelMask.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

const QColor kTrace(200, 100, 0);

// A reflection that jumps about from point to point (noise far above a pixel).
DatapointList noisy(size_t n) {
    DatapointList list;
    list.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double a = double(i) * 0.05, r = 0.5 + 0.3 * std::sin(double(i) * 0.37);
        list.emplace_back(int64_t(1000000 + 1000 * i), r * std::cos(a), r * std::sin(a));
    }
    return list;
}

// A resonator's reflection: a circle turning twice, with a deep notch.
DatapointList resonator(size_t n) {
    DatapointList list;
    list.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n), a = 4 * M_PI * t;
        const double r = 0.9 - 0.85 * std::exp(-std::pow((t - 0.4) / 0.02, 2));
        list.emplace_back(int64_t(1000000 + 1000 * i), r * std::cos(a), r * std::sin(a));
    }
    return list;
}

QImage draw(FrequencyChart &chart, bool reduced) {
    chart.reduceTraces = reduced;
    return chart_catalog::render(&chart, QSize(300, 300));
}

TEST(ChartReduction, ReducedDrawingMatchesEveryPointAt1010Points) {
    guiTestApp();
    // 1,010 points as the target asks, and 101,000 whose phase wraps round inside a column.
    for (const DatapointList &points : {resonator(1010), noisy(1010), resonator(101000)})
        for (const bool lines : {true, false}) {
            for (const char *kindName :
                 {"S11 Return Loss", "S11 Phase", "S11 VSWR", "S11 R+jX", "|S11|"}) {
                const QString name = QString::fromLatin1(kindName);
                SCOPED_TRACE(name.toStdString() + (lines ? " lines" : " points"));
                std::unique_ptr<Chart> c(chart_catalog::find(name)->create(name));
                auto &chart = static_cast<FrequencyChart &>(*c);
                chart.setSweepColor(kTrace);
                chart.setDrawLines(lines);
                chart.setData(points);
                const QImage full = draw(chart, false), reduced = draw(chart, true);
                ASSERT_EQ(full.size(), reduced.size());
                int differ = 0;
                for (int y = 0; y < full.height(); ++y)
                    for (int x = 0; x < full.width(); ++x)
                        differ += full.pixel(x, y) != reduced.pixel(x, y);
                EXPECT_EQ(differ, 0);
            }
        }
}

TEST(ChartReduction, OneSpikeInAMillionPointsIsDrawn) {
    guiTestApp();
    DatapointList points;
    points.reserve(1000000);
    const double flat = std::pow(10, -40 / 20.0);
    for (int i = 0; i < 1000000; ++i)
        points.emplace_back(int64_t(1000000) + i * 100, flat, 0.0);
    points[654321].re = std::pow(10, -5 / 20.0); // one point at -5 dB
    LogMagChart chart(QStringLiteral("S21 Gain"));
    chart.setSweepColor(kTrace);
    chart.minDisplayValue = ChartNumber::whole(-50);
    chart.maxDisplayValue = ChartNumber::whole(0);
    chart.setFixedValues(true);
    chart.setDrawLines(false);
    chart.setData(points);
    const QImage image = draw(chart, true);
    // -5 dB of a 0..-50 axis: a tenth down the plotting area.
    const int row = chart.topMargin + chart.chartHeight / 10;
    const int column = chart.getXPosition(points[654321]);
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            found = found || image.pixelColor(column + dx, row + dy) == kTrace;
    EXPECT_TRUE(found) << column << "," << row;
    // The automatic range finds it too.
    chart.setFixedValues(false);
    draw(chart, true);
    EXPECT_EQ(chart.maxValue.text(), "0");
    EXPECT_EQ(chart.minValue.text(), "-40");
}

TEST(ChartReduction, RunsKeepTheirEndsAndExtremesAndBreakAtNaN) {
    ColumnReduction r;
    // Columns: 0 0 0 0 0 0 | NaN | 1 1; a smooth run, then the same column after a jump.
    const double values[] = {3, 3.1, 3.2, 3.3, 3.4, 3.5, NAN, 6, 6};
    r.reduce(
        9, [](size_t i) { return i < 6 ? 0 : 1; }, [&](size_t i) { return values[i]; });
    const std::vector<uint32_t> expected{0, 5, 6, 7, 8};
    EXPECT_EQ(r.kept, expected);
    ASSERT_EQ(r.dense.size(), 1u);
    EXPECT_EQ(r.dense[0].lowest, 0u);
    EXPECT_EQ(r.dense[0].highest, 5u);
    EXPECT_EQ(r.dense[0].first, 0u);
    EXPECT_EQ(r.dense[0].last, 5u);
    EXPECT_EQ(r.dense[0].count(), 6u);

    // A jump of more than a quarter of the column's height parts the run in two: the column
    // between them stays empty.
    const double wrap[] = {170, 175, 179, -179, -175, -170};
    r.reduce(
        6, [](size_t) { return 0; }, [&](size_t i) { return wrap[i]; });
    const std::vector<uint32_t> parted{0, 2, 3, 5};
    EXPECT_EQ(r.kept, parted);
    ASSERT_EQ(r.dense.size(), 2u);
    EXPECT_EQ(r.dense[0].last, 2u);
    EXPECT_EQ(r.dense[1].first, 3u);
}

// The search for contiguous runs keeps what the point-by-point walk keeps.
TEST(ChartReduction, ContiguousRunsAreFoundAsTheWalkFindsThem) {
    const struct {
        const char *name;
        std::vector<int> keys;
    } cases[] = {
        {"one run", std::vector<int>(1000, 7)},
        {"runs of one", {0, 1, 2, 3, 4, 5, 6}},
        {"long and short", {0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 9}},
        {"a run of 4097 then one",
         [] {
             std::vector<int> k(4097, 1);
             k.push_back(2);
             return k;
         }()},
    };
    for (const auto &c : cases) {
        std::vector<double> values(c.keys.size());
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = std::sin(double(i) * 1.7) + (i % 13 == 5 ? NAN : 0.0);
        const auto key = [&](size_t i) { return int64_t(c.keys[i]); };
        const auto value = [&](size_t i) { return values[i]; };
        ColumnReduction walk, search;
        walk.reduce(values.size(), key, value);
        search.reduceContiguous(values.size(), key, value);
        EXPECT_EQ(walk.kept, search.kept) << c.name;
        ASSERT_EQ(walk.dense.size(), search.dense.size()) << c.name;
        for (size_t i = 0; i < walk.dense.size(); ++i) {
            EXPECT_EQ(walk.dense[i].first, search.dense[i].first) << c.name;
            EXPECT_EQ(walk.dense[i].lowest, search.dense[i].lowest) << c.name;
        }
    }
}

TEST(ChartReduction, PixelMaskMarksLinesWithinItsGridOnly) {
    PixelMask mask;
    mask.reset(10, 10);
    mask.line(QPoint(-1000000000, 5), QPoint(1000000000, 5)); // far outside: clipped, not walked
    mask.point(QPoint(3, 3));
    mask.point(QPoint(-1, 20));
    const QImage image = mask.image(kTrace, 1, 1);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(image.pixelColor(x, 5), kTrace) << x;
    EXPECT_EQ(image.pixelColor(3, 3), kTrace);
    EXPECT_EQ(image.pixelColor(3, 4).alpha(), 0);
}

// The Smith and polar charts mark their traces on a pixel grid: its picture of a trace covers
// the pixels Qt's own pens cover, points exactly, lines within a pixel (two line drawers may
// round a diagonal's steps differently), and never a pixel away from the trace.
TEST(ChartReduction, PixelMaskDrawsAsQtsPensDo) {
    guiTestApp();
    const DatapointList points = resonator(1010);
    QVector<QPoint> pixels;
    for (const Datapoint &p : points)
        pixels.append(QPoint(int(150 + p.re * 125), int(150 - p.im * 125)));
    const auto on = [](const QImage &image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
               qAlpha(image.pixel(x, y)) != 0;
    };
    const auto near = [&](const QImage &image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (on(image, x + dx, y + dy))
                    return true;
        return false;
    };
    for (const bool lines : {false, true})
        for (const int pointWidth : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(pointWidth) + (lines ? " with lines" : ""));
            QImage qt(300, 300, QImage::Format_ARGB32_Premultiplied);
            qt.fill(Qt::transparent);
            {
                QPainter painter(&qt);
                if (lines) {
                    painter.setPen(QPen(kTrace, 1));
                    painter.drawPolyline(pixels.constData(), pixels.size());
                }
                painter.setPen(QPen(kTrace, pointWidth));
                painter.drawPoints(pixels.constData(), pixels.size());
            }
            PixelMask mask;
            mask.reset(300, 300);
            for (int i = 0; i < pixels.size(); ++i) {
                mask.point(pixels[i]);
                if (lines && i > 0)
                    mask.line(pixels[i - 1], pixels[i]);
            }
            const QImage ours = mask.image(kTrace, 1, pointWidth);
            int covered = 0, differ = 0;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 300; ++x) {
                    const bool a = on(qt, x, y), b = on(ours, x, y);
                    covered += a;
                    differ += a != b;
                    if (a && !b) {
                        EXPECT_TRUE(near(ours, x, y)) << x << "," << y;
                    }
                    if (b && !a) {
                        EXPECT_TRUE(near(qt, x, y)) << x << "," << y;
                    }
                }
            ASSERT_GT(covered, 500);
            if (!lines) {
                EXPECT_EQ(differ, 0);
            }
        }
}

// NaN, infinities, an exact zero and values just over 1 through every chart, lines on: nothing
// crashes, the finite points are drawn and the automatic ranges stay ordered.
// A long sweep is reduced and marked in chunks on several threads: every chart draws exactly
// what one pass draws, NaN, infinities, zeros and values just over 1 included.
TEST(ChartReduction, ChunkedReductionDrawsAsOnePass) {
    guiTestApp();
    DatapointList points = resonator(300000);
    for (size_t i = 0; i < points.size(); i += 7919) {
        const double odd[][2] = {{NAN, 0.1}, {0.2, INFINITY}, {0.0, 0.0}, {1.0000001, 0.0}};
        points[i].re = odd[(i / 7919) % 4][0];
        points[i].im = odd[(i / 7919) % 4][1];
    }
    for (const chart_catalog::Kind &kind : chart_catalog::kinds()) {
        SCOPED_TRACE(kind.name.toStdString());
        const auto picture = [&](size_t chunks) {
            ParallelChunks::forceChunks(chunks);
            std::unique_ptr<Chart> chart(kind.create(kind.name));
            chart->setDrawLines(true);
            chart->setSweepColor(kTrace);
            chart_catalog::feed(chart.get(), kind.feed, points, points, points, points, points,
                                points, points, points);
            const QImage image = chart_catalog::render(chart.get(), QSize(400, 300));
            ParallelChunks::forceChunks(0);
            return image;
        };
        const QImage one = picture(1);
        for (const size_t chunks : {2u, 3u, 4u})
            EXPECT_TRUE(picture(chunks) == one) << chunks << " chunks";
    }
}

TEST(ChartReduction, EveryChartTakesWildValues) {
    guiTestApp();
    DatapointList wild;
    const double values[][2] = {{0.5, 0.1},       {NAN, 0.2},     {0.3, INFINITY}, {0.0, 0.0},
                                {1.0000001, 0.0}, {-INFINITY, 0}, {0.2, -0.3},     {1e-300, 0},
                                {0.4, 0.4},       {-1.0000001, 0}};
    int64_t f = 1000000;
    for (int k = 0; k < 40; ++k)
        for (const auto &v : values) {
            wild.emplace_back(f, v[0], v[1]);
            f += 10000;
        }
    for (const chart_catalog::Kind &kind : chart_catalog::kinds()) {
        SCOPED_TRACE(kind.name.toStdString());
        std::unique_ptr<Chart> chart(kind.create(kind.name));
        chart->setDrawLines(true);
        chart->setSweepColor(kTrace);
        chart_catalog::feed(chart.get(), kind.feed, wild, wild, wild, wild, wild, wild, wild, wild);
        for (const bool dark : {false, true}) {
            chart_catalog::applyScheme(chart.get(), dark);
            chart->setSweepColor(kTrace);
            const QImage image = chart_catalog::render(chart.get(), QSize(400, 300));
            EXPECT_FALSE(image.isNull());
        }
        if (auto *fc = qobject_cast<FrequencyChart *>(chart.get())) {
            const QVector<double> top = fc->valueAtPosition(fc->topMargin);
            const QVector<double> bottom = fc->valueAtPosition(fc->topMargin + fc->chartHeight);
            for (int i = 0; i < top.size(); ++i) {
                EXPECT_TRUE(std::isfinite(top[i]) || std::isnan(top[i]));
                if (std::isfinite(top[i]) && std::isfinite(bottom[i])) {
                    EXPECT_GE(top[i], bottom[i]) << i;
                }
            }
        }
    }
}

} // namespace
