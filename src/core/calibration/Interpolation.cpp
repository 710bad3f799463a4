#include "core/calibration/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace {

using Complex = Calibration::Complex;

bool isFinite(Complex c) { return std::isfinite(c.real()) && std::isfinite(c.imag()); }

// Where freqHz lies among ascending frequencies: the terms at `lo` and `hi` are mixed with
// weight `t` on `hi`; lo == hi at and beyond the ends.
struct Bracket {
    size_t lo = 0;
    size_t hi = 0;
    double t = 0.0;
    bool beyond = false;
};

Bracket bracket(const std::vector<int64_t> &freqs, int64_t freqHz) {
    Bracket b;
    const size_t n = freqs.size();
    const size_t k = size_t(std::upper_bound(freqs.begin(), freqs.end(), freqHz) - freqs.begin());
    if (k == 0) {
        b.beyond = freqHz < freqs.front();
        return b;
    }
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
    if (b.lo == b.hi || b.t == 0.0)
        return terms[b.lo];
    const Complex a = terms[b.lo], c = terms[b.hi];
    return {a.real() + (c.real() - a.real()) * b.t, a.imag() + (c.imag() - a.imag()) * b.t};
}

} // namespace

std::pair<double, double> correct11_interpolated(const Calibration &cal, double re, double im,
                                                 int64_t freqHz, bool *beyond) {
    const std::vector<int64_t> &freqs = cal.termFrequencies11();
    const size_t n = freqs.size();
    if (n == 0 || cal.e00.size() != n || cal.e11.size() != n || cal.deltaE.size() != n)
        return {re, im};
    if (!cal.termsAscending11())
        return cal.correct11(re, im, freqHz);
    const Bracket b = bracket(freqs, freqHz);
    if (beyond && b.beyond)
        *beyond = true;
    const Complex m(re, im);
    const Complex denominator = m * mix(cal.e11, b) - mix(cal.deltaE, b);
    if (denominator == Complex(0.0, 0.0))
        return {re, im};
    const Complex s11 = (m - mix(cal.e00, b)) / denominator;
    if (!isFinite(s11))
        return {re, im};
    return {s11.real(), s11.imag()};
}

std::pair<double, double> correct21_interpolated(const Calibration &cal, double re, double im,
                                                 int64_t freqHz, bool *beyond) {
    const std::vector<int64_t> &freqs = cal.termFrequencies21();
    const size_t n = freqs.size();
    if (n == 0 || cal.e30.size() != n || cal.e10e32.size() != n)
        return {re, im};
    if (!cal.termsAscending21())
        return cal.correct21(re, im, freqHz);
    const Bracket b = bracket(freqs, freqHz);
    if (beyond && b.beyond)
        *beyond = true;
    const Complex tracking = mix(cal.e10e32, b);
    if (tracking == Complex(0.0, 0.0))
        return {re, im};
    const Complex s21 = (Complex(re, im) - mix(cal.e30, b)) / tracking;
    if (!isFinite(s21))
        return {re, im};
    return {s21.real(), s21.imag()};
}
