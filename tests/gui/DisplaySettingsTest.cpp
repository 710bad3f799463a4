// SPDX-License-Identifier: GPL-3.0-or-later
// The display settings window on a real main window, settings in a temporary folder.
#include "GuiTestApp.h"
#include "LogCapture.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"

#include "core/rf/RFTools.h"
#include "core/settings/BandsModel.h"
#include "gui/charts/TDRChart.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/Chart.h"
#include "gui/charts/CombinedLogMagChart.h"
#include "gui/charts/LogMagChart.h"
#include "gui/charts/MagnitudeChart.h"
#include "gui/charts/PolarChart.h"
#include "gui/charts/SmithChart.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerSettingsWindow.h"
#include "gui/widgets/Contrast.h"
#include "gui/widgets/ScreenFit.h"
#include "gui/windows/AppPalette.h"
#include "gui/windows/DisplaySettingsWindow.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Opens the application's own INI file to check what was stored. QSettings cannot be copied;
// returning it works because the object is constructed directly in the caller. QSettings objects
// on the same file within one process share their values, so a change made by the window is
// visible here at once.
QSettings store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                     QStringLiteral("Vantrel"));
}

// The palette and the font belong to the whole application and outlive any one window. They are
// therefore put back around every test, or a test that switches to dark mode or a larger font
// would change the results of the next one.
class DisplaySettings : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        app_palette::apply(false);
    }
    void TearDown() override {
        app_palette::apply(false);
        // Restores 8 points, the size that a first start is expected to choose.
        QFont f = QApplication::font();
        f.setPointSize(8);
        QApplication::setFont(f);
    }

    static DisplaySettingsWindow *display(Vantrel &w) { return w.displaySetupWindow; }
};

// Pins the values that a window shows when nothing is stored. A changed default has to be changed
// here too, and several later tests compare with the same numbers.
TEST_F(DisplaySettings, FirstStartDefaults) {
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    EXPECT_EQ(d->windowTitle(), "Display settings");
    EXPECT_TRUE(d->returnloss_is_negative->isChecked());
    EXPECT_FALSE(d->show_lines_option->isChecked());
    EXPECT_FALSE(d->dark_mode_option->isChecked());
    EXPECT_TRUE(d->dark_mode_option->isEnabled());
    EXPECT_FALSE(d->use_custom_colors->isChecked());
    EXPECT_FALSE(d->btn_background_picker->isEnabled());
    EXPECT_EQ(d->pointSizeInput->value(), 2);
    EXPECT_EQ(d->lineThicknessInput->value(), 1);
    EXPECT_EQ(d->markerSizeInput->value(), 6);
    EXPECT_EQ(d->pointSizeInput->suffix(), " px");
    EXPECT_TRUE(d->marker_at_center->isChecked());
    EXPECT_EQ(d->font_dropdown->currentText(), "8");
    EXPECT_EQ(d->sweepColor, QColor(160, 140, 20, 128));
    EXPECT_EQ(d->secondarySweepColor, QColor(20, 160, 140, 128));
    EXPECT_EQ(d->referenceColor, QColor(0, 0, 255, 48));
    EXPECT_EQ(d->foregroundColor, QColor(211, 211, 211));
    EXPECT_EQ(d->bandsColor, QColor(128, 128, 128, 48));
    EXPECT_EQ(d->vswrColor, QColor(192, 0, 0, 128));
    // The band model keeps its colour as a QRgb value. fromRgba() preserves the alpha of 48,
    // whereas constructing a QColor straight from the number would make it opaque.
    EXPECT_EQ(QColor::fromRgba(w->bands->color), QColor(128, 128, 128, 48));
    EXPECT_EQ(d->vswr_marker_dropdown->count(), 1);
    EXPECT_EQ(d->vswr_marker_dropdown->currentText(), "None");
    EXPECT_TRUE(d->btn_remove_marker->isEnabled());
    // The size is also written to the store at the first start, not merely shown.
    EXPECT_EQ(store().value("FontSize").toString(), "8");
    EXPECT_FALSE(app_palette::isDark());
    // The two radio pairs are independent of each other.
    d->marker_at_tip->setChecked(true);
    // Radio buttons under one parent exclude each other by default. Without separate groups,
    // choosing the marker position just above would have cleared the return loss choice.
    EXPECT_TRUE(d->returnloss_is_negative->isChecked());
}

