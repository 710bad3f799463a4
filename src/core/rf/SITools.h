// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

class ExactDecimal;

// SI prefixes by offset k = -8..8 (factor 10^(3k)), stored at index k + 8; "" for k = 0.
extern const std::array<QString, 17> PREFIXES;

// How a Value is written (digits, prefix range, special texts) and read (leniency, clamping).
// A Value checks it on construction and throws std::invalid_argument when it is inconsistent.
struct Format {
    int max_nr_digits = 6;       // 3..30; decides the number of decimals
    bool fix_decimals = false;   // no extra decimals for small mantissas
    QString space_str;           // between the number and the prefix
    bool assume_infinity = true; // write huge values as infinity, read "∞"
    int min_offset = -8;         // smallest prefix offset written
    int max_offset = 8;          // largest prefix offset written
    bool allow_strip = false;    // drop trailing zeros and a trailing point
    bool allways_signed = false; // write "+" for non-negative values too
    double printable_min = -std::numeric_limits<double>::infinity();
    double printable_max = std::numeric_limits<double>::infinity();
    QString unprintable_under;      // written for values below printable_min
    QString unprintable_over;       // written for values above printable_max
    bool parse_sloppy_unit = false; // unit in any letter case when reading
    bool parse_sloppy_kilo = false; // "K" reads as kilo
    double parse_clamp_min = -std::numeric_limits<double>::infinity();
    double parse_clamp_max = std::numeric_limits<double>::infinity();
};

// A text that is not a number with the expected unit and prefix.
class ValueParseError : public std::runtime_error {
public:
    explicit ValueParseError(const QString &text);
};

// A number with a unit, written with an SI prefix under a Format and read back from text.
// The number is exact: a double as given, or the decimal read from text (28 significant
// digits), or +-infinity.
class Value {
public:
    explicit Value(double value = 0.0, QString unit = QString(), Format format = Format());
    // Reads `text`; throws ValueParseError when it is not a number.
    explicit Value(const QString &text, QString unit = QString(), Format format = Format());

    // The number written under the format, e.g. "14.2000MHz", "∞ F", "- Hz".
    QString toString() const;
    // Rounded to a whole number, ties to even; throws std::overflow_error when the number is
    // not finite or outside the int64 range.
    int64_t toInt64() const;
    // The nearest double.
    double toDouble() const { return number_; }
    double value() const { return number_; }
    void setValue(double value);
    bool isFinite() const;
    // The exact number as plain decimal text ("0.1000000000000000055511151231257827..."),
    // "inf" or "-inf".
    QString exactText() const;

    const QString &unit() const { return unit_; }
    const Format &format() const { return format_; }

    // Reads `text` into this value (see the reading rules); throws ValueParseError and then
    // leaves the value unchanged.
    Value &parse(const QString &text);
    Value &parse(double value);

private:
    double number_ = 0.0;                         // the number, or the double nearest to decimal_
    std::shared_ptr<const ExactDecimal> decimal_; // the exact number when read from text
    QString unit_;
    Format format_;

    bool atLeastPowerOfTen(int exponent) const; // |number| >= 10^exponent, exactly
    int compare(double other) const;            // exact; -1, 0, 1
};

// `value` limited to min..max; throws std::invalid_argument when min > max.
template <typename T> T clamp_value(T value, T min, T max) {
    if (min > max)
        throw std::invalid_argument("clamp_value: min > max");
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
