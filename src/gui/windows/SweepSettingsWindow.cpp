// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/SweepSettingsWindow.h"

#include "core/app/AppState.h"
#include "core/app/SweepSaving.h"
#include "core/hardware/NanoVNA_V2.h"
#include "core/hardware/VNA.h"
#include "core/rf/RFTools.h"
#include "core/settings/BandsModel.h"
#include "core/sweep/SweepLimits.h"
#include "core/sweep/SweepWorker.h"
#include "gui/markers/Inputs.h"
#include "gui/widgets/Roomy.h"
#include "gui/workbench/SweepControls.h"
#include "gui/workbench/Workbench.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Builds the sweep settings window from four group boxes and passes what the user enters on to the
// rest of the program through the Workbench. Mode, averaging, segment size and spacing go straight
// to the sweep worker, the title and band range to the main window's sweep controls, and the
// folder to the sweep saver. Segment size, spacing and the last folder that saving started with
// are kept in the settings. Controls get their starting values before their signals are connected,
// so building the window triggers no handler. Handlers that untick the saving box themselves block
// its signal first.
const QString kSaveFolder = QStringLiteral("SaveEverySweepFolder");
const QString kPointsPerSegment = QStringLiteral("PointsPerSegment");
const QString kLogSweep = QStringLiteral("LogSweep");
} // namespace

