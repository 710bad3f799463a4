// SPDX-License-Identifier: GPL-3.0-or-later
// Phase, group delay, VSWR and the impedance charts: their derived series, ranges and labels.
#include "GuiTestApp.h"
#include "LogCapture.h"
#include "QtPrinters.h"

#include "core/rf/Decimal.h"
#include "core/rf/RFTools.h"
#include "gui/charts/CapacitanceChart.h"
#include "gui/charts/ChartCatalog.h"
#include "gui/charts/GroupDelayChart.h"
#include "gui/charts/InductanceChart.h"
#include "gui/charts/PermeabilityChart.h"
#include "gui/charts/PhaseChart.h"
#include "gui/charts/PhaseMath.h"
#include "gui/charts/QualityFactorChart.h"
#include "gui/charts/RealImaginaryChart.h"
#include "gui/charts/VSWRChart.h"

#include <QAction>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Checks how charts turn measured points into derived values, axis ranges, labels and pixels. The
// phase functions are called directly with hand-made series; the chart tests feed points through
// setData or setReference, render the chart to an image, and then read its range members.
// Rendering comes before those reads because the image size sets the plotting area that positions
// and tick counts depend on. The traces share this one colour, so counting its pixels tells
// whether a curve was drawn without comparing whole images.
const QColor kTrace(200, 100, 0);
constexpr double kDeg = M_PI / 180;

