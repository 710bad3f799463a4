#pragma once

#include "core/calibration/Calibration.h"

#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

// An imperfect analyser for calibration tests: error terms that vary with frequency, and
// what such an analyser reads for a device of known reflection or transmission.
struct SyntheticAnalyser {
    using Complex = std::complex<double>;

    // Error terms at one frequency.
    struct Terms {
        Complex e00;    // directivity
        Complex e11;    // source match (also the port-2 match)
        Complex e10e01; // reflection tracking
        Complex e30;    // leakage
        Complex e10e32; // transmission tracking
    };

    double variant = 0.0; // shifts every term, so different analysers can be told apart

    Terms termsAt(double freqHz) const;
    // Raw S11 of a load with actual reflection gamma.
    Complex measure11(double freqHz, Complex gamma) const;
    // Raw S21 of a matched two-port with transmission s21 and no reverse transmission.
    Complex measure21(double freqHz, Complex s21) const;
    // Raw S21 of a flush through (S21 = S12 = 1, matched), without leakage.
    Complex measureThrough(double freqHz) const;

    // The actual standards: reflection at a frequency (Hz), and the through's one-way delay,
    // which turns everything read through it.
    struct Standards {
        std::function<Complex(double)> shortGamma = [](double) { return Complex(-1.0, 0.0); };
        std::function<Complex(double)> openGamma = [](double) { return Complex(1.0, 0.0); };
        std::function<Complex(double)> loadGamma = [](double) { return Complex(0.0, 0.0); };
        double throughDelaySeconds = 0.0;
    };

    // Fills short, open, load (and through and isolation when `twoPort`) of `cal` with what
    // this analyser reads for `standards` at `freqsHz`.
    void capture(Calibration &cal, const std::vector<int64_t> &freqsHz, const Standards &standards,
                 bool twoPort) const;
};

// `count` frequencies from `startHz` in steps of `stepHz`.
std::vector<int64_t> frequency_grid(int64_t startHz, int64_t stepHz, size_t count);
