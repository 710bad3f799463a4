// SPDX-License-Identifier: GPL-3.0-or-later
// The chart base and the frequency frame as a user drives them: pointer, wheel, keys, menu,
// dialogs, SWR values, copies and saving.
#include "GuiTestApp.h"
#include "LogCapture.h"
#include "QtPrinters.h"

#include "gui/charts/LogMagChart.h"
#include "gui/charts/SmithChart.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"

#include <QAction>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// 101 points from 1 MHz to 101 MHz, gain falling from -3 to -43 dB.
DatapointList sweep() {
    // Entry i lies at (i + 1) MHz with a gain of -3 - 0.4 * i dB, so index 50 is 51 MHz at -23 dB
    // and index 80 is 81 MHz at -35 dB. The tests below rely on this offset of one between index
    // and MHz.
    DatapointList list;
    for (int i = 0; i <= 100; ++i) {
        // The division by 20 turns dB into an amplitude ratio; with a zero imaginary part this is
        // also the magnitude of the point.
        const double mag = std::pow(10.0, (-3.0 - 0.4 * i) / 20.0);
        list.emplace_back(1000000 + 1000000 * i, mag, 0.0);
    }
    return list;
}

// Drives a LogMagChart that is not shown, by sending it events directly. The chart holds the
// address of the markers list, which in turn points into owned, so the order of the fields
// matters: they are destroyed in reverse, the chart first and group, parent of the radio buttons,
// last.
class ChartWidget : public testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first QWidget is built, so this comes ahead
        // of group.
        guiTestApp();
        group = std::make_unique<QWidget>();
        for (int i = 0; i < 3; ++i)
            owned.emplace_back(std::make_unique<Marker>(QStringLiteral("Marker %1").arg(i + 1),
                                                        QColor(255, 0, 0)));
        for (auto &m : owned)
            markers.append(m.get());
        // The markers' radio buttons form one group, as in the main window's box.
        for (auto &m : owned)
            m->isMouseControlledRadioButton->setParent(group.get());
        // Radio buttons with the same parent exclude each other, so checking this one unchecks the
        // marker that was under pointer control.
        locked = new QRadioButton(group.get());
        markers[0]->isMouseControlledRadioButton->setChecked(true);
        chart = std::make_unique<LogMagChart>(QStringLiteral("S11 Return Loss"));
        chart->setMarkers(&markers);
        // Plotting area 250 x 250 from (30, 30): a small font's labels leave the frame's
        // own margins.
        chart->setFont(QFont(chart->font().family(), 6));
        chart->resize(300, 300);
        // Qt holds back the resize event of a widget that is not shown, so it is sent by hand. The
        // frame then takes 50 of the 300 pixels, which leaves the plotting area from pixel 30 to
        // 280 on both axes.
        sendResize(chart.get());
        chart->setData(sweep());
    }

    static void sendResize(QWidget *w) {
        QResizeEvent e(w->size(), QSize());
        QApplication::sendEvent(w, &e);
    }

    // Paints once so the displayed range is known.
    void paint() { (void)chart->grab(); }

    // For a move, button is Qt::NoButton and buttons holds what is kept pressed, as Qt itself
    // reports it. The event is handled before sendEvent returns, so the tests can check the chart
    // right after the call.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, at, chart->mapToGlobal(at), button, buttons, mods);
        QApplication::sendEvent(chart.get(), &e);
        lastAccepted = e.isAccepted();
    }

    // A delta of 120 is one notch of an ordinary wheel; positive values zoom in and negative ones
    // zoom out.
    void wheel(QPoint at, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent e(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart.get(), &e);
    }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(chart.get(), &e);
    }

    std::unique_ptr<QWidget> group;
    // Owned by group. While it is checked, getActiveMarker() finds no marker.
    QRadioButton *locked = nullptr;
    std::vector<std::unique_ptr<Marker>> owned;
    QList<Marker *> markers;
    std::unique_ptr<LogMagChart> chart;
    // Whether the last event sent by mouse() was still accepted after the chart had handled it.
    bool lastAccepted = false;
};

