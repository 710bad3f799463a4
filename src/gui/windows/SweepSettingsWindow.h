// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class Workbench;

// "Sweep settings": the sweep name drawn on the charts, single / continuous / averaged sweeps
// (handed to the sweep worker at once), a band as the main window's sweep range, and saving
// every sweep into a folder. Only that folder is stored: every start begins with a single
// sweep, 3/0, no padding, the first band and saving off.
class SweepSettingsWindow : public QWidget {
    Q_OBJECT
public:
    SweepSettingsWindow(Workbench &bench, QWidget *parent);

    // The selected band's range with the chosen padding; nothing when no band is selected.
    std::optional<std::pair<int64_t, int64_t>> currentBandRange() const;
    // The padding percentage chosen (0, 10, 25 or 100).
    int padding() const;

    void updateCurrentBand();
    // Puts the band range into the main window's start and stop fields (no sweep started).
    void setBandSweep();
    void updateAveraging();

    QLineEdit *sweepNameInput = nullptr;
    QRadioButton *singleSweepRadioButton = nullptr;
    QRadioButton *continuousSweepRadioButton = nullptr;
    QRadioButton *averagedSweepRadioButton = nullptr;
    QLineEdit *averages = nullptr;
    QLineEdit *truncates = nullptr;
    QSpinBox *pointsPerSegmentInput = nullptr;
    // The points field's lowest value, shown as "max": the connected analyser's most.
    static constexpr int MaxPointsValue = 100;
    // What the connected analyser takes per segment, renewed each time the window opens.
    QLabel *pointsRangeLabel = nullptr;
    void updatePointsRange();
    QCheckBox *logSweepCheckBox = nullptr;
    // Says why the averaging counts typed were refused; hidden while they are taken.
    QLabel *averagingRefusedLabel = nullptr;
    QComboBox *band_list = nullptr;
    QButtonGroup *band_pad_group = nullptr;
    QLabel *band_limit_label = nullptr;
    QPushButton *btnSetBandSweep = nullptr;
    QCheckBox *saveEverySweep = nullptr;
    QLineEdit *saveFolderInput = nullptr;
    QPushButton *btnChooseSaveFolder = nullptr;
    QLabel *saveStatusLabel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *buildNameBox();
    // Single, continuous or averaged, and the points per segment.
    QGroupBox *buildModeBox();
    void addSegmentRows(QFormLayout *modeForm);
    QGroupBox *buildBandBox();
    QGroupBox *buildSavingBox();
    void setSaving(bool on);
    void chooseSaveFolder();

    Workbench &bench_;
};
