// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/markers/MarkerSettingsWindow.h"

#include "gui/markers/Marker.h"
#include "gui/workbench/Workbench.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// Both names are read in the constructor and written by applyButtonClick. Renaming one makes
// existing stored choices fall back to the defaults.
const QString kFieldsKey = QStringLiteral("MarkerFields");
const QString kColoredKey = QStringLiteral("ColoredMarkerNames");
} // namespace

// The example marker is set to 123456000 Hz, which is 44 kHz from the middle S11 point and 456 kHz
// from the first, so it snaps to index 1. Both lists hold three points, so an index found in one
// also exists in the other.
const DatapointList MarkerSettingsWindow::exampleData11 = {
    {123000000, 0.89, -0.11}, {123500000, 0.9, -0.1}, {124000000, 0.91, -0.95}};
const DatapointList MarkerSettingsWindow::exampleData21 = {
    {123000000, -0.25, 0.49}, {123456000, -0.3, 0.5}, {124000000, -0.2, 0.5}};

// The order here is the row order of the list and, through updateField, the order in which a
// choice is rebuilt after a tick. The keys are what the settings store, so after a key is renamed
// an older stored choice no longer ticks its row.
const QList<MarkerSettingsWindow::FieldEntry> &MarkerSettingsWindow::fieldList() {
    static const QList<FieldEntry> list = {
        {QStringLiteral("actualfreq"), QStringLiteral("Actual frequency")},
        {QStringLiteral("impedance"), QStringLiteral("Impedance")},
        {QStringLiteral("admittance"), QStringLiteral("Parallel R||X")},
        {QStringLiteral("s11polar"), QStringLiteral("S11 Polar Form")},
        {QStringLiteral("s21polar"), QStringLiteral("S21 Polar Form")},
        {QStringLiteral("serr"), QStringLiteral("Series R")},
        {QStringLiteral("serlc"), QStringLiteral("Series equivalent L/C")},
        {QStringLiteral("serl"), QStringLiteral("Series equivalent L")},
        {QStringLiteral("serc"), QStringLiteral("Series equivalent C")},
        {QStringLiteral("parr"), QStringLiteral("Parallel R")},
        {QStringLiteral("parlc"), QStringLiteral("Parallel equivalent L/C")},
        {QStringLiteral("parl"), QStringLiteral("Parallel equivalent L")},
        {QStringLiteral("parc"), QStringLiteral("Parallel equivalent C")},
        {QStringLiteral("vswr"), QStringLiteral("VSWR")},
        {QStringLiteral("returnloss"), QStringLiteral("Return loss")},
        {QStringLiteral("s11q"), QStringLiteral("S11 Quality factor")},
        {QStringLiteral("s11phase"), QStringLiteral("S11 Phase")},
        {QStringLiteral("s11groupdelay"), QStringLiteral("S11 Group Delay")},
        {QStringLiteral("s21gain"), QStringLiteral("S21 Gain")},
        {QStringLiteral("s21phase"), QStringLiteral("S21 Phase")},
        {QStringLiteral("s21groupdelay"), QStringLiteral("S21 Group Delay")},
    };
    return list;
}

// Serves both as the fallback for a missing setting and as the choice behind the Defaults button,
// so the two cannot drift apart.
const QStringList &MarkerSettingsWindow::defaultValue() { return Marker::defaultFieldSelection(); }

