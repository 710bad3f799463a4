// SPDX-License-Identifier: GPL-3.0-or-later
// Delta markers, searches and tracking in the main window on synthetic sweeps: what the
// readouts say, where tracking markers go after each sweep, the M and N keys on a chart, and a
// delta whose reference marker is removed.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SweepSteps.h"

#include "core/analysis/LimitLines.h"
#include "core/rf/Formatting.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/MemoriesWindow.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/TraceMemories.h"
#include "gui/app/Vantrel.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/charts/FrequencyChart.h"
#include "gui/charts/LogMagChart.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerTableWindow.h"
#include "gui/markers/MarkerTools.h"
#include "gui/windows/DisplaySettingsWindow.h"
#include "gui/windows/LimitLinesWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// S21 of the given gains (dB) at 100, 200, ... MHz; S11 of reflection `gamma` (real).
struct Sweep {
    // Both lists hold one point per gain, at the same frequencies in rising order.
    DatapointList s11, s21;
};
// The length of `gainDb` sets the number of points. A shorter `gamma` is padded with 0, a matched
// 50 ohm load, and surplus values are ignored, so leaving it out gives a matched S11 throughout.
Sweep sweepOf(const std::vector<double> &gainDb, const std::vector<double> &gamma = {}) {
    Sweep s;
    for (size_t i = 0; i < gainDb.size(); ++i) {
        // Index 0 lies at 100 MHz and index 6 at 700 MHz. The arithmetic is 64-bit because the
        // 101-point sweep of the pictures ends at 10.1 GHz, beyond a 32-bit integer.
        const int64_t f = int64_t(i + 1) * 100000000;
        // Amplitude rather than power, hence the 20: -3 dB becomes about 0.708. A NaN gain passes
        // through `pow` as NaN, which is how a test leaves out one S21 point.
        s.s21.emplace_back(f, std::pow(10.0, gainDb[i] / 20.0), 0.0);
        s.s11.emplace_back(f, i < gamma.size() ? gamma[i] : 0.0, 0.0);
    }
    return s;
}

// Gives each test its own window, built after the stored settings are cleared, so that nothing one
// test leaves behind can shift the markers of the next.
class MarkerTrackingTest : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        w = std::make_unique<Vantrel>();
        // The hook is replaced by an empty function, so a call to it from the window has no effect
        // on the test process.
        w->endProcess = [] {};
    }
    // Hands a sweep over in two steps: the lists are stored first, then `dataUpdated` makes the
    // markers follow them. Tests read the markers straight afterwards, without running the event
    // loop.
    void show(const Sweep &s) {
        w->saveData(s.s11, s.s21, QStringLiteral("test"));
        w->dataUpdated();
    }
    // Counts from 0, while the window's texts count from 1: `marker(0)` is "Marker 1". The window
    // keeps the list, so an index that was valid before a marker is removed may not be afterwards.
    Marker *marker(int i) { return w->markers[i]; }
    std::unique_ptr<Vantrel> w;
};

