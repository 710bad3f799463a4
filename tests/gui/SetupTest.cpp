// SPDX-License-Identifier: GPL-3.0-or-later
// The bench set-up through the main window: kept across a restart of the window, written and
// read as a set-up file, a damaged file or a missing calibration said, and a loaded
// calibration's offer to sweep its range.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SyntheticAnalyser.h"

#include "core/analysis/LimitLines.h"
#include "core/calibration/Calibration.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/BenchSetup.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/windows/DisplaySettingsWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test builds real main windows and passes a bench set-up between them. arrange fills one
// window with known values and expectArranged reads the same values back, usually from a different
// window, so the two have to be changed together. The values travel through the stored settings
// when a window is closed and reopened, or through a set-up file written by one window and read by
// the next. Stored settings outlive a window, so each test clears them first. The replaced
// endProcess does nothing, which lets a test close a window and carry on.
std::unique_ptr<Vantrel> window() {
    auto w = std::make_unique<Vantrel>();
    w->endProcess = [] {};
    return w;
}

// Sets every part of a set-up the way a user would.
void arrange(Vantrel &w) {
    setSweepRange(w, "1MHz", "30MHz");
    setSegments(w, "4");
    w.sweepSettingsWindow->logSweepCheckBox->setChecked(true);
    w.sweepSettingsWindow->averages->setText("5");
    w.sweepSettingsWindow->truncates->setText("2");
    w.sweepSettingsWindow->averagedSweepRadioButton->setChecked(true);
    w.connectionPanel->serialPortInput->setEditText("/dev/ttyACM7");
    w.markers[0]->setFrequency("14200000");
    w.markers[1]->setFrequency("15000000");
    w.markers[1]->setDeltaReference(w.markers[0]);
    w.markers[1]->search.tracking = MarkerTracking::Target;
    w.markers[1]->search.chart = "S21 Gain";
    w.markers[1]->search.targetLevel = -6;
    w.displaySetupWindow->chart_selectors[0][2]->setCurrentText("S11 VSWR");
    // The row ends with an empty upper column, so the segment has a lower limit only: -3 from 1
    // MHz to 30 MHz.
    w.setLimitLines(
        parse_limits("chart,start_hz,stop_hz,lower,upper\nS21 Gain,1000000,30000000,-3,\n")
            .segments);
}

void expectArranged(Vantrel &w) {
    EXPECT_EQ(w.sweepPanel->sweepStartInput->text(), "1MHz");
    EXPECT_EQ(w.sweepPanel->sweepEndInput->text(), "30MHz");
    EXPECT_EQ(w.sweepPanel->sweepCountInput->text(), "4");
    EXPECT_TRUE(w.sweepSettingsWindow->logSweepCheckBox->isChecked());
    EXPECT_TRUE(w.sweepSettingsWindow->averagedSweepRadioButton->isChecked());
    EXPECT_EQ(w.sweepSettingsWindow->averages->text(), "5");
    EXPECT_EQ(w.sweepSettingsWindow->truncates->text(), "2");
    EXPECT_EQ(w.connectionPanel->serialPortInput->currentText(), "/dev/ttyACM7");
    // The marker was given the text 14200000. It must hold that number of hertz and show it
    // formatted as 14.2MHz, so value and text are checked separately.
    EXPECT_EQ(w.markers[0]->frequency, 14200000);
    EXPECT_EQ(w.markers[0]->frequencyInput->text(), "14.2MHz");
    EXPECT_EQ(w.markers[1]->frequency, 15000000);
    // Compares pointers within the window under test: the reference has to be this window's own
    // first marker, whichever window it was set in.
    EXPECT_EQ(w.markers[1]->delta(), w.markers[0]);
    EXPECT_EQ(w.markers[1]->search.tracking, MarkerTracking::Target);
    EXPECT_EQ(w.markers[1]->search.chart, "S21 Gain");
    EXPECT_EQ(w.markers[1]->search.targetLevel, -6.0);
    // arrange gives this marker no reference, so a null here shows that the link was restored for
    // the second marker alone.
    EXPECT_EQ(w.markers[2]->delta(), nullptr);
    EXPECT_EQ(w.displaySetupWindow->chart_selectors[0][2]->currentText(), "S11 VSWR");
    // The next check indexes the list, so an empty one must stop here. An ASSERT in a helper
    // leaves only the helper: the calling test still runs on.
    ASSERT_EQ(w.limitLines.size(), 1u);
    EXPECT_EQ(*w.limitLines[0].lower, -3.0);
}

TEST(WindowSetup, KeptAcrossARestartOfTheWindow) {
    clearVantrelSettings();
    {
        auto w = window();
        arrange(*w);
        // sendEvent delivers the event before it returns and does not take ownership, so the event
        // can live on the stack. The window has handled its close before the scope destroys it,
        // and the second window can get the values only from what was stored.
        QCloseEvent close;
        QApplication::sendEvent(w.get(), &close);
    }
    auto again = window();
    expectArranged(*again);
    // A ticked box is not enough: the restored choice must also have reached the worker.
    EXPECT_TRUE(again->state.worker->logSpacing);
}