// The bench is held by reference and must outlive the window. Its worker must exist by now,
// because building the mode box writes the stored segment size and spacing to it; an analyser need
// not be connected yet.
SweepSettingsWindow::SweepSettingsWindow(Workbench &bench, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , bench_(bench) {
    setWindowTitle(QStringLiteral("Sweep settings"));
    setWindowIcon(bench.icon());
    // Escape hides the window rather than destroying it, so the choices made are still there when
    // it is shown again.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(buildNameBox());
    layout->addWidget(buildModeBox());
    layout->addWidget(buildBandBox());
    layout->addWidget(buildSavingBox());
    layout->addStretch(1);

    // The band list took its first selection before its signal was connected, so the span label
    // and the button need this one explicit update.
    updateCurrentBand();
}

QGroupBox *SweepSettingsWindow::buildNameBox() {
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
    // Typing alone changes nothing; the title is handed over on a click. Reset leaves the typed
    // text in the field, so Set can apply it again.
    connect(setName, &QPushButton::clicked, this,
            [this] { bench_.sweepControls().setSweepTitle(sweepNameInput->text()); });
    connect(resetName, &QPushButton::clicked, this,
            [this] { bench_.sweepControls().setSweepTitle(QString()); });

    return nameBox;
}

QGroupBox *SweepSettingsWindow::buildModeBox() {
    auto *modeBox = new QGroupBox(QStringLiteral("Settings"));
    auto *modeForm = new QFormLayout(modeBox);
    singleSweepRadioButton = new QRadioButton(QStringLiteral("Single sweep"));
    continuousSweepRadioButton = new QRadioButton(QStringLiteral("Continuous sweep"));
    averagedSweepRadioButton = new QRadioButton(QStringLiteral("Averaged sweep"));
    // The group makes the three modes exclusive. Single sweep needs no handler of its own:
    // choosing it unticks the other two, and their toggled signals tell the worker to stop
    // repeating or averaging.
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
    averagingRefusedLabel = new QLabel;
    averagingRefusedLabel->setTextFormat(Qt::PlainText);
    averagingRefusedLabel->hide();
    modeForm->addRow(averagingRefusedLabel);
    // One line each: a wrapped label in a form gets too little height at large fonts.
    for (const char *text : {"Averaging allows discarding outlying samples to get better averages.",
                             "Common values are 3/0, 5/2, 9/4 and 25/6."})
        modeForm->addRow(new QLabel(QString::fromUtf8(text)));
    addSegmentRows(modeForm);
    connect(continuousSweepRadioButton, &QRadioButton::toggled, this,
            [this](bool on) { bench_.state().worker->setContinuousSweep(on); });
    connect(averagedSweepRadioButton, &QRadioButton::toggled, this,
            &SweepSettingsWindow::updateAveraging);
    // textEdited fires on each edit by the user but not on setText, so code that fills these
    // fields must call updateAveraging itself.
    connect(averages, &QLineEdit::textEdited, this, &SweepSettingsWindow::updateAveraging);
    connect(truncates, &QLineEdit::textEdited, this, &SweepSettingsWindow::updateAveraging);

    return modeBox;
}

// Each row follows the same order: read the stored value, show it, give it to the worker, then
// connect. Connecting earlier would write the restored value back and refresh the main window's
// read-out during construction.
void SweepSettingsWindow::addSegmentRows(QFormLayout *modeForm) {
    // Larger segments are for V2-class analysers; the text shell's sweeps refuse them. The
    // lowest value reads "max": the most the connected board sweeps (stored as 0).
    pointsPerSegmentInput = new QSpinBox;
    // The minimum, 100, is a marker and not a real count: a spin box shows its special text only
    // at its lowest value, so real counts start at 101.
    pointsPerSegmentInput->setRange(MaxPointsValue, NanoVNA_V2::Plus4SegmentPoints);
    pointsPerSegmentInput->setSpecialValueText(QStringLiteral("max"));
    pointsPerSegmentInput->setToolTip(
        QStringLiteral("Points measured per segment. \"max\" (below 101) takes the most the "
                       "connected analyser sweeps."));
    const int stored =
        bench_.settings().value(kPointsPerSegment, VNA::DefaultSegmentPoints).toInt();
    // A stored 0 shows as "max" and reaches the worker as 0; a stored 201 is shown and passed on
    // as 201. The worker gets the value read back from the spin box, so a stored number above the
    // top of the range is passed on as clamped. A stored text that is no number converts to 0 and
    // so also means "max".
    pointsPerSegmentInput->setValue(stored == 0 ? MaxPointsValue : stored);
    bench_.state().worker->pointsPerSegment = stored == 0 ? 0 : pointsPerSegmentInput->value();
    modeForm->addRow(QStringLiteral("Points per segment"), pointsPerSegmentInput);
    pointsRangeLabel = new QLabel;
    pointsRangeLabel->setTextFormat(Qt::PlainText);
    updatePointsRange();
    modeForm->addRow(pointsRangeLabel);
    connect(pointsPerSegmentInput, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int value) {
                // The way back from the marker: 100 becomes 0 for both the worker and the
                // settings, while 101 stays 101.
                const int points = value == MaxPointsValue ? 0 : value;
                bench_.state().worker->pointsPerSegment = points;
                bench_.settings().setValue(kPointsPerSegment, points);
                // Comes last, so that whatever is worked out again already finds the new value in
                // the worker and the settings.
                bench_.sweepControls().sweepSettingsChanged();
            });
    logSweepCheckBox = new QCheckBox(QStringLiteral("Logarithmic sweep"));
    logSweepCheckBox->setChecked(bench_.settings().value(kLogSweep, false).toBool());
    bench_.state().worker->logSpacing = logSweepCheckBox->isChecked();
    logSweepCheckBox->setToolTip(QStringLiteral("Points evenly in log frequency; wide ranges "
                                                "take more segments."));
    modeForm->addRow(logSweepCheckBox);
    connect(logSweepCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        bench_.state().worker->logSpacing = on;
        bench_.settings().setValue(kLogSweep, on);
        bench_.sweepControls().sweepSettingsChanged();
    });
}

QGroupBox *SweepSettingsWindow::buildBandBox() {
    auto *bandBox = new QGroupBox(QStringLiteral("Sweep band"));
    auto *bandForm = new QFormLayout(bandBox);
    band_list = new QComboBox;
    // The list shows the shared band model itself, not a copy, so its rows follow the band editor.
    band_list->setModel(&bench_.bands());
    bandForm->addRow(QStringLiteral("Select band"), band_list);
    band_pad_group = new QButtonGroup(this);
    const std::pair<const char *, int> pads[] = {
        {"None", 0}, {"10%", 10}, {"25%", 25}, {"100%", 100}};
    for (const auto &pad : pads) {
        auto *b = new QRadioButton(QString::fromLatin1(pad.first));
        // The percentage doubles as the button's id, which lets padding() return the checked id
        // directly. A new choice needs only an entry in the table above.
        band_pad_group->addButton(b, pad.second);
        if (pad.second == 0)
            bandForm->addRow(new RoomyLabel(QStringLiteral("Pad band limits")), b);
        else
            bandForm->addRow(QString(), b);
    }
    // Looks the button up by id, not by position: the table must keep an entry of 0, or this would
    // be a null pointer.
    band_pad_group->button(0)->setChecked(true);
    band_limit_label = new QLabel;
    bandForm->addRow(band_limit_label);
    btnSetBandSweep = new QPushButton(QStringLiteral("Set band sweep"));
    bandForm->addRow(btnSetBandSweep);
    connect(band_list, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SweepSettingsWindow::updateCurrentBand);
    // idClicked reports clicks by the user only; code that checks a padding button must call
    // updateCurrentBand afterwards.
    connect(band_pad_group, &QButtonGroup::idClicked, this,
            &SweepSettingsWindow::updateCurrentBand);
    connect(btnSetBandSweep, &QPushButton::clicked, this, &SweepSettingsWindow::setBandSweep);
    // Edits in the band editor show at once.
    connect(&bench_.bands(), &BandsModel::dataChanged, this,
            &SweepSettingsWindow::updateCurrentBand);
    // Resets, removals and insertions can change which band is selected or leave none, so the
    // button's enabled state is renewed along with the span text.
    connect(&bench_.bands(), &BandsModel::modelReset, this,
            &SweepSettingsWindow::updateCurrentBand);
    connect(&bench_.bands(), &BandsModel::rowsRemoved, this,
            &SweepSettingsWindow::updateCurrentBand);
    connect(&bench_.bands(), &BandsModel::rowsInserted, this,
            &SweepSettingsWindow::updateCurrentBand);

    return bandBox;
}

