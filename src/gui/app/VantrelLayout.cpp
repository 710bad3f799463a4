// SPDX-License-Identifier: GPL-3.0-or-later
// Construction of the main window's boxes, one function per box, in the order of the window.
#include "core/settings/SettingsValues.h"
#include "gui/analysis/AnalysisWindow.h"
#include "gui/analysis/TDRChart.h"
#include "gui/analysis/TDRWindow.h"
#include "gui/app/AutoReconnect.h"
#include "gui/app/FilesWindow.h"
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

namespace {
QGroupBox *leftBox(const QString &title, QVBoxLayout *leftColumn) {
    auto *box = new QGroupBox(title);
    box->setMaximumWidth(Vantrel::kLeftBoxWidth);
    box->setProperty(Vantrel::kLeftBoxProperty, true);
    leftColumn->addWidget(box);
    return box;
}

QPushButton *button(const QString &text, QObject *receiver, std::function<void()> slot) {
    auto *b = new QPushButton(text);
    QObject::connect(b, &QPushButton::clicked, receiver, std::move(slot));
    return b;
}
} // namespace

void Vantrel::buildSweepControlBox(QVBoxLayout *leftColumn) {
    auto *form = new QFormLayout(leftBox(QStringLiteral("Sweep control"), leftColumn));
    // With large fonts the segment row does not fit beside its label in the narrow box.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);

    auto *fieldsRow = new QHBoxLayout;
    auto *leftForm = new QFormLayout;
    auto *rightForm = new QFormLayout;
    // Nested forms inherit no spacing (the outer form's differs across and down): Qt then
    // counts a spacing of -1 in their minimum width and squeezes the labels to pay for it.
    const int spacing = form->horizontalSpacing() >= 0 ? form->horizontalSpacing() : 6;
    for (QFormLayout *nested : {leftForm, rightForm})
        nested->setHorizontalSpacing(spacing);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    fieldsRow->addLayout(leftForm);
    fieldsRow->addWidget(line);
    fieldsRow->addLayout(rightForm);
    const auto field = [](int minimumWidth) {
        auto *f = new FrequencyInputWidget;
        f->setAlignment(Qt::AlignRight);
        if (minimumWidth > 0)
            f->setMinimumWidth(minimumWidth);
        return f;
    };
    sweepStartInput = field(60);
    sweepEndInput = field(0);
    sweepCenterInput = field(60);
    sweepSpanInput = field(0);
    leftForm->addRow(QStringLiteral("Start"), sweepStartInput);
    leftForm->addRow(QStringLiteral("Stop"), sweepEndInput);
    rightForm->addRow(QStringLiteral("Center"), sweepCenterInput);
    rightForm->addRow(QStringLiteral("Span"), sweepSpanInput);
    form->addRow(fieldsRow);

    sweepCountInput = new QLineEdit(settings.value(QStringLiteral("Segments"), "1").toString());
    sweepCountInput->setAlignment(Qt::AlignRight);
    sweepCountInput->setFixedWidth(60);
    sweepStepLabel = new QLabel(QStringLiteral("Hz/step"));
    sweepStepLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *segmentsRow = new QHBoxLayout;
    segmentsRow->addWidget(sweepCountInput);
    segmentsRow->addWidget(sweepStepLabel);
    form->addRow(QStringLiteral("Segments"), segmentsRow);

    // User edits of one pair recompute the other; any change of start or stop the step.
    connect(sweepStartInput, &QLineEdit::textEdited, this, &Vantrel::updateCenterSpan);
    connect(sweepStartInput, &QLineEdit::textChanged, this, &Vantrel::updateStepSize);
    connect(sweepEndInput, &QLineEdit::textEdited, this, &Vantrel::updateCenterSpan);
    connect(sweepEndInput, &QLineEdit::textChanged, this, &Vantrel::updateStepSize);
    connect(sweepCenterInput, &QLineEdit::textEdited, this, &Vantrel::updateStartEnd);
    connect(sweepSpanInput, &QLineEdit::textEdited, this, &Vantrel::updateStartEnd);
    connect(sweepCountInput, &QLineEdit::textEdited, this, &Vantrel::updateStepSize);
    connect(sweepCountInput, &QLineEdit::textEdited, this, [this] { storeSegmentCount = true; });

    sweepSaving = new SweepSaving(this);
    sweepSettingsWindow = new SweepSettingsWindow(*this);
    form->addRow(button(QStringLiteral("Sweep settings ..."), this,
                        [this] { displaySweepSettingsWindow(); }));

    sweepProgressBar = new QProgressBar;
    sweepProgressBar->setMaximum(100);
    sweepProgressBar->setValue(0);
    form->addRow(sweepProgressBar);

    btnSweep = button(QStringLiteral("Sweep"), this, [this] { sweep(); });
    btnSweep->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    btnStopSweep = button(QStringLiteral("Stop"), this, [this] { stopSweep(); });
    btnStopSweep->setShortcut(QKeySequence(Qt::Key_Escape));
    btnStopSweep->setDisabled(true);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnSweep);
    buttons->addWidget(btnStopSweep);
    form->addRow(buttons);
}

void Vantrel::buildMarkersBox(QVBoxLayout *leftColumn) {
    auto *box = new QGroupBox(QStringLiteral("Markers"));
    box->setMaximumWidth(kLeftBoxWidth);
    box->setProperty(kLeftBoxProperty, true);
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

void Vantrel::buildSerialBox(QVBoxLayout *leftColumn) {
    auto *form = new QFormLayout(leftBox(QStringLiteral("Serial port control"), leftColumn));
    // A long port name moves under its label rather than losing its start.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    serialPortInput = new QComboBox;
    connect(serialPortInput, &QComboBox::currentTextChanged, serialPortInput,
            &QComboBox::setToolTip);
    rescanSerialPort();
    serialPortInput->setEditable(true);
    auto *rescan = button(QStringLiteral("Rescan"), this, [this] {
        rescanSerialPort();
        // An empty list alone looks as if the button did nothing.
        if (serialPortInput->count() == 0)
            showStatus(QStringLiteral("No analyser found: connect one by USB, then press "
                                      "Rescan."),
                       8000);
    });
    rescan->setObjectName(QStringLiteral("rescanButton"));
    rescan->setFixedWidth(60);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(serialPortInput);
    portRow->addWidget(rescan);
    form->addRow(QStringLiteral("Serial port"), portRow);

    btnSerialToggle =
        button(QStringLiteral("Connect to NanoVNA"), this, [this] { serialButtonClick(); });
    deviceSettingsWindow = new DeviceSettingsWindow(this);
    btnDeviceSettings =
        button(QStringLiteral("Manage"), this, [this] { displayDeviceSettingsWindow(); });
    auto *connectRow = new QHBoxLayout;
    connectRow->addWidget(btnSerialToggle, 1);
    connectRow->addWidget(btnDeviceSettings, 0);
    form->addRow(connectRow);
    autoReconnect = new AutoReconnect(this);
    form->addRow(autoReconnect->checkBox);
    form->addRow(autoReconnect->statusLabel);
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
