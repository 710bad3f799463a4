// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Why the frequencies an analyser returned for a segment are not the segment asked for
// (`points` points from `startHz` to `stopHz`): another count, or a first or last point further
// from the request than the analyser's rounding moves it (half a point spacing, at least 10 Hz).
// Empty when they match.
QString segment_mismatch(const std::vector<int64_t> &frequencies, int64_t startHz, int64_t stopHz,
                         int points);
