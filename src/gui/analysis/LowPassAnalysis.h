// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/analysis/FilterAnalysisBase.h"

// Low-pass filter: pass band from marker 1, the upper edge.
class LowPassAnalysis : public FilterAnalysisBase {
    Q_OBJECT
public:
    explicit LowPassAnalysis(Vantrel *app)
        : FilterAnalysisBase(app, FilterKind::LowPass) {}
};
