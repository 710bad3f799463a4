// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/analysis/FilterAnalysisBase.h"

// Band-pass filter: pass band from marker 1, both edges, centre, bandwidths and Q.
class BandPassAnalysis : public FilterAnalysisBase {
    Q_OBJECT
public:
    explicit BandPassAnalysis(Workbench &bench)
        : FilterAnalysisBase(bench, FilterKind::BandPass) {}
};
