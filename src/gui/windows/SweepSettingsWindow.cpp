#include "windows/SweepSettingsWindow.h"

#include "app/BandsModel.h"
#include "app/Vantrel.h"
#include "markers/Inputs.h"
#include "rf/RFTools.h"
#include "sweep/SweepWorker.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

SweepSettingsWindow::SweepSettingsWindow(Vantrel &app)
    : QWidget(&app, Qt::Window), app_(app) {
    setWindowTitle(QStringLiteral("Sweep settings"));
    setWindowIcon(app.icon);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);
    auto *layout = new QVBoxLayout(this);

    // Sweep name.
    auto *nameBox = new QGroupBox(QStringLiteral("Sweep name"));
    auto *nameForm = new QFormLayout(nameBox);
    sweepNameInput = new QLineEdit;
    nameForm->addRow(QStringLiteral("Sweep name"), sweepNameInput);
    auto *setName = new QPushButton(QStringLiteral("Set"));
    auto *resetName = new QPushButton(QStringLiteral("Reset"));
    auto *nameButtons = new QHBoxLayout;
    nameButtons->addWidget(setName);
    nameButtons->addWidget(resetName);
    nameForm->addRow(nameButtons);
    connect(setName, &QPushButton::clicked, this,
            [this] { app_.setSweepTitle(sweepNameInput->text()); });
    connect(resetName, &QPushButton::clicked, this, [this] { app_.setSweepTitle(QString()); });
    layout->addWidget(nameBox);

    // Sweep mode.
    auto *modeBox = new QGroupBox(QStringLiteral("Settings"));
    auto *modeForm = new QFormLayout(modeBox);
    singleSweepRadioButton = new QRadioButton(QStringLiteral("Single sweep"));
    continuousSweepRadioButton = new QRadioButton(QStringLiteral("Continuous sweep"));
    averagedSweepRadioButton = new QRadioButton(QStringLiteral("Averaged sweep"));
    auto *modeGroup = new QButtonGroup(this);
    for (QRadioButton *b :
         {singleSweepRadioButton, continuousSweepRadioButton, averagedSweepRadioButton}) {
        modeGroup->addButton(b);
        modeForm->addRow(b);
    }
    singleSweepRadioButton->setChecked(true);
    averages = new QLineEdit(QStringLiteral("3"));
    truncates = new QLineEdit(QStringLiteral("0"));
    modeForm->addRow(QStringLiteral("Number of measurements to average"), averages);
    modeForm->addRow(QStringLiteral("Number to discard"), truncates);
    // One line each: a wrapped label in a form gets too little height at large fonts.
    for (const char *text : {"Averaging allows discarding outlying samples to get better averages.",
                             "Common values are 3/0, 5/2, 9/4 and 25/6."})
        modeForm->addRow(new QLabel(QString::fromUtf8(text)));
    connect(continuousSweepRadioButton, &QRadioButton::toggled, this,
            [this](bool on) { app_.state.worker->setContinuousSweep(on); });
    connect(averagedSweepRadioButton, &QRadioButton::toggled, this,
            &SweepSettingsWindow::updateAveraging);
    connect(averages, &QLineEdit::textEdited, this, &SweepSettingsWindow::updateAveraging);
    connect(truncates, &QLineEdit::textEdited, this, &SweepSettingsWindow::updateAveraging);
    layout->addWidget(modeBox);

    // Band sweep.
    auto *bandBox = new QGroupBox(QStringLiteral("Sweep band"));
    auto *bandForm = new QFormLayout(bandBox);
    band_list = new QComboBox;
    band_list->setModel(app.bands);
    bandForm->addRow(QStringLiteral("Select band"), band_list);
    band_pad_group = new QButtonGroup(this);
    const std::pair<const char *, int> pads[] = {{"None", 0}, {"10%", 10}, {"25%", 25},
                                                 {"100%", 100}};
    for (const auto &pad : pads) {
        auto *b = new QRadioButton(QString::fromLatin1(pad.first));
        band_pad_group->addButton(b, pad.second);
        bandForm->addRow(pad.second == 0 ? QStringLiteral("Pad band limits") : QString(), b);
    }
    band_pad_group->button(0)->setChecked(true);
    band_limit_label = new QLabel;
    bandForm->addRow(band_limit_label);
    btnSetBandSweep = new QPushButton(QStringLiteral("Set band sweep"));
    bandForm->addRow(btnSetBandSweep);
    connect(band_list, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SweepSettingsWindow::updateCurrentBand);
    connect(band_pad_group, &QButtonGroup::idClicked, this,
            &SweepSettingsWindow::updateCurrentBand);
    connect(btnSetBandSweep, &QPushButton::clicked, this, &SweepSettingsWindow::setBandSweep);
    // Edits in the band editor show at once.
    connect(app.bands, &BandsModel::dataChanged, this, &SweepSettingsWindow::updateCurrentBand);
    connect(app.bands, &BandsModel::modelReset, this, &SweepSettingsWindow::updateCurrentBand);
    connect(app.bands, &BandsModel::rowsRemoved, this, &SweepSettingsWindow::updateCurrentBand);
    connect(app.bands, &BandsModel::rowsInserted, this, &SweepSettingsWindow::updateCurrentBand);
    layout->addWidget(bandBox);
    layout->addStretch(1);

    updateCurrentBand();
}

int SweepSettingsWindow::padding() const { return qMax(0, band_pad_group->checkedId()); }

std::optional<std::pair<int64_t, int64_t>> SweepSettingsWindow::currentBandRange() const {
    const int row = band_list->currentIndex();
    if (row < 0 || row >= int(app_.bands->bands.size()))
        return std::nullopt;
    return BandsModel::paddedRange(app_.bands->bands[size_t(row)], padding());
}

void SweepSettingsWindow::updateCurrentBand() {
    const auto range = currentBandRange();
    btnSetBandSweep->setEnabled(range.has_value());
    if (!range) {
        band_limit_label->setText(QStringLiteral("Sweep span: no band selected"));
        return;
    }
    band_limit_label->setText(QStringLiteral("Sweep span: %1 to %2")
                                  .arg(RFTools::formatShortFrequency(double(range->first)),
                                       RFTools::formatShortFrequency(double(range->second))));
}

void SweepSettingsWindow::setBandSweep() {
    const auto range = currentBandRange();
    if (!range)
        return;
    app_.sweepStartInput->setText(RFTools::formatSweepFrequency(double(range->first)));
    app_.sweepEndInput->setText(RFTools::formatSweepFrequency(double(range->second)));
    // As if the user had typed the stop: the main window recomputes centre and span.
    Q_EMIT app_.sweepEndInput->textEdited(app_.sweepEndInput->text());
}

void SweepSettingsWindow::updateAveraging() {
    app_.state.worker->setAveraging(averagedSweepRadioButton->isChecked(), averages->text(),
                                    truncates->text());
}
