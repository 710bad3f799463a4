// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

// One measured S-parameter value at one frequency (Hz). S11 lists hold reflection
// coefficients, S21 lists transmission coefficients; lists ascend in frequency.
struct Datapoint {
    int64_t freq = 0;
    double re = 0.0;
    double im = 0.0;

    Datapoint() = default;
    Datapoint(int64_t f, double r, double i)
        : freq(f)
        , re(r)
        , im(i) {}

    std::complex<double> z() const { return {re, im}; }
    // False for a value with a NaN or infinite part: such a point counts as missing, and the
    // quantities below are NaN for it.
    bool finite() const;
    double phase() const; // radians, -pi..pi
    double gain() const;  // dB; -inf for a zero value
    double vswr() const;  // +inf at |z| >= 1
    std::complex<double> impedance(double ref = 50.0) const;
    double qFactor(double ref = 50.0) const;              // -1 when Re Z is 0
    double capacitiveEquivalent(double ref = 50.0) const; // farads
    double inductiveEquivalent(double ref = 50.0) const;  // henries

    bool operator==(const Datapoint &o) const { return freq == o.freq && re == o.re && im == o.im; }
    bool operator!=(const Datapoint &o) const { return !(*this == o); }
};

using DatapointList = std::vector<Datapoint>;