// Six stored markers make the added one the seventh. It has to appear both in the readouts and in
// the control box, with the default set of fields.
TEST_F(DisplaySettings, AddOnSixMarkersMakesMarkerSevenInDarkGrey) {
    writeVantrelSetting("MarkerCount", 6);
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    d->addMarker();
    ASSERT_EQ(w->markers.size(), 7);
    Marker *m = w->markers.last();
    EXPECT_EQ(m->name, "Marker 7");
    EXPECT_EQ(m->color, QColor(128, 128, 128));
    EXPECT_EQ(m->fieldSelection, MarkerSettingsWindow::defaultValue());
    // Positions count from zero, so index 6 is the seventh place, after the six existing readouts.
    EXPECT_EQ(w->markerPanel->marker_data_layout->indexOf(m->getGroupBox()), 6);
    auto *label = qobject_cast<QLabel *>(
        w->markerPanel->marker_control_layout->itemAt(6, QFormLayout::LabelRole)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Marker 7");
    // The box's last row (Hide data, Locked) stays last.
    EXPECT_EQ(w->markerPanel->marker_control_layout->rowCount(), 8);
    // The new marker follows typed frequencies like the others.
    m->frequencyInput->setText("1000000");
    // setText() does not emit textEdited, which QLineEdit sends only for typing, so the signal is
    // sent by hand to take the same path as a user's entry.
    Q_EMIT m->frequencyInput->textEdited(m->frequencyInput->text());
    EXPECT_EQ(m->frequency, 1000000);
}

// Besides the lower limit, this checks that the button follows the count: disabled at one marker,
// enabled again at two.
TEST_F(DisplaySettings, RemoveNeverGoesBelowOneMarker) {
    writeVantrelSetting("MarkerCount", 2);
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    EXPECT_TRUE(d->btn_remove_marker->isEnabled());
    d->removeMarker();
    ASSERT_EQ(w->markers.size(), 1);
    EXPECT_FALSE(d->btn_remove_marker->isEnabled());
    EXPECT_EQ(w->markerPanel->marker_data_layout->count(), 1);
    // One row for the remaining marker and one for the options row that stays at the end.
    EXPECT_EQ(w->markerPanel->marker_control_layout->rowCount(), 2);
    // Calls the method directly, past the disabled button, so the limit has to be kept by the
    // method itself.
    d->removeMarker();
    EXPECT_EQ(w->markers.size(), 1);
    d->addMarker();
    EXPECT_TRUE(d->btn_remove_marker->isEnabled());
    // The new marker takes the name and colour of its position, not one from a running count:
    // after going from two to one, the next is "Marker 2" again, in green.
    EXPECT_EQ(w->markers[1]->name, "Marker 2");
    EXPECT_EQ(w->markers[1]->color, QColor(0, 255, 0));
}

TEST_F(DisplaySettings, VSWRMarkers) {
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    // Takes the place of the input dialog. A number stands for a confirmed entry and an empty
    // optional for a cancelled one.
    d->vswrAsker = [] { return std::optional<double>(2.0); };
    d->addVSWRMarker();
    // The count stays at one because the first real entry replaces "None" instead of joining it.
    ASSERT_EQ(d->vswr_marker_dropdown->count(), 1);
    EXPECT_EQ(d->vswr_marker_dropdown->currentText(), "2.0");
    // The list shows "2.0" while the store holds "2", so the two texts must not be compared with
    // each other directly.
    EXPECT_EQ(store().value("VSWRMarkers").toStringList(), QStringList{"2"});
    d->vswrAsker = [] { return std::optional<double>(); };
    d->addVSWRMarker();
    EXPECT_EQ(d->vswr_marker_dropdown->count(), 1);
    d->removeVSWRMarker();
    EXPECT_EQ(d->vswr_marker_dropdown->currentText(), "None");
    // Removing the last entry deletes the key instead of storing an empty list.
    EXPECT_FALSE(store().contains("VSWRMarkers"));
    // With only "None" left there is nothing to remove, and the entry has to stay.
    d->removeVSWRMarker();
    EXPECT_EQ(d->vswr_marker_dropdown->count(), 1);
}

TEST_F(DisplaySettings, StoredVSWRMarkers) {
    struct Case {
        const char *name;
        QVariant stored;
        QStringList entries;
    };
    // The setting may hold a single value or a list. Duplicates and their order are kept, while
    // entries that are not finite positive numbers are dropped: of "abc", "3", "nan", "-2" and
    // "inf" only 3.0 remains. If nothing is left, the list shows "None".
    const Case cases[] = {
        {"zero is empty", QStringLiteral("0"), {"None"}},
        {"single number", QStringLiteral("1.5"), {"1.5"}},
        {"list", QStringList{"1.5", "2", "1.5"}, {"1.5", "2.0", "1.5"}},
        {"nonsense dropped", QStringList{"abc", "3", "nan", "-2", "inf"}, {"3.0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp cleared the settings only once, before the first case, so each later case has to
        // start from an empty store itself.
        clearVantrelSettings();
        writeVantrelSetting("VSWRMarkers", c.stored);
        auto w = makeMainWindow();
        QStringList entries;
        for (int i = 0; i < display(*w)->vswr_marker_dropdown->count(); ++i)
            entries << display(*w)->vswr_marker_dropdown->itemText(i);
        EXPECT_EQ(entries, c.entries);
    }
}

// Shows the two steps of entering an odd size. While the value is still being changed, 7 is not
// stored and the 6 stays; once editing is finished, 7 is rounded up to 8 and stored.
TEST_F(DisplaySettings, MarkerSizeIsEvenOnly) {
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    d->markerSizeInput->setValue(7);
    EXPECT_EQ(store().value("MarkerSize").toInt(), 6);
    // setValue() does not emit editingFinished, so the end of the entry is signalled by hand.
    Q_EMIT d->markerSizeInput->editingFinished();
    EXPECT_EQ(d->markerSizeInput->value(), 8);
    EXPECT_EQ(store().value("MarkerSize").toInt(), 8);
}

// Custom colours and dark mode exclude each other, and the custom colours win: switching them on
// unticks and disables dark mode, in the store as well.
TEST_F(DisplaySettings, CustomColorsClearAndDisableDarkMode) {
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    d->dark_mode_option->setChecked(true);
    EXPECT_TRUE(app_palette::isDark());
    d->use_custom_colors->setChecked(true);
    EXPECT_FALSE(d->dark_mode_option->isChecked());
    EXPECT_FALSE(d->dark_mode_option->isEnabled());
    EXPECT_TRUE(d->btn_background_picker->isEnabled());
    EXPECT_FALSE(store().value("DarkMode").toBool());
    EXPECT_TRUE(store().value("UseCustomColors").toBool());
    EXPECT_FALSE(app_palette::isDark()); // white custom background: light windows
    // Switching custom colours off only makes dark mode available again. It does not bring back
    // the earlier choice.
    d->use_custom_colors->setChecked(false);
    EXPECT_TRUE(d->dark_mode_option->isEnabled());
    EXPECT_FALSE(d->dark_mode_option->isChecked());
    EXPECT_FALSE(app_palette::isDark());
}

TEST_F(DisplaySettings, ColourButtons) {
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    QColor offered(1, 2, 3, 200);
    // Replaces the colour dialog. The lambda holds a reference, so assigning to the variable
    // between clicks changes the next answer; an invalid QColor acts as a cancelled dialog and
    // must leave the colour as it was.
    d->colorPicker = [&offered](const QColor &) { return offered; };
    d->btnColorPicker->click();
    EXPECT_EQ(d->sweepColor, offered);
    EXPECT_EQ(store().value("SweepColor").value<QColor>(), offered);
    offered = QColor(); // cancelled
    d->btnColorPicker->click();
    EXPECT_EQ(d->sweepColor, QColor(1, 2, 3, 200));
    offered = QColor(10, 20, 30, 40);
    d->btn_bands_picker->click();
    // This colour has to reach the band model as well as the store, since the model holds its own
    // copy.
    EXPECT_EQ(QColor::fromRgba(w->bands->color), offered);
    EXPECT_EQ(store().value("BandsColor").value<QColor>(), offered);
}

// A reflection of 0.5 is 20 * log10(0.5) = -6.02 dB, so the setting can be read off the sign
// alone. The same data serves as S21, which must not change its sign along with it.
TEST_F(DisplaySettings, ReturnLossPositive) {
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    DatapointList s11;
    for (int i = 0; i < 101; ++i)
        s11.emplace_back(1000000 + 1000 * i, 0.5, 0.0);
    w->saveData(s11, s11);
    // The data runs from 1 MHz in steps of 1 kHz, so this frequency falls exactly on the point
    // with index 50 and needs no neighbour.
    w->markers[0]->setFrequency("1050000");
    EXPECT_TRUE(w->markers[0]->fieldText("returnloss").startsWith("-6.02"));
    d->returnloss_is_positive->setChecked(true);
    EXPECT_TRUE(w->markers[0]->returnloss_is_positive);
    EXPECT_TRUE(w->markers[0]->fieldText("returnloss").startsWith("6.02"));
    // The S21 gain also has a magnitude of 6.02 here, so it would begin with "6.02" if the setting
    // were applied to more than the return loss.
    EXPECT_FALSE(w->markers[0]->fieldText("s21gain").startsWith("6.02"));
    // The sample marker in the marker settings window has to follow too, or its preview would
    // differ from the real readouts.
    EXPECT_TRUE(d->marker_window->exampleMarker->returnloss_is_positive);
    EXPECT_FALSE(d->marker_window->exampleMarker->fieldText("returnloss").startsWith("-"));
    EXPECT_TRUE(store().value("ReturnLossPositive").toBool());
}

// The inner block ends the first window completely. The second is built from the store alone, so
// every value checked below must have been written by then.
TEST_F(DisplaySettings, SettingsSurviveARestart) {
    {
        auto w = makeMainWindow();
        DisplaySettingsWindow *d = display(*w);
        d->returnloss_is_positive->setChecked(true);
        d->show_lines_option->setChecked(true);
        d->show_marker_number_option->setChecked(true);
        d->filled_marker_option->setChecked(true);
        d->marker_at_tip->setChecked(true);
        d->pointSizeInput->setValue(5);
        d->lineThicknessInput->setValue(3);
        d->markerSizeInput->setValue(12);
        d->dark_mode_option->setChecked(true);
        d->font_dropdown->setCurrentText("10");
        d->show_bands->setChecked(true);
        d->setColor("vswr", QColor(1, 2, 3));
        d->vswrAsker = [] { return std::optional<double>(1.5); };
        d->addVSWRMarker();
        // Starting from the default of three markers, this makes four, the number expected after
        // the restart.
        d->addMarker();
        w->close();
    }
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    EXPECT_TRUE(d->returnloss_is_positive->isChecked());
    EXPECT_TRUE(d->show_lines_option->isChecked());
    EXPECT_TRUE(d->show_marker_number_option->isChecked());
    EXPECT_TRUE(d->filled_marker_option->isChecked());
    EXPECT_TRUE(d->marker_at_tip->isChecked());
    EXPECT_EQ(d->pointSizeInput->value(), 5);
    EXPECT_EQ(d->lineThicknessInput->value(), 3);
    EXPECT_EQ(d->markerSizeInput->value(), 12);
    EXPECT_TRUE(d->dark_mode_option->isChecked());
    EXPECT_TRUE(app_palette::isDark());
    EXPECT_EQ(d->font_dropdown->currentText(), "10");
    // The restored font must be applied to the application, not just selected in the list.
    EXPECT_EQ(QApplication::font().pointSize(), 10);
    EXPECT_TRUE(d->show_bands->isChecked());
    EXPECT_TRUE(w->bands->enabled);
    EXPECT_EQ(d->vswrColor, QColor(1, 2, 3));
    EXPECT_EQ(d->vswr_marker_dropdown->currentText(), "1.5");
    EXPECT_EQ(w->markers.size(), 4);
    // The added marker is created anew at the second start and has to pick up the return loss
    // choice like the first three.
    EXPECT_TRUE(w->markers[3]->returnloss_is_positive);
}

TEST_F(DisplaySettings, HostileStoredValuesStartNormally) {
    struct Case {
        const char *key;
        QVariant stored;
        std::function<void(Vantrel &)> check;
    };
    // Numbers outside their range go to the nearest limit: 100000 markers become the maximum, -4
    // becomes 1, and a line thickness of 99999 becomes 10. Text that cannot be read as a value
    // falls back to a default: "many" gives 3 markers and "big" gives a marker size of 6.
    const Case cases[] = {
        {"MarkerCount", 100000,
         [](Vantrel &w) { EXPECT_EQ(w.markers.size(), Vantrel::maxMarkers); }},
        {"MarkerCount", "many", [](Vantrel &w) { EXPECT_EQ(w.markers.size(), 3); }},
        {"MarkerCount", -4, [](Vantrel &w) { EXPECT_EQ(w.markers.size(), 1); }},
        {"PointSize", -5,
         [](Vantrel &w) { EXPECT_EQ(w.displaySetupWindow->pointSizeInput->value(), 1); }},
        {"LineThickness", "1e9",
         [](Vantrel &w) { EXPECT_EQ(w.displaySetupWindow->lineThicknessInput->value(), 1); }},
        {"LineThickness", 99999,
         [](Vantrel &w) { EXPECT_EQ(w.displaySetupWindow->lineThicknessInput->value(), 10); }},
        {"MarkerSize", "big",
         [](Vantrel &w) { EXPECT_EQ(w.displaySetupWindow->markerSizeInput->value(), 6); }},
        {"FontSize", "huge",
         [](Vantrel &w) {
             // The font size is an exception: an unusable value gives 7, not the 8 of a first
             // start, and the replacement is written back to the store.
             EXPECT_EQ(w.displaySetupWindow->font_dropdown->currentText(), "7");
             EXPECT_EQ(store().value("FontSize").toString(), "7");
         }},
        {"FontSize", 400,
         [](Vantrel &w) {
             EXPECT_EQ(QApplication::font().pointSize(), 7);
             (void)w;
         }},
        {"SweepColor", "notacolor",
         [](Vantrel &w) {
             EXPECT_EQ(w.displaySetupWindow->sweepColor, QColor(160, 140, 20, 128));
         }},
        {"BandsColor", "#12",
         [](Vantrel &w) {
             EXPECT_EQ(QColor::fromRgba(w.bands->color), QColor(128, 128, 128, 48));
         }},
        {"WindowWidth", -1, [](Vantrel &w) { EXPECT_GE(w.width(), 200); }},
        {"WindowHeight", "x",
         [](Vantrel &w) {
             // The fallback height is 950, reduced to what the screen allows. The expected value
             // goes through the same function, so the test holds on small screens too.
             EXPECT_EQ(w.height(), screen_fit::within(&w, QSize(1350, 950)).height());
         }},
        {"MarkerFields", QStringList{"x", "x", "actualfreq"},
         [](Vantrel &w) { EXPECT_EQ(w.markers[0]->fieldSelection.size(), 3); }},
        {"VSWRMarkers", "garbage",
         [](Vantrel &w) {
             EXPECT_EQ(w.displaySetupWindow->vswr_marker_dropdown->currentText(), "None");
         }},
        {"DarkMode", "maybe", [](Vantrel &) {}},
        {"Segments", "-1e99", [](Vantrel &) {}},
    };
    for (const Case &c : cases) {
        // Names both the key and the value, because several rows share a key and the key alone
        // would not identify the one that failed.
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        clearVantrelSettings();
        writeVantrelSetting(QString::fromLatin1(c.key), c.stored);
        QElapsedTimer timer;
        timer.start();
        auto w = makeMainWindow();
        // For the rows with an empty check, the test is only that the window is built without
        // failing and within the time limit.
        c.check(*w);
        // Generous: only a start that builds something absurd would come near it.
        EXPECT_LT(timer.elapsed(), 20000);
    }
}

TEST_F(DisplaySettings, WarningsNameTheKey) {
    writeVantrelSetting("PointSize", -5);
    writeVantrelSetting("SweepColor", "notacolor");
    writeVantrelSetting("FontSize", "huge");
    // Has to exist before the window, because the messages are logged while the window is being
    // built from its settings.
    LogCapture log;
    auto w = makeMainWindow();
    EXPECT_TRUE(
        log.has(vlog::Level::Warning, "Setting PointSize = -5 is outside 1 to 10: using 1"));
    EXPECT_TRUE(log.has(vlog::Level::Warning,
                        "Setting SweepColor is not a colour (\"notacolor\"): using the default"));
    // Compares only this part of the message, leaving out its level and the size that is used
    // instead.
    EXPECT_TRUE(log.contains("Setting FontSize is not one of the sizes offered (\"huge\")"));
}

// Relative luminance contrast of two colours (1 to 21).
double contrast(const QColor &a, const QColor &b) {
    // Follows the WCAG definition: each sRGB channel is converted to linear light, and the three
    // are added with weights for how bright the eye sees them.
    const auto lum = [](const QColor &c) {
        const auto channel = [](double v) {
            // Converts one channel from 0 to 1. Dark values lie on a straight line and the rest on
            // a power curve, so half intensity gives only about 0.21.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    // The larger luminance is always on top, so the order of the arguments does not matter. Black
    // and white give 1.05 / 0.05 = 21, two equal colours give 1, and the 0.05 keeps pure black
    // from causing a division by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(DisplaySettings, DarkModeDarkensTheWholeApplicationReadably) {
    // Saved before dark mode is switched on, as the reference for the checks at the end that
    // everything returns to the light colours.
    const QPalette light = QApplication::palette();
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    d->dark_mode_option->setChecked(true);
    const QPalette dark = QApplication::palette();
    EXPECT_LT(dark.color(QPalette::Window).lightness(), 100);
    // Each text role is paired with the background it is drawn on, because only the contrast
    // between the two says whether it can be read.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::HighlightedText, QPalette::Highlight}};
    for (const auto &p : pairs) {
        SCOPED_TRACE(int(p.first));
        // 4.5 is the WCAG minimum for normal text. Disabled text is meant to look dimmer, so it is
        // held to a lower limit.
        EXPECT_GE(contrast(dark.color(p.first), dark.color(p.second)), 4.5);
        EXPECT_GE(contrast(dark.color(QPalette::Disabled, p.first),
                           dark.color(QPalette::Disabled, p.second)),
                  2.5);
    }
    // Widgets take it: a field of the main window and a tool window.
    EXPECT_EQ(w->sweepPanel->sweepStartInput->palette().color(QPalette::Base),
              dark.color(QPalette::Base));
    EXPECT_EQ(d->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
    // Labels under a style sheet (marker readouts) follow too, both ways.
    QLabel *readout = w->markers[0]->getGroupBox()->findChildren<QLabel *>().first();
    EXPECT_EQ(readout->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
    // Switching back is tested on the same label, since a style sheet can leave a widget with the
    // colours it had before.
    d->dark_mode_option->setChecked(false);
    EXPECT_EQ(readout->palette().color(QPalette::WindowText), light.color(QPalette::WindowText));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), light.color(QPalette::Window));
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), light.color(QPalette::Text));
}

TEST_F(DisplaySettings, FontSizeWidensFieldsAndBoxes) {
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    w->show();
    for (const char *size : {"7", "12"}) {
        SCOPED_TRACE(size);
        d->font_dropdown->setCurrentText(size);
        EXPECT_EQ(QApplication::font().pointSize(), QString(size).toInt());
        // The new font changes the size hints, and the layout only acts on them when events are
        // processed. Read earlier, the widths would still be the old ones.
        QCoreApplication::processEvents();
        w->sweepPanel->sweepCenterInput->setText("450025000");
        // The field rewrites the plain number into its short form with a unit, and this is the
        // text that has to fit.
        EXPECT_EQ(w->sweepPanel->sweepCenterInput->text(), "450.025MHz");
        QCoreApplication::processEvents();
        // Measured with the field's own font, so the required width grows with the size under
        // test. The 4 extra pixels leave room beside the text.
        const QFontMetrics fm(w->sweepPanel->sweepCenterInput->font());
        EXPECT_GT(w->sweepPanel->sweepCenterInput->width(), fm.horizontalAdvance("450.025MHz") + 4);
        EXPECT_GT(w->sweepPanel->sweepSpanInput->width(), fm.horizontalAdvance("450.025MHz") + 4);
    }
    // Checked after the loop, when the larger of the two sizes, 12 points, is still set.
    EXPECT_GT(w->scaleFactor, 1.2);
    w->hide();
}

TEST_F(DisplaySettings, ShowBandsIsWrittenToTheBandStore) {
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    d->show_bands->setChecked(true);
    EXPECT_TRUE(w->bands->enabled);
    // The band settings live in a file of their own, so store() would not find this key.
    QSettings bands(QSettings::IniFormat, QSettings::UserScope, "Vantrel", "Bands");
    EXPECT_TRUE(bands.value("ShowBands").toBool());
}

// Returns null for a cell set to "None", which the tests below rely on.
QWidget *cell(Vantrel &w, int r, int c) { return w.chartBoard->chartAt(r, c); }

TEST_F(DisplaySettings, ChartGridDefaultsAndDuplicates) {
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    // The list offers every selectable chart plus "None", which comes last.
    EXPECT_EQ(d->chart_selectors[0][0]->count(), w->chartBoard->selectable_charts.size() + 1);
    EXPECT_EQ(d->chart_selectors[0][0]->itemText(d->chart_selectors[0][0]->count() - 1), "None");
    EXPECT_EQ(cell(*w, 0, 0), static_cast<QWidget *>(w->chartBoard->s11SmithChart));
    EXPECT_EQ(cell(*w, 1, 1), static_cast<QWidget *>(w->chartBoard->s21LogMag));
    EXPECT_EQ(cell(*w, 0, 2), nullptr);
    const int before = w->chartBoard->subscribing_charts.size();
    // This chart is already shown in the first cell, and a widget can only be in one place, so the
    // second cell gets a copy. It is a separate object with the same name, and it has to join the
    // subscribers or it would miss later sweeps.
    d->chart_selectors[0][1]->setCurrentText("S11 Smith Chart");
    auto *copy = qobject_cast<Chart *>(cell(*w, 0, 1));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, static_cast<Chart *>(w->chartBoard->s11SmithChart));
    EXPECT_EQ(copy->name, "S11 Smith Chart");
    EXPECT_EQ(w->chartBoard->subscribing_charts.size(), before + 1);
    EXPECT_EQ(store().value("Chart01").toString(), "S11 Smith Chart");
    // The chart that stood in this cell before is hidden but still exists, so it can be put back
    // later.
    EXPECT_TRUE(w->chartBoard->s11LogMag->isHidden());
    // Both follow the next sweep.
    DatapointList s11;
    for (int i = 0; i < 101; ++i)
        s11.emplace_back(1000000 + 1000 * i, 0.1, 0.2);
    w->saveData(s11, s11);
    w->dataUpdated();
    EXPECT_EQ(w->chartBoard->s11SmithChart->data().size(), 101u);
    EXPECT_EQ(copy->data().size(), 101u);
    // "None" empties the cell; a chart taken out is reused, not copied.
    d->chart_selectors[0][0]->setCurrentText("None");
    EXPECT_EQ(cell(*w, 0, 0), nullptr);
    EXPECT_EQ(store().value("Chart00").toString(), "None");
    d->chart_selectors[0][2]->setCurrentText("S11 Return Loss");
    EXPECT_EQ(cell(*w, 0, 2), static_cast<QWidget *>(w->chartBoard->s11LogMag));
    // Unchanged since the copy was made: bringing back a hidden chart must not add another
    // subscriber.
    EXPECT_EQ(w->chartBoard->subscribing_charts.size(), before + 1);
}

// The digits in a key are row and column. An unknown name gives the cell its default chart, and
// the store is corrected to match; a valid name in another cell is left alone.
TEST_F(DisplaySettings, UnknownStoredChartFallsBack) {
    writeVantrelSetting("Chart10", "No Such Chart");
    writeVantrelSetting("Chart12", "S11 VSWR");
    auto w = makeMainWindow();
    EXPECT_EQ(cell(*w, 1, 0), static_cast<QWidget *>(w->chartBoard->s21PolarChart));
    EXPECT_EQ(store().value("Chart10").toString(), "S21 Polar Plot");
    EXPECT_EQ(qobject_cast<Chart *>(cell(*w, 1, 2))->name, "S11 VSWR");
}

TEST_F(DisplaySettings, OptionsReachTheCharts) {
    writeVantrelSetting("PointSize", 4);
    writeVantrelSetting("MarkerSize", 10);
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    EXPECT_EQ(w->chartBoard->s21LogMag->pointSize, 4);
    // The charts work with half the stored size, so 10 arrives as 5. Even sizes halve without a
    // remainder.
    EXPECT_EQ(w->chartBoard->s21LogMag->markerSize, 5);
    d->filled_marker_option->setChecked(true);
    d->marker_at_tip->setChecked(true);
    EXPECT_TRUE(w->chartBoard->s11SmithChart->filledMarkers);
    EXPECT_TRUE(w->chartBoard->s11SmithChart->markerAtTip);
    d->dark_mode_option->setChecked(true);
    EXPECT_EQ(w->chartBoard->s11Mag->backgroundColor, QColor(0, 0, 0));
    EXPECT_EQ(w->chartBoard->s11Mag->textColor, QColor(255, 255, 255));
    EXPECT_EQ(w->chartBoard->s11Mag->foregroundColor, QColor(95, 95, 95));
    d->dark_mode_option->setChecked(false);
    EXPECT_EQ(w->chartBoard->s11Mag->backgroundColor, QColor(255, 255, 255));
    d->returnloss_is_positive->setChecked(true);
    EXPECT_TRUE(w->chartBoard->s11LogMag->isInverted);
    // Only the return loss is turned over; the S21 chart keeps its direction.
    EXPECT_FALSE(w->chartBoard->s21LogMag->isInverted);
    d->vswrAsker = [] { return std::optional<double>(2.0); };
    d->addVSWRMarker();
    EXPECT_EQ(w->chartBoard->s11SmithChart->swrMarkers().count(2.0), 1u);
    d->removeVSWRMarker();
    EXPECT_EQ(w->chartBoard->s11SmithChart->swrMarkers().count(2.0), 0u);
    d->show_bands->setChecked(true);
    EXPECT_TRUE(w->chartBoard->s11LogMag->bands().enabled);
    // Pins the number of bands in the default list, so adding or removing one there means changing
    // it here.
    EXPECT_EQ(w->chartBoard->s11LogMag->bands().bands.size(), 17u);
}

// Pixels of the picture within a small distance of the colour (edges may be blended).
int pixelsOf(const QImage &image, const QColor &color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Adds up the differences in red, green and blue and accepts a total of up to 12;
            // alpha is ignored. The comparison yields 0 or 1, which goes straight into the count.
            count += std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) +
                         std::abs(p.blue() - color.blue()) <=
                     12;
        }
    return count;
}

