// SPDX-License-Identifier: GPL-3.0-or-later
// The TDR chart on a real TDR window: limit dialogs and their acceptance rules, the menu's
// labels, reset, zoom, wheel, the position marker, copies and painting.
#include "GuiTestApp.h"
#include "QtPrinters.h"

#include "gui/charts/TDRChart.h"
#include "gui/analysis/TDRWindow.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/Vantrel.h"

#include <QAction>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <optional>

namespace {

// Places a chart of its own on the main window's TDR window and replaces its number dialog by a
// stub, so limits can be set without user input. The chart is declared after the main window and
// is therefore destroyed first, while its source still exists.
class TDRChartTest : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        w = std::make_unique<Vantrel>();
        w->endProcess = [] {};
        tdr = qobject_cast<TDRWindow *>(w->tdr_window);
        ASSERT_NE(tdr, nullptr);
        chart = std::make_unique<TDRChart>(QStringLiteral("TDR"));
        chart->setSource(tdr);
        // The pixel positions below assume the small-font margins: a plot of 400 x 300.
        chart->leftMargin = 30;
        chart->topMargin = 20;
        // With the margins above, the plot spans x from 30 to 430 and y from 20 to 320; the pixel
        // positions in the tests are worked out from these edges.
        chart->resize(450, 345);
        // Stands in for the dialog: notes title, label, offered value and lowest allowed value as
        // "title|label|value|minimum", then returns the prepared answer.
        chart->askNumber = [this](QWidget *, const QString &title, const QString &label,
                                  double value, double minimum) -> std::optional<double> {
            asked << title + "|" + label + "|" + QString::number(value) + "|" +
                         QString::number(minimum);
            return answer;
        };
    }

    // Builds the reflection of a cable with velocity factor 0.66 and a mismatch of magnitude 0.8
    // at its end. The phase is -4 pi f tau, not -2 pi f tau, because the wave runs the length
    // twice; for 10 m, tau is about 50.5 ns.
    void loadCable(double metres = 10.0) {
        const double tau = metres / (0.66 * 299792458.0);
        DatapointList list;
        for (int i = 0; i < 201; ++i) {
            // 201 points from 1 MHz to 801 MHz. Steps of 4 MHz make the response repeat after 250
            // ns there and back, about 24.7 m of this cable, so the default 10 m stays clear of
            // it.
            const int64_t f = 1000000 + 4000000 * int64_t(i);
            const auto g = std::polar(0.8, -4.0 * M_PI * double(f) * tau);
            list.emplace_back(f, g.real(), g.imag());
        }
        w->saveData(list, {}, "cable");
        // Stores first, then announces the change. The tests read the new profile right after this
        // call, without running the event loop.
        w->dataUpdated();
    }

    std::unique_ptr<Vantrel> w;
    TDRWindow *tdr = nullptr;
    std::unique_ptr<TDRChart> chart;
    QStringList asked;
    // Holds what the next dialog returns; left empty, it acts as a cancelled dialog.
    std::optional<double> answer;
};

} // namespace

TEST_F(TDRChartTest, StartValuesAndMenuLabels) {
    EXPECT_EQ(chart->minDisplayLength, 0.0);
    EXPECT_EQ(chart->maxDisplayLength, 50.0);
    EXPECT_FALSE(chart->fixedSpan);
    EXPECT_FALSE(chart->fixedValues);
    // No sample is marked yet; -1 lies outside the valid indices.
    EXPECT_EQ(chart->markerLocation, -1);
    EXPECT_EQ(chart->minimumSize(), QSize(300, 300));
    EXPECT_EQ(chart->axisTitle(), "TDR impedance (\u2126)");
    chart->updateMenu();
    EXPECT_EQ(chart->lengthStart->text(), "Start (0)");
    EXPECT_EQ(chart->lengthStop->text(), "Stop (50)");
    EXPECT_EQ(chart->impedanceMaximum->text(), "Maximum (1000)");
    EXPECT_EQ(chart->impedanceMinimum->text(), "Minimum (0)");
    EXPECT_TRUE(chart->lengthAutomatic->isChecked());
    EXPECT_TRUE(chart->impedanceAutomatic->isChecked());

    answer = 100.0;
    chart->setMaximumLength();
    chart->updateMenu();
    EXPECT_EQ(chart->lengthStop->text(), "Stop (100.0)");
    // The dialog offers the current stop length, 50, and accepts nothing below 0.1 m.
    EXPECT_EQ(asked.value(0), "Stop length (m)|Set stop length (m)|50|0.1");
    // The reset changes how the stop length is written but not the length itself: the label goes
    // from "100.0" to "100", not back to the initial 50.
    chart->resetDisplayLimits();
    chart->updateMenu();
    EXPECT_EQ(chart->lengthStop->text(), "Stop (100)");
}

