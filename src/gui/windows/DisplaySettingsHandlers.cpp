// SPDX-License-Identifier: GPL-3.0-or-later
// The display settings' handlers: each stores its value and pushes it to charts and markers.
#include "gui/windows/DisplaySettingsWindow.h"

#include "core/app/AppState.h"
#include "core/log/Logging.h"
#include "core/rf/Decimal.h"
#include "core/settings/BandsModel.h"
#include "core/settings/SettingsValues.h"
#include "gui/charts/Chart.h"
#include "gui/charts/LogMagChart.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerSettingsWindow.h"
#include "gui/windows/AppPalette.h"
#include "gui/windows/BandsWindow.h"
#include "gui/workbench/DisplayBoard.h"
#include "gui/workbench/Workbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const vlog::Logger logger("Vantrel.Vantrel");
QString key(const char *name) { return QString::fromLatin1(name); }

const QColor kLightBackground(255, 255, 255);
const QColor kDarkBackground(0, 0, 0);
// Grids at 3:1 against their background: visible, yet quieter than the text.
const QColor kLightForeground(140, 140, 140);
// Grey 95 has a relative luminance of about 0.114, which against black gives (0.114 + 0.05) /
// 0.05, a contrast of about 3.3.
const QColor kDarkForeground(95, 95, 95);
const QColor kLightText(0, 0, 0);
const QColor kDarkText(255, 255, 255);
} // namespace

// Runs fn on the board's charts in turn and returns when the last is done, so the handlers'
// lambdas may capture their locals by reference.
void DisplaySettingsWindow::forEachChart(const std::function<void(Chart *)> &fn) {
    for (Chart *c : qAsConst(board_.charts()))
        fn(c);
}

// The key is the cell's position, so row 1, column 2 is stored as "Chart12". buildChartGrid reads
// the same key back, and it also calls this for every cell at start, which writes defaults into
// the store.
void DisplaySettingsWindow::changeChart(int row, int column, const QString &name) {
    bench_.settings().setValue(QStringLiteral("Chart%1%2").arg(row).arg(column), name);
    board_.placeChart(row, column, name);
}

// Reads the radio button instead of taking a value, so the constructor can call it once to bring
// markers and chart into line with the stored choice. It needs marker_window and the return loss
// buttons to exist already.
void DisplaySettingsWindow::changeReturnLoss() {
    const bool positive = returnloss_is_positive->isChecked();
    bench_.settings().setValue(key("ReturnLossPositive"), positive);
    {
        const SweepSnapshotPtr shown = bench_.state().snapshot();
        for (Marker *m : qAsConst(bench_.markers())) {
            m->returnloss_is_positive = positive;
            m->updateLabels(*shown->s11, *shown->s21);
        }
    }
    marker_window->exampleMarker->returnloss_is_positive = positive;
    marker_window->updateMarker();
    board_.returnLossChart().isInverted = positive;
    board_.returnLossChart().update();
}

void DisplaySettingsWindow::changeShowLines() {
    const bool on = show_lines_option->isChecked();
    bench_.settings().setValue(key("ShowLines"), on);
    forEachChart([on](Chart *c) { c->setDrawLines(on); });
}

void DisplaySettingsWindow::changeShowMarkerNumber() {
    const bool on = show_marker_number_option->isChecked();
    bench_.settings().setValue(key("ShowMarkerNumbers"), on);
    forEachChart([on](Chart *c) { c->setDrawMarkerNumbers(on); });
}

void DisplaySettingsWindow::changeFilledMarkers() {
    const bool on = filled_marker_option->isChecked();
    bench_.settings().setValue(key("FilledMarkers"), on);
    forEachChart([on](Chart *c) { c->setFilledMarkers(on); });
}

void DisplaySettingsWindow::changeMarkerAtTip() {
    const bool on = marker_at_tip->isChecked();
    bench_.settings().setValue(key("MarkerAtTip"), on);
    forEachChart([on](Chart *c) { c->setMarkerAtTip(on); });
}

void DisplaySettingsWindow::changePointSize(int size) {
    bench_.settings().setValue(key("PointSize"), size);
    forEachChart([size](Chart *c) { c->setPointSize(size); });
}

