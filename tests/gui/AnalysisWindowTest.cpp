// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis window on the main window: persistent panels, marker moves, automatic runs
// during a real sweep against vantrel-sim, and the VSWR result rows.
#include "GuiTestApp.h"
#include "LogCapture.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "Wait.h"

#include "core/rf/RFTools.h"
#include "gui/analysis/AnalysisWindow.h"
#include "gui/analysis/BandPassAnalysis.h"
#include "gui/analysis/SimplePeakSearchAnalysis.h"
#include "gui/analysis/VSWRAnalysis.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/DemoMode.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/Chart.h"
#include "gui/charts/LogMagChart.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace {

// Each test builds its own main window, because some have to write settings before the window
// reads them. SetUp() clears what earlier tests stored.
class AnalysisWindowTest : public testing::Test {
protected:
    void SetUp() override { clearVantrelSettings(); }

    static AnalysisWindow *window(Vantrel &w) {
        auto *a = qobject_cast<AnalysisWindow *>(w.analysis_window);
        EXPECT_NE(a, nullptr);
        return a;
    }

    // Chooses by the visible text, so a test does not depend on the order of the list. A failed
    // ASSERT leaves only this helper.
    static void select(AnalysisWindow *a, const QString &text) {
        const int i = a->analysis_list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        a->analysis_list->setCurrentIndex(i);
    }

    // A band pass: 0 dB from 9.5 to 10.5 MHz, then 14 dB per MHz down on both sides.
    static DatapointList bandPass() {
        DatapointList list;
        // 41 points from 5 to 15 MHz. Steps of 0.25 MHz are exact in binary, so the conversion to
        // whole hertz loses nothing.
        for (int i = 0; i <= 40; ++i) {
            const double mhz = 5.0 + 0.25 * i;
            // The distance in MHz beyond the flat top, never below 0. At 9.25 MHz it is 0.75 - 0.5
            // = 0.25, which gives -14 * 0.25 = -3.5 dB, a magnitude of about 0.668.
            const double off = std::max(0.0, std::abs(mhz - 10.0) - 0.5);
            list.emplace_back(int64_t(mhz * 1e6), std::pow(10.0, -14.0 * off / 20.0), 0.0);
        }
        return list;
    }

    // saveData() only puts the points in place; dataUpdated() then makes the window and its
    // markers take them up, as after a sweep.
    static void load(Vantrel &w, const DatapointList &s11, const DatapointList &s21) {
        w.saveData(s11, s21, QStringLiteral("test"));
        w.dataUpdated();
    }

    static QStringList resultRows(VSWRAnalysis *v) {
        QStringList rows;
        // Reads only the rows below the results header, so the input fields above it stay out. A
        // row over both columns gives its label's text, or "---" when it holds another widget such
        // as a separator line. Other rows are joined, as in "Span: 1.00000MHz".
        for (int r = v->resultsHeaderRow + 1; r < v->layout->rowCount(); ++r) {
            auto *label = v->layout->itemAt(r, QFormLayout::LabelRole);
            auto *field = v->layout->itemAt(r, QFormLayout::FieldRole);
            auto *span = v->layout->itemAt(r, QFormLayout::SpanningRole);
            if (span)
                rows << (qobject_cast<QLabel *>(span->widget())
                             ? qobject_cast<QLabel *>(span->widget())->text()
                             : QStringLiteral("---"));
            else
                rows << qobject_cast<QLabel *>(label->widget())->text() + ": " +
                            qobject_cast<QLabel *>(field->widget())->text();
        }
        return rows;
    }

    // Receives the error texts of the window under test. As a member of the fixture it outlives
    // the window that each test holds as a local variable.
    QStringList errors;
};

