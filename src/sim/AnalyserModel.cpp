// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/AnalyserModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Frequency in GHz, held at 3 GHz so magnitudes stay sensible far above the usual range.
double ghz(double freqHz) { return std::clamp(freqHz / 1e9, 0.0, 3.0); }

// A term of the given magnitude whose phase turns with a delay (s) from a start phase (rad).
AnalyserModel::Complex delayed(double magnitude, double freqHz, double delaySeconds,
                               double phase0) {
    return std::polar(magnitude, phase0 - 2.0 * M_PI * freqHz * delaySeconds);
}

} // namespace

AnalyserModel::Complex AnalyserModel::e00(double freqHz) {
    return delayed(0.02 + 0.04 * ghz(freqHz), freqHz, 0.3e-9, 0.6);
}

AnalyserModel::Complex AnalyserModel::e11(double freqHz) {
    return delayed(0.05 + 0.07 * ghz(freqHz), freqHz, 0.5e-9, -1.0);
}

AnalyserModel::Complex AnalyserModel::e10e01(double freqHz) {
    return delayed(0.95 - 0.12 * ghz(freqHz), freqHz, 0.2e-9, 0.0);
}

AnalyserModel::Complex AnalyserModel::e10e32(double freqHz) {
    return delayed(0.92 - 0.15 * ghz(freqHz), freqHz, 0.35e-9, 0.0);
}

AnalyserModel::Complex AnalyserModel::e30(double freqHz) {
    return delayed(1e-3 * (1.0 + ghz(freqHz)), freqHz, -0.1e-9, 0.3);
}

AnalyserModel::Complex AnalyserModel::rawS11(double freqHz, Complex gamma) {
    return e00(freqHz) + e10e01(freqHz) * gamma / (1.0 - e11(freqHz) * gamma);
}

AnalyserModel::Complex AnalyserModel::rawS21(double freqHz, Complex s21) {
    return e30(freqHz) + e10e32(freqHz) * s21;
}