// Builds 101 points from 100 to 200 MHz on an arc of radius 0.4 around the offset. Different
// offsets keep the traces apart, so that one does not cover another's colour. With the offsets
// used here the magnitude stays at or below 0.7.
DatapointList rampOf(double offset) {
    DatapointList list;
    for (int i = 0; i < 101; ++i) {
        const double t = i / 100.0;
        list.emplace_back(100000000 + 1000000 * i, offset + 0.4 * std::cos(5 * t),
                          0.4 * std::sin(5 * t));
    }
    return list;
}

TEST_F(DisplaySettings, StoredTraceColoursAreDrawnFromTheStart) {
    {
        // Unstored, the charts start with the display settings' defaults.
        auto w = makeMainWindow();
        EXPECT_EQ(w->chartBoard->s11LogMag->sweepColor, QColor(160, 140, 20, 128));
        EXPECT_EQ(w->chartBoard->tdr_chart->secondarySweepColor, QColor(20, 160, 140, 128));
        EXPECT_EQ(w->chartBoard->combinedLogMag->referenceColor, QColor(0, 0, 255, 48));
    }
    // These colours are opaque, unlike the defaults. A half-transparent trace would blend with the
    // background, and its pixels would not match the colour searched for.
    const QColor sweep(0, 150, 0), secondSweep(200, 0, 200), reference(0, 90, 255),
        secondReference(230, 110, 0);
    writeVantrelSetting("SweepColor", sweep);
    writeVantrelSetting("SecondarySweepColor", secondSweep);
    writeVantrelSetting("ReferenceColor", reference);
    writeVantrelSetting("SecondaryReferenceColor", secondReference);
    // Puts the two charts into the empty right-hand column, so they are laid out and drawn as part
    // of the grid.
    writeVantrelSetting("Chart02", "S11 & S21 LogMag");
    writeVantrelSetting("Chart12", "TDR");
    auto w = makeMainWindow();
    w->setReference(rampOf(0.3), rampOf(-0.3));
    w->saveData(rampOf(0.0), rampOf(0.1));
    w->dataUpdated();
    w->resize(1400, 1000);
    w->show();
    w->chartBoard->popoutChart(w->chartBoard->combinedLogMag);
    // The pop-out is a new subscriber and is expected at the end of the list. The assertion below
    // makes sure that this really is the pop-out before it is used.
    Chart *popout = w->chartBoard->subscribing_charts.last();
    ASSERT_TRUE(popout->isPopout);
    w->tdr_window->show();
    // Several rounds, because showing and resizing windows queues further layout and paint events.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    struct Case {
        const char *what;
        Chart *chart;
        QList<QColor> colours;
    };
    const Case cases[] = {
        {"combined chart",
         w->chartBoard->combinedLogMag,
         {sweep, secondSweep, reference, secondReference}},
        {"its pop-out", popout, {sweep, secondSweep, reference, secondReference}},
        {"S11 return loss", w->chartBoard->s11LogMag, {sweep, reference}},
        {"TDR chart in the grid", w->chartBoard->tdr_mainwindow_chart, {sweep, secondSweep}},
        {"TDR window's chart", w->chartBoard->tdr_chart, {sweep, secondSweep}},
    };
    // Each chart is searched only for the traces it draws: the return loss chart has no S21 trace,
    // and no reference colours are expected in the TDR charts.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = c.chart->grab().toImage();
        // More than five pixels are asked for, so that a few chance matches on blended edges do
        // not count as a trace.
        for (const QColor &colour : c.colours)
            EXPECT_GT(pixelsOf(image, colour), 5) << colour.name().toStdString();
    }
    w->tdr_window->hide();
    popout->hide();
    w->hide();
}