TEST_F(AnalysisWindowTest, TheDemoSweepsTheFilterCloselyWithoutStoringIt) {
    auto w = makeMainWindow(&errors);
    DemoMode demo(w.get());
    demo.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-sim"));
    // The lock is needed because the sweep fills the data from another thread. The 505 points are
    // the demo's 5 segments of 101 points each.
    const auto swept = [&] {
        std::lock_guard<std::mutex> lock(w->state.dataLock);
        return w->state.data.size() == 505;
    };
    ASSERT_TRUE(waitFor([&] { return swept() && sweepIdle(*w); }));
    // The data can be complete before the window has handled its last update, so a few more rounds
    // of events are run.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    {
        std::lock_guard<std::mutex> lock(w->state.dataLock);
        EXPECT_EQ(w->state.data.front().freq, 100000000);
        // The segments' steps are whole hertz: the last point may fall a little short.
        EXPECT_NEAR(double(w->state.data.back().freq), 200e6, 1e3);
    }
    EXPECT_TRUE(w->chartBoard->s11LogMag->drawLines);
    EXPECT_TRUE(w->chartBoard->s21LogMag->drawLines);
    // Neither the segment count nor the line choice was written.
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Vantrel", "Vantrel");
    // SetUp() emptied the file, so the key can exist only if the demo's segment count was written.
    // The line choice may be stored, but not as true.
    EXPECT_FALSE(s.contains("Segments"));
    EXPECT_FALSE(s.value("ShowLines", false).toBool());
    AnalysisWindow *a = window(*w);
    select(a, "Band-pass filter");
    a->runAnalysis();
    auto *bp = qobject_cast<BandPassAnalysis *>(a->currentAnalysis());
    ASSERT_NE(bp, nullptr);
    EXPECT_TRUE(bp->result_label->text().startsWith("Analysis complete (505 points)"))
        << bp->result_label->text().toStdString();
    // Enough points on both edges of the 20 MHz wide pass band for a true -3 dB point.
    EXPECT_FALSE(bp->result_label->text().contains("Insufficient data"))
        << bp->result_label->text().toStdString();
    // Read back from the label's text, so the check covers what the user sees. The limits allow 5
    // MHz on either side of the filter's 20 MHz.
    const int64_t bandwidth = parseFrequency(bp->bandwidth_label->text());
    EXPECT_GE(bandwidth, 15000000) << bp->bandwidth_label->text().toStdString();
    EXPECT_LE(bandwidth, 25000000) << bp->bandwidth_label->text().toStdString();
    demo.stop();
}

// Closed while the demo's first sweep runs (the program ends there and then), the settings
// file holds the user's segment count and nothing of the demo's range.
TEST_F(AnalysisWindowTest, TheDemoStoresNothingOfItsRangeWhenClosedDuringTheFirstSweep) {
    // A value other than the demo's 5, so that the file shows which of the two was kept.
    writeVantrelSetting("Segments", "3");
    auto w = makeMainWindow(&errors);
    EXPECT_EQ(w->sweepPanel->sweepCountInput->text(), "3");
    DemoMode demo(w.get());
    demo.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-sim"));
    // The stop button is enabled only while a sweep runs, so the window is closed below in the
    // middle of the first one.
    ASSERT_TRUE(waitFor([&] { return w->sweepPanel->btnStopSweep->isEnabled(); }));
    EXPECT_EQ(w->sweepPanel->sweepCountInput->text(), "5");
    w->close();
    demo.stop();
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Vantrel", "Vantrel");
    EXPECT_EQ(s.value("Segments").toString(), "3");
    // Goes through all keys rather than a known few, so a demo value stored under an unexpected
    // name is found too. Values are compared whole: "5" does not match "50".
    for (const QString &key : s.allKeys()) {
        const QString value = s.value(key).toString();
        for (const char *demoValue : {"100000000", "200000000", "100MHz", "200MHz", "5"}) {
            EXPECT_NE(value, demoValue) << key.toStdString();
        }
    }
}

} // namespace

