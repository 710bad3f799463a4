// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/DisplaySettingsWindow.h"

#include "core/log/Logging.h"
#include "core/settings/BandsModel.h"
#include "core/settings/SettingsValues.h"
#include "gui/charts/Chart.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerSettingsWindow.h"
#include "gui/windows/BandsWindow.h"
#include "gui/windows/ColorSetting.h"
#include "gui/workbench/DisplayBoard.h"
#include "gui/workbench/Workbench.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
QString key(const char *name) { return QString::fromLatin1(name); }

QCheckBox *checkBox(const QString &text, bool checked) {
    auto *box = new QCheckBox(text);
    box->setChecked(checked);
    return box;
}

// setRange() comes before setValue() because a spin box clamps a new value to the range in force.
// No handler is connected yet, so setting the value here stores and draws nothing.
QSpinBox *sizeBox(int min, int max, int step, int value) {
    auto *box = new QSpinBox;
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setValue(value);
    box->setSuffix(QStringLiteral(" px"));
    box->setAlignment(Qt::AlignRight);
    return box;
}
} // namespace

// These texts are both the dropdown's rows and the values kept under FontSize. The order counts:
// buildFontBox falls back to the first row when the stored text is not among them.
const QStringList &DisplaySettingsWindow::fontSizes() {
    static const QStringList sizes = {QStringLiteral("7"),  QStringLiteral("8"),
                                      QStringLiteral("9"),  QStringLiteral("10"),
                                      QStringLiteral("11"), QStringLiteral("12")};
    return sizes;
}

// Builds the window in an order the handlers depend on: the two sub-windows, then the boxes, some
// of which call handlers as they are built, and last the three calls that need the finished
// controls. Several controls get their stored value before their signal is connected, so that
// loading a setting does not run its handler by accident. The four check boxes of buildOptionsBox
// work the other way round: they are connected first and set in applyStoredColors, so that ticking
// them runs the handler.
DisplaySettingsWindow::DisplaySettingsWindow(Workbench &bench, DisplayBoard &board, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , bench_(bench)
    , board_(board) {
    setWindowTitle(QStringLiteral("Display settings"));
    setWindowIcon(bench.icon());
    // Escape hides the window rather than closing or deleting it, so its controls keep their state
    // for the next show().
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);
    // A replaceable function, called by the colour buttons at the click. A cancelled dialog
    // returns an invalid colour, which colorButton tests for. The alpha channel is offered because
    // the sweep, reference, bands and VSWR defaults are translucent.
    colorPicker = [this](const QColor &current) {
        return QColorDialog::getColor(current, this, QString(), QColorDialog::ShowAlphaChannel);
    };
    // Cancelling must be told apart from a number: getDouble() returns the starting 1.5 in that
    // case, so without ok a cancel would add a marker at 1.5. Accepted values lie between 1.001
    // and 1e6, with three decimals.
    vswrAsker = [this]() -> std::optional<double> {
        bool ok = false;
        const double v =
            QInputDialog::getDouble(this, QStringLiteral("Add VSWR Marker"),
                                    QStringLiteral("VSWR value to show:"), 1.5, 1.001, 1e6, 3, &ok);
        if (!ok)
            return std::nullopt;
        return v;
    };

    // Needed before the closing calls, since changeReturnLoss, pushColorScheme and changeFont all
    // reach through marker_window.
    marker_window = new MarkerSettingsWindow(bench, parent);
    bandsWindow = new BandsWindow(bench.bands(), bench.icon(), this);

    auto *columns = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    left->addWidget(buildOptionsBox());
    left->addWidget(buildChartGrid());
    left->addWidget(buildMarkersBox());
    left->addStretch(1);
    // Has to precede the bands and VSWR boxes, because it loads bandsColor and vswrColor, with
    // which their buttons are made.
    right->addWidget(buildChartColorsBox());
    right->addWidget(buildFontBox());
    right->addWidget(buildBandsBox());
    right->addWidget(buildVSWRBox());
    right->addStretch(1);

    // These wait for the finished boxes: the first reads a radio button, the second sets check
    // boxes and pickers from several boxes, and the third reads font_dropdown.
    changeReturnLoss();
    applyStoredColors();
    changeFont();
}

