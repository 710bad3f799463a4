// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/analysis/Analysis.h"

class QDoubleSpinBox;
class QFormLayout;

// Finds the frequency ranges where the VSWR stays below a limit; each run replaces the result
// rows of the previous one.
class VSWRAnalysis : public Analysis {
    Q_OBJECT
public:
    explicit VSWRAnalysis(Workbench &bench);

    void runAnalysis() override;

    QDoubleSpinBox *input_vswr_limit = nullptr;
    QFormLayout *layout = nullptr;
    int resultsHeaderRow = 0; // rows after this one are results
};
