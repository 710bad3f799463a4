// SPDX-License-Identifier: GPL-3.0-or-later
// Construction of the main window's boxes, one function per box, in the order of the window.
#include "core/settings/SettingsValues.h"
#include "gui/analysis/AnalysisWindow.h"
#include "gui/analysis/TDRChart.h"
#include "gui/analysis/TDRWindow.h"
#include "gui/app/AutoReconnect.h"
#include "gui/app/FilesWindow.h"
#include "gui/app/LeftColumn.h"
#include "gui/app/MemoriesWindow.h"
#include "gui/app/SweepSaving.h"
#include "gui/app/TraceMemories.h"
#include "gui/app/Vantrel.h"
#include "gui/calibration/CalibrationWindow.h"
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

namespace {
QGroupBox *leftBox(const QString &title, QVBoxLayout *leftColumn) {
    return left_column::addBox(title, leftColumn);
}
} // namespace

void Vantrel::buildMarkersBox(QVBoxLayout *leftColumn) {
    auto *box = new QGroupBox(QStringLiteral("Markers"));
    left_column::markBox(box);
    marker_control_layout = new QFormLayout(box);

    // A stored count beyond any use (a broken file) would freeze the start building markers.
    const int count =
        settings_values::boundedInt(settings, QStringLiteral("MarkerCount"), 3, 1, maxMarkers);
    markerTools = new MarkerTools(
        markers,
        [this] {
            const SweepSnapshotPtr shown = state.snapshot();
            return std::make_pair(*shown->s11, *shown->s21);
        },
        this);
    for (int i = 1; i <= count; ++i) {
        const QColor fallback = i <= default_marker_colors.size() ? default_marker_colors.at(i - 1)
                                                                  : QColor(Qt::darkGray);
        const QColor color =
            settings_values::color(settings, QStringLiteral("Marker%1Color").arg(i), fallback);
        auto *marker = new Marker(QStringLiteral("Marker %1").arg(i), color);
        prepareMarker(marker);
        const auto row = marker->getRow();
        marker_control_layout->addRow(row.first, row.second);
        markers.append(marker);
    }
    markers.first()->isMouseControlledRadioButton->setChecked(true);

    const bool visible = settings.value(QStringLiteral("MarkersVisible"), true).toBool();
    showMarkerButton = button(visible ? QStringLiteral("Hide data") : QStringLiteral("Show data"),
                              this, [this] { toggleMarkerFrame(); });
    lockedRadioButton = new QRadioButton(QStringLiteral("Locked"));
    lockedRadioButton->setLayoutDirection(Qt::RightToLeft);
    lockedRadioButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout;
    row->addWidget(showMarkerButton);
    row->addWidget(lockedRadioButton);
    marker_control_layout->addRow(row);

    // Charts receive the marker list here once they exist.
    leftColumn->addWidget(box);
}

void Vantrel::prepareMarker(Marker *marker) {
    connect(marker, &Marker::updated, this, &Vantrel::markerUpdated);
    markerTools->attach(marker);
}