// Makes a button whose block character serves as the swatch. current is a function and not a
// colour, so the dialog opens on the colour held at the click, not the one held when the button
// was made.
QPushButton *DisplaySettingsWindow::colorButton(const QColor &color,
                                                std::function<void(const QColor &)> onColor,
                                                const std::function<QColor()> &current) {
    auto *button = new QPushButton(QStringLiteral("█"));
    button->setFixedWidth(20);
    showColor(button, color);
    connect(button, &QPushButton::clicked, this, [this, onColor, current] {
        const QColor chosen = colorPicker(current());
        if (chosen.isValid())
            onColor(chosen);
    });
    return button;
}

// Colours the button's text, which is the block character. Colours that are not opaque need the
// form with alpha: the default sweep colour (160, 140, 20, 128) becomes "#80a08c14", while opaque
// white is written "#ffffff". A null button or an invalid colour is ignored.
void DisplaySettingsWindow::showColor(QPushButton *button, const QColor &color) {
    if (!button || !color.isValid())
        return;
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, color);
    button->setPalette(p);
    button->setStyleSheet(
        QStringLiteral("color: %1")
            .arg(color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb)));
}

QWidget *DisplaySettingsWindow::buildOptionsBox() {
    QSettings &s = bench_.settings();
    auto *box = new QGroupBox(QStringLiteral("Options"));
    auto *form = new QFormLayout(box);

    returnloss_is_negative = new QRadioButton(QStringLiteral("Negative"));
    returnloss_is_positive = new QRadioButton(QStringLiteral("Positive"));
    // One of the pair is ticked in either case. The signal is connected further down, so this does
    // not run changeReturnLoss; the constructor calls it once the boxes exist.
    if (s.value(key("ReturnLossPositive"), false).toBool())
        returnloss_is_positive->setChecked(true);
    else
        returnloss_is_negative->setChecked(true);
    form->addRow(QStringLiteral("Return loss is:"), returnloss_is_negative);
    form->addRow(QString(), returnloss_is_positive);
    // Watching one button is enough: the two exclude each other, so the positive one toggles on
    // every change.
    connect(returnloss_is_positive, &QRadioButton::toggled, this,
            &DisplaySettingsWindow::changeReturnLoss);

    // The check boxes made here and in addMarkerDrawingRows start unticked. Their stored states
    // are applied in applyStoredColors, once the handlers are connected.
    show_lines_option = new QCheckBox(QStringLiteral("Show lines"));
    form->addRow(show_lines_option,
                 new QLabel(QStringLiteral("Displays a thin line between data points")));
    dark_mode_option = new QCheckBox(QStringLiteral("Dark mode"));
    form->addRow(dark_mode_option, new QLabel(QStringLiteral("Black background with white text")));

    addTraceColorRows(form);
    addSizeRows(form);
    addMarkerDrawingRows(form);

    // Connected after the rows are added, because show_marker_number_option and
    // filled_marker_option are created in addMarkerDrawingRows and do not exist before it.
    connect(show_lines_option, &QCheckBox::stateChanged, this,
            &DisplaySettingsWindow::changeShowLines);
    connect(dark_mode_option, &QCheckBox::stateChanged, this,
            &DisplaySettingsWindow::changeDarkMode);
    connect(show_marker_number_option, &QCheckBox::stateChanged, this,
            &DisplaySettingsWindow::changeShowMarkerNumber);
    connect(filled_marker_option, &QCheckBox::stateChanged, this,
            &DisplaySettingsWindow::changeFilledMarkers);
    return box;
}

