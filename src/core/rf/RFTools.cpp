// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rf/RFTools.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Converts between reflection coefficients, impedances and reactive component values, and reads
// and writes frequencies through Value. The conversions are plain functions without shared state;
// several test for an open, zero frequency or zero reactance first and return the limit instead of
// dividing by zero. The frequency functions differ in the constant Format they hand to Value,
// which does the digits, prefixes and parsing.
constexpr double inf = std::numeric_limits<double>::infinity();
}

Complex gamma_to_impedance(Complex gamma, double ref) {
    if (gamma == Complex(1.0, 0.0))
        return {inf, 0.0};
    return ((-gamma - 1.0) / (gamma - 1.0)) * ref;
}

Complex reflection_coefficient(Complex z, double ref) { return (z - ref) / (z + ref); }

Complex impedance_to_norm(Complex z, double ref) { return z / ref; }

Complex norm_to_impedance(Complex z, double ref) { return z * ref; }

double impedance_to_capacitance(Complex z, double freqHz) {
    if (freqHz == 0)
        return -inf;
    if (z.imag() == 0)
        return inf;
    // Negated because capacitive reactance is negative: -50 ohms at 1 MHz gives about 3.18 nF, and
    // an inductive part gives a negative capacitance.
    return -(1.0 / (freqHz * 2.0 * M_PI * z.imag()));
}

double impedance_to_inductance(Complex z, double freqHz) {
    if (freqHz == 0)
        return 0.0;
    return z.imag() / (freqHz * 2.0 * M_PI);
}

Complex serial_to_parallel(Complex z) {
    const double r = z.real(), x = z.imag();
    // An infinite part (an open, gamma exactly 1) would give inf / inf; the limit is infinite.
    if (std::isinf(r) || std::isinf(x))
        return {r != 0 ? std::copysign(inf, r) : inf, x != 0 ? std::copysign(inf, x) : inf};
    const double s = r * r + x * x;
    // 30 + j40 has s = 2500 and becomes 83.3 parallel to j62.5; a part of zero becomes an infinite
    // one below.
    if (r != 0 && x != 0)
        return {s / r, s / x};
    if (r != 0)
        return {s / r, inf};
    if (x != 0)
        return {inf, s / x};
    return {0.0, 0.0};
}

Complex parallel_to_serial(Complex z) {
    const double r = z.real(), x = z.imag();
    const double s = r * r + x * x;
    if (s == 0)
        return {0.0, 0.0};
    return {r * x * x / s, r * r * x / s};
}

double groupDelay(const DatapointList &points, size_t index) {
    const size_t n = points.size();
    if (n == 0)
        return 0.0;
    // Inner points use both neighbours; the first and last use one, and an index just past the end
    // meets the last point twice, so df is 0.
    const size_t i0 = index == 0 ? 0 : std::min(index - 1, n - 1);
    const size_t i1 = std::min(index + 1, n - 1);
    const double dphi = points[i1].phase() - points[i0].phase();
    const double df = double(points[i1].freq - points[i0].freq);
    if (df == 0)
        return 0.0;
    return -dphi / (2.0 * M_PI) / df;
}

int64_t parseFrequency(const QString &text) {
    try {
        const Value value(text, QStringLiteral("Hz"), RFTools::FMT_PARSE);
        // A negative number was clamped to 0 by FMT_PARSE, so it does not end in -1; infinity
        // does.
        return value.isFinite() ? value.toInt64() : -1;
    } catch (const ValueParseError &) {
        return -1;
    } catch (const std::overflow_error &) {
        return -1; // beyond the int64 range of Hz
    }
}

const Format RFTools::FMT_FREQ;

const Format RFTools::FMT_SHORT = [] {
    Format f;
    f.max_nr_digits = 4;
    return f;
}();

const Format RFTools::FMT_SWEEP = [] {
    Format f;
    f.max_nr_digits = 9;
    f.allow_strip = true;
    return f;
}();

const Format RFTools::FMT_PARSE = [] {
    Format f;
    f.parse_sloppy_unit = true;
    f.parse_sloppy_kilo = true;
    f.parse_clamp_min = 0;
    return f;
}();

QString RFTools::formatFrequency(double freqHz) {
    return Value(freqHz, QStringLiteral("Hz"), FMT_FREQ).toString();
}

QString RFTools::formatShortFrequency(double freqHz) {
    return Value(freqHz, QStringLiteral("Hz"), FMT_SHORT).toString();
}

QString RFTools::formatSweepFrequency(double freqHz) {
    return Value(freqHz, QStringLiteral("Hz"), FMT_SWEEP).toString();
}
