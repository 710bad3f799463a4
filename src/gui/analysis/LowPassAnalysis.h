// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/analysis/FilterAnalysisBase.h"

// Low-pass filter: pass band from marker 1, the upper edge.
class LowPassAnalysis : public FilterAnalysisBase {
    Q_OBJECT
public:
    explicit LowPassAnalysis(Workbench &bench)
        : FilterAnalysisBase(bench, FilterKind::LowPass) {}
};