TEST_F(AnalysisWindowTest, LayoutAndStart) {
    auto w = makeMainWindow(&errors);
    AnalysisWindow *a = window(*w);
    EXPECT_EQ(a->windowTitle(), "Sweep analysis");
    QStringList items;
    for (int i = 0; i < a->analysis_list->count(); ++i)
        items << a->analysis_list->itemText(i);
    EXPECT_EQ(items.join('|'), "Low-pass filter|Band-pass filter|High-pass filter|"
                               "Band-stop filter|Peak search|VSWR analysis");
    EXPECT_EQ(a->analysis_list->currentIndex(), 0);
    EXPECT_EQ(a->currentAnalysis(), a->analysisAt(0));
    EXPECT_FALSE(a->checkbox_run_automatically->isChecked());
    EXPECT_EQ(a->btnRunAnalysis->text(), "Run analysis");
    EXPECT_EQ(a->checkbox_nearest_point->text(), "Filter cutoffs on the nearest point");
    EXPECT_FALSE(a->checkbox_nearest_point->isChecked());
}

TEST_F(AnalysisWindowTest, BandPassMovesMarkersAndSwitchingKeepsEachPanelsResults) {
    auto w = makeMainWindow(&errors);
    AnalysisWindow *a = window(*w);
    a->checkbox_nearest_point->setChecked(true); // the values below are on sweep points
    load(*w, bandPass(), bandPass());
    w->markers[0]->setFrequency(QStringLiteral("10000000"));

    select(a, "Band-pass filter");
    auto *bp = qobject_cast<BandPassAnalysis *>(a->currentAnalysis());
    ASSERT_NE(bp, nullptr);
    a->btnRunAnalysis->click();
    EXPECT_EQ(bp->result_label->text(), "Analysis complete (41 points)");
    // On the nearest point the cutoff is the sweep point closest to -3 dB: 9.25 MHz has -3.5 dB,
    // while its neighbour at 9.5 MHz has 0 dB. The upper side mirrors this at 10.75 MHz.
    EXPECT_EQ(bp->lower.cutoff->text(), "9.25000MHz (-3.5 dB)");
    EXPECT_EQ(bp->upper.cutoff->text(), "10.7500MHz (-3.5 dB)");
    EXPECT_EQ(bp->bandwidth_label->text(), "1.50000MHz");
    // Markers 2 and 3 on the cutoffs, marker 1 on the centre; fields show the frequencies.
    EXPECT_EQ(w->markers[1]->frequency, 9250000);
    EXPECT_EQ(w->markers[2]->frequency, 10750000);
    // The centre is the geometric mean of the cutoffs, sqrt(9250000 * 10750000), about 9971835 Hz,
    // and not the arithmetic 10 MHz.
    EXPECT_EQ(w->markers[0]->frequency, 9971835);
    EXPECT_EQ(parseFrequency(w->markers[0]->frequencyInput->text()), 9971835);
    // Index of the nearest sweep point: (9.25 - 5) / 0.25 = 17.
    EXPECT_EQ(w->markers[1]->location, 17);

    select(a, "Peak search");
    auto *peak = qobject_cast<SimplePeakSearchAnalysis *>(a->currentAnalysis());
    ASSERT_NE(peak, nullptr);
    EXPECT_TRUE(bp->widget()->isHidden());
    a->runAnalysis();
    EXPECT_EQ(peak->peak_value->text(), "0.0 dB");

    // No analysis is run after this switch, so the texts checked below can only be those kept from
    // the earlier runs.
    select(a, "Band-pass filter");
    EXPECT_FALSE(bp->widget()->isHidden());
    EXPECT_TRUE(peak->widget()->isHidden());
    EXPECT_EQ(bp->lower.cutoff->text(), "9.25000MHz (-3.5 dB)");
    EXPECT_EQ(peak->peak_value->text(), "0.0 dB");
    EXPECT_EQ(a->currentAnalysis(), bp);
}

namespace {
// Lets posted layouts, deferred shows and zero timers run (a fixed number of rounds).
void settle() {
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}
} // namespace

