// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the charts with known sweeps, probed at pixels a wrong mapping would miss.
#include "GuiTestApp.h"
#include "QtPrinters.h"

#include "gui/charts/ChartCatalog.h"
#include "gui/charts/LogMagChart.h"
#include "gui/charts/MagnitudeChart.h"
#include "gui/charts/PolarChart.h"
#include "gui/charts/SmithChart.h"
#include "gui/charts/VSWRChart.h"

#include <QFont>
#include <QImage>
#include <QResizeEvent>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>

namespace {

// The probes compare colours for exact equality, so only pixels fully covered by the pen count and
// a blended edge pixel doesn't. The trace and the SWR circle get different colours so that one
// can't pass for the other.
const QColor kTrace(200, 100, 0);
const QColor kSwr(255, 0, 0);

// Searches a square of 2 * radius + 1 pixels a side; the default radius of 0 tests the one pixel.
// A radius of 1 lets a probe tolerate a curve or line that lands one pixel off the computed place.
bool near(const QImage &image, int x, int y, const QColor &color, int radius = 0) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (image.pixelColor(x + dx, y + dy) == color)
                return true;
    return false;
}

// guiTestApp() comes first because a QWidget can't be constructed before the application object
// exists. Each point is frequency, real part, imaginary part.
std::unique_ptr<SmithChart> smith(const DatapointList &points) {
    guiTestApp();
    auto chart = std::make_unique<SmithChart>(QStringLiteral("S11 Smith Chart"));
    chart->setSweepColor(kTrace);
    chart->setSWRColor(kSwr);
    chart->setPointSize(3);
    chart->setData(points);
    return chart;
}

TEST(ChartRender, SmithMapsGammaZeroToTheCentreAndOneToTheRightEnd) {
    // Gamma 0, 1 and j together fix the origin, the scale and the direction of the vertical axis.
    // Plus j belongs at the top, row 145 - 125 = 20, so a mapping that forgets to flip y fails
    // here.
    auto chart = smith({{1000000, 0.0, 0.0}, {2000000, 1.0, 0.0}, {3000000, 0.0, 1.0}});
    const QImage image = chart_catalog::render(chart.get(), QSize(290, 290));
    EXPECT_EQ(chart->chartWidth, 250);
    // Centre (145, 145); unit radius 125 pixels.
    EXPECT_EQ(image.pixelColor(145, 145), kTrace);
    EXPECT_EQ(image.pixelColor(270, 145), kTrace);
    EXPECT_EQ(image.pixelColor(145, 20), kTrace);
    // This pixel is about 78 pixels from the centre, inside the unit circle but away from the
    // three points. It catches a picture that is simply filled with the trace colour.
    EXPECT_NE(image.pixelColor(200, 200), kTrace);
}

TEST(ChartRender, SmithSwrCircleRadius) {
    auto chart = smith({{1000000, 0.2, 0.1}});
    // |gamma| is (SWR - 1) / (SWR + 1), which gives 0.5 for 3.0 and 0 for 1.0, a circle without
    // any extent.
    chart->addSWRMarker(3.0);
    chart->addSWRMarker(1.0); // draws nothing
    const QImage image = chart_catalog::render(chart.get(), QSize(290, 290));
    // SWR 3: |gamma| 0.5, radius round(0.5 * 125) = 62 (ties to even).
    EXPECT_EQ(SmithChart::swrRadius(3.0, 250), 62);
    EXPECT_TRUE(near(image, 145, 145 - 62, kSwr, 1));
    EXPECT_TRUE(near(image, 145 - 62, 145, kSwr, 1));
    // Probes four pixels inside and four outside the expected radius bracket it, so a filled disc
    // or a circle of a slightly wrong size is noticed.
    EXPECT_NE(image.pixelColor(145, 145 - 58), kSwr);
    EXPECT_NE(image.pixelColor(145, 145 - 66), kSwr);
    // The value is written below the circle's lowest point.
    bool label = false;
    for (int y = 145 + 62; y < 145 + 62 + 18; ++y)
        for (int x = 125; x < 165; ++x)
            label = label || image.pixelColor(x, y) == kSwr;
    EXPECT_TRUE(label);
}

