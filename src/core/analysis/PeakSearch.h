// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>

#include <cstdint>

// The highest or lowest value of one quantity over a sweep.

enum class PeakSource { Vswr, Resistance, Reactance, Gain };

struct PeakResult {
    bool found = false; // false for an empty list: nothing to show
    int index = -1;
    int64_t freqHz = 0;
    double value = 0.0;
    QString frequencyText; // "Peak frequency:"
    QString valueText;     // "Peak value:", e.g. "-20.0 dB", "1.25"
};

// VSWR, resistance and reactance (50 ohm reference) come from `s11`, the gain in dB from `s21`;
// the first occurrence of the extreme wins. The frequency is the point's in `s11`.
PeakResult peakSearch(const DatapointList &s11, const DatapointList &s21, PeakSource source,
                      bool highest);