TEST_F(TDRChartTest, LimitDialogsTakeOnlyValuesThatLeaveARange) {
    // Pointers to members let one loop run all four setters: each row names the dialog to call,
    // the limit it writes and whether the value is accepted.
    struct Case {
        const char *name;
        bool fixed;
        void (TDRChart::*set)();
        double value;
        double TDRChart::*field;
        bool taken;
    };
    // With start 10 and stop 50, a fixed axis refuses a stop of 5 and also a start of 50, since
    // equal limits leave no range. An automatic axis takes the stop of 5, as its limits are not in
    // use.
    const std::vector<Case> cases = {
        {"stop at start, fixed", true, &TDRChart::setMaximumLength, 0.0,
         &TDRChart::maxDisplayLength, false},
        {"stop below start, fixed", true, &TDRChart::setMaximumLength, 5.0,
         &TDRChart::maxDisplayLength, false},
        {"stop below start, automatic", false, &TDRChart::setMaximumLength, 5.0,
         &TDRChart::maxDisplayLength, true},
        {"start at stop, fixed", true, &TDRChart::setMinimumLength, 50.0,
         &TDRChart::minDisplayLength, false},
        {"start below stop, fixed", true, &TDRChart::setMinimumLength, 20.0,
         &TDRChart::minDisplayLength, true},
        {"minimum at maximum, fixed", true, &TDRChart::setMinimumImpedance, 1000.0,
         &TDRChart::minImpedance, false},
        {"minimum above maximum, automatic", false, &TDRChart::setMinimumImpedance, 2000.0,
         &TDRChart::minImpedance, true},
        {"maximum at minimum, fixed", true, &TDRChart::setMaximumImpedance, 10.0,
         &TDRChart::maxImpedance, false},
        {"maximum above minimum, fixed", true, &TDRChart::setMaximumImpedance, 80.0,
         &TDRChart::maxImpedance, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chart->resetDisplayLimits();
        // Written afresh for each row, so that a value accepted in one row does not become the
        // starting point of the next.
        chart->maxDisplayLength = 50;
        chart->minDisplayLength = 10;
        chart->minImpedance = 10;
        chart->maxImpedance = 1000;
        chart->setFixedSpan(c.fixed);
        chart->setFixedValues(c.fixed);
        const double before = (*chart).*c.field;
        answer = c.value;
        ((*chart).*c.set)();
        // A refused value must leave the limit as it was, not move it to the nearest allowed one.
        EXPECT_EQ((*chart).*c.field, c.taken ? c.value : before);
    }
    // A cancelled dialog changes nothing.
    answer.reset();
    chart->setMaximumLength();
    EXPECT_EQ(chart->maxDisplayLength, 50.0);
}

TEST_F(TDRChartTest, RangesPixelsAndZoom) {
    EXPECT_EQ(chart->lengthAtPosition(200), 0.0); // no profile yet
    loadCable();
    const auto &p = tdr->profile;
    // In automatic mode the chart covers the samples from 0 to 8192.
    EXPECT_EQ(chart->indexRange().a, 0);
    EXPECT_EQ(chart->indexRange().b, 8192);
    // x = 430 is the plot's right edge and gives the length at sample 8192, half its entry in the
    // distance axis. Positions further right are held at that same length.
    EXPECT_DOUBLE_EQ(chart->lengthAtPosition(430), p.distance_axis[8192] / 2);
    EXPECT_DOUBLE_EQ(chart->lengthAtPosition(1000), p.distance_axis[8192] / 2);
    EXPECT_TRUE(std::isfinite(p.minZ));
    // y = 320 is the bottom edge. The automatic lower limit lies a factor of 1.05 below the
    // smallest impedance, but not below zero.
    EXPECT_DOUBLE_EQ(chart->valueAtPosition(320), std::max(0.0, p.minZ / 1.05));

    // A fixed range inside one sample still shows one.
    chart->fixedSpan = true;
    // Both limits lie between sample 100 and the next one. The index range must still be one wide,
    // as an empty one would leave nothing to draw or to scale by.
    chart->minDisplayLength = p.distance_axis[100] / 2 + 1e-6;
    chart->maxDisplayLength = p.distance_axis[100] / 2 + 2e-6;
    EXPECT_EQ(chart->indexRange().b - chart->indexRange().a, 1);

    // Goes back to the automatic range; otherwise the zoom would start from the tiny fixed span
    // set above.
    chart->resetDisplayLimits();
    chart->zoomTo(130, 120, 230, 220);
    EXPECT_TRUE(chart->fixedSpan);
    EXPECT_TRUE(chart->fixedValues);
    // The box starts at x = 130, which is 100 of 400 pixels into the plot, so the new start is a
    // quarter of the full length.
    EXPECT_NEAR(chart->minDisplayLength, p.distance_axis[8192] / 2 * 100 / 400, 1e-9);
    // Pixel rows count downwards, so y = 120 has to become the maximum and y = 220 the minimum.
    EXPECT_LT(chart->minImpedance, chart->maxImpedance);
    // Zooming stores impedance limits rounded to three decimals.
    EXPECT_EQ(chart->minImpedance, std::round(chart->minImpedance * 1000) / 1000);
    // The menu's check marks follow only the menu.
    EXPECT_TRUE(chart->lengthAutomatic->isChecked());
}

TEST_F(TDRChartTest, WheelZoomsAroundThePointer) {
    // The pointer sits in the middle of the plot, (30 + 200, 20 + 150), and an angle of 120 is one
    // notch of a common wheel.
    QWheelEvent none(QPointF(230, 170), QPointF(230, 170), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart.get(), &none);
    EXPECT_FALSE(chart->fixedSpan); // no profile: ignored
    loadCable();
    const double full = tdr->profile.distance_axis[8192] / 2;
    QWheelEvent in(QPointF(230, 170), QPointF(230, 170), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart.get(), &in);
    EXPECT_TRUE(chart->fixedSpan);
    EXPECT_TRUE(chart->fixedValues);
    // One notch inwards leaves nine tenths of the length shown; the tolerance is one hundredth of
    // the full length.
    EXPECT_NEAR(chart->maxDisplayLength - chart->minDisplayLength, full * 0.9, full * 0.01);

    // Shift keeps the length axis: only the impedance axis zooms.
    const double minLength = chart->minDisplayLength, maxLength = chart->maxDisplayLength;
    const double span = chart->maxImpedance - chart->minImpedance;
    QWheelEvent out(QPointF(230, 170), QPointF(230, 170), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart.get(), &out);
    EXPECT_NEAR(chart->minDisplayLength, minLength, 1e-9);
    EXPECT_NEAR(chart->maxDisplayLength, maxLength, 1e-9);
    EXPECT_GT(chart->maxImpedance - chart->minImpedance, span);
}

TEST_F(TDRChartTest, PositionMarkerStaysInsideTheSamples) {
    loadCable();
    // Dragged with the left button, as moves without a button reach no chart.
    QMouseEvent at(QEvent::MouseMove, QPointF(230, 100), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(chart.get(), &at);
    // x = 230 is halfway across the plot, so the marker lands on half of 8192.
    EXPECT_EQ(chart->markerLocation, 4096);
    // A fixed axis reaching beyond the last sample: the right edge holds the last one.
    chart->fixedSpan = true;
    chart->minDisplayLength = tdr->profile.distance_axis[16300] / 2;
    // The last axis entry is used here without halving, so the stop lies at twice the length of
    // the last sample. The right edge then points past the data, and the marker has to be held at
    // index 16383.
    chart->maxDisplayLength = tdr->profile.distance_axis.back();
    QMouseEvent edge(QEvent::MouseMove, QPointF(430, 100), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(chart.get(), &edge);
    EXPECT_EQ(chart->markerLocation, 16383);
    QMouseEvent outside(QEvent::MouseMove, QPointF(10, 100), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    // x = 10 is left of the plot, which begins at 30: the move is ignored and the marker stays
    // where it was.
    QApplication::sendEvent(chart.get(), &outside);
    EXPECT_EQ(chart->markerLocation, 16383);
}

TEST_F(TDRChartTest, CopyKeepsLimitsAndFollowsTheWindow) {
    chart->setFixedSpan(true);
    chart->minDisplayLength = 2;
    chart->maxDisplayLength = 7.5;
    chart->maxLengthWhole = false;
    // copy() hands over a chart that the caller owns, hence the unique_ptr. Source, fixed span and
    // limits are taken over at this moment.
    std::unique_ptr<TDRChart> copy(static_cast<TDRChart *>(chart->copy()));
    EXPECT_EQ(copy->tdrSource, tdr);
    EXPECT_TRUE(copy->fixedSpan);
    EXPECT_EQ(copy->maxDisplayLength, 7.5);
    copy->updateMenu();
    // The number format is copied along with the limit: with maxLengthWhole false, the label shows
    // the decimal.
    EXPECT_EQ(copy->lengthStop->text(), "Stop (7.5)");
    // The copy goes its own way afterwards.
    chart->maxDisplayLength = 9;
    EXPECT_EQ(copy->maxDisplayLength, 7.5);

    // The copy repaints when the window has a new profile.
    struct PaintCounter : QObject {
        int paints = 0;
        // Adds one for a paint event and returns false, so the chart still receives the event and
        // really paints.
        bool eventFilter(QObject *, QEvent *e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    copy->show();
    QCoreApplication::processEvents();
    // Installed after the first events have run, so the painting caused by showing the chart is
    // not counted.
    copy->installEventFilter(&counter);
    Q_EMIT tdr->updated();
    // A widget's update only queues a repaint; the paint event arrives when events are processed.
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
}

TEST_F(TDRChartTest, PaintsTracesAndPeak) {
    QImage empty(chart->size(), QImage::Format_RGB32);
    // Rendering without a profile has to work too, and its result is the image the filled chart
    // must differ from.
    chart->render(&empty);
    loadCable(3.0);
    // Set directly instead of by a mouse move, so that the marker is drawn as well.
    chart->markerLocation = 100;
    QImage image(chart->size(), QImage::Format_RGB32);
    chart->render(&image);
    // Counts pixels of exactly the sweep colour; blended ones do not match. The bound of 50 shows
    // that a trace is there without fixing its shape.
    int sweepPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == chart->sweepColor)
                ++sweepPixels;
    EXPECT_GT(sweepPixels, 50);
    EXPECT_NE(image, empty);
}

TEST_F(TDRChartTest, MainWindowsTwoTDRCharts) {
    ASSERT_NE(w->chartBoard->tdr_chart, nullptr);
    ASSERT_NE(w->chartBoard->tdr_mainwindow_chart, nullptr);
    EXPECT_EQ(w->chartBoard->tdr_chart->name, "TDR");
    EXPECT_EQ(w->chartBoard->tdr_mainwindow_chart->name, "TDR");
    EXPECT_EQ(w->chartBoard->tdr_chart->tdrSource, tdr);
    EXPECT_EQ(w->chartBoard->tdr_mainwindow_chart->tdrSource, tdr);
    EXPECT_TRUE(tdr->isAncestorOf(w->chartBoard->tdr_chart));
    EXPECT_TRUE(w->chartBoard->selectable_charts.contains(w->chartBoard->tdr_mainwindow_chart));
    // Compares addresses: the chart has to use the main window's own marker list, as a copy would
    // miss later changes.
    EXPECT_EQ(&w->chartBoard->tdr_chart->markers(), &w->markers);

    // A pop-out is a TDR chart of its own drawing the window's profile.
    w->chartBoard->popoutChart(w->chartBoard->tdr_mainwindow_chart);
    // The pop-out is found as the last chart in the subscriber list, so nothing may subscribe
    // between popping out and this line.
    auto *popout = qobject_cast<TDRChart *>(w->chartBoard->subscribing_charts.last());
    ASSERT_NE(popout, nullptr);
    EXPECT_EQ(popout->tdrSource, tdr);
    EXPECT_TRUE(popout->isWindow());
    loadCable();
    // The data was loaded after the pop-out was made. The same address shows that the pop-out
    // reads the window's profile instead of keeping one.
    EXPECT_EQ(popout->profile(), &tdr->profile);
    popout->hide();
}

TEST_F(TDRChartTest, MarginsGrowWithTheFont) {
    QFont big = chart->font();
    big.setPointSize(24);
    chart->setFont(big);
    const QFontMetrics fm(big);
    // The left margin has to fit the widest label tried here, "1000.0", plus 6 pixels; the top
    // margin must grow beyond the 20 set in SetUp.
    EXPECT_GE(chart->leftMargin, fm.horizontalAdvance("1000.0") + 6);
    EXPECT_GT(chart->topMargin, 20);
    // The geometry used to convert between pixels and values must carry the new margin, or
    // positions would no longer match the drawing.
    EXPECT_EQ(chart->plot().leftMargin, chart->leftMargin);
}

// A plain drag that picks up Control on the way does not zoom on release; a press with
// Control held does, as in the frequency charts.
TEST_F(TDRChartTest, ZoomBoxStartsOnlyOnAControlPress) {
    // A profile is loaded first, because the chart has no lengths to zoom into without one and the
    // first check would prove nothing.
    loadCable();
    // Passes the button that caused the event apart from the buttons still held, which is why a
    // release is sent with NoButton. sendEvent delivers at once, so the checks can follow
    // directly.
    const auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
                             Qt::KeyboardModifiers mods) {
        QMouseEvent e(type, at, Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(chart.get(), &e);
    };
    send(QEvent::MouseButtonPress, {130, 120}, Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseMove, {180, 170}, Qt::LeftButton, Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, {230, 220}, Qt::NoButton, Qt::ControlModifier);
    EXPECT_FALSE(chart->fixedSpan);
    EXPECT_FALSE(chart->fixedValues);

    // The same path as before, now with Control held from the press on; just this difference
    // decides whether the release zooms.
    send(QEvent::MouseButtonPress, {130, 120}, Qt::LeftButton, Qt::ControlModifier);
    send(QEvent::MouseMove, {180, 170}, Qt::LeftButton, Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, {230, 220}, Qt::NoButton, Qt::ControlModifier);
    EXPECT_TRUE(chart->fixedSpan);
    EXPECT_TRUE(chart->fixedValues);
}