void Vantrel::buildMarkerColumn() {
    marker_data_layout = new QVBoxLayout;
    marker_data_layout->setContentsMargins(0, 0, 0, 0);
    marker_data_layout->setSpacing(4);
    marker_column->setSpacing(4);
    for (Marker *m : qAsConst(markers))
        marker_data_layout->addWidget(m->getGroupBox());
    marker_column->addLayout(marker_data_layout);

    const auto summaryBox = [this](const QString &title, const QString &first, QLabel *&a,
                                   const QString &second, QLabel *&b) {
        auto *box = new QGroupBox(title);
        auto *form = new QFormLayout(box);
        form->setContentsMargins(6, 2, 6, 2);
        form->setVerticalSpacing(1);
        a = new QLabel;
        b = new QLabel;
        form->addRow(first, a);
        form->addRow(second, b);
        marker_column->addWidget(box);
    };
    sweepPartialLabel = new QLabel;
    sweepPartialLabel->setTextFormat(Qt::PlainText);
    sweepPartialLabel->setWordWrap(true);
    sweepPartialLabel->hide();
    marker_column->addWidget(sweepPartialLabel);
    summaryBox(QStringLiteral("S11"), QStringLiteral("Min VSWR:"), s11_min_swr_label,
               QStringLiteral("Return loss:"), s11_min_rl_label);
    summaryBox(QStringLiteral("S21"), QStringLiteral("Min gain:"), s21_min_gain_label,
               QStringLiteral("Max gain:"), s21_max_gain_label);
    marker_column->addStretch(1);

    analysis_window = new AnalysisWindow(this);
    markerTableWindow = new MarkerTableWindow(markers, icon, this);
    connect(this, &Vantrel::dataAvailable, markerTableWindow, [this] {
        if (markerTableWindow->isVisible())
            markerTableWindow->refresh();
    });
    connect(markerTools, &MarkerTools::settingsChanged, markerTableWindow, [this] {
        if (markerTableWindow->isVisible())
            markerTableWindow->refresh();
    });
    auto *tools = new QHBoxLayout;
    tools->addWidget(
        button(QStringLiteral("Analysis ..."), this, [this] { displayAnalysisWindow(); }));
    tools->addWidget(
        button(QStringLiteral("Marker table ..."), this, [this] { displayMarkerTable(); }));
    limitLinesWindow = new LimitLinesWindow(*this);
    tools->addWidget(
        button(QStringLiteral("Limit lines ..."), this, [this] { displayLimitLines(); }));
    tools->addWidget(
        button(QStringLiteral("Memories ..."), this, [this] { displayMemoriesWindow(); }));
    marker_column->addLayout(tools);
}

void Vantrel::buildTdrBox(QVBoxLayout *leftColumn) {
    auto *tdrWindow = new TDRWindow(this);
    tdr_window = tdrWindow;
    // Both charts draw the window's profile and repaint when it changes.
    tdr_chart = new TDRChart(QStringLiteral("TDR"));
    tdr_mainwindow_chart = new TDRChart(QStringLiteral("TDR"));
    tdr_mainwindow_chart->setParent(this);
    tdr_mainwindow_chart->hide();
    for (TDRChart *c : {tdr_chart, tdr_mainwindow_chart}) {
        c->setTDRWindow(tdrWindow);
        c->setMarkers(&markers);
        connect(tdrWindow, &TDRWindow::updated, c, QOverload<>::of(&QWidget::update));
        connect(c, &Chart::popoutRequested, this, &Vantrel::popoutChart);
    }
    tdrWindow->setChart(tdr_chart);
    selectable_charts.append(tdr_mainwindow_chart);
    subscribing_charts.append(tdr_mainwindow_chart);
    subscribing_charts.append(tdr_chart);
    auto *form = new QFormLayout(leftBox(QStringLiteral("TDR"), leftColumn));
    tdr_result_label = new QLabel;
    form->addRow(QStringLiteral("Estimated cable length:"), tdr_result_label);
    tdr_button = button(QStringLiteral("Time Domain Reflectometry ..."), this,
                        [this] { displayTDRWindow(); });
    form->addRow(tdr_button);
}

void Vantrel::buildReferenceBox(QVBoxLayout *leftColumn) {
    auto *form = new QFormLayout(leftBox(QStringLiteral("Reference sweep"), leftColumn));
    form->addRow(
        button(QStringLiteral("Set current as reference"), this, [this] { setReference(); }));
    btnResetReference =
        button(QStringLiteral("Reset reference"), this, [this] { resetReference(); });
    btnResetReference->setDisabled(true);
    memories = new TraceMemories(this);
    memoriesWindow = new MemoriesWindow(*this);
    connect(memories, &TraceMemories::changed, this, [this] {
        feedMemories();
        refeedCharts();
    });
    // One row with "Reset reference": the left column's height decides whether the window fits
    // a laptop's screen.
    auto *row = new QHBoxLayout;
    row->addWidget(btnResetReference, 3);
    row->addWidget(button(QStringLiteral("Store"), this, [this] { storeMemory(); }), 2);
    form->addRow(row);
}

void Vantrel::buildFileWindow() { fileWindow = new FilesWindow(this); }

void Vantrel::buildWindowButtons(QVBoxLayout *leftColumn) {
    calibrationWindow = new CalibrationWindow(this);
    displaySetupWindow = new DisplaySettingsWindow(*this);
    aboutWindow = new AboutWindow(this);
    auto *grid = new QGridLayout;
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
