#include "core/rf/Formatting.h"

#include "core/rf/Decimal.h"

#include <charconv>
#include <cmath>

namespace {
const QString kOhm = QStringLiteral("\u2126");

// C's %.<digits>g in the C locale: significant digits, trailing zeros dropped, exponent form
// when needed ("1e-05"). to_chars, unlike printf, ignores the locale Qt sets up.
QString general(double value, int digits) {
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}
} // namespace

const Format FMT_FREQ = [] {
    Format f;
    f.space_str = QStringLiteral(" ");
    return f;
}();

const Format FMT_FREQ_INPUTS = [] {
    Format f;
    f.max_nr_digits = 10;
    f.allow_strip = true;
    f.printable_min = 0;
    f.unprintable_under = QStringLiteral("- ");
    return f;
}();

const Format FMT_Q_FACTOR = [] {
    Format f;
    f.max_nr_digits = 4;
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
    return fixed_decimals_text(invert ? -db : db, 3) + QStringLiteral(" dB");
}

QString format_q_factor(double q) {
    if (q < 0 || q > 10000)
        return QStringLiteral("\u221e");
    return Value(q, QString(), FMT_Q_FACTOR).toString();
}

QString format_vswr(double vswr) { return fixed_decimals_text(vswr, 3); }

QString format_resistance(double ohms) {
    if (ohms < 0)
        return QStringLiteral("- ") + kOhm;
    return Value(ohms, kOhm, FMT_REACT).toString();
}

QString format_capacitance(double farads, bool allowNegative) {
    if (!allowNegative && farads < 0)
        return QStringLiteral("- pF");
    return Value(farads, QStringLiteral("F"), FMT_REACT).toString();
}

QString format_inductance(double henries, bool allowNegative) {
    if (!allowNegative && henries < 0)
        return QStringLiteral("- nH");
    return Value(henries, QStringLiteral("H"), FMT_REACT).toString();
}

QString format_group_delay(double seconds) {
    return Value(seconds, QStringLiteral("s"), FMT_GROUP_DELAY).toString();
}

QString format_phase(double radians) {
    return fixed_decimals_text(radians * (180.0 / M_PI), 2) + QStringLiteral("\u00b0");
}

QString format_complex_imp(std::complex<double> z) {
    const double re = z.real();
    const double im = z.imag();
    QString out;
    if (re > 0)
        out = re >= 1000 ? general(re / 1000, 3) + QLatin1Char('k') : general(re, 4);
    else
        out = QStringLiteral("- ");
    out += im < 0 ? QStringLiteral(" -j") : QStringLiteral(" +j");
    const double mag = std::fabs(im);
    if (mag >= 1000)
        out += general(mag / 1000, 3) + QLatin1Char('k');
    else if (mag < 0.1)
        out += general(mag * 1000, 3) + QLatin1Char('m');
    else
        out += general(mag, 3);
    return out + QLatin1Char(' ') + kOhm;
}