TEST(ChartRender, PolarPlacesMarkersAtRealPositions) {
    guiTestApp();
    PolarChart chart(QStringLiteral("S21 Polar Plot"));
    chart.resize(291, 291);
    chart.isPopout = true;
    // Qt holds back the resize event of a widget that isn't shown. Sending one by hand runs the
    // chart's resize handling synchronously, and the chart dimensions checked next depend on it.
    QResizeEvent e(chart.size(), QSize());
    QApplication::sendEvent(&chart, &e);
    // 291 pixels less 40 of margins. The odd width puts the centre on a half pixel, 145.5, which
    // makes a lost fraction visible.
    EXPECT_EQ(chart.chartWidth, 251);
    const Datapoint p(1000000, 0.5, 0.0);
    // 145.5 + 0.5 * 125.5 = 208.25, kept real; the Smith mapping truncates.
    EXPECT_DOUBLE_EQ(chart.getPosition(p).x(), 208.25);
    EXPECT_EQ(chart.getXPosition(p), 208);
}

TEST(ChartRender, ReturnLossRowsFollowTheDbGrid) {
    guiTestApp();
    LogMagChart chart(QStringLiteral("S11 Return Loss"));
    chart.setFont(QFont(chart.font().family(), 6)); // the frame's own margins hold
    chart.setSweepColor(kTrace);
    chart.setPointSize(3);
    DatapointList points;
    // -25 dB everywhere, one point at -45 dB: the range becomes -50...-20.
    for (int i = 0; i < 101; ++i)
        points.emplace_back(1000000 + 1000000 * i,
                            i == 0 ? std::pow(10, -45 / 20.0) : std::pow(10, -25 / 20.0), 0.0);
    chart.setData(points);
    const QImage image = chart_catalog::render(&chart, QSize(300, 300));
    EXPECT_EQ(chart.minValue.text(), "-50");
    EXPECT_EQ(chart.maxValue.text(), "-20");
    // -25 dB: row 30 + round(250 * 5 / 30) = 72; column of 51 MHz: 155.
    EXPECT_EQ(image.pixelColor(155, 72), kTrace);
    EXPECT_NE(image.pixelColor(155, 80), kTrace);
    EXPECT_EQ(image.pixelColor(30, 238), kTrace); // -45 dB at the start
    // Inverted, the same sweep lies at +25 dB of 20...50.
    chart.isInverted = true;
    const QImage inverted = chart_catalog::render(&chart, QSize(300, 300));
    EXPECT_EQ(chart.maxValue.text(), "50");
    EXPECT_EQ(chart.minValue.text(), "20");
    EXPECT_EQ(inverted.pixelColor(155, 238), kTrace);
}

TEST(ChartRender, LinesAreClippedAtTheFrame) {
    guiTestApp();
    LogMagChart chart(QStringLiteral("S21 Gain"));
    // The pixels below assume the frame's own margins, which a small font's labels leave.
    chart.setFont(QFont(chart.font().family(), 6));
    chart.setSweepColor(kTrace);
    chart.setDrawLines(true);
    chart.minDisplayValue = ChartNumber::whole(-20);
    chart.maxDisplayValue = ChartNumber::whole(0);
    chart.setFixedValues(true);
    // A jump from -10 dB to +10 dB: the second point lies above the frame.
    chart.setData({{1000000, std::pow(10, -0.5), 0}, {2000000, std::pow(10, 0.5), 0}});
    const QImage image = chart_catalog::render(&chart, QSize(300, 300));
    EXPECT_TRUE(near(image, 155, 31, kTrace, 1)); // the line reaches the top edge...
    EXPECT_NE(image.pixelColor(205, 20), kTrace); // ...and stops there
    EXPECT_NE(image.pixelColor(280, 25), kTrace);
}

TEST(ChartRender, EveryCatalogChartDrawsSomething) {
    guiTestApp();
    DatapointList s11, s21;
    for (int i = 0; i < 201; ++i) {
        const double a = i * 0.05;
        s11.emplace_back(1000000 + 500000 * i, 0.6 * std::cos(a), 0.6 * std::sin(a));
        s21.emplace_back(1000000 + 500000 * i, 0.3 * std::cos(-a), 0.3 * std::sin(-a));
    }
    for (const chart_catalog::Kind &kind : chart_catalog::kinds()) {
        std::unique_ptr<Chart> chart(kind.create(kind.name));
        chart->setSweepColor(kTrace);
        chart->setSecondarySweepColor(kTrace);
        chart_catalog::feed(chart.get(), kind.feed, s11, s21, {}, {}, s11, s21);
        const QImage image = chart_catalog::render(chart.get(), QSize(400, 320));
        int trace = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                trace += image.pixelColor(x, y) == kTrace;
        EXPECT_GT(trace, 100) << kind.name.toStdString();
    }
}