// The window takes the size of the panel it shows: after the tall band-pass panel with its
// results, a smaller panel leaves no empty space below it; the window stays on the screen,
// and a panel taller than the screen scrolls.
TEST_F(AnalysisWindowTest, WindowFitsTheShownPanel) {
    auto w = makeMainWindow(&errors);
    AnalysisWindow *a = window(*w);
    load(*w, bandPass(), bandPass());
    w->markers[0]->setFrequency(QStringLiteral("10000000"));
    a->show();
    settle();
    // The room left by panels and docks of the desktop, which is the limit the window must
    // respect.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();

    for (const char *smaller : {"High-pass filter", "Peak search", "VSWR analysis"}) {
        SCOPED_TRACE(smaller);
        // Each round goes back to the tall panel first, so each smaller one is compared with a
        // window that really had to shrink.
        select(a, "Band-pass filter");
        a->btnRunAnalysis->click();
        settle();
        const int bandPassHeight = a->height();
        EXPECT_GE(bandPassHeight, a->minimumSizeHint().height());
        // Taller than this test's screen: held to it, the panel scrolls.
        EXPECT_LE(bandPassHeight, room.height());

        select(a, smaller);
        a->runAnalysis();
        settle();
        EXPECT_LT(a->height(), bandPassHeight);
        // Not above the size hint means no empty space below the panel; not below the minimum hint
        // means nothing is squeezed.
        EXPECT_LE(a->height(), a->sizeHint().height());
        EXPECT_GE(a->height(), a->minimumSizeHint().height());
        EXPECT_LE(a->width(), room.width());
        EXPECT_LE(a->height(), room.height());
        // Its results fit whole: nothing to scroll.
        EXPECT_FALSE(a->panelScroll->verticalScrollBar()->isVisible());
        EXPECT_FALSE(a->panelScroll->horizontalScrollBar()->isVisible());
    }
    a->hide();
}

TEST_F(AnalysisWindowTest, MarkerOneOutsideTheSweepMovesNothing) {
    auto w = makeMainWindow(&errors);
    AnalysisWindow *a = window(*w);
    load(*w, bandPass(), bandPass());
    // Far outside the sweep of 5 to 15 MHz. Marker 2 gets a known place, so that a wrong move
    // would show.
    w->markers[0]->setFrequency(QStringLiteral("900000000"));
    w->markers[1]->setFrequency(QStringLiteral("7000000"));
    select(a, "Band-pass filter");
    a->runAnalysis();
    auto *bp = qobject_cast<BandPassAnalysis *>(a->currentAnalysis());
    EXPECT_EQ(bp->result_label->text(), "Please place Marker 1 in the passband.");
    EXPECT_EQ(w->markers[1]->frequency, 7000000);
    EXPECT_TRUE(bp->lower.cutoff->text().isEmpty());
}

TEST_F(AnalysisWindowTest, OneMarkerOnly) {
    // The number of markers is taken from the settings when the window is built, so this has to
    // come first.
    writeVantrelSetting("MarkerCount", 1);
    auto w = makeMainWindow(&errors);
    ASSERT_EQ(w->markers.size(), 1);
    AnalysisWindow *a = window(*w);
    a->checkbox_nearest_point->setChecked(true);
    load(*w, bandPass(), bandPass());
    w->markers[0]->setFrequency(QStringLiteral("10000000"));
    select(a, "Band-pass filter");
    a->runAnalysis();
    auto *bp = qobject_cast<BandPassAnalysis *>(a->currentAnalysis());
    // The analysis itself does not need the other markers: it completes, names those it could not
    // place, and still moves marker 1 to the centre.
    EXPECT_EQ(bp->result_label->text(), "Analysis complete (41 points)\n"
                                        "Too few markers: Marker 2 and Marker 3 not placed.");
    EXPECT_EQ(w->markers[0]->frequency, 9971835);
}