void DisplaySettingsWindow::changeLineThickness(int size) {
    bench_.settings().setValue(key("LineThickness"), size);
    forEachChart([size](Chart *c) { c->setLineThickness(size); });
}

void DisplaySettingsWindow::changeMarkerSize(int size) {
    // Odd sizes (typed in) wait for validateMarkerSize.
    if (size % 2 != 0)
        return;
    bench_.settings().setValue(key("MarkerSize"), size);
    // Charts take half the size, which is why it must be even: 6 px is passed on as 3 with nothing
    // lost in the division.
    forEachChart([size](Chart *c) { c->setMarkerSize(size / 2); });
}

// Rounds an odd size up when editing ends. A typed 7 becomes 8, and setValue() then emits
// valueChanged, so changeMarkerSize(8) does the storing and drawing. The largest odd value, 19,
// goes to 20, which is still in the box's range.
void DisplaySettingsWindow::validateMarkerSize() {
    if (markerSizeInput->value() % 2 != 0)
        markerSizeInput->setValue(markerSizeInput->value() + 1);
}

// The shared path by which a colour scheme reaches charts, application palette and markers. The
// VSWR colour is not a parameter but is read from vswrColor, so a caller changes that member
// before calling.
void DisplaySettingsWindow::pushColorScheme(const QColor &background, const QColor &foreground,
                                            const QColor &text, bool darkApplication) {
    forEachChart([&](Chart *c) {
        c->setBackgroundColor(background);
        c->setForegroundColor(foreground);
        c->setTextColor(text);
        c->setSWRColor(vswrColor);
    });
    // Must come before the marker loop, which chooses title colours against the window colour set
    // here.
    app_palette::apply(darkApplication);
    // Coloured marker titles are made legible against the new window colour.
    for (Marker *m : qAsConst(bench_.markers()))
        m->setColoredText(m->coloredText);
    marker_window->updateMarker();
}

void DisplaySettingsWindow::changeDarkMode() {
    const bool dark = dark_mode_option->isChecked();
    bench_.settings().setValue(key("DarkMode"), dark);
    if (dark)
        pushColorScheme(kDarkBackground, kDarkForeground, kDarkText, true);
    else
        pushColorScheme(kLightBackground, kLightForeground, kLightText, false);
}

// Both branches end in pushColorScheme, so setColor and applyStoredColors call this to refresh the
// colours whether or not the box is ticked.
void DisplaySettingsWindow::changeCustomColors() {
    const bool custom = use_custom_colors->isChecked();
    bench_.settings().setValue(key("UseCustomColors"), custom);
    btn_background_picker->setEnabled(custom);
    btn_foreground_picker->setEnabled(custom);
    btn_text_picker->setEnabled(custom);
    if (custom) {
        dark_mode_option->setEnabled(false);
        // Unticking a ticked dark mode box runs changeDarkMode at once, which stores DarkMode as
        // false and pushes the light scheme. The custom scheme therefore has to be pushed after
        // this line. Dark mode stays off when custom colours are later switched off.
        dark_mode_option->setChecked(false);
        // The windows follow the custom background: dark when it is dark.
        pushColorScheme(backgroundColor, foregroundColor, textColor,
                        backgroundColor.lightness() < 128);
    } else {
        dark_mode_option->setEnabled(true);
        changeDarkMode();
    }
}

// Takes a colour for one of the five names in the table below; the picker buttons pass the same
// strings. An invalid colour leaves member, button and store as they were.
void DisplaySettingsWindow::setColor(const QString &name, const QColor &color) {
    if (!color.isValid())
        return;
    struct Target {
        const char *name;
        QColor *held;
        QPushButton *button;
        const char *key;
    };
    const Target targets[] = {
        {"background", &backgroundColor, btn_background_picker, "BackgroundColor"},
        {"foreground", &foregroundColor, btn_foreground_picker, "ForegroundColor"},
        {"text", &textColor, btn_text_picker, "TextColor"},
        {"bands", &bandsColor, btn_bands_picker, "BandsColor"},
        {"vswr", &vswrColor, btn_vswr_picker, "VSWRColor"},
    };
    for (const Target &t : targets) {
        if (name != QLatin1String(t.name))
            continue;
        *t.held = color;
        showColor(t.button, color);
        bench_.settings().setValue(key(t.key), color);
        // pushColorScheme does not carry the bands colour, so it goes to the bands model here.
        if (name == QLatin1String("bands"))
            bench_.bands().setColor(color.rgba());
    }
    // Pushes the scheme again so the new colour shows. With custom colours off, a new background,
    // foreground or text colour is kept, but the fixed scheme is what gets drawn.
    changeCustomColors();
}