TEST(WindowSetup, FileRoundTripSaysWhatItCouldNotLoad) {
    clearVantrelSettings();
    QTemporaryDir dir;
    const QString path = dir.filePath("production.vsetup");
    const QString calPath = dir.filePath("bench.cal");
    {
        Calibration cal;
        // 101 points from 1 MHz in steps of 290 kHz end at 1 + 100 x 0.29 = 30 MHz, the same range
        // that arrange sets.
        SyntheticAnalyser().capture(cal, frequency_grid(1000000, 290000, 101), {}, false);
        ASSERT_TRUE(cal.saveCalibration(calPath));
    }
    {
        auto w = window();
        arrange(*w);
        auto *cal = static_cast<CalibrationWindow *>(w->calibrationWindow);
        // Loading a calibration may ask this question before it returns, so the answer is
        // installed first. Refusing keeps the four segments from arrange in the set-up that is
        // saved.
        cal->askSweepToRange = [](const QString &) { return false; };
        cal->loadCalibrationFrom(calPath);
        ASSERT_TRUE(w->state.calibration.snapshot()->isCalculated);
        // An empty string stands for success here, as the empty list of notes does when loading.
        EXPECT_EQ(w->benchSetup->saveSetupTo(path), QString());
    }
    // Another bench: a fresh window loads the file and gets the whole set-up and calibration.
    clearVantrelSettings();
    {
        auto w = window();
        EXPECT_EQ(w->benchSetup->loadSetupFrom(path), QStringList());
        expectArranged(*w);
        EXPECT_TRUE(w->state.calibration.snapshot()->isCalculated);
    }
    // The calibration gone: said, the rest loaded.
    ASSERT_TRUE(QFile::remove(calPath));
    // Cleared again so that the file alone can supply the values expected below.
    clearVantrelSettings();
    {
        auto w = window();
        const QStringList notes = w->benchSetup->loadSetupFrom(path);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes[0], "The calibration file " + calPath +
                                " named in the set-up is missing: no calibration was loaded.");
        expectArranged(*w);
        EXPECT_FALSE(w->state.calibration.snapshot()->isCalculated);
    }
}

TEST(WindowSetup, DamagedFileChangesNothing) {
    clearVantrelSettings();
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.vsetup");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text breaks off inside the value of start, so it cannot be parsed although it opens with
    // the right format name.
    f.write("{\"format\": \"vantrel-setup\", \"start\": \"1M");
    f.close();
    auto w = window();
    // A known value, different from the start of 1M in the file, so that a partly applied load
    // would show.
    w->sweepPanel->sweepStartInput->setText("2MHz");
    const QStringList notes = w->benchSetup->loadSetupFrom(path);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].startsWith("Could not load the set-up " + path + "\nNot a set-up file: "))
        << notes[0].toStdString();
    EXPECT_TRUE(notes[0].endsWith("Nothing was changed.")) << notes[0].toStdString();
    EXPECT_EQ(w->sweepPanel->sweepStartInput->text(), "2MHz");
    // A newer file with an unknown chart and too many markers loads what it can.
    QFile g(dir.filePath("newer.vsetup"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // Each oddity gives one note: version 9, and the second of the six charts. That chart is
    // reported as cell 1 2, counting row and column from 1. The stop frequency is still applied.
    g.write(R"({"format": "vantrel-setup", "version": 9, "stop": "40MHz",
                "charts": ["S11 Smith Chart", "S99 Chart", "None", "None", "None", "None"]})");
    g.close();
    const QStringList newer = w->benchSetup->loadSetupFrom(g.fileName());
    ASSERT_EQ(newer.size(), 2) << newer.join(" | ").toStdString();
    EXPECT_TRUE(newer[0].startsWith("The file was written by a newer version (set-up version 9)"));
    EXPECT_EQ(newer[1], "There is no chart \"S99 Chart\": cell 1 2 is unchanged.");
    EXPECT_EQ(w->sweepPanel->sweepEndInput->text(), "40MHz");
}

TEST(WindowSetup, LoadingACalibrationOffersItsRange) {
    clearVantrelSettings();
    QTemporaryDir dir;
    const QString calPath = dir.filePath("wide.cal");
    {
        Calibration cal;
        // 202 points from 2 MHz in steps of 100 kHz end at 2 + 201 x 0.1 = 22.1 MHz. At 101 points
        // a segment that makes the two segments named in the offer.
        SyntheticAnalyser().capture(cal, frequency_grid(2000000, 100000, 202), {}, false);
        ASSERT_TRUE(cal.saveCalibration(calPath));
    }
    auto w = window();
    auto *cal = static_cast<CalibrationWindow *>(w->calibrationWindow);
    QStringList offers;
    bool answer = false;
    // Captures answer by reference, so the test can change the reply between loads without
    // installing another function.
    cal->askSweepToRange = [&](const QString &text) {
        offers << text;
        return answer;
    };
    w->sweepPanel->sweepStartInput->setText("5MHz");
    cal->loadCalibrationFrom(calPath);
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0], "The calibration covers 2.00000 MHz to 22.1000 MHz in 202 points. Set "
                         "the sweep to that range (2 segments)?");
    EXPECT_EQ(w->sweepPanel->sweepStartInput->text(), "5MHz"); // refused
    answer = true;
    // The refusal left the sweep at 5MHz, so it still differs from the calibration and the same
    // file brings the question again.
    cal->loadCalibrationFrom(calPath);
    EXPECT_EQ(w->sweepPanel->sweepStartInput->text(), "2MHz");
    EXPECT_EQ(w->sweepPanel->sweepEndInput->text(), "22.1MHz");
    EXPECT_EQ(w->sweepPanel->sweepCountInput->text(), "2");
    // Already swept over that range: no question.
    cal->loadCalibrationFrom(calPath);
    // One offer was refused and one accepted. The third load adds none, because the sweep already
    // runs from 2 to 22.1 MHz in 2 segments.
    EXPECT_EQ(offers.size(), 2);
}

} // namespace
