// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>

// How the calibration corrects S21. Response and isolation divides out the tracking measured
// with the through (with a match factor built from port 1's source match); enhanced response
// also takes port 1's source match against the device's own S11 out, and port 2's load match
// (seen in the through's reflection) out of the tracking.
enum class S21Correction { Response, Enhanced };

// The error terms of the one-path two-port model at one frequency. A device with scattering
// parameters S is read, sweeping forward, as
//     S11m = e00 + e10e01 (S11 - e22 dS) / N,   S21m = e30 + e10e32 S21 / N,
//     N = 1 - e11 S11 - e22 S22 + e11 e22 dS,   dS = S11 S22 - S21 S12,
// with deltaE = e00 e11 - e10e01. Turning the device round reads S22 and S12 through the
// same terms. Quantities are plain reflection and transmission coefficients (50 ohm).
struct ErrorTerms {
    using Complex = std::complex<double>;

    Complex e00;               // directivity
    Complex e11;               // port-1 source match
    Complex deltaE;            // e00 * e11 - e10e01
    Complex e30;               // isolation (leakage)
    Complex e10e32;            // transmission tracking
    Complex e22;               // port-2 load match (zero when it was not measured)
    bool reflection = false;   // e00, e11 and deltaE hold terms
    bool transmission = false; // e30, e10e32 and e22 hold terms

    Complex e10e01() const { return e00 * e11 - deltaE; }
};

// Fully corrected scattering parameters of a two-port.
struct TwoPortValues {
    std::complex<double> s11, s21, s12, s22;
};

// Corrected S11 of a raw reading; false (and `out` untouched) when it cannot be corrected
// (no terms, a zero denominator, or a result that is not finite).
bool correct_reflection(const ErrorTerms &terms, std::complex<double> raw11,
                        std::complex<double> *out);

// Corrected S21 of a raw reading. The enhanced response also needs the raw S11 read in the
// same sweep at the same frequency; without it (`raw11` null) the device is taken as matched.
bool correct_transmission(const ErrorTerms &terms, S21Correction kind, std::complex<double> raw21,
                          const std::complex<double> *raw11, std::complex<double> *out);

// All four parameters from a forward sweep (S11, S21 raw) and a sweep with the device turned
// round (its S22 and S12 read as S11 and S21), both through the same error terms.
bool correct_two_port(const ErrorTerms &terms, std::complex<double> forward11,
                      std::complex<double> forward21, std::complex<double> reverse11,
                      std::complex<double> reverse21, TwoPortValues *out);
