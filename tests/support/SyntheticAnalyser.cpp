// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyntheticAnalyser.h"

#include <cmath>

using Complex = SyntheticAnalyser::Complex;

SyntheticAnalyser::Terms SyntheticAnalyser::termsAt(double freqHz) const {
    // Frequency in GHz, moved by `variant`: with 0.25, the terms at 500 MHz are those another
    // analyser with 0 has at 750 MHz.
    const double x = freqHz / 1e9 + variant;
    const double turn = 2.0 * M_PI;
    Terms t;
    t.e00 = 0.02 + 0.06 * std::polar(1.0, -turn * 0.8 * x);
    t.e11 = Complex(0.08, 0.03) * (1.0 + 0.5 * x) + 0.02 * std::polar(1.0, turn * 1.7 * x);
    // The x / (1 + x) part levels off, so for x from 0 up the magnitude falls from 0.92 towards
    // 0.736 and never turns negative, which std::polar does not allow. At x = 1 it is 0.828.
    t.e10e01 = 0.92 * std::polar(1.0 - 0.2 * x / (1.0 + x), -turn * 0.6 * x);
    t.e30 = Complex(1e-3, -4e-4) * (1.0 + x);
    t.e10e32 = 0.85 * std::polar(1.0 - 0.1 * x / (1.0 + x), -turn * 1.1 * x);
    t.e22 = port2MatchesPort1
                ? t.e11
                : Complex(-0.05, 0.09) * (1.0 + 0.3 * x) + 0.03 * std::polar(1.0, -turn * 1.3 * x);
    return t;
}

Complex SyntheticAnalyser::measure11(double freqHz, Complex gamma) const {
    const Terms t = termsAt(freqHz);
    // The denominator sums the repeated reflections between port 1 and the device; a gamma of 0
    // reads e00 alone.
    return t.e00 + t.e10e01 * gamma / (1.0 - t.e11 * gamma);
}

Complex SyntheticAnalyser::measure21(double freqHz, Complex s21, Complex s11) const {
    const Terms t = termsAt(freqHz);
    return t.e30 + t.e10e32 * s21 / (1.0 - t.e11 * s11);
}

Complex SyntheticAnalyser::measureThrough(double freqHz) const {
    const Terms t = termsAt(freqHz);
    // The same as measureTwoPort for s11 = s22 = 0 and s21 = s12 = 1, less e30: ds is then -1 and
    // n is 1 - e11 * e22.
    return t.e10e32 / (1.0 - t.e11 * t.e22);
}

std::pair<Complex, Complex> SyntheticAnalyser::measureTwoPort(double freqHz, Complex s11,
                                                              Complex s21, Complex s12,
                                                              Complex s22) const {
    const Terms t = termsAt(freqHz);
    const Complex ds = s11 * s22 - s21 * s12;
    // With s22 and s12 both 0, ds vanishes and n becomes 1 - e11 * s11, so the pair equals
    // measure11 and measure21.
    const Complex n = 1.0 - t.e11 * s11 - t.e22 * s22 + t.e11 * t.e22 * ds;
    return {t.e00 + t.e10e01 * (s11 - t.e22 * ds) / n, t.e30 + t.e10e32 * s21 / n};
}

void SyntheticAnalyser::capture(Calibration &cal, const std::vector<int64_t> &freqsHz,
                                const Standards &standards, bool twoPort) const {
    // All six lists are emptied first, so a repeated capture replaces the old one and a one-port
    // capture leaves no through data behind.
    cal.s11short.clear();
    cal.s11open.clear();
    cal.s11load.clear();
    cal.s21through.clear();
    cal.s21isolation.clear();
    cal.s11through.clear();
    for (int64_t f : freqsHz) {
        const double fd = double(f);
        auto add = [f](DatapointList &list, Complex v) {
            list.emplace_back(f, v.real(), v.imag());
        };
        add(cal.s11short, measure11(fd, standards.shortGamma(fd)));
        add(cal.s11open, measure11(fd, standards.openGamma(fd)));
        add(cal.s11load, measure11(fd, standards.loadGamma(fd)));
        if (twoPort) {
            // A pure delay without loss: 250 ps at 1 GHz turns the phase by -90 degrees, and a
            // reflection crossing it twice by -180.
            const Complex line = std::polar(1.0, -2.0 * M_PI * fd * standards.throughDelaySeconds);
            const auto through = measureTwoPort(fd, 0.0, line, line, 0.0);
            add(cal.s21isolation, termsAt(fd).e30);
            add(cal.s21through, through.second);
            // Port 1 sees port 2's match through the line, there and back.
            add(cal.s11through, through.first);
        }
    }
}

std::vector<int64_t> frequency_grid(int64_t startHz, int64_t stepHz, size_t count) {
    std::vector<int64_t> out;
    // Multiplied in 64 bits; start 1000000, step 500000 and count 3 give 1000000, 1500000,
    // 2000000.
    for (size_t i = 0; i < count; ++i)
        out.push_back(startHz + int64_t(i) * stepHz);
    return out;
}