// Loads the four trace colours into members and makes their buttons. Nothing goes to the charts
// here; applyStoredColors pushes the colours later without writing them to the store.
void DisplaySettingsWindow::addTraceColorRows(QFormLayout *form) {
    QSettings &s = bench_.settings();
    using settings_values::color;
    sweepColor = color(s, key("SweepColor"), QColor(160, 140, 20, 128));
    secondarySweepColor = color(s, key("SecondarySweepColor"), QColor(20, 160, 140, 128));
    referenceColor = color(s, key("ReferenceColor"), QColor(0, 0, 255, 48));
    secondaryReferenceColor = color(s, key("SecondaryReferenceColor"), QColor(0, 0, 255, 48));
    btnColorPicker = colorButton(
        sweepColor, [this](const QColor &c) { setSweepColor(c); }, [this] { return sweepColor; });
    btnSecondaryColorPicker = colorButton(
        secondarySweepColor, [this](const QColor &c) { setSecondarySweepColor(c); },
        [this] { return secondarySweepColor; });
    btnReferenceColorPicker = colorButton(
        referenceColor, [this](const QColor &c) { setReferenceColor(c); },
        [this] { return referenceColor; });
    btnSecondaryReferenceColorPicker = colorButton(
        secondaryReferenceColor, [this](const QColor &c) { setSecondaryReferenceColor(c); },
        [this] { return secondaryReferenceColor; });
    form->addRow(QStringLiteral("Sweep color"), btnColorPicker);
    form->addRow(QStringLiteral("Second sweep color"), btnSecondaryColorPicker);
    form->addRow(QStringLiteral("Reference color"), btnReferenceColorPicker);
    form->addRow(QStringLiteral("Second reference color"), btnSecondaryReferenceColorPicker);
}

// Puts the stored sizes into their boxes and onto the charts. The limits given to boundedInt and
// sizeBox have to agree, as with 4 and 20 for the marker size; otherwise the box could clamp the
// value and show another size than the charts were given.
void DisplaySettingsWindow::addSizeRows(QFormLayout *form) {
    QSettings &s = bench_.settings();
    using namespace settings_values;
    const int pointSize = boundedInt(s, key("PointSize"), 2, 1, 10);
    const int lineThickness = boundedInt(s, key("LineThickness"), 1, 1, 10);
    const int markerSize = boundedInt(s, key("MarkerSize"), 6, 4, 20);
    pointSizeInput = sizeBox(1, 10, 1, pointSize);
    lineThicknessInput = sizeBox(1, 10, 1, lineThickness);
    markerSizeInput = sizeBox(4, 20, 2, markerSize);
    form->addRow(QStringLiteral("Point size"), pointSizeInput);
    form->addRow(QStringLiteral("Line thickness"), lineThicknessInput);
    form->addRow(QStringLiteral("Marker size"), markerSizeInput);
    // Called by hand because the boxes are not connected yet. As the handlers also store what they
    // are given, a missing PointSize is written as 2 here.
    changePointSize(pointSize);
    changeLineThickness(lineThickness);
    changeMarkerSize(markerSize);
    connect(pointSizeInput, qOverload<int>(&QSpinBox::valueChanged), this,
            &DisplaySettingsWindow::changePointSize);
    connect(lineThicknessInput, qOverload<int>(&QSpinBox::valueChanged), this,
            &DisplaySettingsWindow::changeLineThickness);
    connect(markerSizeInput, qOverload<int>(&QSpinBox::valueChanged), this,
            &DisplaySettingsWindow::changeMarkerSize);
    // Rounding to an even size waits for Enter or loss of focus, so it does not alter a number
    // while it is being typed.
    connect(markerSizeInput, &QSpinBox::editingFinished, this,
            &DisplaySettingsWindow::validateMarkerSize);
}

