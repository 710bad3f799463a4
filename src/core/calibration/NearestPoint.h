// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Nearest calibration point for a frequency (Hz). A point counts only when it lies strictly
// closer than 10 GHz; ties go to the earlier point; with no such point the answer is index 0.

// The reference rule: a linear scan over any order of frequencies.
size_t nearest_point_scan(const std::vector<int64_t> &freqsHz, int64_t freqHz);

// The same answer by binary search; `freqsHz` must be ascending (equal neighbours allowed).
size_t nearest_point_ascending(const std::vector<int64_t> &freqsHz, int64_t freqHz);

// True when every frequency is >= the one before it.
bool is_ascending(const std::vector<int64_t> &freqsHz);

// Binary search on ascending lists, the scan otherwise.
inline size_t nearest_point(const std::vector<int64_t> &freqsHz, bool ascending, int64_t freqHz) {
    return ascending ? nearest_point_ascending(freqsHz, freqHz)
                     : nearest_point_scan(freqsHz, freqHz);
}
