// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>

// The error terms of an imperfect analyser (one-path model) as smooth functions of frequency
// in Hz: directivity e00, source match e11, reflection tracking e10e01, transmission tracking
// e10e32 and leakage e30.
class AnalyserModel {
public:
    using Complex = std::complex<double>;

    static Complex e00(double freqHz);
    static Complex e11(double freqHz);
    static Complex e10e01(double freqHz);
    static Complex e10e32(double freqHz);
    static Complex e30(double freqHz);

    // What the analyser reads for a true S11 (gamma) and a true S21.
    static Complex rawS11(double freqHz, Complex gamma);
    static Complex rawS21(double freqHz, Complex s21);
};
