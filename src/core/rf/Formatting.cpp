// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rf/Formatting.h"

#include "core/rf/Decimal.h"

#include <charconv>
#include <cmath>

namespace {
// This is the ohm sign, a different character from the Greek capital omega, which matters when
// texts are compared.
const QString kOhm = QStringLiteral("\u2126");

// C's %.<digits>g in the C locale: significant digits, trailing zeros dropped, exponent form
// when needed ("1e-05"). to_chars, unlike printf, ignores the locale Qt sets up.
QString general(double value, int digits) {
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

const QString kInfinity = QStringLiteral("\u221e");
const QString kMissing = QStringLiteral("-");

// A readout of a quantity with a unit: a negative zero (the limit of a vanishing reactance,
// such as the parallel capacitance of a pure resistance) reads as zero, not as "-0".
QString reading(double value, const QString &unit, const Format &format) {
    if (std::isnan(value))
        return unit.isEmpty() ? kMissing : kMissing + QLatin1Char(' ') + unit;
    return Value(value == 0 ? 0.0 : value, unit, format).toString();
}

// The magnitude of an impedance part with an SI prefix: "k" from 1000 (3 digits), none from
// 0.1, then "m", "µ", "n" ... so that the number stays between 0.1 and 100 (3 digits); an exact
// zero has no prefix.
QString impedancePart(double magnitude) {
    if (std::isinf(magnitude))
        return kInfinity;
    if (magnitude == 0)
        return QStringLiteral("0");
    if (magnitude >= 1000)
        return general(magnitude / 1000, 3) + QLatin1Char('k');
    if (magnitude >= 0.1)
        return general(magnitude, 3);
    // Prefix offsets -1 (milli) to -8 (yocto); below 0.1 y the exponent form stays in yocto.
    int k = -1;
    while (k > -8 && magnitude * std::pow(1000.0, -k) < 0.1)
        --k;
    return general(magnitude * std::pow(1000.0, -k), 3) + PREFIXES[size_t(k + 8)];
}
} // namespace

const Format FMT_FREQ = [] {
    Format f;
    f.space_str = QStringLiteral(" ");
    return f;
}();

const Format FMT_FREQ_INPUTS = [] {
    Format f;
    // 14.05 MHz is first written with eight decimals, then stripping removes the zeros.
    f.max_nr_digits = 10;
    f.allow_strip = true;
    f.printable_min = 0;
    f.unprintable_under = QStringLiteral("- ");
    return f;
}();

const Format FMT_Q_FACTOR = [] {
    Format f;
    f.max_nr_digits = 4;
    // With max_offset 0 the infinity rule would already apply from 1000 on, so it has to be off
    // for larger Q values to print.
    f.assume_infinity = false;
    f.min_offset = 0;
    f.max_offset = 0;
    f.allow_strip = true;
    return f;
}();

const Format FMT_GROUP_DELAY = [] {
    Format f;
    f.max_nr_digits = 5;
    f.space_str = QStringLiteral(" ");
    return f;
}();

const Format FMT_REACT = [] {
    Format f;
    f.max_nr_digits = 5;
    f.space_str = QStringLiteral(" ");
    f.allow_strip = true;
    return f;
}();

QString format_frequency(double freqHz, const Format &format) {
    return Value(freqHz, QStringLiteral("Hz"), format).toString();
}

QString format_frequency_inputs(double freqHz) {
    return Value(freqHz, QStringLiteral("Hz"), FMT_FREQ_INPUTS).toString();
}

QString format_frequency_inputs(const QString &freqText) {
    try {
        return Value(freqText, QStringLiteral("Hz"), FMT_FREQ_INPUTS).toString();
    } catch (const ValueParseError &) {
        return freqText;
    }
}

QString format_gain(double db, bool invert) {
    const double value = invert ? -db : db;
    if (std::isnan(value))
        return QStringLiteral("- dB");
    // dB and VSWR spell infinity as the CSV export writes it ("-inf dB", "inf").
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf dB") : QStringLiteral("inf dB");
    return shown_decimals_text(value, 3) + QStringLiteral(" dB");
}

QString format_q_factor(double q) {
    if (std::isnan(q))
        return kMissing;
    if (q < 0 || q > 10000)
        return kInfinity;
    return reading(q, QString(), FMT_Q_FACTOR);
}

QString format_vswr(double vswr) {
    if (std::isnan(vswr))
        return kMissing;
    if (std::isinf(vswr))
        return QStringLiteral("inf");
    return fixed_decimals_text(vswr, 3);
}

QString format_resistance(double ohms) {
    if (ohms < 0)
        return QStringLiteral("- ") + kOhm;
    return reading(ohms, kOhm, FMT_REACT);
}

QString format_capacitance(double farads, bool allowNegative) {
    if (!allowNegative && farads < 0)
        return QStringLiteral("- pF");
    return reading(farads, QStringLiteral("F"), FMT_REACT);
}

QString format_inductance(double henries, bool allowNegative) {
    if (!allowNegative && henries < 0)
        return QStringLiteral("- nH");
    return reading(henries, QStringLiteral("H"), FMT_REACT);
}

QString format_group_delay(double seconds) {
    return reading(seconds, QStringLiteral("s"), FMT_GROUP_DELAY);
}

QString format_phase(double radians) {
    return shown_decimals_text(radians * (180.0 / M_PI), 2) + QStringLiteral("\u00b0");
}

QString format_complex_imp(std::complex<double> z) {
    const double re = z.real();
    const double im = z.imag();
    if (std::isnan(re) || std::isnan(im))
        return kMissing + QLatin1Char(' ') + kOhm;
    QString out;
    // A lossless point has no resistance: 0, also where rounding left a trace below it, is a
    // value, where a negative resistance is none.
    const bool lossless = re <= 0 && re >= -1e-12 * std::fabs(im);
    if (std::isinf(re) && re > 0)
        out = kInfinity;
    else if (re > 0)
        out = re >= 1000 ? general(re / 1000, 3) + QLatin1Char('k') : general(re, 4);
    else if (lossless)
        out = QStringLiteral("0");
    else
        out = QStringLiteral("- ");
    out += im < 0 ? QStringLiteral(" -j") : QStringLiteral(" +j");
    return out + impedancePart(std::fabs(im)) + QLatin1Char(' ') + kOhm;
}
