// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// What a chart's pixel columns can show of a trace. Consecutive points that land in the same
// column (and on the same side of the span's edges) form a run; a run keeps its first, last,
// lowest and highest point, so lines drawn through the kept points in order cover exactly the
// pixels the whole trace covers, and every peak, notch and single-point spike stays. A point
// without a value (NaN) ends its run and is kept, so a line still breaks there.
//
// Indices are ascending. Kept values are what automatic ranges are taken from: a run's extremes
// are the trace's extremes.
struct ColumnReduction {
    // A run that left points out: its extremes and its length, so that the points it left out
    // can be drawn as the stroke between its extremes where the run is dense.
    struct DenseRun {
        uint32_t first = 0;
        uint32_t last = 0;
        uint32_t lowest = 0;
        uint32_t highest = 0;
        uint32_t count() const { return last - first + 1; }
    };
    std::vector<uint32_t> kept;
    std::vector<DenseRun> dense;

    void clear() {
        kept.clear();
        dense.clear();
    }

    // Reduces points [0, n). `runKey(i)` names the run point i belongs to (its column, and
    // whether it counts for ranges); `value(i)` is what the point plots, NaN for nothing.
    template <typename Key, typename Value> void reduce(size_t n, Key runKey, Value value) {
        clear();
        reduceSpan(0, n, runKey, value, false);
    }

    // The same for points whose runs are contiguous (keys of ascending frequencies): each run's
    // end is found by a search, so a key is asked for a few times a run, not once a point.
    template <typename Key, typename Value>
    void reduceContiguous(size_t n, Key runKey, Value value) {
        clear();
        reduceSpan(0, n, runKey, value, true);
    }

    // Appends the reduction of points [begin, end), which must start and end a run.
    template <typename Key, typename Value>
    void reduceSpan(size_t begin, size_t end, Key runKey, Value value, bool contiguous) {
        size_t i = begin;
        while (i < end) {
            const size_t next = contiguous ? runEnd(i, end, runKey) : walkRun(i, end, runKey);
            scanRun(i, next, value);
            i = next;
        }
    }

    // Where the run of point i ends (the first point of another key, or `end`), for
    // contiguous runs: a gallop to a point of another key, then a bisection.
    template <typename Key> static size_t runEnd(size_t i, size_t end, Key runKey) {
        const int64_t key = runKey(i);
        size_t same = i, other = i + 1, step = 1;
        while (other < end && runKey(other) == key) {
            same = other;
            step *= 2;
            other = same + step;
        }
        other = std::min(other, end);
        while (other - same > 1) {
            const size_t mid = same + (other - same) / 2;
            if (runKey(mid) == key)
                same = mid;
            else
                other = mid;
        }
        return other;
    }
    // Where the run of point i begins, likewise searched backwards.
    template <typename Key> static size_t runBegin(size_t i, Key runKey) {
        const int64_t key = runKey(i);
        size_t same = i, other = i, step = 1; // `other` below `same` has another key
        bool found = false;
        while (same > 0) {
            const size_t probe = same >= step ? same - step : 0;
            if (runKey(probe) != key) {
                other = probe;
                found = true;
                break;
            }
            same = probe;
            step *= 2;
        }
        if (!found)
            return same; // 0
        while (same - other > 1) {
            const size_t mid = other + (same - other) / 2;
            if (runKey(mid) == key)
                same = mid;
            else
                other = mid;
        }
        return same;
    }

    // Replaces what was kept of points [begin, end) by `part`, the reduction of points
    // [begin, end') of a list that differs from the one reduced only there (`end` may be
    // past the old end; indices from `end` on are the same in both).
    void splice(size_t begin, size_t end, const ColumnReduction &part) {
        const auto below = [](uint32_t k, uint64_t v) { return k < v; };
        const auto keptFrom = std::lower_bound(kept.begin(), kept.end(), uint64_t(begin), below);
        const auto keptTo = std::lower_bound(keptFrom, kept.end(), uint64_t(end), below);
        const auto at = kept.erase(keptFrom, keptTo);
        kept.insert(at, part.kept.begin(), part.kept.end());
        const auto byFirst = [](const DenseRun &r, uint64_t v) { return r.first < v; };
        const auto denseFrom =
            std::lower_bound(dense.begin(), dense.end(), uint64_t(begin), byFirst);
        const auto denseTo = std::lower_bound(denseFrom, dense.end(), uint64_t(end), byFirst);
        const auto dat = dense.erase(denseFrom, denseTo);
        dense.insert(dat, part.dense.begin(), part.dense.end());
    }

private:
    template <typename Key> static size_t walkRun(size_t i, size_t end, Key runKey) {
        const int64_t key = runKey(i);
        size_t next = i + 1;
        while (next < end && runKey(next) == key)
            ++next;
        return next;
    }
    // Keeps the first, lowest, highest and last point of [begin, end), split where a point has
    // no value (that point is kept on its own) and, once, at a jump of more than a quarter of
    // the run's height whose two sides do not overlap (a phase wrapping round, a step): the
    // column between them is empty, and each side is a run of its own. Noise, whose sides
    // overlap, stays one run.
    template <typename Value> void scanRun(size_t begin, size_t end, Value value, int splits = 1) {
        size_t i = begin;
        while (i < end) {
            const double v0 = value(i);
            if (std::isnan(v0)) {
                kept.push_back(uint32_t(i));
                ++i;
                continue;
            }
            size_t lo = i, hi = i, j = i + 1, jumpAt = i;
            double vlo = v0, vhi = v0, previous = v0, jump = 0, beforeLo = v0, beforeHi = v0;
            for (; j < end; ++j) {
                const double v = value(j);
                if (std::isnan(v))
                    break;
                const double step = std::abs(v - previous);
                if (step > jump) {
                    jump = step;
                    jumpAt = j;
                    beforeLo = vlo; // the extremes before the jump
                    beforeHi = vhi;
                }
                if (v < vlo) {
                    vlo = v;
                    lo = j;
                } else if (v > vhi) {
                    vhi = v;
                    hi = j;
                }
                previous = v;
            }
            const auto sidesApart = [&] {
                double afterLo = value(jumpAt), afterHi = afterLo;
                for (size_t k = jumpAt + 1; k < j; ++k) {
                    const double v = value(k);
                    afterLo = std::min(afterLo, v);
                    afterHi = std::max(afterHi, v);
                }
                return afterLo > beforeHi || afterHi < beforeLo;
            };
            if (splits > 0 && j - i > 4 && jump > (vhi - vlo) / 4 && sidesApart()) {
                scanRun(i, jumpAt, value, splits - 1);
                scanRun(jumpAt, j, value, splits - 1);
            } else {
                emit(i, lo, hi, j - 1);
            }
            i = j;
        }
    }

    void emit(size_t first, size_t lo, size_t hi, size_t last) {
        size_t a = lo < hi ? lo : hi, b = lo < hi ? hi : lo;
        const size_t before = kept.size();
        kept.push_back(uint32_t(first));
        if (a != first)
            kept.push_back(uint32_t(a));
        if (b != a && b != first)
            kept.push_back(uint32_t(b));
        if (last != b && last != first)
            kept.push_back(uint32_t(last));
        if (last - first + 1 > kept.size() - before)
            dense.push_back({uint32_t(first), uint32_t(last), uint32_t(lo), uint32_t(hi)});
    }
};
