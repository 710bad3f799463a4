// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's boxes without a panel of their own, one function per box, and the tool
// windows they open.
#include "core/app/SweepSaving.h"
#include "core/settings/SettingsValues.h"
#include "gui/analysis/AnalysisWindow.h"
#include "gui/analysis/TDRWindow.h"
#include "gui/app/AutoReconnect.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/FilesWindow.h"
#include "gui/app/LeftColumn.h"
#include "gui/app/MarkerPanel.h"
#include "gui/app/MemoriesWindow.h"
#include "gui/app/TraceMemories.h"
#include "gui/app/Vantrel.h"
#include "gui/app/WindowWorkbench.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/charts/TDRChart.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerTableWindow.h"
#include "gui/markers/MarkerTools.h"
#include "gui/windows/AboutWindow.h"
#include "gui/windows/ColorSetting.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/DisplaySettingsWindow.h"
#include "gui/windows/LimitLinesWindow.h"
#include "gui/windows/PlaceholderWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <mutex>

using left_column::button;

using left_column::addBox;

// Has to run before prepareMarker() and buildMarkerColumn(), which both use markerTools.
void Vantrel::createMarkerTools() {
    markerTools = new MarkerTools(
        markers,
        [this] {
            // One snapshot serves both lists, so S11 and S21 belong to the same sweep. The pair
            // holds copies, which stay valid after the snapshot is gone.
            const SweepSnapshotPtr shown = state.snapshot();
            return std::make_pair(*shown->s11, *shown->s21);
        },
        this);
}

// Call it once for each marker: a second call would connect the signal again, and markerUpdated()
// would then run twice for one change.
void Vantrel::prepareMarker(Marker *marker) {
    connect(marker, &Marker::updated, this, &Vantrel::markerUpdated);
    markerTools->attach(marker);
}

void Vantrel::buildMarkerColumn() {
    markerPanel->buildReadouts();

    analysis_window = new AnalysisWindow(*workbench_, this);
    markerTableWindow = new MarkerTableWindow(markers, icon, this);
    // A hidden table is skipped, so its contents may be out of date until something refreshes it.
    // With the table as the context object, the connection ends when the table is destroyed.
    connect(this, &Vantrel::dataAvailable, markerTableWindow, [this] {
        if (markerTableWindow->isVisible())
            markerTableWindow->refresh();
    });
    // Marker settings can change without new data, so dataAvailable alone would leave an open
    // table behind.
    connect(markerTools, &MarkerTools::settingsChanged, markerTableWindow, [this] {
        if (markerTableWindow->isVisible())
            markerTableWindow->refresh();
    });
    auto *tools = new QHBoxLayout;
    tools->addWidget(
        button(QStringLiteral("Analysis ..."), this, [this] { displayAnalysisWindow(); }));
    tools->addWidget(
        button(QStringLiteral("Marker table ..."), this, [this] { displayMarkerTable(); }));
    limitLinesWindow = new LimitLinesWindow(*workbench_, this);
    tools->addWidget(
        button(QStringLiteral("Limit lines ..."), this, [this] { displayLimitLines(); }));
    tools->addWidget(
        button(QStringLiteral("Memories ..."), this, [this] { displayMemoriesWindow(); }));
    // The row was made without a parent; adding it to the column gives it an owner and places it
    // below what the column already holds.
    markerPanel->marker_column->addLayout(tools);
}

// sweep() clears tdr_result_label without a null check, so this box must be built before the first
// sweep.
void Vantrel::buildTdrBox(QVBoxLayout *leftColumn) {
    auto *tdrWindow = new TDRWindow(*workbench_, this);
    tdr_window = tdrWindow;
    // The charts are created from the TDR window, so the window has to exist first, and chartBoard
    // before both.
    chartBoard->createTdrCharts(tdrWindow);
    auto *form = new QFormLayout(addBox(QStringLiteral("TDR"), leftColumn));
    tdr_result_label = new QLabel;
    form->addRow(QStringLiteral("Estimated cable length:"), tdr_result_label);
    tdr_button = button(QStringLiteral("Time Domain Reflectometry ..."), this,
                        [this] { displayTDRWindow(); });
    form->addRow(tdr_button);
}

// Creates memories, which memoryRows() reads without a null check: nothing may feed or list
// memories before this has run.
void Vantrel::buildReferenceBox(QVBoxLayout *leftColumn) {
    auto *form = new QFormLayout(addBox(QStringLiteral("Reference sweep"), leftColumn));
    form->addRow(
        button(QStringLiteral("Set current as reference"), this, [this] { setReference(); }));
    btnResetReference =
        button(QStringLiteral("Reset reference"), this, [this] { resetReference(); });
    btnResetReference->setDisabled(true);
    memories = new TraceMemories(this);
    // Built after memories, because it gets the main window itself and through it can reach the
    // memory rows.
    memoriesWindow = new MemoriesWindow(*this);
    // A changed memory can alter the traces drawn and also the row that trace math uses, so the
    // traces and captions are fed first and the charts' data after them.
    connect(memories, &TraceMemories::changed, this, [this] {
        feedMemories();
        refeedCharts();
    });
    // One row with "Reset reference": the left column's height decides whether the window fits
    // a laptop's screen.
    auto *row = new QHBoxLayout;
    // The stretch factors share the width 3 to 2: of 250 pixels, about 150 go to this button and
    // 100 to "Store", less the spacing.
    row->addWidget(btnResetReference, 3);
    // The returned index is not needed here: storeMemory() itself warns when there is no sweep or
    // no room.
    row->addWidget(button(QStringLiteral("Store"), this, [this] { storeMemory(); }), 2);
    form->addRow(row);
}

void Vantrel::buildFileWindow() { fileWindow = new FilesWindow(this); }

void Vantrel::buildWindowButtons(QVBoxLayout *leftColumn) {
    calibrationWindow = new CalibrationWindow(*workbench_, this);
    // The same workbench object fills both of the constructor's first two parameters.
    displaySetupWindow = new DisplaySettingsWindow(*workbench_, *workbench_, this);
    aboutWindow = new AboutWindow(*workbench_, this);
    auto *grid = new QGridLayout;
    // The two numbers are row and column: "Files" and "Calibration" share row 0, "Display setup"
    // and "About" row 1.
    grid->addWidget(button(QStringLiteral("Files ..."), this, [this] { displayFileWindow(); }), 0,
                    0);
    grid->addWidget(
        button(QStringLiteral("Calibration ..."), this, [this] { displayCalibrationWindow(); }), 0,
        1);
    grid->addWidget(
        button(QStringLiteral("Display setup ..."), this, [this] { displaySettingsWindow(); }), 1,
        0);
    grid->addWidget(button(QStringLiteral("About ..."), this, [this] { displayAboutWindow(); }), 1,
                    1);
    leftColumn->addLayout(grid);
}