TEST_F(DisplaySettings, MarkersAndGridsStandOutInBothModes) {
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    w->saveData(rampOf(0.0), rampOf(0.1));
    // The middle of the data, on the point with index 50, so the marker has something to be drawn
    // on.
    w->markers[2]->setFrequency("150000000");
    w->dataUpdated();
    // The window is never shown here, so the chart gets a fixed size instead of one from the
    // layout.
    w->chartBoard->s11SmithChart->resize(300, 300);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        d->dark_mode_option->setChecked(dark);
        Chart *c = w->chartBoard->s11SmithChart;
        // Lines and markers are held to 3, the WCAG minimum for graphics, which is lower than the
        // limit for text.
        EXPECT_GE(contrast(c->foregroundColor, c->backgroundColor), 3.0);
        // Marker 3 keeps its stored blue and is drawn in a shade that stands out.
        EXPECT_EQ(w->markers[2]->color, QColor(0, 0, 255));
        // Here contrast:: is the namespace of the application's header, while contrast(...) calls
        // the function defined in this file. Before "::" C++ does not consider functions, so the
        // two names do not clash. The shade is thus chosen by the application and measured
        // independently.
        const QColor drawn = contrast::readable(w->markers[2]->color, c->backgroundColor);
        EXPECT_GE(contrast(drawn, c->backgroundColor), 3.0);
        EXPECT_GT(pixelsOf(c->grab().toImage(), drawn), 3);
        // Its coloured title too, against the window behind it.
        const QString style = w->markers[2]->getGroupBox()->styleSheet();
        const QColor window = QApplication::palette().color(QPalette::Window);
        // Takes the first "#" of the style sheet and the six digits after it, so the title's
        // colour has to be the first one given there, in the form #rrggbb.
        const QColor title(style.mid(style.indexOf('#'), 7));
        EXPECT_GE(contrast(title, window), 3.0) << style.toStdString();
    }
    // The readable shade is worked out for drawing only. If it were stored, the user's own colour
    // would be lost and the next change of mode would start from the wrong one.
    EXPECT_FALSE(store().contains("Marker3Color"));
    // The about window follows the palette: its text reads on its background.
    d->dark_mode_option->setChecked(true);
    const QPalette about = w->aboutWindow->palette();
    EXPECT_LT(about.color(QPalette::Window).lightness(), 100);
    EXPECT_GE(contrast(about.color(QPalette::WindowText), about.color(QPalette::Window)), 4.5);
}

