// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/NearestPoint.h"

#include <algorithm>

namespace {

constexpr uint64_t searchRadiusHz = 10'000'000'000ULL;

// |a - b| without overflow for any pair of int64 values.
uint64_t distance(int64_t a, int64_t b) {
    // Unsigned subtraction wraps modulo 2^64, so the result is right even where the signed
    // difference would overflow: INT64_MAX and -1 give 2^63.
    return a >= b ? uint64_t(a) - uint64_t(b) : uint64_t(b) - uint64_t(a);
}

} // namespace

size_t nearest_point_scan(const std::vector<int64_t> &freqsHz, int64_t freqHz) {
    uint64_t best = searchRadiusHz;
    size_t index = 0;
    for (size_t i = 0; i < freqsHz.size(); ++i) {
        const uint64_t d = distance(freqsHz[i], freqHz);
        // The strict comparison keeps two rules at once: the earlier of two equally near points
        // stays, and a point exactly at the search radius does not count.
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

size_t nearest_point_ascending(const std::vector<int64_t> &freqsHz, int64_t freqHz) {
    if (freqsHz.empty())
        return 0;
    const auto begin = freqsHz.begin();
    const auto above = std::lower_bound(begin, freqsHz.end(), freqHz); // first >= freqHz
    size_t index;
    uint64_t d;
    if (above == begin) {
        index = 0;
        d = distance(*above, freqHz);
    } else {
        const int64_t below = *(above - 1);
        const uint64_t dBelow = distance(below, freqHz);
        // `<=` sends a tie to the lower frequency, which has the smaller index and is the scan's
        // choice too: {100, 200} at 150 gives index 0. The end test must come first, since `above`
        // cannot be dereferenced there.
        if (above == freqsHz.end() || dBelow <= distance(*above, freqHz)) {
            // The first of a run of equal frequencies is the one the scan keeps.
            index = size_t(std::lower_bound(begin, above, below) - begin);
            d = dBelow;
        } else {
            index = size_t(above - begin);
            d = distance(*above, freqHz);
        }
    }
    return d < searchRadiusHz ? index : 0;
}

bool is_ascending(const std::vector<int64_t> &freqsHz) {
    return std::is_sorted(freqsHz.begin(), freqsHz.end());
}
