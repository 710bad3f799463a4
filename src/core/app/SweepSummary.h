// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/Summary.h"
#include "core/sweep/SweepChange.h"

// The S11 and S21 summaries of the sweep shown, kept up to date hand-over by hand-over: only
// the points a change names are looked at again, so a segment costs its own points.
class SweepSummary {
public:
    // Takes in the lists shown now; only `change` differs from the lists given last.
    void update(const DatapointList &s11, const DatapointList &s21,
                const SweepChange &change = SweepChange::all());

    const S11Summary &s11() const { return s11_; }
    const S21Summary &s21() const { return s21_; }

private:
    S11Summary s11_;
    S21Summary s21_;
};
