// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/PhaseUnwrap.h"

#include "gui/charts/PhaseMath.h"

#include <algorithm>
#include <cmath>

namespace {
// The offset in force at point i of a list of offset changes.
double offsetAt(const std::vector<std::pair<size_t, double>> &offsets, size_t i) {
    // Finds the first entry beyond i; the one before it is in force. With a single entry at 5,
    // point 4 has offset 0 and point 5 has that entry's.
    const auto after = std::upper_bound(offsets.begin(), offsets.end(), i,
                                        [](size_t v, const auto &e) { return v < e.first; });
    return after == offsets.begin() ? 0.0 : std::prev(after)->second;
}
} // namespace

void PhaseUnwrap::clear() {
    degrees_.clear();
    offsets_.clear();
}

SweepChange PhaseUnwrap::update(const DatapointList &points, const SweepChange &change) {
    const size_t n = points.size(), old = degrees_.size();
    size_t from = 0;
    // A shortened list is treated as a whole change.
    const bool again = change.whole() || n < old;
    if (!again) {
        // Capped at the old length, because points from there on have no stored phase yet.
        from = std::min(change.beginIn(n), old);
        if (n == old && change.endIn(n) <= from)
            return SweepChange::none();
    } else {
        clear();
    }
    // When the list has grown, the end is n, so the early return in the loop cannot happen.
    const size_t to = n > old ? n : std::max(from, change.endIn(n));
    // The old offsets are needed after the truncation below, to recognise where the curves meet
    // and to restore the tail.
    const std::vector<std::pair<size_t, double>> before = offsets_;
    degrees_.resize(n);
    // The state a whole pass has at `from`: the last known phase before it and the offset.
    double previous = NAN, correction = 0;
    size_t k = from;
    if (from == 0) {
        if (n == 0)
            return again ? SweepChange::all() : SweepChange::none();
        previous = points[0].phase();
        degrees_[0] = previous * (180.0 / M_PI);
        k = 1;
    } else {
        correction = offsetAt(offsets_, from - 1);
        // Skips missing phases backwards; if all are missing, previous stays NaN, as in a pass
        // from the start.
        for (size_t j = from; j-- > 0;) {
            const double p = points[j].phase();
            if (!std::isnan(p) || j == 0) {
                previous = p;
                break;
            }
        }
    }
    // Entries before k still hold, while those from k on are found again by the loop.
    offsets_.erase(std::lower_bound(offsets_.begin(), offsets_.end(), k,
                                    [](const auto &e, size_t v) { return e.first < v; }),
                   offsets_.end());
    for (; k < n; ++k) {
        const double p = points[k].phase();
        if (!std::isnan(p)) {
            // The first known phase has nothing to be compared with and adds no offset.
            if (std::isnan(previous)) {
                previous = p;
            } else {
                const double offset = unwrapOffset(p - previous);
                previous = p;
                if (offset != 0) {
                    correction += offset;
                    offsets_.emplace_back(k, correction);
                }
            }
        }
        const double u = p + correction;
        // Past the change, a point of the old offset ends it: the rest unwraps as before.
        if (k >= to && !std::isnan(p) && correction == offsetAt(before, k) && k < old) {
            // With equal offset and a known phase at k, later steps come out as before, so their
            // old entries and degrees stay valid. An entry at k itself has already been added by
            // this pass.
            for (const auto &e : before)
                if (e.first > k)
                    offsets_.push_back(e);
            // Point k is excluded, since its stored value did not change.
            return SweepChange::range(from, k);
        }
        degrees_[k] = u * (180.0 / M_PI);
    }
    return again ? SweepChange::all() : SweepChange::range(from, n);
}