void DisplaySettingsWindow::addMarkerDrawingRows(QFormLayout *form) {
    QSettings &s = bench_.settings();
    show_marker_number_option = new QCheckBox(QStringLiteral("Show marker numbers"));
    form->addRow(show_marker_number_option,
                 new QLabel(QStringLiteral("Displays the marker number next to the marker")));
    filled_marker_option = new QCheckBox(QStringLiteral("Filled markers"));
    form->addRow(filled_marker_option,
                 new QLabel(QStringLiteral("Shows the marker as a filled triangle")));

    // The data-point pair sits in its own widget so it is exclusive apart from the return loss.
    auto *tipPair = new QWidget;
    auto *tipLayout = new QVBoxLayout(tipPair);
    tipLayout->setContentsMargins(0, 0, 0, 0);
    marker_at_center = new QRadioButton(QStringLiteral("At the center of the marker"));
    marker_at_tip = new QRadioButton(QStringLiteral("At the tip of the marker"));
    tipLayout->addWidget(marker_at_center);
    tipLayout->addWidget(marker_at_tip);
    if (s.value(key("MarkerAtTip"), false).toBool())
        marker_at_tip->setChecked(true);
    else
        marker_at_center->setChecked(true);
    form->addRow(QStringLiteral("Data point is:"), tipPair);
    // Called directly because the signal is connected below, and because ticking the center button
    // at start does not toggle marker_at_tip.
    changeMarkerAtTip();
    connect(marker_at_tip, &QRadioButton::toggled, this, &DisplaySettingsWindow::changeMarkerAtTip);
}

// The caller keeps row in 0 to 1 and column in 0 to 2. An entry must be "None" or the exact name
// of a selectable chart, since buildChartGrid looks it up among those names: cell (1, 1) gives
// "S21 Gain".
QString DisplaySettingsWindow::defaultChart(int row, int column) {
    static const char *const defaults[2][3] = {{"S11 Smith Chart", "S11 Return Loss", "None"},
                                               {"S21 Polar Plot", "S21 Gain", "None"}};
    return QString::fromLatin1(defaults[row][column]);
}

// Works in two passes over the six cells: the first makes the selectors and picks their entries,
// the second places the charts and connects the signals.
QWidget *DisplaySettingsWindow::buildChartGrid() {
    auto *box = new QGroupBox(QStringLiteral("Displayed charts"));
    auto *grid = new QGridLayout(box);
    QStringList names;
    for (Chart *c : qAsConst(board_.selectableCharts()))
        names << c->name;
    names << QStringLiteral("None");
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            auto *selector = new QComboBox;
            selector->addItems(names);
            const QString cellKey = QStringLiteral("Chart%1%2").arg(row).arg(column);
            const QString stored =
                bench_.settings().value(cellKey, defaultChart(row, column)).toString();
            // indexOf() gives -1 for a name that is not offered. The cell then takes its default,
            // after a warning.
            const int index = names.indexOf(stored);
            if (index < 0)
                vlog::Logger("Vantrel.Vantrel")
                    .warning(QStringLiteral("Setting %1 names no chart (\"%2\"): using %3")
                                 .arg(cellKey, stored, defaultChart(row, column)));
            selector->setCurrentIndex(index >= 0 ? index
                                                 : names.indexOf(defaultChart(row, column)));
            chart_selectors[row][column] = selector;
            grid->addWidget(selector, row, column);
        }
    }
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            // Places the chart before connecting, so a cell is handled once at start. The call
            // also stores the selector's text, so a stored name that was not found is replaced in
            // the settings by the default.
            changeChart(row, column, chart_selectors[row][column]->currentText());
            // row and column are captured by value because the loop variables are gone when the
            // signal comes.
            connect(chart_selectors[row][column], &QComboBox::currentTextChanged, this,
                    [this, row, column](const QString &name) { changeChart(row, column, name); });
        }
    return box;
}