// Trace-coloured pixels below the legends.
int tracePixels(const QImage &image) {
    int n = 0;
    // Only exact matches count. Pixels blended at a smoothed edge are left out, which is why the
    // tests compare against low minimum counts, or against 0 when nothing may be drawn.
    for (int y = 20; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == kTrace;
    return n;
}

QImage paint(Chart *chart, QSize size = QSize(300, 300)) {
    // Sweep, secondary sweep and reference get the same colour, so tracePixels finds a curve
    // whichever of the three drew it.
    chart->setSweepColor(kTrace);
    chart->setSecondarySweepColor(kTrace);
    chart->setReferenceColor(kTrace);
    return chart_catalog::render(chart, size);
}

// Points of constant reflection `gamma` from 1 MHz in 1 MHz steps.
DatapointList constant(int n, std::complex<double> gamma) {
    DatapointList l;
    // The frequency is computed in int, which holds up to i = 2146 (2,147,000,000 Hz); longer
    // lists would need a wider type.
    for (int i = 0; i < n; ++i)
        l.emplace_back(1000000 + 1000000 * i, gamma.real(), gamma.imag());
    return l;
}

TEST(PhaseMath, UnwrapSteps) {
    // Each row gives wrapped phases in radians and the expected continuous series. From 170 to
    // -170 degrees the raw step is -340; a whole turn is added to make it +20, so the second value
    // becomes 190. The correction carries over to later points: in 3, -3, 3 the turn added at the
    // second point is taken back at the third.
    const struct {
        const char *what;
        std::vector<double> in, out;
    } cases[] = {
        {"empty", {}, {}},
        {"single", {1.0}, {1.0}},
        {"170 to -170 degrees", {170 * kDeg, -170 * kDeg}, {170 * kDeg, 190 * kDeg}},
        {"-170 to 170 degrees", {-170 * kDeg, 170 * kDeg}, {-170 * kDeg, -190 * kDeg}},
        {"small steps stay", {0, 3.0, 0.5}, {0, 3.0, 0.5}},
        {"a jump of exactly pi up stays", {0, M_PI}, {0, M_PI}},
        {"a jump of exactly pi down stays", {M_PI, 0}, {M_PI, 0}},
        {"3 pi up becomes pi up (m = -pi, d > 0)", {0, 3 * M_PI}, {0, M_PI}},
        {"corrections add up", {3.0, -3.0, 3.0, -3.0}, {3.0, 2 * M_PI - 3.0, 3.0, 2 * M_PI - 3.0}},
        {"two turns", {-3.0, 3.0, -3.0}, {-3.0, 3.0 - 2 * M_PI, -3.0}},
    };
    for (const auto &c : cases) {
        const std::vector<double> u = unwrapPhases(c.in);
        // Stops here on a wrong length, since the loop below indexes both lists together.
        ASSERT_EQ(u.size(), c.out.size()) << c.what;
        for (size_t i = 0; i < u.size(); ++i)
            EXPECT_NEAR(u[i], c.out[i], 1e-12) << c.what << " at " << i;
    }
}

TEST(PhaseMath, UnwrapKeepsFallingPhaseContinuous) {
    std::vector<double> p;
    // Folds the phase into -pi to pi: at i = 7, -3.5 becomes 2 * pi - 3.5, about 2.78. The true
    // step of 0.5 stays far below pi, so there is only one way to unwrap it.
    for (int i = 0; i < 50; ++i)
        p.push_back(std::remainder(-0.5 * i, 2 * M_PI));
    const std::vector<double> u = unwrapPhases(p);
    for (int i = 0; i < 50; ++i)
        EXPECT_NEAR(u[size_t(i)], -0.5 * i, 1e-9);
}

// A phase falling 36 degrees per MHz.
DatapointList delayLine(int n) {
    DatapointList l;
    for (int i = 0; i < n; ++i) {
        // From the sixth step on the angle passes -180 degrees, so the points carry a wrapped
        // phase that the delay code has to unwrap first.
        const double phase = -36.0 * i * kDeg;
        l.emplace_back(1000000 + 1000000 * i, 0.5 * std::cos(phase), 0.5 * std::sin(phase));
    }
    return l;
}

TEST(PhaseMath, GroupDelayOfALinearPhase) {
    // Delay is the phase drop over 360 times the frequency step: 36 / (360 * 1e6) s = 100 ns. With
    // the flag false the result is halved to 50.
    const std::vector<double> reflective = groupDelays(delayLine(30), true);
    const std::vector<double> through = groupDelays(delayLine(30), false);
    ASSERT_EQ(reflective.size(), 30u);
    for (size_t i = 0; i < 30; ++i) {
        EXPECT_NEAR(reflective[i], 100.0, 1e-9) << i; // ends one-sided, same slope
        EXPECT_NEAR(through[i], 50.0, 1e-9) << i;
    }
    // One-sided ends: a bend at the second point shows only in the neighbours' differences.
    DatapointList bent = delayLine(4);
    // With the first two points at phase 0 the four phases are 0, 0, -72 and -108 degrees, all at
    // the same magnitude.
    bent[0] = Datapoint(1000000, 0.5, 0.0);
    bent[1] = Datapoint(2000000, 0.5, 0.0);
    const std::vector<double> d = groupDelays(bent, true);
    EXPECT_NEAR(d[0], 0.0, 1e-9);                      // forward: 0 degrees over 1 MHz
    // The outer neighbours are used, from 0 to -72 degrees over 2 MHz, which again comes to 100
    // ns; the bend shows in d[0].
    EXPECT_NEAR(d[1], 72.0 / (2e6 * 360) * 1e9, 1e-9); // central: -72 degrees over 2 MHz
    EXPECT_NEAR(d[3], 100.0, 1e-9);                    // backward
    // Repeated frequencies and a single point give 0.
    EXPECT_EQ(groupDelays({{1000000, 0.5, 0.1}, {1000000, 0.1, 0.5}}, true),
              std::vector<double>({0.0, 0.0}));
    EXPECT_EQ(groupDelays({{1000000, 0.5, 0.1}}, true), std::vector<double>({0.0}));
    EXPECT_TRUE(groupDelays({}, true).empty());
}

TEST(DerivedCharts, GroupDelayChartComputesOnDataChange) {
    // Has to run before the first chart is built, as Qt's GUI classes need their application
    // object.
    guiTestApp();
    GroupDelayChart s11(QStringLiteral("S11 Group Delay"));
    // The second argument clears the reflective flag, so the same points give half the delay.
    GroupDelayChart s21(QStringLiteral("S21 Group Delay"), false);
    s11.setData(delayLine(20));
    s21.setData(delayLine(20));
    EXPECT_NEAR(s11.groupDelay[5], 100.0, 1e-9);
    EXPECT_NEAR(s21.groupDelay[5], 50.0, 1e-9);
    s11.setReference(delayLine(3));
    EXPECT_EQ(s11.groupDelayReference.size(), 3u);
    s11.resetReference();
    EXPECT_EQ(s11.groupDelayReference.size(), 3u); // kept, just not drawn
    const QImage image = paint(&s11);
    // A constant delay of 100 has no extent of its own; the axis is opened by 1 on either side so
    // that there is a span to scale by.
    EXPECT_EQ(s11.minDelay.text(), "99");
    EXPECT_EQ(s11.maxDelay.text(), "101");
    EXPECT_GT(tracePixels(image), 40);
    // copy() returns a raw pointer that the caller must delete. The copy has to carry both the
    // flag and the computed series.
    std::unique_ptr<Chart> copy(s21.copy());
    auto *c = static_cast<GroupDelayChart *>(copy.get());
    EXPECT_FALSE(c->reflective);
    EXPECT_EQ(c->groupDelay, s21.groupDelay);
}

TEST(DerivedCharts, PhaseChartDefaultLabelsAndUnwrap) {
    guiTestApp();
    PhaseChart chart(QStringLiteral("S11 Phase"));
    DatapointList points = {{1000000, std::cos(170 * kDeg), std::sin(170 * kDeg)},
                            {2000000, std::cos(-170 * kDeg), std::sin(-170 * kDeg)},
                            {3000000, std::cos(-150 * kDeg), std::sin(-150 * kDeg)}};
    chart.setData(points);
    paint(&chart, QSize(290, 300)); // plotting area 250 high
    // The pixel arithmetic further down uses 250 directly, so it would mean nothing at another
    // height.
    ASSERT_EQ(chart.chartHeight, 250);
    EXPECT_EQ(chart.maxAngle.text() + "°", "180°");
    EXPECT_EQ(chart.minAngle.text() + "°", "-180°");
    // Four ticks of 90 degrees; the one at the minimum is skipped.
    QStringList labels;
    // The first tick is -180 + 360 * 1 / 4 = -90, and the others follow at 0 and 90.
    for (int i = 1; i < 4; ++i)
        labels << tickValueText(chart.minAngle + chart.span * i / 4) + "°";
    EXPECT_EQ(labels, QStringList({"-90.0°", "0°", "90.0°"}));

    // Triggers the menu action rather than setting the flag, so the link between the two is tested
    // as well.
    chart.unwrapAction->trigger();
    EXPECT_TRUE(chart.unwrap);
    paint(&chart, QSize(290, 300));
    // The phases 170, -170 and -150 become 170, 190 and 210, which also gives the new axis its two
    // ends.
    EXPECT_NEAR(chart.unwrappedData()[1], 190.0, 1e-9);
    EXPECT_EQ(chart.minAngle.text(), "170");
    EXPECT_EQ(chart.maxAngle.text(), "210");
    // 190 lies 20 below the top of a 40-degree span, so the point sits 20 / 40 * 250 = 125 pixels
    // under the top margin.
    EXPECT_EQ(chart.getYPosition(points[1]),
              chart.topMargin + roundPixel((210 - 190.0) / 40 * 250));
    std::unique_ptr<Chart> copy(chart.copy());
    EXPECT_TRUE(static_cast<PhaseChart *>(copy.get())->unwrapAction->isChecked());
}

TEST(DerivedCharts, VswrAutomaticRange) {
    guiTestApp();
    VSWRChart chart(QStringLiteral("S11 VSWR"));
    chart.setData(constant(10, 0.3)); // VSWR 1.86
    paint(&chart);
    EXPECT_EQ(chart.maxVSWR.text(), "3");
    EXPECT_EQ(chart.span, 2);
    QStringList labels;
    // One label is due for every 60 pixels of height, which gives four here: 1 + i * 2 / 4 runs
    // from 1.0 to 2.5.
    for (int i = 0; i < chart.chartHeight / 60; ++i)
        labels << tickValueText(1 + i * chart.span / 4);
    EXPECT_EQ(labels, QStringList({"1.0", "1.5", "2.0", "2.5"}));
    EXPECT_EQ(tickValueText(chart.maxVSWR), "3");

    DatapointList high = constant(10, 0.3);
    // A reflection of 39/41 gives (1 + 39/41) / (1 - 39/41) = 80 / 2 = 40.
    high[4] = Datapoint(5000000, 39.0 / 41.0, 0); // VSWR 40
    chart.setData(high);
    paint(&chart);
    // The peak of 40 is cut at the default display maximum of 25, so a single badly matched point
    // cannot flatten the rest of the curve.
    EXPECT_EQ(chart.maxVSWR.text(), "25");
    EXPECT_EQ(vswrTop(3.2, ChartNumber::whole(25)).text(), "4");

    // A fixed minimum below 1 is raised to 1.
    chart.minDisplayValue = ChartNumber::real(0.5);
    chart.maxDisplayValue = ChartNumber::real(5);
    chart.setFixedValues(true);
    paint(&chart);
    // The bottom row must read 1.0, as VSWR cannot be lower.
    EXPECT_DOUBLE_EQ(chart.valueAtPosition(chart.topMargin + chart.chartHeight)[0], 1.0);

    chart.yLogarithmicAction->trigger();
    EXPECT_TRUE(chart.logarithmicY);
    // A negative value has no logarithm, so it gets the position -1 instead of a row on the chart.
    EXPECT_EQ(chart.getYPositionFromValue(-2), -1);
    EXPECT_EQ(chart.getYPositionFromValue(5), chart.topMargin);
    // Reset must undo the logarithmic axis, the typed limits and the fixed mode together.
    chart.resetAction->trigger();
    EXPECT_FALSE(chart.logarithmicY);
    EXPECT_TRUE(chart.yLinearAction->isChecked());
    EXPECT_EQ(chart.maxDisplayValue.text(), "25");
    EXPECT_FALSE(chart.fixedValues);
}

TEST(DerivedCharts, RealImaginaryRanges) {
    // The arguments are the lowest and highest R, then the lowest and highest X. R keeps its
    // single value here, while an X of 0 opens to -4...4.
    const RealImagRange load = realImagRange(50, 50, 0, 0);
    EXPECT_EQ(load.minReal.text(), "50");
    EXPECT_EQ(load.maxReal.text(), "50");
    EXPECT_EQ(load.minImag.text(), "-4");
    EXPECT_EQ(load.maxImag.text(), "4");
    const RealImagRange x = realImagRange(10, 20, -30.2, 12.5);
    // The minimum -30.2 is rounded down to -31. The top then becomes 18.6, so that a span of 49.6
    // has eight divisions of 6.2 and zero lies exactly five above the bottom.
    EXPECT_EQ(x.minImag.text(), "-31");
    EXPECT_DOUBLE_EQ(x.maxImag, 18.6);
    EXPECT_EQ(x.maxReal.text(), "20");
    // Small R keeps at least 0...8; zero lies on a division of eight.
    const RealImagRange small = realImagRange(0.2, 3, -1, 30);
    EXPECT_EQ(small.maxReal.text(), "8");
    EXPECT_EQ(small.minReal.text(), "0");
    // The maximum of 30 fills seven of the eight divisions above zero, which leaves one division
    // of 30 / 7 below it.
    EXPECT_NEAR(small.minImag, -30 / 7.0, 1e-12);

    guiTestApp();
    RealImaginaryChart chart(QStringLiteral("S11 R+jX"));
    chart.setData(constant(10, 0.0)); // a 50-ohm load
    paint(&chart, QSize(320, 300));
    // The one R gets a small range of whole divisions around it, not 50 at both ends; X keeps
    // -4 at the bottom and zero on a division.
    const int n = chart.gridDivisions();
    EXPECT_LT(chart.max_real - chart.span_real, 50);
    EXPECT_GT(chart.max_real, 50);
    EXPECT_LE(chart.span_real, 20);
    EXPECT_EQ(chart.max_imag - chart.span_imag, -4);
    EXPECT_GT(chart.max_imag, 0);
    // No remainder means that the top is a whole number of divisions above zero, so zero falls on
    // a grid line.
    EXPECT_DOUBLE_EQ(std::fmod(chart.max_imag, chart.span_imag / n), 0);
    const int row = chart.getReYPosition(chart.data()[0]);
    EXPECT_GT(row, chart.topMargin);
    EXPECT_LT(row, chart.topMargin + chart.chartHeight);
}

TEST(DerivedCharts, RealImaginaryFixedLimitsAndZoom) {
    guiTestApp();
    RealImaginaryChart chart(QStringLiteral("S11 R+jX"));
    // A reflection of 0.2 is 50 * 1.2 / 0.8 = 75 ohms with no reactance.
    chart.setData(constant(10, 0.2));
    chart.minDisplayReal = chart.maxDisplayReal = ChartNumber::whole(40);
    chart.setFixedValues(true);
    EXPECT_FALSE(chart.fixedValues); // equal R limits: refused
    // The menu must fall back together with the refused mode, or it would show a choice that is
    // not in force.
    EXPECT_TRUE(chart.yAutomaticAction->isChecked());
    chart.minDisplayReal = ChartNumber::whole(0);
    chart.maxDisplayReal = ChartNumber::whole(100); // R is 75 ohms
    chart.minDisplayImag = chart.maxDisplayImag = ChartNumber::whole(0);
    chart.yFixedAction->trigger(); // equal X limits: accepted
    EXPECT_TRUE(chart.fixedValues);
    EXPECT_GT(tracePixels(paint(&chart, QSize(320, 300))), 50);
    // Equal X limits would leave nothing to divide by when scaling, so the span is opened to 0.01.
    EXPECT_DOUBLE_EQ(chart.span_imag, 0.01);

    // Replaces the number prompt: it answers -5 for the maximum R and 300 for the other question,
    // and checks that two decimals are asked for.
    chart.askNumber = [](QWidget *, const QString &title, const QString &, double,
                         int decimals) -> std::optional<double> {
        EXPECT_EQ(decimals, 2);
        return title == "Maximum real value" ? -5.0 : 300.0;
    };
    chart.setMaximumRealValue(); // -5 is not above the minimum 0 while fixed
    EXPECT_EQ(chart.maxDisplayReal.text(), "100");
    chart.setMaximumImagValue();
    // An entered number is kept as a real and shows its decimal, whereas limits made with whole()
    // print without one.
    EXPECT_EQ(chart.maxDisplayImag.text(), "300.0");
    chart.updateMenu();
    EXPECT_EQ(chart.yMaximumImagAction->text(), "Maximum jX (300.0)");
    EXPECT_EQ(chart.yMinimumRealAction->text(), "Minimum R (0)");

    chart.resetDisplayLimits();
    paint(&chart, QSize(320, 300));
    const auto top = chart.valueAtPosition(chart.topMargin);
    // Selects 125 pixels from the top edge down, so the new maxima must equal the old values at
    // the top, rounded to two decimals. R and X are zoomed together.
    chart.zoomTo(100, chart.topMargin, 200, chart.topMargin + 125);
    EXPECT_TRUE(chart.fixedValues);
    EXPECT_TRUE(chart.fixedSpan);
    EXPECT_DOUBLE_EQ(chart.maxDisplayReal, roundTo(top[0], 2));
    EXPECT_DOUBLE_EQ(chart.maxDisplayImag, roundTo(top[1], 2));
    EXPECT_LT(chart.minDisplayImag, chart.maxDisplayImag);
}

TEST(DerivedCharts, PermeabilityAllNegativeOnTheLogAxis) {
    guiTestApp();
    PermeabilityChart chart(QStringLiteral("S11 R/\u03c9 & X/\u03c9"));
    EXPECT_TRUE(chart.logarithmicY);
    EXPECT_TRUE(chart.yLogarithmicAction->isChecked());
    // R < 0 and X < 0: a reflection beyond the unit circle.
    chart.setData(constant(20, std::complex<double>(-1.5, -0.5)));
    // The reflection -1.5 - 0.5j works out to about -11.5 ohms of R and -7.7 ohms of X, so both
    // curves are below zero.
    ASSERT_LT(chart.reValue(chart.data()[0]), 0);
    ASSERT_LT(chart.imValue(chart.data()[0]), 0);
    // Neither curve has a logarithm, so the chart must paint without drawing any trace.
    EXPECT_EQ(tracePixels(paint(&chart, QSize(300, 300))), 0);
    // With no usable range, rows down the plot report the value -1.
    for (int y = chart.topMargin; y < chart.topMargin + chart.chartHeight; y += 50)
        EXPECT_EQ(PermeabilityChart::valueText(chart.valueAtPosition(y)[0]),
                  PermeabilityChart::valueText(-1));
    // The same points on a linear axis do draw, so the empty picture came from the axis and not
    // from the data.
    chart.yLinearAction->trigger();
    EXPECT_GT(tracePixels(paint(&chart, QSize(300, 300))), 50);
}

TEST(DerivedCharts, QualityFactorRange) {
    // The top is rounded up to a round figure: 37 to the next ten, 1234 to the next thousand, 0.5
    // to the next whole number, while 0 stays 0.
    EXPECT_EQ(qualityTop(37).text(), "40");
    EXPECT_EQ(qualityTop(0.5).text(), "1");
    EXPECT_EQ(qualityTop(1234).text(), "2000");
    EXPECT_EQ(qualityTop(0).text(), "0");
    EXPECT_EQ(qualityText(ChartNumber::real(0.0)), "0.0");
    EXPECT_EQ(qualityText(ChartNumber::real(12.345)), "12.3");
    EXPECT_EQ(qualityText(ChartNumber::whole(40)), "40");

    guiTestApp();
    QualityFactorChart chart(QStringLiteral("S11 Quality Factor"));
    // Only a reference: the automatic range looks at the sweep alone, so the span is 0.
    chart.setReference(constant(10, std::complex<double>(0.3, 0.4)));
    // The reference is painted in the trace colour too, so a count of 0 shows that it was left out
    // as well.
    EXPECT_EQ(tracePixels(paint(&chart)), 0);
    EXPECT_EQ(chart.span, 0);
    // For 0.3 + 0.4j, Q is 2 * 0.4 / (1 - 0.25), about 1.07, which gives the axis a real span.
    chart.setData(constant(10, std::complex<double>(0.3, 0.4)));
    EXPECT_GT(tracePixels(paint(&chart)), 20);
}

TEST(DerivedCharts, CapacitanceZoomStoresPicofarads) {
    guiTestApp();
    CapacitanceChart chart(QStringLiteral("S11 Serial C"));
    DatapointList points;
    for (int i = 0; i < 50; ++i) {
        // 10 pF to 50 pF in series with 50 ohms.
        const double f = 1e6 + 1e6 * i, c = 10e-12 + 0.8e-12 * i;
        // A series capacitor has the reactance -1 / (2 * pi * f * C). The impedance is turned back
        // into a reflection because that is what the chart takes as input.
        const std::complex<double> z(50, -1 / (2 * M_PI * f * c));
        const std::complex<double> g = reflection_coefficient(z);
        points.emplace_back(int64_t(f), g.real(), g.imag());
    }
    chart.setData(points);
    paint(&chart);
    // The range members are in farads, whereas valueAtPosition and the display limits are in
    // picofarads; the factor between them is 1e12.
    EXPECT_NEAR(chart.minValue, 10e-12, 1e-15);
    const double atTop = chart.valueAtPosition(chart.topMargin)[0];
    EXPECT_NEAR(atTop, chart.maxValue * 1e12, 1e-9);
    chart.zoomTo(50, chart.topMargin + 50, 200, chart.topMargin + 200);
    EXPECT_TRUE(chart.fixedValues);
    // The selected box leaves out the top and bottom rows, so both limits move inwards from the
    // automatic range.
    EXPECT_GT(chart.minDisplayValue, 10);
    EXPECT_LT(chart.maxDisplayValue, 60);
    chart.updateMenu();
    EXPECT_EQ(chart.yMaximumAction->text(),
              "Maximum (" + plain_decimal_text(chart.maxDisplayValue) + ")");
    paint(&chart);
    // Painting converts the fixed limit from picofarads back to farads, the unit in which the
    // points are compared.
    EXPECT_NEAR(chart.maxValue, chart.maxDisplayValue * 1e-12, 1e-24);
}

TEST(DerivedCharts, ConstantValueLogsTheSpanAndStillDraws) {
    guiTestApp();
    // The sign of the imaginary part decides the kind of reactance: -0.3 is capacitive and 0.3
    // inductive. Both charts share a base class, so one loop covers them.
    for (bool capacitance : {true, false}) {
        std::unique_ptr<SeriesEquivalentChart> chart;
        if (capacitance)
            chart = std::make_unique<CapacitanceChart>(QStringLiteral("S11 Serial C"));
        else
            chart = std::make_unique<InductanceChart>(QStringLiteral("S11 Serial L"));
        // The same impedance at one frequency: a constant value.
        DatapointList points(5, Datapoint(10000000, 0.2, capacitance ? -0.3 : 0.3));
        chart->setData(points);
        // The capture must exist before painting, because the message is logged while the range is
        // worked out.
        LogCapture log;
        EXPECT_GT(tracePixels(paint(chart.get())), 3);
        EXPECT_TRUE(log.has(vlog::Level::Info,
                            capacitance
                                ? "Span is zero for CapacitanceChart, setting to a small value."
                                : "Span is zero for InductanceChart, setting to a small value."));
        // A small range centred on the value.
        const double v = chart->value(points[0]);
        EXPECT_GT(chart->span, 0);
        // Equal distances above and below put the value in the middle of the range, within a
        // millionth of its size.
        EXPECT_NEAR(chart->maxValue - v, v - chart->minValue, 1e-6 * std::abs(v));
        EXPECT_LE(chart->span, std::abs(v));
    }
}

// An open (gamma 1) and a purely resistive point: every chart gets finite ranges and a picture.
TEST(DerivedCharts, OpenAndResistivePointsPaintEveryChart) {
    guiTestApp();
    DatapointList s11, s21;
    for (int i = 0; i < 60; ++i) {
        // The angle grows by 0.05 rad a point, up to 2.95, so the other points stay in the
        // inductive half with finite values.
        const double a = 0.05 * i;
        std::complex<double> g = std::polar(0.7, a);
        if (i == 0)
            g = 1.0; // an open
        // 0.2 means 75 ohms with no reactance, so values derived from the reactance reach their
        // limiting case.
        if (i == 1)
            g = 0.2; // a resistor
        s11.emplace_back(1000000 + 1000000 * i, g.real(), g.imag());
        s21.emplace_back(1000000 + 1000000 * i, 0.3 * std::cos(a), -0.3 * std::sin(a));
    }
    // Going through the catalogue covers each registered chart kind, including any added there
    // later.
    for (const chart_catalog::Kind &kind : chart_catalog::kinds()) {
        std::unique_ptr<Chart> chart(kind.create(kind.name));
        chart->setDrawLines(true);
        // The same two lists fill all the slots, so a chart finds data whichever feed its kind
        // asks for.
        chart_catalog::feed(chart.get(), kind.feed, s11, s21, s11, s21, s11, s21, s11, s21);
        const QImage image = paint(chart.get(), QSize(400, 320));
        EXPECT_GT(tracePixels(image), 50) << kind.name.toStdString();
        // Only charts derived from FrequencyChart have the value axis whose two ends are checked
        // here.
        if (auto *f = dynamic_cast<FrequencyChart *>(chart.get())) {
            for (int y : {f->topMargin, f->topMargin + f->chartHeight})
                for (double v : f->valueAtPosition(y))
                    EXPECT_TRUE(std::isfinite(v)) << kind.name.toStdString();
        }
    }
}

TEST(DerivedCharts, AllInfiniteVswrIsSaidOnTheChart) {
    guiTestApp();
    // Text-coloured pixels in the middle of the plot, where the note stands.
    const auto noteInk = [](const DatapointList &points) {
        VSWRChart chart(QStringLiteral("S11 VSWR"));
        chart.setData(points);
        const QImage image = paint(&chart, QSize(400, 300));
        int n = 0;
        // The limit of 60 separates dark text from the trace, whose colour has a grey value of
        // 118.
        for (int y = 130; y < 170; ++y)
            for (int x = 100; x < 330; ++x)
                n += qGray(image.pixel(x, y)) < 60;
        return n;
    };
    EXPECT_GT(noteInk(constant(20, 1.0)), 40); // a lossless open: |Γ| = 1 everywhere
    // A reflection of 0.2 is a VSWR of 1.5, so the curve is drawn as usual and no note may appear.
    EXPECT_EQ(noteInk(constant(20, 0.2)), 0);
}

} // namespace