TEST_F(MarkerTrackingTest, DeltaReadoutsTable) {
    // Z = 50 (gamma 0) and 100 ohm (gamma 1/3); gains 0 and -3 dB.
    show(sweepOf({0, -3, -6, std::nan("")}, {0, 1.0 / 3.0, 0, 0}));
    // `here` is where marker(1) goes and `reference` where marker(0) goes, both in Hz. Only the
    // fields named in `texts` are compared, so a case lists just what it is about.
    struct Case {
        const char *name;
        int64_t here, reference;
        std::map<QString, QString> texts;
    };
    // At 200 MHz gamma 1/3 gives 50 * (4/3) / (2/3) = 100 ohm, 50 more than at the matched 100 MHz
    // point. The matched point has |S11| = 0, or -inf dB, and any finite level less that is +inf.
    // The NaN at 400 MHz blanks the S21 difference to "-" but leaves the frequency difference
    // readable.
    const std::vector<Case> cases = {
        {"one point up",
         200000000,
         100000000,
         {{"dfreq", "+100 MHz"},
          {"ds21db", "-3.000 dB"},
          {"dr", "+50 \u2126"},
          {"dx", "+0 \u2126"},
          {"ds11db", "+inf dB"}, // from a matched point
          {"ds21phase", "0.00\u00b0"}}},
        {"one point down",
         100000000,
         200000000,
         {{"dfreq", "-100 MHz"}, {"ds21db", "+3.000 dB"}, {"dr", "-50 \u2126"}}},
        {"itself", 300000000, 300000000, {{"dfreq", "+0 Hz"}, {"ds21db", "+0.000 dB"}}},
        {"missing S21 point", 400000000, 100000000, {{"ds21db", "-"}, {"dfreq", "+300 MHz"}}},
    };
    for (const Case &c : cases) {
        marker(1)->setDeltaReference(marker(0));
        // Both markers are placed before any text is read, since a delta depends on the two
        // positions.
        marker(0)->setFrequency(QString::number(c.reference));
        marker(1)->setFrequency(QString::number(c.here));
        for (const auto &[key, text] : c.texts)
            EXPECT_EQ(marker(1)->deltaText(key), text) << c.name << " " << key.toStdString();
    }
    // Without a reference the delta texts are empty, unlike the "-" of a delta that exists but has
    // no value.
    marker(1)->setDeltaReference(nullptr);
    marker(1)->setFrequency("200000000");
    EXPECT_EQ(marker(1)->deltaText("dfreq"), QString());
    // A marker cannot be its own reference.
    marker(1)->setDeltaReference(marker(1));
    // The reference was null before the call, so null here means that the request was turned down
    // and nothing was stored.
    EXPECT_EQ(marker(1)->delta(), nullptr);
}

TEST_F(MarkerTrackingTest, TrackingMarkersFollowEverySweep) {
    marker(0)->search.chart = "S21 Gain";
    marker(0)->search.tracking = MarkerTracking::Max;
    marker(1)->search.chart = "S21 Gain";
    marker(1)->search.tracking = MarkerTracking::Target;
    marker(1)->search.targetLevel = -3;
    // With a reference, the target level counts from the reference marker's value; the one-shot
    // searches below have none and use the level as it stands.
    marker(1)->setDeltaReference(marker(0));
    marker(2)->search.chart = "S11 VSWR";
    marker(2)->search.tracking = MarkerTracking::Min;
    // Positions are in MHz for easy reading and are multiplied by 1000000 for the comparison with
    // the markers' Hz.
    struct Case {
        const char *name;
        std::vector<double> gains, gamma;
        int64_t maxMHz, targetMHz, minVswrMHz;
        QString deltaDb;
    };
    // In the first sweep -3 dB below the 0 dB peak is met at 300 and at 600 MHz, and the upper one
    // is expected. In the second the peak is 1 dB, so the target is -2 dB, met at 400 MHz. The
    // lowest VSWR is where gamma is smallest: 0.1 at 300 MHz, then 0.05 at 100 MHz.
    const std::vector<Case> cases = {
        {"peak at 400 MHz",
         {-20, -10, -3, 0, -1.5, -3, -10},
         {0.5, 0.4, 0.1, 0.3, 0.5, 0.5, 0.5},
         400,
         600,
         300,
         "-3.000 dB"},
        {"peak moved to 200 MHz",
         {-5, 1, -1, -2, -4, -10, -20},
         {0.05, 0.4, 0.1, 0.3, 0.5, 0.5, 0.5},
         200,
         400,
         100,
         "-3.000 dB"},
    };
    // The second case also fixes the order of work within one sweep: marker(0) has to reach its
    // new peak before marker(1) searches. Measured from the old position at 400 MHz, now -2 dB,
    // the target would be -5 dB and not the point at 400 MHz.
    for (const Case &c : cases) {
        show(sweepOf(c.gains, c.gamma));
        EXPECT_EQ(marker(0)->frequency, c.maxMHz * 1000000) << c.name;
        EXPECT_EQ(marker(2)->frequency, c.minVswrMHz * 1000000) << c.name;
        // The marker's input box has to follow a tracked move too, not only its stored frequency.
        EXPECT_EQ(marker(0)->frequencyInput->text(),
                  format_frequency_inputs(double(c.maxMHz) * 1e6))
            << c.name;
        // The -3 dB point from the peak, upwards.
        EXPECT_EQ(marker(1)->frequency, c.targetMHz * 1000000) << c.name;
        EXPECT_EQ(marker(1)->deltaText("ds21db"), c.deltaDb) << c.name;
    }
    // Between points: -2.5 dB from the 1 dB peak is -1.5 dB, half way from 300 (-1) to 400 MHz
    // (-2).
    marker(1)->search.targetLevel = -2.5;
    show(sweepOf({-5, 1, -1, -2, -4, -10, -20}));
    // The frequency is interpolated between sweep points, while `location` is the index of a real
    // point.
    EXPECT_EQ(marker(1)->frequency, 350000000);
    EXPECT_EQ(marker(1)->location, 3); // a tie snaps to the higher point
}

