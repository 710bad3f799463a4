// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweep/SegmentCheck.h"

#include <algorithm>
#include <cstdlib>

// Compares a returned segment with the request by its point count and its two end frequencies; the
// points between are not looked at. Emptiness is tested first because the later steps read the
// first and last point.
QString segment_mismatch(const std::vector<int64_t> &frequencies, int64_t startHz, int64_t stopHz,
                         int points) {
    const auto returned = [&] {
        return QStringLiteral("it returned %1 points from %2 Hz to %3 Hz")
            .arg(frequencies.size())
            .arg(frequencies.front())
            .arg(frequencies.back());
    };
    if (frequencies.empty())
        return QStringLiteral("it returned no points");
    if (int64_t(frequencies.size()) != points)
        return returned();
    const int64_t spacing = points > 1 ? (stopHz - startHz) / (points - 1) : 0;
    // For 1000000 to 2000000 Hz in 101 points the spacing is 10000 and the tolerance 5000: a first
    // point at 1004000 passes, one at 1006000 does not.
    const int64_t tolerance = std::max<int64_t>(10, std::llabs(spacing) / 2);
    // Differences of 64-bit frequencies from a hostile reply must not overflow.
    const auto far = [tolerance](int64_t got, int64_t wanted) {
        return double(got) - double(wanted) > double(tolerance) ||
               double(wanted) - double(got) > double(tolerance);
    };
    if (far(frequencies.front(), startHz) || far(frequencies.back(), stopHz))
        return returned();
    return {};
}
