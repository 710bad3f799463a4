// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration/Calibration.h"

#include <complex>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// An imperfect analyser for calibration tests: error terms that vary with frequency, and
// what such an analyser reads for a device of known reflection or transmission.
struct SyntheticAnalyser {
    using Complex = std::complex<double>;

    // Error terms at one frequency.
    struct Terms {
        Complex e00;    // directivity
        Complex e11;    // port-1 source match
        Complex e10e01; // reflection tracking
        Complex e30;    // leakage
        Complex e10e32; // transmission tracking
        Complex e22;    // port-2 load match
    };

    double variant = 0.0; // shifts every term, so different analysers can be told apart
    // Port 2's load match equal to port 1's source match (the response model's assumption).
    bool port2MatchesPort1 = false;

    Terms termsAt(double freqHz) const;
    // Raw S11 of a load with actual reflection gamma.
    Complex measure11(double freqHz, Complex gamma) const;
    // Raw S21 of a two-port with input reflection s11, transmission s21, a matched output and
    // no reverse transmission (so its raw S11 is measure11 of s11).
    Complex measure21(double freqHz, Complex s21, Complex s11 = 0.0) const;
    // Raw S21 of a flush through (S21 = S12 = 1, matched), without leakage.
    Complex measureThrough(double freqHz) const;
    // Raw S11 and S21 of any two-port [[s11, s12], [s21, s22]] swept forward.
    std::pair<Complex, Complex> measureTwoPort(double freqHz, Complex s11, Complex s21, Complex s12,
                                               Complex s22) const;

    // The actual standards: reflection at a frequency (Hz), and the through's one-way delay,
    // which turns everything read through it.
    struct Standards {
        std::function<Complex(double)> shortGamma = [](double) { return Complex(-1.0, 0.0); };
        std::function<Complex(double)> openGamma = [](double) { return Complex(1.0, 0.0); };
        std::function<Complex(double)> loadGamma = [](double) { return Complex(0.0, 0.0); };
        double throughDelaySeconds = 0.0;
    };

    // Fills short, open, load (and through, its reflection and isolation when `twoPort`) of
    // `cal` with what this analyser reads for `standards` at `freqsHz`.
    void capture(Calibration &cal, const std::vector<int64_t> &freqsHz, const Standards &standards,
                 bool twoPort) const;
};

// `count` frequencies from `startHz` in steps of `stepHz`.
std::vector<int64_t> frequency_grid(int64_t startHz, int64_t stepHz, size_t count);