// Told only the range each hand-over changed, tracking markers go where tracking over the
// whole lists puts them, at every step (blocks of points, ties, NaN, a spike, a range).
TEST_F(MarkerTrackingTest, TrackingByTheChangedRangeFollowsAsTrackingTheWholeSweep) {
    // The second window is the yardstick: it gets the same lists and the same searches but is
    // never told what changed, so it tracks over everything.
    auto whole = std::make_unique<Vantrel>();
    whole->endProcess = [] {};
    for (Vantrel *v : {w.get(), whole.get()}) {
        const QList<Marker *> &m = v->markers;
        m[0]->search.chart = "S21 Gain";
        m[0]->search.tracking = MarkerTracking::Max;
        m[1]->search.chart = "S11 VSWR";
        m[1]->search.tracking = MarkerTracking::Min;
        // The limits keep this search to the points from 100 to 300 MHz, so a change outside them
        // should not move the marker.
        m[1]->search.fromHz = 100000000;
        m[1]->search.toHz = 300000000;
        m[2]->search.chart = "S11 Return Loss";
        m[2]->search.tracking = MarkerTracking::Target;
        m[2]->search.targetLevel = -6;
    }
    // Both windows live through all steps, so a marker that one partial update puts wrong can also
    // show up in later steps. The steps must run in order, as each change is relative to the lists
    // handed over before.
    for (const SweepStep &step : sweepSteps(6, 1500)) {
        SCOPED_TRACE(step.name);
        w->saveData(step.s11, step.s21, QStringLiteral("test"));
        w->dataUpdatedWith(step.change);
        whole->saveData(step.s11, step.s21, QStringLiteral("test"));
        whole->dataUpdated();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w->markers[i]->frequency, whole->markers[i]->frequency) << i;
    }
    // Equal results would also come from markers that never move. Ending with the maximum and the
    // minimum marker at different places makes that less likely to pass unnoticed.
    EXPECT_NE(w->markers[0]->frequency, w->markers[1]->frequency);
}

TEST_F(MarkerTrackingTest, OneShotSearchesFromWhereTheMarkerIs) {
    // Peaks lie at 200, 400 and 600 MHz with 3, 4 and 5 dB; the two ends are both 0 dB.
    show(sweepOf({0, 3, 1, 4, 2, 5, 0}));
    Marker *m = marker(0);
    m->search.chart = "S21 Gain";
    MarkerTools &tools = *w->markerTools;
    m->setFrequency("200000000");
    ASSERT_TRUE(tools.search(m, MarkerTools::Search::PeakNext));
    EXPECT_EQ(m->frequency, 400000000);
    ASSERT_TRUE(tools.search(m, MarkerTools::Search::PeakNext));
    EXPECT_EQ(m->frequency, 600000000);
    // No peak lies above 600 MHz. The failed search must leave the marker there, or the search
    // backwards would not land on 400 MHz.
    EXPECT_FALSE(tools.search(m, MarkerTools::Search::PeakNext));
    ASSERT_TRUE(tools.search(m, MarkerTools::Search::PeakPrevious));
    EXPECT_EQ(m->frequency, 400000000);
    ASSERT_TRUE(tools.search(m, MarkerTools::Search::Min));
    // 100 and 700 MHz tie at 0 dB, and the lower frequency is expected.
    EXPECT_EQ(m->frequency, 100000000);
    // Within 300 to 500 MHz the gains are 1, 4 and 2 dB, so the maximum is 400 MHz although 600
    // MHz is higher in the whole sweep.
    m->search.fromHz = 300000000;
    m->search.toHz = 500000000;
    ASSERT_TRUE(tools.search(m, MarkerTools::Search::Max));
    EXPECT_EQ(m->frequency, 400000000);
    // Level 2.5 dB: crossings at 183.3, 225, 350, 475, 516.7 and 650 MHz; from 400 MHz on.
    m->search.targetLevel = 2.5;
    ASSERT_TRUE(tools.search(m, MarkerTools::Search::TargetNext));
    // From 4 dB at 400 MHz to 2 dB at 500 MHz, 2.5 dB is three quarters of the way.
    EXPECT_EQ(m->frequency, 475000000);
    ASSERT_TRUE(tools.search(m, MarkerTools::Search::TargetNext)); // not the same one again
    // From 2 dB at 500 MHz to 5 dB at 600 MHz, 2.5 dB is a sixth of the way, rounded to a whole
    // Hz.
    EXPECT_EQ(m->frequency, 516666667);
    ASSERT_TRUE(tools.search(m, MarkerTools::Search::TargetPrevious));
    EXPECT_EQ(m->frequency, 475000000);
    // A chart without one value per point searches nothing.
    m->search.chart = "S11 Smith Chart";
    EXPECT_FALSE(tools.search(m, MarkerTools::Search::Max));
}

