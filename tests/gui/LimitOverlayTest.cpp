// SPDX-License-Identifier: GPL-3.0-or-later
// Limit lines on the charts, as pixels: the line at its value's row, crosses on the failing
// points, the PASS or FAIL badge; and the limit lines window refusing a faulty text whole.
#include "BenchDouble.h"
#include "GuiTestApp.h"
#include "QtPrinters.h"

#include "gui/charts/ChartCatalog.h"
#include "gui/charts/LimitOverlay.h"
#include "gui/charts/LogMagChart.h"
#include "gui/windows/LimitLinesWindow.h"

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Paints limit lines on a LogMagChart and judges them by looking for exact colours in the rendered
// image. gains() makes a sweep from decibel values, limits() parses table rows and chartOf() puts
// the sweep on a chart; a test then sets the limits, renders to an image and probes its pixels.
// The last test leaves charts aside and drives the limit lines window against a bench double,
// where the bench's limit lines show what was accepted. The two colours here must equal the
// painted ones exactly, since pixels are compared without tolerance.
const QColor kFail(220, 30, 30);
const QColor kPass(20, 150, 60);

// Point i lies at (i + 1) * 10 MHz with its whole magnitude in the real part: -20 dB becomes
// 10^(-20/20) = 0.1. NaN stays NaN, and minus infinity becomes a magnitude of 0.
DatapointList gains(const std::vector<double> &db) {
    DatapointList list;
    for (size_t i = 0; i < db.size(); ++i)
        list.emplace_back(int64_t(i + 1) * 10000000, std::pow(10.0, db[i] / 20.0), 0.0);
    return list;
}

// Puts the header line in front, so callers pass data rows that each end in a newline. The last
// field of a row may be empty, which leaves that bound unset.
LimitSegments limits(const QByteArray &rows) {
    return parse_limits("chart,start_hz,stop_hz,lower,upper\n" + rows).segments;
}

