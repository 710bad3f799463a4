// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>

// Which points of a sweep's lists may differ from an earlier snapshot of the same measurement:
// indices [from, to) were replaced or appended, every point outside is the same. A list that
// shrank, or another measurement, is a whole change. Lets a reader redo the work of a
// hand-over's segment instead of the whole sweep.
struct SweepChange {
    static constexpr size_t kEnd = std::numeric_limits<size_t>::max();

    size_t from = 0;
    size_t to = kEnd;

    static SweepChange all() { return {}; }
    static SweepChange none() { return {0, 0}; }
    static SweepChange range(size_t from, size_t to) { return {from, std::max(from, to)}; }

    bool whole() const { return from == 0 && to == kEnd; }
    bool empty() const { return from >= to; }
    // The smallest change covering both.
    SweepChange merged(const SweepChange &o) const {
        if (empty())
            return o;
        if (o.empty())
            return *this;
        return {std::min(from, o.from), std::max(to, o.to)};
    }
    // [from, to) clamped to a list of `size` points.
    size_t endIn(size_t size) const { return std::min(to, size); }
    size_t beginIn(size_t size) const { return std::min(from, size); }
};