TEST_F(MarkerTrackingTest, KeysPutTheActiveMarkerOnMaximumAndMinimum) {
    show(sweepOf({-5, 1, -1, -20, -4}));
    LogMagChart chart("S21 Gain");
    // The chart stands outside the window but works on the window's own marker list, so a key
    // pressed on it moves the markers the test reads. It needs the same sweep through `setData`,
    // as it is not part of the window's board.
    chart.setMarkers(&w->markers);
    chart.setData(sweepOf({-5, 1, -1, -20, -4}).s21);
    ASSERT_EQ(chart.getActiveMarker(), marker(0));
    QKeyEvent m(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, QStringLiteral("m"));
    // `sendEvent` delivers at once and does not take the event over, so the event can live on the
    // stack and the result be read on the next line.
    QApplication::sendEvent(&chart, &m);
    EXPECT_EQ(marker(0)->frequency, 200000000);
    QKeyEvent n(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    QApplication::sendEvent(&chart, &n);
    EXPECT_EQ(marker(0)->frequency, 400000000);
    EXPECT_EQ(marker(0)->location, 3);
}

TEST_F(MarkerTrackingTest, ADeltaToARemovedMarkerGoesBackToAbsolute) {
    show(sweepOf({0, -3, -6}));
    marker(0)->setDeltaReference(marker(2));
    marker(0)->setFrequency("200000000");
    marker(2)->setFrequency("100000000");
    EXPECT_EQ(marker(0)->deltaText("dfreq"), "+100 MHz");
    w->displaySetupWindow->removeMarker(); // marker 3 goes
    // An assertion that stops the test, because the rest makes sense only if the marker used as
    // reference is really gone.
    ASSERT_EQ(w->markers.size(), 2);
    // The reference has to become null and not keep pointing at the removed marker.
    EXPECT_EQ(marker(0)->delta(), nullptr);
    // A further sweep makes the remaining markers work out their values again, now without the
    // reference.
    show(sweepOf({0, -3, -6}));
    EXPECT_EQ(marker(0)->deltaText("dfreq"), QString());
    EXPECT_EQ(marker(0)->fieldText("actualfreq"), "200.000 MHz");
}

} // namespace

namespace {

TEST_F(MarkerTrackingTest, MarkerTableListsEveryMarkerAndCopiesAsText) {
    show(sweepOf({0, -3, -6}, {0, 1.0 / 3.0, 0}));
    marker(0)->setFrequency("100000000");
    marker(1)->setFrequency("200000000");
    marker(1)->setDeltaReference(marker(0));
    marker(2)->search.tracking = MarkerTracking::Max;
    // The sweep was shown before tracking was switched on, so the update is run again for
    // marker(2) to be placed.
    w->dataUpdated();
    w->displayMarkerTable();
    MarkerTableWindow &t = *w->markerTableWindow;
    ASSERT_EQ(t.table->rowCount(), 3);
    const QStringList lines = t.text().split('\n', Qt::SkipEmptyParts);
    // One header line and three markers; the empty part after a final line break is dropped by the
    // split.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Marker\tTracking\tFrequency\tImpedance\t"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("\t\u0394 to\t\u0394 Frequency\t")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Marker 1\tOff\t100.000 MHz\t50 +j0 \u2126\t"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("\tMarker 1\t+100 MHz\t+50 \u2126\t")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("Marker 3\tMax\t")) << lines[3].toStdString();
    t.copyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), t.text());
    // A marker moved while the table is open shows at once.
    marker(0)->setFrequency("300000000");
    // Column 2 is the frequency, as in the header checked above. No `dataUpdated` comes in
    // between: moving the marker alone must refresh the row.
    EXPECT_EQ(t.table->item(0, 2)->text(), "300.000 MHz");
    t.hide();
}

} // namespace