// QRect's bottom() and right() are the last row and column inside the rectangle, hence the <= in
// both loops. Blended edge pixels differ from the pure colour and do not count.
int countColour(const QImage &image, const QRect &area, const QColor &colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// The application object must exist before the first widget, so guiTestApp() comes first.
std::unique_ptr<LogMagChart> chartOf(const DatapointList &points) {
    guiTestApp();
    auto chart = std::make_unique<LogMagChart>(QStringLiteral("S21 Gain"));
    QFont font = chart->font();
    font.setPointSize(6);
    chart->setFont(font);
    chart->setData(points);
    chart->setFixedValues(false);
    return chart;
}

TEST(LimitOverlay, BadgeLineAndCrossesAsPixels) {
    struct Case {
        const char *name;
        std::vector<double> db;
        QByteArray rows;
        bool badge, pass;
        int crosses; // failing points
    };
    const double nan = std::nan("");
    // The points start at 10 MHz, so the segment from 1 Hz to 100 MHz covers them. In the "fail"
    // case -5 and -20 lie below the lower bound of -3, which makes two crosses. In the last case
    // the points at 10 and 20 MHz miss the segment from 500 to 600 MHz, so nothing is judged and
    // no badge appears.
    const std::vector<Case> cases = {
        {"pass", {-1, -0.5, -1, -2}, "S21 Gain,1,100000000,-3,\n", true, true, 0},
        {"fail", {-1, -5, -1, -20}, "S21 Gain,1,100000000,-3,\n", true, false, 2},
        {"missing point fails", {-1, nan, -1, -2}, "S21 Gain,1,100000000,-3,\n", true, false, 1},
        {"minus infinity fails",
         {-1, -INFINITY, -1, -2},
         "S21 Gain,1,100000000,-3,\n",
         true,
         false,
         1},
        {"other chart only", {-1, -5}, "|S21|,1,100000000,0.5,\n", false, false, 0},
        {"no points in segment", {-1, -5}, "S21 Gain,500000000,600000000,-3,\n", false, false, 0},
    };
    for (const Case &c : cases) {
        auto chart = chartOf(gains(c.db));
        chart->setLimits(limits(c.rows));
        const QImage image = chart_catalog::render(chart.get(), QSize(400, 300));
        const PlotArea a = chart->plotArea();
        // The badge is looked for in the right-hand 60 pixels of the strip above the plot, where
        // limit lines and crosses cannot add to the count.
        const QRect badge(a.left + a.width - 60, 0, 60, a.top);
        // More than 20 pixels are asked for, so a few stray ones do not pass as a badge. Where no
        // badge is due, both colours must stay below that.
        EXPECT_EQ(countColour(image, badge, kPass) > 20, c.badge && c.pass) << c.name;
        EXPECT_EQ(countColour(image, badge, kFail) > 20, c.badge && !c.pass) << c.name;
        // The failing points are counted through the check itself, not in the image.
        const LimitCheck check = check_limits(chart->limits(), chart->data(), chart->data());
        EXPECT_EQ(int(check.violations.size()), c.crosses) << c.name;
    }
}

TEST(LimitOverlay, LineSitsAtItsValue) {
    auto chart = chartOf(gains({0, -10, -20, -30, -40}));
    // The segment spans the points at 20, 30 and 40 MHz, which leaves room on the axis before it
    // where no line may appear.
    chart->setLimits(limits("S21 Gain,20000000,40000000,-25,\n"));
    const QImage image = chart_catalog::render(chart.get(), QSize(400, 300));
    const auto row = LimitOverlay::rowOf(*chart, -25);
    ASSERT_TRUE(row);
    // Turning the row back into a value tests both directions; a whole pixel row cannot hit -25
    // exactly, hence the tolerance.
    EXPECT_NEAR(chart->valueAtPosition(*row)[0], -25.0, 0.3);
    // Halfway along the segment the trace is near -20 dB, away from the line at -25.
    const int x = (chart->getXPosition(Datapoint(20000000, 0, 0)) +
                   chart->getXPosition(Datapoint(40000000, 0, 0))) /
                  2;
    bool red = false;
    // One row either way is accepted for rounding.
    for (int dy = -1; dy <= 1; ++dy)
        red = red || image.pixelColor(x, *row + dy) == kFail;
    EXPECT_TRUE(red);
    // Outside its segment the line is not drawn.
    const int before = chart->getXPosition(Datapoint(12000000, 0, 0));
    EXPECT_NE(image.pixelColor(before, *row), kFail);
    // A value off the axis has no row.
    EXPECT_FALSE(LimitOverlay::rowOf(*chart, 100));
    EXPECT_FALSE(LimitOverlay::rowOf(*chart, std::nan("")));
}

// The window needs no main window: a workbench is all it uses.
TEST(LimitLinesWindowTest, RefusesAFaultyTextWholeAndLoadsFiles) {
    guiTestApp();
    BenchDouble w;
    LimitLinesWindow l(w, nullptr);
    l.text->setPlainText("chart,start_hz,stop_hz,lower,upper\nS21 Gain,1,10,-3,\n");
    ASSERT_TRUE(l.apply());
    ASSERT_EQ(w.limitLines().size(), 1u);
    l.text->setPlainText(
        "chart,start_hz,stop_hz,lower,upper\nS21 Gain,1,10,-3,\nS21 Gain,5,20,x,\n");
    EXPECT_FALSE(l.apply());
    EXPECT_TRUE(l.status->text().startsWith("Line 3: lower and upper must be numbers"))
        << l.status->text().toStdString();
    EXPECT_EQ(w.limitLines().size(), 1u); // kept
    QTemporaryDir dir;
    const QString saved = dir.filePath("mask.csv");
    EXPECT_EQ(l.saveTo(saved), QString());
    // Emptied first, so that the line found afterwards must have come from the file.
    w.setLimitLines({});
    EXPECT_EQ(l.loadFrom(saved), QString());
    ASSERT_EQ(w.limitLines().size(), 1u);
    EXPECT_EQ(w.limitLines()[0].chart, "S21 Gain");
    // A file that cannot be read gives a message and leaves the current lines alone.
    EXPECT_FALSE(l.loadFrom(dir.filePath("none.csv")).isEmpty());
    EXPECT_EQ(w.limitLines().size(), 1u);
}

} // namespace