// The three trace colour setters after it follow the same steps. Updating the member matters to
// the button too: its dialog opens on the colour read from there at the click.
void DisplaySettingsWindow::setSweepColor(const QColor &color) {
    if (!color.isValid())
        return;
    sweepColor = color;
    showColor(btnColorPicker, color);
    bench_.settings().setValue(key("SweepColor"), color);
    // sync() writes the choice to permanent storage now instead of leaving it to the event loop.
    bench_.settings().sync();
    forEachChart([&color](Chart *c) { c->setSweepColor(color); });
}

void DisplaySettingsWindow::setSecondarySweepColor(const QColor &color) {
    if (!color.isValid())
        return;
    secondarySweepColor = color;
    showColor(btnSecondaryColorPicker, color);
    bench_.settings().setValue(key("SecondarySweepColor"), color);
    bench_.settings().sync();
    forEachChart([&color](Chart *c) { c->setSecondarySweepColor(color); });
}

void DisplaySettingsWindow::setReferenceColor(const QColor &color) {
    if (!color.isValid())
        return;
    referenceColor = color;
    showColor(btnReferenceColorPicker, color);
    bench_.settings().setValue(key("ReferenceColor"), color);
    bench_.settings().sync();
    forEachChart([&color](Chart *c) { c->setReferenceColor(color); });
}

void DisplaySettingsWindow::setSecondaryReferenceColor(const QColor &color) {
    if (!color.isValid())
        return;
    secondaryReferenceColor = color;
    showColor(btnSecondaryReferenceColorPicker, color);
    bench_.settings().setValue(key("SecondaryReferenceColor"), color);
    bench_.settings().sync();
    forEachChart([&color](Chart *c) { c->setSecondaryReferenceColor(color); });
}

// Stores through the settings member of the bands model, not bench_.settings(). The charts are
// handed no value and are just asked to repaint.
void DisplaySettingsWindow::setShowBands(bool show) {
    bench_.bands().enabled = show;
    bench_.bands().settings.setValue(key("ShowBands"), show);
    bench_.bands().settings.sync();
    forEachChart([](Chart *c) { c->update(); });
}

// The dropdown offers the entries of fontSizes(), so toInt() has a number to read: "8" becomes 8
// points. The constructor calls this last to apply the stored size.
void DisplaySettingsWindow::changeFont() {
    const QString size = font_dropdown->currentText();
    bench_.settings().setValue(key("FontSize"), size);
    QFont font = QApplication::font();
    font.setPointSize(size.toInt());
    QApplication::setFont(font);
    board_.changeFont(font);
    // The example marker reads as the markers do, at the chosen size.
    QGroupBox *example = marker_window->exampleMarker->getGroupBox();
    // A font given by a style sheet would win over setFont(), so the sheet is cleared first.
    example->setStyleSheet(QString());
    example->setFont(font);
    marker_window->exampleMarker->setScale(board_.scaleFactor());
}

void DisplaySettingsWindow::displayBandsWindow() {
    bandsWindow->show();
    bandsWindow->activateWindow();
}

void DisplaySettingsWindow::displayMarkerWindow() {
    marker_window->show();
    marker_window->activateWindow();
}