TEST_F(ChartWidget, InitialFieldsAndFrame) {
    Chart &c = *chart;
    EXPECT_EQ(c.sweepColor, QColor(Qt::darkYellow));
    EXPECT_EQ(c.secondarySweepColor, QColor(Qt::darkMagenta));
    EXPECT_EQ(c.referenceColor, QColor(0, 0, 255, 64));
    EXPECT_EQ(c.swrColor, QColor(255, 0, 0, 128));
    EXPECT_EQ(c.pointSize, 2);
    EXPECT_EQ(c.markerSize, 3);
    EXPECT_FALSE(c.drawLines);
    EXPECT_EQ(chart->leftMargin, 30);
    EXPECT_EQ(chart->minimumSize(), QSize(300, 300));
    EXPECT_EQ(chart->chartWidth, 250);
    EXPECT_EQ(chart->chartHeight, 250);
    EXPECT_EQ(chart->focusPolicy(), Qt::ClickFocus);
    // The limits remember whether they are whole numbers: the initial ones print without decimals,
    // unlike a value taken from a dialog or a zoom.
    EXPECT_EQ(chart->minDisplayValue.text(), "-80");
    EXPECT_EQ(chart->maxDisplayValue.text(), "10");
}

TEST_F(ChartWidget, ControlDragZoomsBothAxes) {
    paint();
    // The expected limits are read before the drag, because the zoom changes what a pixel stands
    // for. With 1 to 101 MHz across 250 pixels, x = 80 is 21 MHz and x = 180 is 61 MHz.
    const int64_t f1 = chart->frequencyAtPosition(80, false);
    const int64_t f2 = chart->frequencyAtPosition(180, false);
    const double v1 = chart->valueAtPosition(80)[0];
    const double v2 = chart->valueAtPosition(180)[0];
    mouse(QEvent::MouseButtonPress, {80, 80}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(chart->draggedBox);
    mouse(QEvent::MouseMove, {180, 180}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(chart->draggedBoxCurrent, QPoint(180, 180));
    mouse(QEvent::MouseButtonRelease, {180, 180}, Qt::LeftButton, Qt::NoButton,
          Qt::ControlModifier);
    EXPECT_FALSE(chart->draggedBox);
    EXPECT_EQ(chart->draggedBoxCurrent, QPoint(-1, -1));
    EXPECT_TRUE(chart->fixedSpan);
    EXPECT_TRUE(chart->fixedValues);
    EXPECT_EQ(chart->minFrequency, f1);
    EXPECT_EQ(chart->maxFrequency, f2);
    // Pixel rows grow downwards while values grow upwards, so the lower corner v2 becomes the
    // minimum and v1 the maximum. Both limits are rounded to three decimals.
    EXPECT_DOUBLE_EQ(chart->minDisplayValue, std::round(v2 * 1000) / 1000);
    EXPECT_DOUBLE_EQ(chart->maxDisplayValue, std::round(v1 * 1000) / 1000);
    EXPECT_FALSE(chart->minDisplayValue.integer);
    EXPECT_TRUE(chart->yFixedAction->isChecked());
    EXPECT_TRUE(chart->xFixedAction->isChecked());
}

TEST_F(ChartWidget, ReleaseAtThePressPointKeepsTheFrequencyAxis) {
    paint();
    mouse(QEvent::MouseButtonPress, {120, 120}, Qt::LeftButton, Qt::LeftButton,
          Qt::ControlModifier);
    // Press and release on the same pixel span an empty box. Zooming to it would give both axes a
    // width of zero, so neither becomes fixed.
    mouse(QEvent::MouseButtonRelease, {120, 120}, Qt::LeftButton, Qt::NoButton,
          Qt::ControlModifier);
    EXPECT_FALSE(chart->fixedSpan);
    EXPECT_FALSE(chart->fixedValues);
    EXPECT_EQ(chart->minFrequency, 1000000);
}

TEST_F(ChartWidget, WheelZoomsOneAxisWithShiftOrControl) {
    paint();
    // Rows 30 and 280 are the edges of the plotting area, so these are the limits of the automatic
    // range. They serve both halves of the test.
    const double top = chart->valueAtPosition(30)[0], bottom = chart->valueAtPosition(280)[0];
    // Shift: the values zoom; the frequency axis is fixed where it was.
    wheel({155, 155}, 120, Qt::ShiftModifier);
    EXPECT_TRUE(chart->fixedValues);
    // One notch leaves nine tenths of the range; the tolerance of 0.5 allows for limits that are
    // taken at whole pixels.
    EXPECT_NEAR(chart->maxDisplayValue - chart->minDisplayValue, 0.9 * (top - bottom), 0.5);
    EXPECT_EQ(chart->minFrequency, 1000000);
    EXPECT_EQ(chart->maxFrequency, 101000000);
    // The reset returns to automatic limits, and the paint works out their range again. Without
    // both, the second half would start from the zoomed values and no longer match top and bottom.
    chart->resetDisplayLimits();
    paint();
    // Control: the frequencies zoom; the values are fixed where they were.
    wheel({155, 155}, 120, Qt::ControlModifier);
    EXPECT_TRUE(chart->fixedSpan);
    EXPECT_DOUBLE_EQ(chart->maxDisplayValue, top);
    EXPECT_DOUBLE_EQ(chart->minDisplayValue, bottom);
    // One notch in about the middle takes a tenth off the span: 51 MHz +- 45 MHz.
    EXPECT_EQ(chart->minFrequency, chart->frequencyAxis().frequencyAt(42, false));
    // One pixel is 0.4 MHz wide, so 0.5 MHz of tolerance covers a rounding of one pixel.
    EXPECT_NEAR(double(chart->maxFrequency - chart->minFrequency), 90e6, 0.5e6);
}

TEST_F(ChartWidget, ZoomingOutBelowZeroStartsAt1Hz) {
    paint();
    // Out about the right edge: the left side moves 27 pixels (11 MHz) below the start.
    wheel({280, 155}, -120, Qt::ControlModifier);
    EXPECT_TRUE(chart->fixedSpan);
    EXPECT_EQ(chart->maxFrequency, 101000000);
    // 27 pixels of 0.4 MHz put the start at 1 - 10.8 = -9.8 MHz. Such a start is replaced by 1 Hz,
    // while the right edge under the pointer keeps its frequency.
    EXPECT_EQ(chart->minFrequency, 1);
}

TEST_F(ChartWidget, WheelWithoutDataDoesNothing) {
    // With no points there is no range to zoom, so the notch has to leave both axes automatic.
    chart->setData(DatapointList());
    wheel({155, 155}, 120);
    EXPECT_FALSE(chart->fixedSpan);
    EXPECT_FALSE(chart->fixedValues);
}

TEST_F(ChartWidget, MiddleButtonPans) {
    paint();
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(chart->moveStartX, 100);
    mouse(QEvent::MouseMove, {75, 100}, Qt::NoButton, Qt::MiddleButton);
    // 25 pixels to the left shows 10 MHz further up; the values were fixed on the same view.
    EXPECT_TRUE(chart->fixedSpan);
    EXPECT_EQ(chart->minFrequency, 11000000);
    EXPECT_EQ(chart->maxFrequency, 111000000);
    EXPECT_TRUE(chart->fixedValues); // the shifted view fixes both axes
    // The start follows the pointer, so the next move counts from 75; counting from 100 again
    // would add the first 25 pixels twice.
    EXPECT_EQ(chart->moveStartX, 75);
    EXPECT_EQ(markers[0]->frequency, -1); // panning moves no marker
}

TEST_F(ChartWidget, RightButtonIsIgnored) {
    paint();
    mouse(QEvent::MouseButtonPress, {155, 155}, Qt::RightButton, Qt::RightButton);
    // A new QMouseEvent starts out accepted, so false means that the chart ignored it explicitly.
    EXPECT_FALSE(lastAccepted);
    EXPECT_EQ(markers[0]->frequency, -1);
}

TEST_F(ChartWidget, PointerAndArrowKeysMoveTheActiveMarker) {
    paint();
    mouse(QEvent::MouseButtonPress, {155, 155}, Qt::LeftButton, Qt::LeftButton);
    // x = 155 is the middle of the plot, 125 of 250 pixels, hence 1 + 50 = 51 MHz. The left edge
    // at x = 30 gives the first point, 1 MHz.
    EXPECT_EQ(markers[0]->frequency, 51000000);
    EXPECT_EQ(markers[0]->frequencyInput->text(), "51MHz");
    mouse(QEvent::MouseMove, {30, 155}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(markers[0]->frequency, 1000000);

    markers[0]->setFrequency(QStringLiteral("51000000"));
    // The marker is looked up in the data before each key, so that the step starts from its
    // current point. An arrow then moves it to the neighbouring point, here from 51 to 52 MHz.
    markers[0]->findLocation(chart->data());
    key(Qt::Key_Right);
    EXPECT_EQ(markers[0]->frequency, 52000000);
    markers[0]->findLocation(chart->data());
    key(Qt::Key_Down);
    EXPECT_EQ(markers[0]->frequency, 51000000);
    // A modifier leaves the key to the widget.
    markers[0]->findLocation(chart->data());
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(markers[0]->frequency, 51000000);
}

TEST_F(ChartWidget, LockedMovesNothing) {
    paint();
    // This unchecks marker 1 through the shared parent, which leaves no button of a marker
    // checked.
    locked->setChecked(true);
    EXPECT_EQ(chart->getActiveMarker(), nullptr);
    mouse(QEvent::MouseButtonPress, {155, 155}, Qt::LeftButton, Qt::LeftButton);
    for (Marker *m : markers)
        EXPECT_EQ(m->frequency, -1);
}

TEST_F(ChartWidget, ShiftGrabsTheNearestMarker) {
    paint();
    markers[2]->setFrequency(QStringLiteral("81000000"));
    markers[2]->findLocation(chart->data());
    // Index 80 is the 81 MHz point, where marker 3 was just placed. With Shift the press takes
    // hold of the marker nearest to it, although marker 1 is the active one.
    const QPointF at = chart->getPosition(chart->data()[80]);
    mouse(QEvent::MouseButtonPress, at.toPoint(), Qt::LeftButton, Qt::LeftButton,
          Qt::ShiftModifier);
    EXPECT_EQ(chart->draggedMarker, markers[2]);
    mouse(QEvent::MouseMove, {155, 155}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    // The dragged marker follows the pointer, and the active marker stays unplaced at -1.
    EXPECT_EQ(markers[2]->frequency, 51000000);
    EXPECT_EQ(markers[0]->frequency, -1);
    // The release comes without Shift: letting go of the button ends the drag whether or not the
    // key is still down.
    mouse(QEvent::MouseButtonRelease, {155, 155}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(chart->draggedMarker, nullptr);
}

TEST_F(ChartWidget, NearestMarkerTiesUnplacedAndEmpty) {
    paint();
    EXPECT_EQ(chart->getNearestMarker(155, 155), nullptr); // none placed
    for (Marker *m : {markers[1], markers[2]}) {
        m->setFrequency(QStringLiteral("51000000"));
        m->findLocation(chart->data());
    }
    const QPointF at = chart->getPosition(chart->data()[50]);
    // Markers 2 and 3 share one point and are equally far away; the earlier one in the list wins.
    EXPECT_EQ(chart->getNearestMarker(int(at.x()), int(at.y()) + 3), markers[1]);
    markers[0]->setFrequency(QStringLiteral("21000000"));
    markers[0]->findLocation(chart->data());
    // 21 MHz lies at x = 80 and 51 MHz at x = 155, so marker 1 is nearer to (40, 40). It is found
    // 40 pixels away, so a marker need not be right under the pointer.
    EXPECT_EQ(chart->getNearestMarker(40, 40), markers[0]);
    // The markers keep their frequencies, but without data there is no position to measure a
    // distance to.
    chart->setData(DatapointList());
    EXPECT_EQ(chart->getNearestMarker(155, 155), nullptr);
}

TEST_F(ChartWidget, SwrMarkerSetAndSharedCopies) {
    chart->addSWRMarker(2.0);
    chart->addSWRMarker(2.0);
    // The values form a set, so adding 2.0 again changes nothing.
    EXPECT_EQ(chart->swrMarkers().size(), 1u);
    std::unique_ptr<Chart> copy(chart->copy());
    // Capturing starts before the first removal, to show that a successful one logs no KeyError.
    // Removing the missing value from the other chart then logs one at debug level.
    LogCapture log;
    copy->removeSWRMarker(2.0);
    EXPECT_TRUE(chart->swrMarkers().empty()); // the set is shared
    EXPECT_FALSE(log.contains("KeyError"));
    chart->removeSWRMarker(2.0);
    EXPECT_TRUE(log.has(vlog::Level::Debug, "KeyError from S11 Return Loss"));
    chart->addSWRMarker(3.0);
    // Clearing has to empty the shared set in place; giving this chart a new set would leave 3.0
    // in the copy.
    chart->clearSWRMarkers();
    EXPECT_TRUE(copy->swrMarkers().empty());
}

TEST_F(ChartWidget, CopyCarriesDataOptionsAndAxisModes) {
    chart->setSweepTitle(QStringLiteral("Antenna A"));
    chart->setDrawLines(true);
    chart->setPointSize(4);
    chart->setBackgroundColor(Qt::black);
    chart->isInverted = true;
    // Set before the span is fixed, since fixing is refused unless the start lies below the stop,
    // here 100 MHz.
    chart->minFrequency = 2000000;
    chart->setFixedSpan(true);
    chart->setLogarithmicX(true);
    chart->resize(400, 350);
    // The caller owns the chart that copy() returns. The cast below checks that the copy has the
    // concrete type, although it comes back as a Chart.
    std::unique_ptr<Chart> copyBase(chart->copy());
    auto *copy = dynamic_cast<LogMagChart *>(copyBase.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "S11 Return Loss");
    EXPECT_TRUE(copy->sweepTitle.isEmpty());
    EXPECT_FALSE(copy->isPopout);
    // The copy shares the data and the list of markers with the original, while the sweep title is
    // left behind.
    EXPECT_EQ(copy->dataPtr(), chart->dataPtr());
    EXPECT_EQ(&copy->markers(), &markers);
    EXPECT_TRUE(copy->drawLines);
    EXPECT_EQ(copy->pointSize, 4);
    EXPECT_EQ(copy->palette().color(copy->backgroundRole()), QColor(Qt::black));
    EXPECT_TRUE(copy->isInverted);
    EXPECT_EQ(copy->size(), QSize(400, 350));
    EXPECT_TRUE(copy->fixedSpan);
    EXPECT_TRUE(copy->xFixedAction->isChecked());
    EXPECT_TRUE(copy->xLogarithmicAction->isChecked());
    // Later data reach each chart separately.
    chart->setData(DatapointList());
    // setData() gives the original another list and leaves the shared one unchanged, so the copy
    // still has its 101 points.
    EXPECT_EQ(copy->data().size(), 101u);
}

TEST_F(ChartWidget, MenuLabelsFollowTheLimits) {
    chart->updateMenu();
    EXPECT_EQ(chart->xMinimumAction->text(), "Start (1M)");
    // The label shows the chart's own limit of 100 MHz, not the end of the sweep at 101 MHz.
    EXPECT_EQ(chart->xMaximumAction->text(), "Stop (100M)");
    EXPECT_EQ(chart->yMaximumAction->text(), "Maximum (10)");
    EXPECT_EQ(chart->yMinimumAction->text(), "Minimum (-80)");
    // Stands in for the modal number dialog, which would block the test. It is offered the current
    // limit as its starting value.
    chart->askNumber = [](QWidget *, const QString &title, const QString &label, double value,
                          int decimals) -> std::optional<double> {
        EXPECT_EQ(title, "Minimum value");
        EXPECT_EQ(label, "Set minimum value");
        EXPECT_EQ(value, -80);
        EXPECT_EQ(decimals, 3);
        return -80.0;
    };
    chart->setMinimumValue();
    chart->updateMenu();
    // The value is the same as before, but a number from the dialog is no longer marked as whole,
    // so the label gains a decimal.
    EXPECT_EQ(chart->yMinimumAction->text(), "Minimum (-80.0)");
    const QStringList entries = [&] {
        QStringList t;
        for (QAction *a : chart->menu->actions())
            t << a->text();
        return t;
    }();
    EXPECT_EQ(entries, QStringList({"Reset", "Frequency axis", "Data axis", "Trace math", "",
                                    "Save image", "Popout chart"}));
}

TEST_F(ChartWidget, LimitDialogsRefuseEmptySpansWhileFixed) {
    QString answer;
    // The lambda holds answer by reference, so each assignment below decides what the next dialog
    // returns.
    chart->askText = [&](QWidget *, const QString &, const QString &,
                         const QString &) -> std::optional<QString> { return answer; };
    answer = QStringLiteral("200M");
    chart->setMinimumFrequency(); // automatic span: any positive frequency is taken
    EXPECT_EQ(chart->minFrequency, 200000000);
    chart->setFixedSpan(true); // 200 MHz >= 100 MHz: refused
    EXPECT_FALSE(chart->fixedSpan);
    // The refused switch also puts the check mark back, so the menu agrees with the mode in use.
    EXPECT_TRUE(chart->xAutomaticAction->isChecked());
    EXPECT_FALSE(chart->xFixedAction->isChecked());
    answer = QStringLiteral("10M");
    chart->setMinimumFrequency();
    chart->xFixedAction->trigger(); // the user's menu choice
    EXPECT_TRUE(chart->fixedSpan);
    answer = QStringLiteral("5M"); // below the start while fixed: dropped
    chart->setMaximumFrequency();
    EXPECT_EQ(chart->maxFrequency, 100000000);
    // Text that does not parse as a frequency leaves the limit as it was, and so does std::nullopt
    // below, which stands for a cancelled dialog.
    answer = QStringLiteral("not a frequency");
    chart->setMaximumFrequency();
    EXPECT_EQ(chart->maxFrequency, 100000000);
    chart->askText = [](QWidget *, const QString &, const QString &,
                        const QString &) -> std::optional<QString> { return std::nullopt; };
    chart->setMinimumFrequency();
    EXPECT_EQ(chart->minFrequency, 10000000);

    chart->askNumber = [](QWidget *, const QString &, const QString &, double,
                          int) -> std::optional<double> { return 20.0; };
    // Fixed values come first, because the dialog checks a new minimum against the maximum while
    // the axis is fixed.
    chart->setFixedValues(true);
    chart->setMinimumValue(); // 20 is not below the maximum 10
    EXPECT_EQ(chart->minDisplayValue.text(), "-80");
    chart->resetDisplayLimits();
    EXPECT_FALSE(chart->fixedSpan);
    EXPECT_FALSE(chart->fixedValues);
    EXPECT_TRUE(chart->xLinearAction->isChecked());
    EXPECT_TRUE(chart->yAutomaticAction->isChecked());
    EXPECT_EQ(chart->minFrequency, 10000000); // the limits stay
}

TEST_F(ChartWidget, SaveImageWritesThePictureAndReportsFailures) {
    QTemporaryDir dir;
    const QString path = dir.filePath("chart.png");
    // The file dialog and the error message are replaced by functions, so nothing modal opens and
    // the messages can be counted.
    chart->askSaveFileName = [&](QWidget *) { return path; };
    QStringList errors;
    chart->showSaveError = [&](QWidget *, const QString &text, const QString &) { errors << text; };
    chart->saveImageAction->trigger();
    QImage saved(path);
    EXPECT_EQ(saved.size(), QSize(300, 300));
    EXPECT_TRUE(errors.isEmpty());

    // The folder does not exist, so writing the file fails and one message is reported.
    const QString missing = dir.filePath("no/such/folder/c.png");
    chart->askSaveFileName = [&](QWidget *) { return missing; };
    chart->saveScreenshot();
    // Asserted rather than expected, because the next line reads errors[0].
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Could not save the image to " + missing + ": "))
        << errors[0].toStdString();
    // An empty name means that no file was chosen, which is not a failure: the count stays at 1.
    chart->askSaveFileName = [&](QWidget *) { return QString(); }; // cancelled
    chart->saveScreenshot();
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(ChartWidget, PopoutActionAsksForAPopout) {
    Chart *asked = nullptr;
    QObject::connect(chart.get(), &Chart::popoutRequested, [&](Chart *c) { asked = c; });
    // Relies on the popout entry being the last in the menu. The chart just emits the signal with
    // itself as argument and leaves the rest to the receiver.
    chart->menu->actions().last()->trigger();
    EXPECT_EQ(asked, chart.get());
}

// The glyph: without "at tip" the tip lies markerSize below the point.
TEST(ChartGlyph, TipOnThePointOrBelowIt) {
    guiTestApp();
    for (bool atTip : {false, true}) {
        SmithChart chart;
        chart.setMarkerSize(5);
        chart.setMarkerAtTip(atTip);
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter qp(&image);
            chart.drawMarker(30, 30, qp, Qt::red);
        }
        int lowest = -1;
        // Rows are scanned downwards, so the last match is the lowest red row; -1 would mean that
        // nothing was drawn. Only pure red counts, so blended edge pixels are skipped.
        for (int y = 0; y < 60; ++y)
            for (int x = 25; x <= 35; ++x)
                if (image.pixelColor(x, y) == QColor(Qt::red))
                    lowest = y;
        // With a marker size of 5, the tip is on row 30 when it sits on the point and on row 30 +
        // 5 = 35 otherwise.
        EXPECT_EQ(lowest, atTip ? 30 : 35) << atTip;
    }
}

} // namespace
