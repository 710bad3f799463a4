// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/Summary.h"
#include "core/sweep/SweepChange.h"

#include <cstddef>
#include <vector>

// The S11 and S21 summaries of the sweep shown, kept up to date hand-over by hand-over: each
// block of points keeps its own winners, a change looks at the points of its blocks again and
// the winners of all blocks are compared, so a segment costs its blocks, not the sweep. The
// winners (and the first of equals) are those of s11_summary and s21_summary.
class SweepSummary {
public:
    static constexpr size_t kBlock = 4096;

    // Takes in the lists shown now; only `change` differs from the lists given last.
    void update(const DatapointList &s11, const DatapointList &s21,
                const SweepChange &change = SweepChange::all());

    const S11Summary &s11() const { return s11_; }
    const S21Summary &s21() const { return s21_; }

private:
    static constexpr size_t kNone = ~size_t(0);
    struct Winners {
        size_t best = kNone; // S11: least VSWR; S21: least gain
        size_t most = kNone; // S21: greatest gain
    };
    // Redoes the blocks `change` touches of a list now `n` long; all of them when the list
    // shrank or the change is whole.
    template <typename Scan>
    static void refresh(std::vector<Winners> &blocks, size_t &size, const DatapointList &list,
                        const SweepChange &change, Scan scan);

    std::vector<Winners> s11Blocks_, s21Blocks_;
    size_t s11Size_ = 0, s21Size_ = 0;
    S11Summary s11_;
    S21Summary s21_;
};