// With VANTREL_SCREENSHOT_DIR set: the main window with six charts, light and dark, at the
// smallest and largest font, and the display settings window (run under xvfb-run to look).
TEST_F(DisplaySettings, Pictures) {
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
    // Without the folder the test counts as skipped, not passed. With it, the test only writes
    // pictures and checks nothing, so they have to be looked at.
    if (dir.isEmpty())
        GTEST_SKIP() << "VANTREL_SCREENSHOT_DIR not set";
    auto w = makeMainWindow();
    DisplaySettingsWindow *d = display(*w);
    d->chart_selectors[0][2]->setCurrentText("S22 Smith Chart");
    d->chart_selectors[1][2]->setCurrentText("S12 Gain");
    DatapointList s11, s21, s12, s22;
    for (int i = 0; i < 303; ++i) {
        // Runs from 0 to 1 over 303 points, which lie 1 MHz apart from 100 to 402 MHz, the same
        // range that is entered into the sweep fields below.
        const double t = i / 302.0;
        // Starts from an impedance, so the S11 trace is that of a passive load: the resistance
        // swings between 10 and 90 ohms and never becomes negative, which keeps the reflection
        // inside the Smith chart.
        const Complex z(50.0 + 40.0 * std::sin(6.0 * t), 60.0 * (t - 0.5));
        const Complex g = reflection_coefficient(z);
        const Complex z2(30.0 + 20.0 * std::cos(4.0 * t), 80.0 * (t - 0.3));
        const Complex g2 = reflection_coefficient(z2);
        s11.emplace_back(100000000 + 1000000 * i, g.real(), g.imag());
        s21.emplace_back(100000000 + 1000000 * i, 0.8 * std::cos(9.0 * t), 0.8 * std::sin(9.0 * t));
        s12.emplace_back(100000000 + 1000000 * i, 0.1 * std::cos(5.0 * t), 0.1 * std::sin(5.0 * t));
        s22.emplace_back(100000000 + 1000000 * i, g2.real(), g2.imag());
    }
    // A measurement of both directions: the S22 and S12 charts in the right-hand column.
    w->showFourParameters(s11, s21, s12, s22, QStringLiteral("both directions"));
    setSweepRange(*w, "100000000", "402000000");
    // Sent by hand, since setting the text from code does not count as an edit for QLineEdit.
    Q_EMIT w->sweepPanel->sweepEndInput->textEdited(w->sweepPanel->sweepEndInput->text());
    w->markers[0]->setFrequency("250000000");
    w->dataUpdated();
    w->resize(1400, 1000);
    w->show();
    for (const char *size : {"7", "12"}) {
        d->font_dropdown->setCurrentText(size);
        for (bool dark : {false, true}) {
            d->dark_mode_option->setChecked(dark);
            // Lets the new font and palette reach the layout and be painted before the picture is
            // taken.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            // Keeps the pictures of the four combinations apart, for example "dark-12pt".
            const QString tag = QStringLiteral("%1-%2pt").arg(dark ? "dark" : "light", size);
            w->grab().save(dir + "/main-" + tag + ".png");
            d->show();
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            d->grab().save(dir + "/display-settings-" + tag + ".png");
            // The chart list as it opens.
            QComboBox *list = d->chart_selectors[0][2];
            list->showPopup();
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            // The open list is a top-level window of its own and would be missing from a picture
            // of the settings window, so it is reached through its view.
            list->view()->window()->grab().save(dir + "/chart-list-" + tag + ".png");
            list->hidePopup();
            d->hide();
        }
    }
    // Another sweep: the S22 and S12 charts are empty.
    d->font_dropdown->setCurrentText("7");
    // Passes only S11 and S21, unlike the four lists given earlier, so nothing of the old S12 and
    // S22 data may remain in the charts.
    w->saveData(s11, s21);
    w->dataUpdated();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    w->grab().save(dir + "/main-one-path.png");
}

} // namespace