TEST(ChartRender, DarkSchemeIsReadable) {
    guiTestApp();
    auto chart = smith({{1000000, 0.1, 0.1}});
    // The scheme is applied after smith() has set its own colours and before rendering.
    chart_catalog::applyScheme(chart.get(), true);
    const QImage image = chart_catalog::render(chart.get(), QSize(290, 290));
    // The corner lies well outside the unit circle of radius 125, so this pixel shows the bare
    // background.
    EXPECT_EQ(image.pixelColor(280, 280), QColor(0, 0, 0));
    bool white = false;
    // The scanned corner is also clear of the circle, whose nearest point is over 25 pixels away,
    // so white found here comes from the text.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            white = white || image.pixelColor(x, y) == QColor(255, 255, 255);
    EXPECT_TRUE(white); // the name, in white
}

} // namespace

// Missing points (NaN, infinite) are not drawn and break the line: with lines on, nothing of
// the trace lies outside the unit circle (radius 125 around (145, 145), plus the pen).
TEST(ChartRender, MissingPointsDrawNothingOutsideTheCircle) {
    const double nan = NAN, inf = INFINITY;
    DatapointList points;
    for (int i = 0; i < 40; ++i) {
        const std::complex<double> g = std::polar(0.5, i * 0.15);
        points.emplace_back(1000000 * (i + 1), g.real(), g.imag());
    }
    points[10].re = nan;
    points[20].im = inf;
    points[30] = {31000000, -inf, nan};
    points.back().re = nan; // a missing last point too
    for (const bool polar : {false, true}) {
        SCOPED_TRACE(polar ? "polar" : "smith");
        guiTestApp();
        std::unique_ptr<SquareChart> chart;
        if (polar)
            chart = std::make_unique<PolarChart>(QStringLiteral("S21 Polar Plot"));
        else
            chart = std::make_unique<SmithChart>(QStringLiteral("S11 Smith Chart"));
        chart->setSweepColor(kTrace);
        chart->setReferenceColor(kTrace);
        chart->setDrawLines(true);
        chart->setPointSize(3);
        chart->setData(points);
        chart->setReference(points);
        const QImage image = chart_catalog::render(chart.get(), QSize(290, 290));
        int inside = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == kTrace)
                    ++(std::hypot(x - 145, y - 145) <= 128 ? inside : outside);
        EXPECT_GT(inside, 100);
        EXPECT_EQ(outside, 0);
    }
}

// An exact zero of S21 is -inf dB, drawn on the bottom edge; a NaN point is a gap, not a
// spike to 0 dB.
TEST(ChartRender, ZeroGainOnTheBottomEdgeAndNaNAsAGap) {
    guiTestApp();
    LogMagChart chart(QStringLiteral("S21 Gain"));
    // The pixels below assume the frame's own margins, which a small font's labels leave.
    chart.setFont(QFont(chart.font().family(), 6));
    chart.setSweepColor(kTrace);
    chart.setPointSize(3);
    chart.minDisplayValue = ChartNumber::whole(-20);
    chart.maxDisplayValue = ChartNumber::whole(0);
    chart.setFixedValues(true);
    DatapointList points;
    for (int i = 0; i < 101; ++i)
        points.emplace_back(1000000 + 1000000 * i, std::pow(10, -10 / 20.0), 0.0);
    points[50] = {51000000, 0.0, 0.0};
    points[25].re = NAN;
    chart.setData(points);
    const QImage image = chart_catalog::render(&chart, QSize(300, 300));
    // -10 dB: row 30 + 125 = 155. 51 MHz: column 155; bottom edge 280.
    EXPECT_EQ(image.pixelColor(30, 155), kTrace);
    EXPECT_TRUE(near(image, 155, 280, kTrace, 1));
    for (int y = 20; y < 140; ++y)
        for (int x = 25; x < 285; ++x)
            ASSERT_NE(image.pixelColor(x, y), kTrace) << x << "," << y;
    // Automatic range: the zero and the NaN do not stretch it (every finite point is -10 dB),
    // and one value on a multiple of ten gets ten dB either side, not "-10" at both ends.
    chart.setFixedValues(false);
    chart_catalog::render(&chart, QSize(300, 300));
    EXPECT_EQ(chart.minValue.text(), "-20");
    EXPECT_EQ(chart.maxValue.text(), "0");
}

