// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/analysis/FilterAnalysisBase.h"

// High-pass filter: pass band from marker 1, the lower edge.
class HighPassAnalysis : public FilterAnalysisBase {
    Q_OBJECT
public:
    explicit HighPassAnalysis(Workbench &bench)
        : FilterAnalysisBase(bench, FilterKind::HighPass) {}
};