QWidget *DisplaySettingsWindow::buildMarkersBox() {
    auto *box = new QGroupBox(QStringLiteral("Markers"));
    auto *row = new QHBoxLayout(box);
    btn_add_marker = new QPushButton(QStringLiteral("Add"));
    btn_remove_marker = new QPushButton(QStringLiteral("Remove"));
    auto *settingsButton = new QPushButton(QStringLiteral("Settings ..."));
    // Matches the rule in removeMarker, which keeps at least one marker. From here on addMarker
    // and removeMarker keep the button in step.
    btn_remove_marker->setEnabled(bench_.markers().size() > 1);
    connect(btn_add_marker, &QPushButton::clicked, this, &DisplaySettingsWindow::addMarker);
    connect(btn_remove_marker, &QPushButton::clicked, this, &DisplaySettingsWindow::removeMarker);
    connect(settingsButton, &QPushButton::clicked, this,
            &DisplaySettingsWindow::displayMarkerWindow);
    row->addWidget(btn_add_marker);
    row->addWidget(btn_remove_marker);
    row->addWidget(settingsButton);
    return box;
}

QWidget *DisplaySettingsWindow::buildChartColorsBox() {
    QSettings &s = bench_.settings();
    using namespace settings_values;
    backgroundColor = color(s, key("BackgroundColor"), QColor(255, 255, 255));
    foregroundColor = color(s, key("ForegroundColor"), QColor(211, 211, 211));
    textColor = color(s, key("TextColor"), QColor(0, 0, 0));
    bandsColor = color(s, key("BandsColor"), QColor(128, 128, 128, 48));
    vswrColor = color(s, key("VSWRColor"), QColor(192, 0, 0, 128));
    bench_.bands().setColor(bandsColor.rgba());

    auto *box = new QGroupBox(QStringLiteral("Chart colors"));
    auto *form = new QFormLayout(box);
    // Left unticked and unconnected; applyStoredColors sets the state, applies it and connects the
    // handler, in that order.
    use_custom_colors = new QCheckBox(QStringLiteral("Use custom chart colors"));
    form->addRow(use_custom_colors);
    // The name passed to setColor must match a row of its table, or the choice would change no
    // colour.
    btn_background_picker = colorButton(
        backgroundColor, [this](const QColor &c) { setColor("background", c); },
        [this] { return backgroundColor; });
    btn_foreground_picker = colorButton(
        foregroundColor, [this](const QColor &c) { setColor("foreground", c); },
        [this] { return foregroundColor; });
    btn_text_picker = colorButton(
        textColor, [this](const QColor &c) { setColor("text", c); }, [this] { return textColor; });
    form->addRow(QStringLiteral("Chart background"), btn_background_picker);
    form->addRow(QStringLiteral("Chart foreground"), btn_foreground_picker);
    form->addRow(QStringLiteral("Chart text"), btn_text_picker);
    return box;
}

QWidget *DisplaySettingsWindow::buildFontBox() {
    auto *box = new QGroupBox(QStringLiteral("Font"));
    auto *form = new QFormLayout(box);
    font_dropdown = new QComboBox;
    font_dropdown->addItems(fontSizes());
    // A missing setting and an unknown one end differently: missing reads as "8", while an unknown
    // text, say "20", gives index -1, which qMax turns into 0, the row "7".
    const QString stored = bench_.settings().value(key("FontSize"), QStringLiteral("8")).toString();
    const int index = fontSizes().indexOf(stored);
    if (index < 0)
        vlog::Logger("Vantrel.Vantrel")
            .warning(QStringLiteral("Setting FontSize is not one of the sizes offered (\"%1\"): "
                                    "using 7")
                         .arg(stored));
    font_dropdown->setCurrentIndex(qMax(0, index));
    connect(font_dropdown, &QComboBox::currentTextChanged, this,
            &DisplaySettingsWindow::changeFont);
    form->addRow(QStringLiteral("Font size"), font_dropdown);
    return box;
}