TEST_F(AnalysisWindowTest, PeakSearchMovesMarkerOneToTheNotch) {
    auto w = makeMainWindow(&errors);
    AnalysisWindow *a = window(*w);
    // 101 points from 1 to 11 MHz in steps of 0.1 MHz. The dip is at index 37, that is 1 MHz + 37
    // * 0.1 MHz = 4.7 MHz, and a magnitude of 0.001 is 20 * log10(0.001) = -60 dB.
    DatapointList notch;
    for (int i = 0; i < 101; ++i)
        notch.emplace_back(1000000 + 100000 * i, i == 37 ? 0.001 : 0.9, 0.0);
    load(*w, notch, notch);
    select(a, "Peak search");
    auto *peak = qobject_cast<SimplePeakSearchAnalysis *>(a->currentAnalysis());
    peak->rbtn_peak_negative->setChecked(true);
    // The marker checks below depend on this option, which lets the search place marker 1.
    peak->checkbox_move_marker->setChecked(true);
    a->runAnalysis();
    EXPECT_EQ(peak->peak_frequency->text(), "4.70000MHz");
    EXPECT_EQ(peak->peak_value->text(), "-60.0 dB");
    EXPECT_EQ(w->markers[0]->frequency, 4700000);
    EXPECT_EQ(w->markers[0]->location, 37);
    EXPECT_EQ(w->markers[0]->frequencyInput->text(), "4.7MHz");

    // An empty sweep leaves the results as they were.
    load(*w, {}, {});
    a->runAnalysis();
    EXPECT_EQ(peak->peak_frequency->text(), "4.70000MHz");
}

TEST_F(AnalysisWindowTest, VswrRowsAreReplacedOnEachRun) {
    auto w = makeMainWindow(&errors);
    AnalysisWindow *a = window(*w);
    select(a, "VSWR analysis");
    auto *v = qobject_cast<VSWRAnalysis *>(a->currentAnalysis());
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->input_vswr_limit->value(), 1.5);
    EXPECT_DOUBLE_EQ(v->input_vswr_limit->minimum(), 1.0);
    EXPECT_DOUBLE_EQ(v->input_vswr_limit->maximum(), 25.0);

    // Run before any data is loaded: the result is a single row with the message, not an empty
    // list.
    a->runAnalysis();
    EXPECT_EQ(resultRows(v), QStringList{"No areas found with VSWR below 1.5."});

    // VSWR 2 with two dips: 1.2 at 2 MHz and 1.1 from 4 to 5 MHz.
    DatapointList s11;
    const double vswr[] = {2, 1.2, 2, 1.1, 1.1, 2, 2};
    // Turns each VSWR into the reflection magnitude (s - 1) / (s + 1): 2 gives 1/3 and 1.2 gives
    // about 0.091. With a zero imaginary part the analysis gets the same VSWR back.
    for (int i = 0; i < 7; ++i)
        s11.emplace_back(1000000 * (i + 1), (vswr[i] - 1) / (vswr[i] + 1), 0.0);
    load(*w, s11, {});
    a->runAnalysis();
    // Below the limit of 1.5 lie 2 MHz alone, a low spot, and 4 to 5 MHz, an area with start, end
    // and span. Both points of the area have 1.1, and the first counts as its minimum. The
    // separator stands between the two finds.
    const QStringList two = {"Low spot: 2.00000MHz", "---",
                             "Start: 4.00000MHz",    "Minimum: 4.00000MHz (1.1)",
                             "End: 5.00000MHz",      "Span: 1.00000MHz"};
    EXPECT_EQ(resultRows(v), two);
    // A second run on the same data must give the same rows; rows left over from the first would
    // double the list.
    a->runAnalysis();
    EXPECT_EQ(resultRows(v), two);

    // 1.2 now lies above the limit and only 1.1 below it, so the low spot disappears together with
    // the separator.
    v->input_vswr_limit->setValue(1.15);
    a->runAnalysis();
    EXPECT_EQ(resultRows(v), QStringList({"Start: 4.00000MHz", "Minimum: 4.00000MHz (1.1)",
                                          "End: 5.00000MHz", "Span: 1.00000MHz"}));
}

