// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/analysis/Analysis.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QRadioButton;

// Finds the highest or lowest value of VSWR, resistance, reactance or S21 gain and can move
// marker 1 there.
class SimplePeakSearchAnalysis : public Analysis {
    Q_OBJECT
public:
    explicit SimplePeakSearchAnalysis(Workbench &bench);

    void runAnalysis() override;

    QRadioButton *rbtn_data_vswr = nullptr;
    QRadioButton *rbtn_data_resistance = nullptr;
    QRadioButton *rbtn_data_reactance = nullptr;
    QRadioButton *rbtn_data_s21_gain = nullptr;
    QRadioButton *rbtn_peak_positive = nullptr;
    QRadioButton *rbtn_peak_negative = nullptr;
    QCheckBox *checkbox_move_marker = nullptr;
    QLabel *peak_frequency = nullptr;
    QLabel *peak_value = nullptr;

private:
    QButtonGroup *sourceGroup = nullptr;
    QButtonGroup *peakGroup = nullptr;
};