// |S11| of 1 + 1e-7 (a lossless simulated filter) is an infinite VSWR, drawn at the top edge;
// the log axis bottom reads "1".
TEST(ChartRender, VswrOfUnityOnTheTopEdge) {
    guiTestApp();
    VSWRChart chart(QStringLiteral("S11 VSWR"));
    chart.setFont(QFont(chart.font().family(), 6)); // the frame's own margins hold
    chart.setSweepColor(kTrace);
    chart.setPointSize(3);
    DatapointList points;
    for (int i = 0; i < 101; ++i)
        points.emplace_back(1000000 + 1000000 * i, 0.5, 0.0); // VSWR 3
    points[50].re = 1 + 1e-7;
    chart.setData(points);
    const QImage image = chart_catalog::render(&chart, QSize(300, 300));
    EXPECT_EQ(double(chart.maxVSWR), 3.0);
    EXPECT_TRUE(near(image, 155, 30, kTrace, 1));
    EXPECT_EQ(image.pixelColor(30, 30), kTrace); // VSWR 3 is the top of 1...3
    chart.setLogarithmicY(true);
    const QImage logImage = chart_catalog::render(&chart, QSize(300, 300));
    EXPECT_TRUE(near(logImage, 155, 30, kTrace, 1));
}

// A sweep with nothing to draw says why, in words that fit it.
TEST(ChartRender, VswrNoteFitsTheSweep) {
    struct Case {
        const char *name;
        DatapointList points;
        QString note;
    };
    const QString infinite = QString::fromUtf8("VSWR is infinite (|\u0393| \u2265 1)");
    const Case cases[] = {
        {"total reflection", {{1000000, 1.0, 0.0}, {2000000, 0.0, -1.0}}, infinite},
        {"above unity", {{1000000, 1.0 + 1e-7, 0.0}, {2000000, 1.5, 0.0}}, infinite},
        {"above unity and missing", {{1000000, NAN, 0.0}, {2000000, 1.5, 0.0}}, infinite},
        {"nothing but missing",
         {{1000000, NAN, 0.0}, {2000000, 0.0, INFINITY}},
         "No values that are numbers"},
        {"one finite VSWR", {{1000000, 1.0, 0.0}, {2000000, 0.5, 0.0}}, ""},
        {"no sweep", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VSWRChart::emptyNote(c.points), c.note);
    }
}

namespace {

// The note over a sweep with nothing to plot wraps inside a narrow plot at a large font: no ink
// of it reaches the plot's left or right edge, where a line too long would be cut.
TEST(ChartRender, VswrNoteWrapsInsideANarrowPlot) {
    guiTestApp();
    const QColor text(0, 200, 0);
    for (const int points : {7, 12}) {
        SCOPED_TRACE(points);
        VSWRChart chart(QStringLiteral("S11 VSWR"));
        QFont font = chart.font();
        font.setPointSize(points);
        chart.setFont(font);
        chart.setTextColor(text);
        chart.setData({{1000000, 1.0, 0.0}, {2000000, 0.0, -1.0}});
        const QImage image = chart_catalog::render(&chart, QSize(240, 220));
        const int left = chart.leftMargin, right = chart.leftMargin + chart.chartWidth - 1;
        int ink = 0, inkLeft = right, inkRight = left;
        for (int y = chart.topMargin + chart.chartHeight / 4;
             y < chart.topMargin + 3 * chart.chartHeight / 4; ++y)
            for (int x = left; x <= right; ++x)
                if (image.pixelColor(x, y) == text) {
                    ++ink;
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
        ASSERT_GT(ink, 0);
        EXPECT_GT(inkLeft, left + 1);
        EXPECT_LT(inkRight, right - 1);
    }
}

} // namespace