TEST_F(AnalysisWindowTest, RunAutomaticallyOncePerDeliveredSegment) {
    SimProcess sim({"--dut", "bandpass:20M,4M,3"});
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors);
    AnalysisWindow *a = window(*w);
    startConnecting(*w, sim.portPath());
    ASSERT_EQ(w->connectionPanel->btnSerialToggle->text(), "Disconnect");
    const auto idle = [&] { return sweepIdle(*w); };
    // The sweep that follows connecting must be over before the counter is attached, or its update
    // would be counted with the three below.
    ASSERT_TRUE(waitFor(idle));

    int updates = 0;
    QObject::connect(w.get(), &Vantrel::dataAvailable, [&updates] { ++updates; });
    select(a, "Band-pass filter");
    a->checkbox_run_automatically->setChecked(true);
    // The choice is locked while analyses run by themselves, so the kind cannot change between two
    // segments.
    EXPECT_FALSE(a->analysis_list->isEnabled());

    setSweepRange(*w, QStringLiteral("5MHz"), QStringLiteral("35MHz"));
    setSegments(*w, QStringLiteral("3"));
    // Segments far apart: the window paces costly refreshes (as under ThreadSanitizer) and
    // would otherwise show two quick segments in one refresh.
    ASSERT_TRUE(sim.control(QStringLiteral("scan-ms 800")));
    // Created just before the sweep, so the log holds only the runs that this sweep causes.
    LogCapture log;
    startSweep(*w);
    // Idle alone is not enough, since the window may still be idle before the sweep has begun; the
    // count shows that the segments have arrived.
    ASSERT_TRUE(waitFor([&] { return idle() && updates >= 3; }));
    ASSERT_TRUE(sim.control(QStringLiteral("scan-ms 0")));
    const int runs = log.messages().filter("Running Band-pass filter").size();
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(runs, 3);
    auto *bp = qobject_cast<BandPassAnalysis *>(a->currentAnalysis());
    EXPECT_FALSE(bp->result_label->text().isEmpty());

    a->checkbox_run_automatically->setChecked(false);
    EXPECT_TRUE(a->analysis_list->isEnabled());
    log.clear();
    setSegments(*w, QStringLiteral("1"));
    startSweep(*w);
    // The counter goes on from the three updates above, so one more segment makes four.
    ASSERT_TRUE(waitFor([&] { return idle() && updates >= 4; }));
    EXPECT_EQ(log.messages().filter("Running").size(), 0);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AnalysisWindowTest, BandPassOfTheDemoSweep) {
    // The demo's analyser and filter (its own command log aside).
    QStringList args = DemoMode::simulatorArguments();
    // Removes the option together with the file name that follows it, hence two entries. A missing
    // option gives -1 and leaves the arguments alone.
    const int log = args.indexOf(QStringLiteral("--log"));
    if (log >= 0)
        args.erase(args.begin() + log, args.begin() + log + 2);
    SimProcess sim(args);
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors);
    AnalysisWindow *a = window(*w);
    w->markers[0]->setFrequency(QStringLiteral("145000000"));
    startConnecting(*w, sim.portPath());
    // The marker was set before there was any data. Its location becomes an index of 0 or more
    // once the sweep has been taken up, and the analysis needs marker 1 on a point in the pass
    // band.
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w) && w->markers[0]->location >= 0; }));
    select(a, "Band-pass filter");
    a->runAnalysis();
    auto *bp = qobject_cast<BandPassAnalysis *>(a->currentAnalysis());
    EXPECT_TRUE(bp->result_label->text().startsWith("Analysis complete (101 points)"))
        << bp->result_label->text().toStdString();
    // The 20 MHz wide filter at 145 MHz, seen with a 9 MHz step.
    EXPECT_NEAR(double(w->markers[0]->frequency), 145e6, 9e6);
    // Markers 2 and 3 mark the lower and the upper cutoff, so marker 1 on the centre must lie
    // between them.
    EXPECT_LT(w->markers[1]->frequency, w->markers[0]->frequency);
    EXPECT_GT(w->markers[2]->frequency, w->markers[0]->frequency);

    // VANTREL_SCREENSHOT_DIR keeps pictures of the window for a person to look at.
    const QString shots = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        a->show();
        // Fits the window to the panel with its results before the picture is taken.
        a->adjustSize();
        QCoreApplication::processEvents();
        EXPECT_TRUE(a->grab().save(shots + "/analysis-bandpass.png"));
        w->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(shots + "/analysis-main.png"));
    }
}
