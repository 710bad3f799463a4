// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace {

using Complex = Calibration::Complex;

// Where freqHz lies among ascending frequencies: the terms at `lo` and `hi` are mixed with
// weight `t` on `hi`; lo == hi at and beyond the ends.
struct Bracket {
    size_t lo = 0;
    size_t hi = 0;
    double t = 0.0;
    bool beyond = false;
};

// Needs a list that is ascending and not empty, as front() and n - 1 have no meaning otherwise;
// interpolated_terms checks both before it calls.
Bracket bracket(const std::vector<int64_t> &freqs, int64_t freqHz) {
    Bracket b;
    const size_t n = freqs.size();
    // upper_bound finds the first frequency strictly above freqHz, so an exact hit becomes `lo`
    // with t = 0, and in a run of equal frequencies the last one answers. With {100, 200, 400} and
    // 250, k is 2, so lo = 1, hi = 2 and t = 50 / 200 = 0.25.
    const size_t k = size_t(std::upper_bound(freqs.begin(), freqs.end(), freqHz) - freqs.begin());
    if (k == 0) {
        b.beyond = freqHz < freqs.front();
        return b;
    }
    // An exact hit on the last frequency also lands here, hence the comparison for `beyond`: the
    // end terms are used, but the range was not left.
    if (k == n) {
        b.lo = b.hi = n - 1;
        b.beyond = freqHz > freqs.back();
        return b;
    }
    b.lo = k - 1;
    b.hi = k;
    // freqs[k] > freqHz >= freqs[k - 1], so the step is positive.
    b.t = double(freqHz - freqs[b.lo]) / double(freqs[b.hi] - freqs[b.lo]);
    return b;
}

Complex mix(const Calibration::ComplexList &terms, const Bracket &b) {
    // On a calibration point the stored term is returned as it is. Computing it with t = 0 would
    // still let a NaN or infinity in the `hi` term spoil the result.
    if (b.lo == b.hi || b.t == 0.0)
        return terms[b.lo];
    const Complex a = terms[b.lo], c = terms[b.hi];
    return {a.real() + (c.real() - a.real()) * b.t, a.imag() + (c.imag() - a.imag()) * b.t};
}

} // namespace

ErrorTerms interpolated_terms(const Calibration &cal, int64_t freqHz, bool *beyond) {
    ErrorTerms t;
    const std::vector<int64_t> &f11 = cal.termFrequencies11();
    const size_t n = f11.size();
    // A group of terms takes part only when each of its lists is as long as its frequency list,
    // which keeps the indices from bracket valid in mix. Otherwise the group's terms and its flag
    // stay at their defaults.
    const bool has11 =
        n != 0 && cal.e00.size() == n && cal.e11.size() == n && cal.deltaE.size() == n;
    const std::vector<int64_t> &f21 = cal.termFrequencies21();
    const size_t m = f21.size();
    const bool has21 =
        m != 0 && cal.e30.size() == m && cal.e10e32.size() == m && cal.e22.size() == m;
    // Terms whose frequencies do not ascend have no "between": the nearest point answers.
    if ((has11 && !cal.termsAscending11()) || (has21 && !cal.termsAscending21()))
        return cal.termsAt(freqHz, false);
    if (has11) {
        const Bracket b = bracket(f11, freqHz);
        // `beyond` is only ever raised here, by either group, and never cleared, so the caller
        // must set it to false first. The nearest-point fallback above leaves it untouched.
        if (beyond && b.beyond)
            *beyond = true;
        t.e00 = mix(cal.e00, b), t.e11 = mix(cal.e11, b), t.deltaE = mix(cal.deltaE, b);
        t.reflection = true;
    }
    if (has21) {
        const Bracket b = bracket(f21, freqHz);
        if (beyond && b.beyond)
            *beyond = true;
        t.e30 = mix(cal.e30, b), t.e10e32 = mix(cal.e10e32, b), t.e22 = mix(cal.e22, b);
        t.transmission = true;
    }
    return t;
}

std::pair<double, double> correct11_interpolated(const Calibration &cal, double re, double im,
                                                 int64_t freqHz, bool *beyond) {
    Complex out;
    // `out` is read only after a successful correction; on failure the caller gets its raw pair
    // back and no other sign of it.
    if (!correct_reflection(interpolated_terms(cal, freqHz, beyond), Complex(re, im), &out))
        return {re, im};
    return {out.real(), out.imag()};
}

std::pair<double, double> correct21_interpolated(const Calibration &cal, double re, double im,
                                                 int64_t freqHz, bool *beyond,
                                                 const Complex *raw11) {
    Complex out;
    if (!correct_transmission(interpolated_terms(cal, freqHz, beyond), cal.s21Correction,
                              Complex(re, im), raw11, &out))
        return {re, im};
    return {out.real(), out.imag()};
}