namespace {

// Pictures for a person to look at (VANTREL_SHOTS_DIR, VANTREL_SHOTS_FONT, VANTREL_SHOTS_DARK
// as for AllWindowShots): delta rows in the marker boxes, the marker menu, the marker table and
// the sweep settings.
TEST(MarkerShots, Pictures) {
    // Unset or empty means skip, so an ordinary test run writes no pictures.
    const QString dir = qEnvironmentVariable("VANTREL_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VANTREL_SHOTS_DIR not set";
    QDir().mkpath(dir);
    clearVantrelSettings();
    writeVantrelSetting("CheckForUpdates", "No");
    writeVantrelSetting("FontSize", qEnvironmentVariable("VANTREL_SHOTS_FONT", "10"));
    // Only the presence of the variable counts: set to 0 or to nothing, it still turns dark mode
    // on.
    writeVantrelSetting("DarkMode", qEnvironmentVariableIsSet("VANTREL_SHOTS_DARK"));
    Vantrel w;
    w.endProcess = [] {};
    std::vector<double> gains, gamma;
    for (int i = 0; i < 101; ++i) {
        // The centre, i = 50, is 5.1 GHz. There x is 0, giving 0 dB and gamma 0.1. Twelve points
        // away x is 1, giving -15 dB and gamma 0.5. The fourth power makes a flat top with steep
        // sides, and gamma stays below 0.9.
        const double x = (i - 50) / 12.0;
        gains.push_back(-30.0 + 30.0 / (1 + x * x * x * x));
        gamma.push_back(0.1 + 0.8 * std::abs(x) / (1 + std::abs(x)));
    }
    Sweep s = sweepOf(gains, gamma);
    w.saveData(s.s11, s.s21, QStringLiteral("shots"));
    w.markers[0]->search.chart = "S21 Gain";
    w.markers[0]->search.tracking = MarkerTracking::Max;
    w.markers[1]->search.chart = "S21 Gain";
    w.markers[1]->search.tracking = MarkerTracking::Target;
    w.markers[1]->setDeltaReference(w.markers[0]);
    w.markers[2]->setFrequency("7000000000");
    w.markers[2]->setDeltaReference(w.markers[0]);
    // A column left empty leaves that side open: the first row has only a lower limit, the other
    // two only an upper one.
    w.setLimitLines(parse_limits("chart,start_hz,stop_hz,lower,upper\n"
                                 "S21 Gain,4500000000,5700000000,-3,\n"
                                 "S21 Gain,100000000,3000000000,,-25\n"
                                 "S11 Return Loss,4000000000,6000000000,,-10\n")
                        .segments);
    w.dataUpdated();
    // Two memories (one outside the range) and a reference, the S21 gain chart showing
    // Data / Memory.
    Sweep shifted = sweepOf(gains, gamma);
    // Half the amplitude puts this trace 6.02 dB below the live one, enough to tell them apart.
    for (Datapoint &p : shifted.s21)
        p.re *= 0.5;
    w.saveData(shifted.s11, shifted.s21, QStringLiteral("shots"));
    // The reference and the memory are taken from the sweep just saved, so both calls must come
    // before the next `saveData`.
    w.setReference();
    w.storeMemory("Filter before tuning");
    Sweep high = sweepOf(gains, gamma);
    // Moved up by 20 GHz, the sweep covers 20.1 to 30.1 GHz and shares no point with the live 0.1
    // to 10.1 GHz. Both lists move alike to keep their frequencies equal.
    for (Datapoint &p : high.s11)
        p.freq += 20000000000;
    for (Datapoint &p : high.s21)
        p.freq += 20000000000;
    w.saveData(high.s11, high.s21, QStringLiteral("shots"));
    w.storeMemory("Other band");
    // The first sweep is put back as the live data, so the memories differ from it.
    w.saveData(s.s11, s.s21, QStringLiteral("shots"));
    w.chartBoard->s11LogMag->setTraceMath(FrequencyChart::TraceMath::DataOverMemory);
    w.dataUpdated();
    w.sweepSettingsWindow->logSweepCheckBox->setChecked(true);
    setSweepRange(w, "100MHz", "10.1GHz");
    // `QLineEdit` sends `textEdited` only for edits by a user, not for text set by code, so the
    // signal is sent by hand.
    Q_EMIT w.sweepPanel->sweepEndInput->textEdited(w.sweepPanel->sweepEndInput->text());
    w.sweepPanel->updateStepSize();
    w.move(0, 0);
    w.show();
    // Runs the event loop for at least 100 ms (20 rounds with a 5 ms sleep) before grabbing, so
    // that layout and painting can settle. A picture that can't be written fails the test.
    const auto shot = [&](QWidget *widget, const QString &name) {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        EXPECT_TRUE(widget->grab().save(QDir(dir).filePath(name + ".png")));
    };
    shot(&w, "markers-main");
    w.displayMarkerTable();
    shot(w.markerTableWindow, "marker-table");
    w.markerTableWindow->hide();
    w.displaySweepSettingsWindow();
    shot(w.sweepSettingsWindow, "sweep-settings");
    w.sweepSettingsWindow->hide();
    QMenu *menu = w.markers[1]->btnMenu->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    // Set up before the click, since an open menu can hold `click()` in an event loop of its own;
    // the timer still fires inside that loop. Closing the menu at the end lets the click return.
    QTimer::singleShot(300, menu, [&] {
        shot(menu, "marker-menu");
        for (QAction *a : menu->actions())
            if (a->menu() && a->text() == "Delta to") {
                menu->setActiveAction(a);
                // `popup` returns at once, where `exec` would wait for a choice and the picture
                // would never be taken.
                a->menu()->popup(menu->geometry().topRight());
                shot(a->menu(), "marker-menu-delta");
            }
        menu->close();
    });
    w.markers[1]->btnMenu->click();
    QElapsedTimer waited;
    waited.start();
    // Covers the case where the click returns straight away: the 300 ms timer and its pictures
    // need time to finish before the next window opens, and the callback uses locals by reference.
    while (waited.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    w.displayLimitLines();
    // The x stands where a number belongs, so the picture shows the window after a row that is not
    // a valid limit.
    w.limitLinesWindow->text->appendPlainText("S21 Gain,1,2,x,");
    w.limitLinesWindow->apply();
    shot(w.limitLinesWindow, "limit-lines");
    w.limitLinesWindow->hide();
    w.memories->setHold(TraceMemories::Kind::MaxHold, true);
    w.displayMemoriesWindow();
    shot(w.memoriesWindow, "memories");
    w.memoriesWindow->hide();
    w.displayFileWindow();
    shot(w.fileWindow, "files");
    w.fileWindow->hide();
    // The boxes of a set-up load and of a calibration's range, read whole.
    const auto grabBox = [&](const QString &name) {
        // Call this just before the code that opens a box. A modal box keeps its caller waiting,
        // so the timer fires in the box's event loop, takes the picture and closes the box,
        // without which the test would hang. `name` is copied because the callback runs after this
        // function has returned.
        QTimer::singleShot(400, [&, name] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                shot(box, name);
                box->close();
            }
        });
    };
    grabBox("box-setup-notes");
    w.errorPaths = QStringList{"/home/bench/tests/production-line-4/filter-45MHz.vsetup"};
    w.warningPresenter(
        QStringLiteral("Set-up not fully loaded"),
        QStringLiteral("The file was written by a newer version (set-up version 2); what this "
                       "version knows was loaded.\nThere is no chart \"S99 Chart\": cell 1 2 is "
                       "unchanged.\nThe calibration file /home/bench/calibrations/line-4/"
                       "2027-01-03-morning.cal named in the set-up is missing: no calibration was "
                       "loaded."));
    // The list belongs to the window and outlasts the warning, so it is emptied before the next
    // box.
    w.errorPaths.clear();
    grabBox("box-calibration-range");
    // The cast is not checked at run time: it holds only while `calibrationWindow` points to a
    // `CalibrationWindow`.
    static_cast<CalibrationWindow *>(w.calibrationWindow)
        ->askSweepToRange(QStringLiteral("The calibration covers 2.00000 MHz to 22.1000 MHz in "
                                         "202 points. Set the sweep to that range (2 segments)?"));
}

} // namespace