// Every sweep saved, for measuring unattended.
QGroupBox *SweepSettingsWindow::buildSavingBox() {
    auto *saveBox = new QGroupBox(QStringLiteral("Saving"));
    auto *saveForm = new QFormLayout(saveBox);
    saveEverySweep = new QCheckBox(QStringLiteral("Save every sweep"));
    saveForm->addRow(saveEverySweep);
    // Only the folder is restored. The check box above starts unticked, so nothing is written
    // until the user turns saving on.
    saveFolderInput = new QLineEdit(bench_.settings().value(kSaveFolder).toString());
    saveFolderInput->setPlaceholderText(QStringLiteral("Folder"));
    btnChooseSaveFolder = new QPushButton(QStringLiteral("Choose ..."));
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(saveFolderInput, 1);
    folderRow->addWidget(btnChooseSaveFolder);
    saveForm->addRow(QStringLiteral("Folder"), folderRow);
    saveStatusLabel = new QLabel(QStringLiteral("Not saving"));
    saveStatusLabel->setWordWrap(true);
    saveForm->addRow(saveStatusLabel);
    // toggled also fires when code changes the box, which is why the failure paths block its
    // signal.
    connect(saveEverySweep, &QCheckBox::toggled, this, &SweepSettingsWindow::setSaving);
    connect(btnChooseSaveFolder, &QPushButton::clicked, this,
            &SweepSettingsWindow::chooseSaveFolder);
    // Another folder takes effect from the next sweep on: saving restarts there.
    connect(saveFolderInput, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the field merely loses focus. The comparison keeps an
        // unchanged folder, or one with only spaces added around it, from restarting the saving.
        if (saveEverySweep->isChecked() &&
            saveFolderInput->text().trimmed() != bench_.sweepSaving().folder())
            setSaving(true);
    });
    connect(&bench_.sweepSaving(), &SweepSaving::saved, this, [this](const QString &path) {
        saveStatusLabel->setText(QStringLiteral("%1 saved, last %2")
                                     .arg(bench_.sweepSaving().savedCount())
                                     .arg(QFileInfo(path).fileName()));
    });
    connect(&bench_.sweepSaving(), &SweepSaving::failed, this, [this](const QString &message) {
        // Without the blocker, unticking would run setSaving(false), which stops the saver and
        // puts a plain "Not saving" on the status line.
        const QSignalBlocker block(saveEverySweep);
        saveEverySweep->setChecked(false);
        saveStatusLabel->setText(QStringLiteral("Not saving: the last write failed"));
        // The box comes last, so the check box and status line already show the stopped state
        // while the user reads it.
        bench_.showWarning(QStringLiteral("Saving sweeps stopped"), message);
    });
    return saveBox;
}