// Name and colour follow the count before adding: with three markers present the new one is
// "Marker 4" and takes default colour index 3. Past the end of the default colours it is grey.
void DisplaySettingsWindow::addMarker() {
    const int n = bench_.markers().size();
    const QColor color =
        n < Marker::defaultColors().size() ? Marker::defaultColors().at(n) : QColor(128, 128, 128);
    auto *marker = new Marker(QStringLiteral("Marker %1").arg(n + 1), color);
    marker->setColoredText(bench_.settings().value(key("ColoredMarkerNames"), true).toBool());
    QStringList fields = bench_.settings()
                             .value(key("MarkerFields"), MarkerSettingsWindow::defaultValue())
                             .toStringList();
    fields.removeAll(QString());
    marker->setFieldSelection(fields);
    marker->setScale(board_.scaleFactor());
    board_.addMarker(marker);
    btn_remove_marker->setEnabled(true);
    forEachChart([](Chart *c) { c->update(); });
}

void DisplaySettingsWindow::removeMarker() {
    const int n = bench_.markers().size();
    if (n <= 1)
        return;
    // n is the count before removal, so 2 means a single marker will be left and there is nothing
    // more to remove.
    if (n == 2)
        btn_remove_marker->setEnabled(false);
    board_.removeLastMarker();
    forEachChart([](Chart *c) { c->update(); });
}

// Fills vswrMarkers, the dropdown and the S11 charts from the store. The charts are added to
// without being cleared first, so this belongs to construction, where buildVSWRBox calls it once.
void DisplaySettingsWindow::loadVSWRMarkers() {
    const QVariant stored = bench_.settings().value(key("VSWRMarkers"));
    // A stored 0 is how an empty list was once written.
    if (stored.toString().trimmed() == QLatin1String("0"))
        vswrMarkers.clear();
    else
        vswrMarkers = settings_values::numberList(bench_.settings(), key("VSWRMarkers"), 1.0);
    vswr_marker_dropdown->clear();
    // The "None" row is a placeholder, not a value; addVSWRMarker takes it away and
    // removeVSWRMarker ignores it.
    if (vswrMarkers.isEmpty())
        vswr_marker_dropdown->addItem(QStringLiteral("None"));
    for (double v : qAsConst(vswrMarkers)) {
        vswr_marker_dropdown->addItem(plain_decimal_text(v));
        for (Chart *c : qAsConst(board_.s11Charts()))
            c->addSWRMarker(v);
    }
    vswr_marker_dropdown->setCurrentIndex(0);
}

void DisplaySettingsWindow::addVSWRMarker() {
    const std::optional<double> value = vswrAsker();
    if (!value)
        return;
    vswrMarkers.append(*value);
    if (vswr_marker_dropdown->itemText(0) == QLatin1String("None"))
        vswr_marker_dropdown->removeItem(0);
    vswr_marker_dropdown->addItem(plain_decimal_text(*value));
    vswr_marker_dropdown->setCurrentIndex(vswr_marker_dropdown->count() - 1);
    for (Chart *c : qAsConst(board_.s11Charts()))
        c->addSWRMarker(*value);
    QVariantList list;
    for (double v : qAsConst(vswrMarkers))
        list << v;
    bench_.settings().setValue(key("VSWRMarkers"), list);
}

// Works from the dropdown text, parsed back into a number. The list entry is found by exact
// equality, so plain_decimal_text must give text that reads back as the same double.
void DisplaySettingsWindow::removeVSWRMarker() {
    const QString text = vswr_marker_dropdown->currentText();
    if (text == QLatin1String("None") || text.isEmpty())
        return;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return;
    for (int i = 0; i < vswrMarkers.size(); ++i) {
        if (vswrMarkers.at(i) == value) {
            vswrMarkers.removeAt(i);
            // Stops at the first match, so a value entered twice loses one entry, just as the
            // dropdown loses one row.
            break;
        }
    }
    vswr_marker_dropdown->removeItem(vswr_marker_dropdown->currentIndex());
    if (vswr_marker_dropdown->count() == 0) {
        vswr_marker_dropdown->addItem(QStringLiteral("None"));
        // When the last value is gone the key itself is removed instead of an empty list being
        // written.
        bench_.settings().remove(key("VSWRMarkers"));
    } else {
        QVariantList list;
        for (double v : qAsConst(vswrMarkers))
            list << v;
        bench_.settings().setValue(key("VSWRMarkers"), list);
    }
    for (Chart *c : qAsConst(board_.s11Charts()))
        c->removeSWRMarker(value);
}
