// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/ErrorTerms.h"

#include <cmath>

namespace {

using Complex = std::complex<double>;

bool finite(Complex z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

const Complex zero(0.0, 0.0);

} // namespace

bool correct_reflection(const ErrorTerms &terms, Complex raw11, Complex *out) {
    if (!terms.reflection)
        return false;
    const Complex denominator = raw11 * terms.e11 - terms.deltaE;
    if (denominator == zero)
        return false;
    const Complex s11 = (raw11 - terms.e00) / denominator;
    if (!finite(s11))
        return false;
    *out = s11;
    return true;
}

// Enhanced response: with a = (S11m - e00) / e10e01 and b = (S21m - e30) / e10e32, the
// forward model without port 2's match gives S21 = b / (1 + e11 a), that is
// b e10e01 / (S11m e11 - deltaE).
bool correct_transmission(const ErrorTerms &terms, S21Correction kind, Complex raw21,
                          const Complex *raw11, Complex *out) {
    if (!terms.transmission || terms.e10e32 == zero)
        return false;
    Complex s21 = (raw21 - terms.e30) / terms.e10e32;
    if (kind == S21Correction::Enhanced && raw11 && terms.reflection) {
        if (!finite(*raw11)) // its match factor would be 0 or NaN, not a correction
            return false;
        const Complex denominator = *raw11 * terms.e11 - terms.deltaE;
        if (denominator == zero)
            return false;
        s21 *= terms.e10e01() / denominator;
    }
    if (!finite(s21))
        return false;
    *out = s21;
    return true;
}

// The twelve-term correction with the reverse terms equal to the forward ones (the same
// physical ports read both directions): a, b for the forward readings, d, c for the reverse.
bool correct_two_port(const ErrorTerms &terms, Complex forward11, Complex forward21,
                      Complex reverse11, Complex reverse21, TwoPortValues *out) {
    if (!terms.reflection || !terms.transmission)
        return false;
    const Complex e10e01 = terms.e10e01();
    if (e10e01 == zero || terms.e10e32 == zero)
        return false;
    const Complex a = (forward11 - terms.e00) / e10e01;
    const Complex b = (forward21 - terms.e30) / terms.e10e32;
    const Complex d = (reverse11 - terms.e00) / e10e01;
    const Complex c = (reverse21 - terms.e30) / terms.e10e32;
    const Complex es = terms.e11, el = terms.e22;
    const Complex n = (1.0 + a * es) * (1.0 + d * es) - b * c * el * el;
    if (n == zero)
        return false;
    TwoPortValues v;
    v.s11 = (a * (1.0 + d * es) - el * b * c) / n;
    v.s21 = b * (1.0 + d * (es - el)) / n;
    v.s12 = c * (1.0 + a * (es - el)) / n;
    v.s22 = (d * (1.0 + a * es) - el * b * c) / n;
    if (!finite(v.s11) || !finite(v.s21) || !finite(v.s12) || !finite(v.s22))
        return false;
    *out = v;
    return true;
}