QWidget *DisplaySettingsWindow::buildBandsBox() {
    auto *box = new QGroupBox(QStringLiteral("Bands"));
    auto *form = new QFormLayout(box);
    // The state comes from the bands model and not from the store, and it is set before the
    // connection, so building the box writes nothing.
    show_bands = checkBox(QStringLiteral("Show bands"), bench_.bands().enabled);
    connect(show_bands, &QCheckBox::toggled, this, &DisplaySettingsWindow::setShowBands);
    form->addRow(show_bands);
    btn_bands_picker = colorButton(
        bandsColor, [this](const QColor &c) { setColor("bands", c); },
        [this] { return bandsColor; });
    form->addRow(QStringLiteral("Chart bands"), btn_bands_picker);
    auto *manage = new QPushButton(QStringLiteral("Manage bands"));
    connect(manage, &QPushButton::clicked, this, &DisplaySettingsWindow::displayBandsWindow);
    form->addRow(manage);
    return box;
}

QWidget *DisplaySettingsWindow::buildVSWRBox() {
    auto *box = new QGroupBox(QStringLiteral("VSWR Markers"));
    auto *form = new QFormLayout(box);
    btn_vswr_picker = colorButton(
        vswrColor, [this](const QColor &c) { setColor("vswr", c); }, [this] { return vswrColor; });
    form->addRow(QStringLiteral("VSWR Markers"), btn_vswr_picker);
    vswr_marker_dropdown = new QComboBox;
    form->addRow(vswr_marker_dropdown);
    auto *add = new QPushButton(QStringLiteral("Add ..."));
    auto *remove = new QPushButton(QStringLiteral("Remove"));
    connect(add, &QPushButton::clicked, this, &DisplaySettingsWindow::addVSWRMarker);
    connect(remove, &QPushButton::clicked, this, &DisplaySettingsWindow::removeVSWRMarker);
    auto *row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(remove);
    form->addRow(row);
    loadVSWRMarkers();
    return box;
}

// Applies the stored check box states and colours. changeCustomColors is called whatever the
// states are, because a light scheme with no box ticked would otherwise send no signal and the
// charts would not be given their colours.
void DisplaySettingsWindow::applyStoredColors() {
    QSettings &s = bench_.settings();
    // A box that becomes ticked runs its handler; one left unticked pushes nothing.
    dark_mode_option->setChecked(s.value(key("DarkMode"), false).toBool());
    show_lines_option->setChecked(s.value(key("ShowLines"), false).toBool());
    show_marker_number_option->setChecked(s.value(key("ShowMarkerNumbers"), false).toBool());
    filled_marker_option->setChecked(s.value(key("FilledMarkers"), false).toBool());
    if (s.value(key("UseCustomColors"), false).toBool()) {
        dark_mode_option->setEnabled(false);
        // If DarkMode was stored as true, this unticks the box again and its handler stores false,
        // so the two modes are not on together.
        dark_mode_option->setChecked(false);
        use_custom_colors->setChecked(true);
    } else {
        btn_background_picker->setEnabled(false);
        btn_foreground_picker->setEnabled(false);
        btn_text_picker->setEnabled(false);
    }
    changeCustomColors();
    // Connected last, so the tick above does not run the handler a second time.
    connect(use_custom_colors, &QCheckBox::stateChanged, this,
            &DisplaySettingsWindow::changeCustomColors);
    // The trace colours reach the charts as read; the store is written only by a choice.
    const QColor traces[] = {sweepColor, secondarySweepColor, referenceColor,
                             secondaryReferenceColor};
    forEachChart([&traces](Chart *c) {
        c->setSweepColor(traces[0]);
        c->setSecondarySweepColor(traces[1]);
        c->setReferenceColor(traces[2]);
        c->setSecondaryReferenceColor(traces[3]);
    });
    for (const auto &pair :
         {std::make_pair(btn_background_picker, backgroundColor),
          std::make_pair(btn_foreground_picker, foregroundColor),
          std::make_pair(btn_text_picker, textColor), std::make_pair(btn_bands_picker, bandsColor),
          std::make_pair(btn_vswr_picker, vswrColor)})
        showColor(pair.first, pair.second);
}