MarkerSettingsWindow::MarkerSettingsWindow(Workbench &bench, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , bench_(bench) {
    setWindowTitle(QStringLiteral("Marker settings"));
    setWindowIcon(bench.icon());
    // Escape goes through cancelButtonClick rather than straight to close(), so ticks that were
    // not applied return to the saved choice.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this,
                  &MarkerSettingsWindow::cancelButtonClick);

    // first() needs a non-empty list, so without markers the example takes the first default
    // colour.
    const QColor color = bench.markers().isEmpty() ? Marker::defaultColors().first()
                                                   : bench.markers().first()->color;
    exampleMarker =
        new Marker(QStringLiteral("Example marker"), color, QStringLiteral("123456000"));

    auto *layout = new QVBoxLayout(this);
    auto *settingsBox = new QGroupBox(QStringLiteral("Settings"));
    auto *settingsLayout = new QVBoxLayout(settingsBox);
    checkboxColouredMarker = new QCheckBox(QStringLiteral("Colored marker name"));
    // Set before the signal is connected, so loading the stored state does not run updateMarker
    // while the field choice is still empty.
    checkboxColouredMarker->setChecked(bench.settings().value(kColoredKey, true).toBool());
    connect(checkboxColouredMarker, &QCheckBox::stateChanged, this,
            &MarkerSettingsWindow::updateMarker);
    settingsLayout->addWidget(checkboxColouredMarker);
    layout->addWidget(settingsBox);

    auto *fieldsBox = new QGroupBox(QStringLiteral("Displayed data"));
    auto *fieldsLayout = new QVBoxLayout(fieldsBox);
    fieldSelectionView = new QListView;
    fieldsLayout->addWidget(fieldSelectionView);
    layout->addWidget(fieldsBox);

    layout->addWidget(exampleMarker->getGroupBox());

    auto *buttons = new QHBoxLayout;
    const std::pair<const char *, void (MarkerSettingsWindow::*)()> actions[] = {
        {"OK", &MarkerSettingsWindow::okButtonClick},
        {"Apply", &MarkerSettingsWindow::applyButtonClick},
        {"Defaults", &MarkerSettingsWindow::defaultButtonClick},
        {"Cancel", &MarkerSettingsWindow::cancelButtonClick},
    };
    for (const auto &action : actions) {
        auto *b = new QPushButton(QString::fromLatin1(action.first));
        connect(b, &QPushButton::clicked, this, action.second);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // An empty text or an empty list stored means no readouts.
    savedFieldSelection = bench.settings().value(kFieldsKey, defaultValue()).toStringList();
    // A stored plain text converts to a list of one entry, so an empty text arrives as a single
    // empty key. Removing it leaves a truly empty choice.
    savedFieldSelection.removeAll(QString());
    currentFieldSelection = savedFieldSelection;
    // The ticks and the example are both derived from currentFieldSelection, so it has to be
    // loaded before these calls.
    resetModel();
    updateMarker();
    applyToMarkers();
}

// The marker is created without a parent, so the window must delete it. This body runs before
// QWidget deletes its children, so the group box placed in the layout still exists when the marker
// goes.
MarkerSettingsWindow::~MarkerSettingsWindow() { delete exampleMarker; }

// Previews the choice being edited, not the saved one, so the main window's markers stay unchanged
// until Apply. The location has to be found before updateLabels, which reads the points at that
// location.
void MarkerSettingsWindow::updateMarker() {
    exampleMarker->setColoredText(checkboxColouredMarker->isChecked());
    exampleMarker->setFieldSelection(currentFieldSelection);
    exampleMarker->findLocation(exampleData11);
    exampleMarker->resetLabels();
    exampleMarker->updateLabels(exampleData11, exampleData21);
}

// Runs on any change to a list item; when the tick already agrees with the choice, only the
// preview is refreshed. Ticking and unticking treat order differently: with "vswr, impedance"
// chosen, ticking "serr" rebuilds the choice from the rows as "impedance, serr, vswr", while
// unticking "impedance" leaves the remaining keys in the order they had.
void MarkerSettingsWindow::updateField(QStandardItem *item) {
    const QString key = item->data().toString();
    const bool ticked = item->checkState() == Qt::Checked;
    if (ticked && !currentFieldSelection.contains(key)) {
        // Adding a field puts the whole choice into display order.
        currentFieldSelection.clear();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QStandardItem *it = model->item(row);
            if (it->checkState() == Qt::Checked)
                currentFieldSelection << it->data().toString();
        }
    } else if (!ticked && currentFieldSelection.contains(key)) {
        currentFieldSelection.removeAll(key);
    }
    updateMarker();
}

void MarkerSettingsWindow::applyButtonClick() {
    // The saved choice is updated first because applyToMarkers hands out savedFieldSelection. It
    // also becomes the state that a later Cancel returns to.
    savedFieldSelection = currentFieldSelection;
    bench_.settings().setValue(kFieldsKey, savedFieldSelection);
    bench_.settings().setValue(kColoredKey, checkboxColouredMarker->isChecked());
    applyToMarkers();
}

void MarkerSettingsWindow::applyToMarkers() {
    // qAsConst keeps the loop from detaching, and so copying, the implicitly shared list.
    for (Marker *m : qAsConst(bench_.markers())) {
        m->setFieldSelection(savedFieldSelection);
        m->setColoredText(checkboxColouredMarker->isChecked());
    }
}

void MarkerSettingsWindow::okButtonClick() {
    applyButtonClick();
    close();
}

void MarkerSettingsWindow::cancelButtonClick() {
    // Restored before resetModel, which sets its ticks from this list.
    currentFieldSelection = savedFieldSelection;
    resetModel();
    updateMarker();
    close();
}

void MarkerSettingsWindow::defaultButtonClick() {
    // Changes only the choice being edited. Nothing is stored until Apply or OK, and Cancel still
    // returns to the saved choice.
    currentFieldSelection = defaultValue();
    resetModel();
    updateMarker();
}

// Replaces the whole model instead of editing its rows, so updateField is not triggered row by row
// while the ticks are set; the signal is connected once the model is filled. The view switches to
// the new model before the old one is deleted, because a view does not own its model and would
// otherwise point at a dead one. On the first call the old model is null and the delete does
// nothing.
void MarkerSettingsWindow::resetModel() {
    auto *fresh = new QStandardItemModel(this);
    for (const FieldEntry &entry : fieldList()) {
        auto *item = new QStandardItem(entry.text);
        // Stored under the item's default data role, where updateField reads the key back with
        // data().
        item->setData(entry.key);
        item->setCheckable(true);
        item->setEditable(false);
        item->setCheckState(currentFieldSelection.contains(entry.key) ? Qt::Checked
                                                                      : Qt::Unchecked);
        fresh->appendRow(item);
    }
    fieldSelectionView->setModel(fresh);
    delete model;
    model = fresh;
    connect(model, &QStandardItemModel::itemChanged, this, &MarkerSettingsWindow::updateField);
}