// Besides the check box, a changed folder calls this with true while saving is already on; start
// is then called again without a stop in between.
void SweepSettingsWindow::setSaving(bool on) {
    if (!on) {
        bench_.sweepSaving().stop();
        saveStatusLabel->setText(QStringLiteral("Not saving"));
        return;
    }
    QString error;
    if (!bench_.sweepSaving().start(saveFolderInput->text(), &error)) {
        // Blocked so that unticking does not come back here with false and replace the reason with
        // the plain "Not saving".
        const QSignalBlocker block(saveEverySweep);
        saveEverySweep->setChecked(false);
        saveStatusLabel->setText(QStringLiteral("Not saving: %1").arg(error));
        return;
    }
    // Stored only after a successful start, so a refused folder does not displace the last one
    // that worked. The text kept is the saver's own form of the folder, which the focus check
    // compares against.
    bench_.settings().setValue(kSaveFolder, bench_.sweepSaving().folder());
    saveStatusLabel->setText(QStringLiteral("Saving each sweep as it completes"));
}

void SweepSettingsWindow::chooseSaveFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Folder for every sweep"), saveFolderInput->text());
    // An empty result means the dialog was cancelled: the folder and any running saving stay as
    // they are.
    if (folder.isEmpty())
        return;
    saveFolderInput->setText(QDir::toNativeSeparators(folder));
    // setText does not emit editingFinished, so the move to the new folder has to be started here.
    if (saveEverySweep->isChecked())
        setSaving(true);
}

// checkedId is -1 when no button is checked; that counts as no padding.
int SweepSettingsWindow::padding() const { return qMax(0, band_pad_group->checkedId()); }

std::optional<std::pair<int64_t, int64_t>> SweepSettingsWindow::currentBandRange() const {
    const int row = band_list->currentIndex();
    // The row is used as an index into the band vector, so model rows and vector entries must keep
    // the same order. An empty list gives row -1, and the upper check covers a row the vector no
    // longer has.
    if (row < 0 || row >= int(bench_.bands().bands.size()))
        return std::nullopt;
    return BandsModel::paddedRange(bench_.bands().bands[size_t(row)], padding());
}

// The button's enabled state and the span text are set together from one range, so they cannot
// disagree.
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
    // The button is disabled without a band, but this method is public and can be called directly.
    if (!range)
        return;
    bench_.sweepControls().enterRange(RFTools::formatSweepFrequency(double(range->first)),
                                      RFTools::formatSweepFrequency(double(range->second)));
}

void SweepSettingsWindow::updateAveraging() {
    // The counts go over as typed, and the worker judges them. By the rule in the message below,
    // 5/2 passes and leaves 3 measurements, while 3/3 is refused because nothing would be left to
    // average.
    const bool taken = bench_.state().worker->setAveraging(averagedSweepRadioButton->isChecked(),
                                                           averages->text(), truncates->text());
    // Refused counts are not used: sweeps go on with the last counts that were accepted.
    // Broken by hand: a wrapped label in a form gets too little height.
    averagingRefusedLabel->setText(
        taken ? QString()
              : QStringLiteral("Refused: averaging needs at least 1 measurement\n"
                               "and at most %1, and fewer to discard than to average.\n"
                               "Sweeps keep the last accepted counts.")
                    .arg(sweep_limits::kMaxAverages));
    averagingRefusedLabel->setVisible(!taken);
}

void SweepSettingsWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The analyser may have been connected or changed since the window was last shown. While the
    // window stays open, the text does not follow such a change.
    updatePointsRange();
}

void SweepSettingsWindow::updatePointsRange() {
    // The local shared pointer keeps the analyser object alive until the text is built, even if
    // the application state lets go of it meanwhile.
    const std::shared_ptr<VNA> vna = bench_.state().vna;
    if (!vna || !vna->isValid() || !bench_.state().serial.isOpen()) {
        pointsRangeLabel->setText(
            QStringLiteral("101; on V2-class analysers up to 1024, or 65536 on a V2 Plus4."));
        return;
    }
    const QString board =
        vna->capabilities().board.isEmpty() ? vna->name : vna->capabilities().board;
    // Equal limits give a single number: 101 and 101 read "101 on this analyser", while 11 and
    // 1024 would read "11 to 1024". The board name is filled in last, so a percent sign followed
    // by a digit in it is not taken for a placeholder.
    pointsRangeLabel->setText(
        vna->minSegmentPoints() == vna->maxSegmentPoints()
            ? QStringLiteral("%1 on this analyser (%2).").arg(vna->maxSegmentPoints()).arg(board)
            : QStringLiteral("%1 to %2 on this analyser (%3).")
                  .arg(vna->minSegmentPoints())
                  .arg(vna->maxSegmentPoints())
                  .arg(board));
}
