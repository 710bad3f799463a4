// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/analysis/FilterAnalysisBase.h"

// Band-stop filter: pass band at the sweep maximum, both edges of the stop band.
class BandStopAnalysis : public FilterAnalysisBase {
    Q_OBJECT
public:
    explicit BandStopAnalysis(Workbench &bench)
        : FilterAnalysisBase(bench, FilterKind::BandStop) {}
};
