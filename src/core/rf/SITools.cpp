// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rf/SITools.h"

#include "core/rf/ExactDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

// Writes numbers with SI prefixes and reads them back. Value keeps a double and, when the number
// came from text, also a shared exact decimal; comparisons, whole numbers and exact text use the
// decimal when there is one, while toString takes its digits from the double. Parsing strips unit
// and prefix, multiplies by the prefix factor, rounds and clamps before it stores both forms.
// Whatever sets the double alone must drop the decimal, or the two would disagree.
const std::array<QString, 17> PREFIXES = {
    QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("a"),      QStringLiteral("f"),
    QStringLiteral("p"), QStringLiteral("n"), QStringLiteral("\u00b5"), QStringLiteral("m"),
    QString(),           QStringLiteral("k"), QStringLiteral("M"),      QStringLiteral("G"),
    QStringLiteral("T"), QStringLiteral("P"), QStringLiteral("E"),      QStringLiteral("Z"),
    QStringLiteral("Y"),
};

namespace {
constexpr int kPrefixZero = 8; // index of offset 0 in PREFIXES
// 10^(3k) for k = -8..8, each the nearest double.
constexpr double kPowers[17] = {1e-24, 1e-21, 1e-18, 1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1.0,
                                1e3,   1e6,   1e9,   1e12,  1e15,  1e18, 1e21, 1e24};
constexpr int kSignificantDigits = 28;
// Decimal exponent range of a value read from text; larger is an error, smaller is zero.
constexpr int64_t kMaxExponent = 999999;
constexpr int64_t kMinExponent = -999999;
const QChar kInfinity(0x221E);

// The rest of the code relies on these ranges: offsets index PREFIXES and kPowers, std::clamp
// needs min_offset <= max_offset, and the digit limit keeps toString within its buffer.
void checkFormat(const Format &f) {
    if (f.max_nr_digits < 3 || f.max_nr_digits > 30)
        throw std::invalid_argument("Format: max_nr_digits must be 3..30");
    if (f.min_offset < -8 || f.min_offset > f.max_offset || f.max_offset > 8)
        throw std::invalid_argument("Format: need -8 <= min_offset <= max_offset <= 8");
    // Written as a negated comparison so that a NaN limit is refused too.
    if (!(f.parse_clamp_min < f.parse_clamp_max))
        throw std::invalid_argument("Format: parse_clamp_min must be below parse_clamp_max");
    if (!(f.printable_min < f.printable_max))
        throw std::invalid_argument("Format: printable_min must be below printable_max");
}

// Exact reading factors: 10^(3k) for k >= 0, the double nearest to it for k < 0.
const std::array<ExactDecimal, 17> &readingFactors() {
    static const std::array<ExactDecimal, 17> table = [] {
        std::array<ExactDecimal, 17> t;
        for (int i = 0; i < 17; ++i) {
            const int k = i - kPrefixZero;
            t[size_t(i)] = k < 0 ? ExactDecimal::fromDouble(kPowers[i])
                                 : *ExactDecimal::fromText("1e" + std::to_string(3 * k));
        }
        return t;
    }();
    return table;
}

// The smallest double >= 10^(3j) for j = -7..9 (index j + 7), so a double compares exactly.
double infinityThreshold(int exponent) {
    static const std::array<double, 17> table = [] {
        std::array<double, 17> t{};
        for (int j = -7; j <= 9; ++j) {
            const std::string text = "1e" + std::to_string(3 * j);
            double d = std::strtod(text.c_str(), nullptr);
            // The nearest double can lie below the power: for 1e24 it is 999999999999999983222784,
            // so the next double up is taken.
            if (ExactDecimal::fromDouble(d).compare(*ExactDecimal::fromText(text)) < 0)
                d = std::nextafter(d, HUGE_VAL);
            t[size_t(j + 7)] = d;
        }
        return t;
    }();
    // Takes multiples of 3 from -21 to 27, which toString's 3 * (max_offset + 1) stays within.
    return table[size_t(exponent / 3 + 7)];
}

int prefixIndex(QChar c) {
    for (int i = 0; i < 17; ++i) {
        if (i != kPrefixZero && PREFIXES[size_t(i)][0] == c)
            return i;
    }
    return -1;
}
} // namespace

ValueParseError::ValueParseError(const QString &text)
    : std::runtime_error(QStringLiteral("not a value: \"%1\"").arg(text).toStdString()) {}

Value::Value(double value, QString unit, Format format)
    : number_(value)
    , unit_(std::move(unit))
    , format_(std::move(format)) {
    checkFormat(format_);
}

Value::Value(const QString &text, QString unit, Format format)
    : unit_(std::move(unit))
    , format_(std::move(format)) {
    checkFormat(format_);
    parse(text);
}

void Value::setValue(double value) {
    number_ = value;
    // A decimal left behind would win over the new number in compare, toInt64 and exactText.
    decimal_.reset();
}

bool Value::isFinite() const { return decimal_ || std::isfinite(number_); }

int Value::compare(double other) const {
    if (decimal_)
        return decimal_->compare(other);
    // NaN compares as 0, so toString does not treat it as outside the printable range.
    return number_ < other ? -1 : (number_ > other ? 1 : 0);
}

bool Value::atLeastPowerOfTen(int exponent) const {
    if (decimal_)
        return !decimal_->isZero() && decimal_->adjustedExponent() >= exponent;
    return std::fabs(number_) >= infinityThreshold(exponent);
}

QString Value::toString() const {
    const Format &f = format_;
    // With max_offset 8 the limit is 10^27, the first value that would need a prefix beyond the
    // last one.
    if (f.assume_infinity && atLeastPowerOfTen(3 * (f.max_offset + 1))) {
        const bool negative = decimal_ ? decimal_->isNegative() : number_ < 0;
        return (negative ? QStringLiteral("-") : QString()) + kInfinity + f.space_str + unit_;
    }
    if (compare(f.printable_min) < 0)
        return f.unprintable_under + unit_;
    if (compare(f.printable_max) > 0)
        return f.unprintable_over + unit_;

    // The prefix comes from the unrounded value, so 999999.9999 stays kilo: "1000.000k".
    int k = 0;
    if (number_ != 0) {
        // 14200000 has a log10 of about 7.15, a third of that floors to 2, so mega. The clamp
        // comes before the cast because an infinite offset does not fit an int.
        const double offset = std::floor(std::log10(std::fabs(number_)) / 3.0);
        k = std::isnan(offset) ? 0 : int(std::clamp(offset, -8.0, 8.0));
    }
    // The format can narrow the range: 0..0 writes 2500 as it is, not as 2.5k.
    k = std::clamp(k, f.min_offset, f.max_offset);
    const double mantissa = number_ / kPowers[k + kPrefixZero];

    int decimals = 0;
    // Six digits give 3 decimals from 100 up, 4 from 10 and 5 below: 290.000, 14.2000, 1.50000.
    // Three digits give none.
    if (f.max_nr_digits >= 4) {
        decimals = f.max_nr_digits - 3;
        if (!f.fix_decimals && std::fabs(mantissa) < 10)
            ++decimals;
        if (!f.fix_decimals && std::fabs(mantissa) < 100)
            ++decimals;
    }
    // Room for a clamped mantissa up to 1e308 with 29 decimals.
    char buf[400];
    char *begin = buf + 1;
    const auto res =
        std::to_chars(begin, buf + sizeof buf, mantissa, std::chars_format::fixed, decimals);
    char *end = res.ptr;
    if (f.allways_signed && *begin != '-')
        *--begin = '+';

    // A number too small for its prefix shows only zeros and drops the prefix: 1e-30 with six
    // digits gives 0.00000, not 0.00000y. Text without digits, such as inf, is left alone.
    const bool hasDigit = std::any_of(begin, end, [](char c) { return c >= '0' && c <= '9'; });
    const bool nonZero = std::any_of(begin, end, [](char c) { return c >= '1' && c <= '9'; });
    if (hasDigit && !nonZero)
        k = 0;
    // Without a point the zeros are significant: 100 must not become 1.
    if (f.allow_strip && std::find(begin, end, '.') != end) {
        while (end > begin + 1 && end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }

    const QString &prefix = PREFIXES[size_t(k + kPrefixZero)];
    QString out;
    out.reserve(int(end - begin) + f.space_str.size() + prefix.size() + unit_.size());
    out += QLatin1String(begin, int(end - begin));
    out += f.space_str;
    out += prefix;
    out += unit_;
    return out;
}

int64_t Value::toInt64() const {
    if (decimal_) {
        if (const auto whole = decimal_->toInt64())
            return *whole;
        throw std::overflow_error("Value: outside the integer range");
    }
    if (!std::isfinite(number_))
        throw std::overflow_error("Value: not a finite number");
    const double whole = std::nearbyint(number_); // ties to even
    // 2^63 is a double but the largest int64 is not, so the upper bound is excluded while -2^63
    // still fits.
    if (whole < -0x1p63 || whole >= 0x1p63)
        throw std::overflow_error("Value: outside the integer range");
    return int64_t(whole);
}

QString Value::exactText() const {
    if (decimal_)
        return QString::fromStdString(decimal_->toString());
    if (std::isnan(number_))
        return QStringLiteral("nan");
    if (std::isinf(number_))
        return number_ < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    return QString::fromStdString(ExactDecimal::fromDouble(number_).toString());
}

Value &Value::parse(double value) {
    setValue(value);
    return *this;
}

// With unit Hz, 14.05MHz loses Hz, then M, and 14.05 times 10^6 gives 14050000. Nothing is stored
// until the checks that throw are past.
Value &Value::parse(const QString &text) {
    const Format &f = format_;
    QString s = text;
    s.remove(QLatin1Char(' '));
    if (!unit_.isEmpty() &&
        (s.endsWith(unit_) || (f.parse_sloppy_unit && s.toLower().endsWith(unit_.toLower()))))
        s.chop(unit_.size());
    if (f.parse_sloppy_kilo && s.endsWith(QLatin1Char('K')))
        s[s.size() - 1] = QLatin1Char('k');
    // Also reached by a text that is just the unit; s.back() below needs a character.
    if (s.isEmpty())
        throw ValueParseError(text);
    int factor = kPrefixZero;
    const int prefix = prefixIndex(s.back());
    if (prefix >= 0) {
        factor = prefix;
        s.chop(1);
    }

    // Tested after the prefix is taken off and before the number parser; infinity is stored as a
    // double alone and skips the clamp.
    if (f.assume_infinity && (s == kInfinity || s == QStringLiteral("-") + kInfinity)) {
        setValue(s.size() == 1 ? HUGE_VAL : -HUGE_VAL);
        return *this;
    }
    const auto number = ExactDecimal::fromText(s.toStdString());
    if (!number)
        throw ValueParseError(text);
    ExactDecimal product =
        (*number * readingFactors()[size_t(factor)]).roundedToDigits(kSignificantDigits);
    if (!product.isZero() && product.adjustedExponent() > kMaxExponent)
        throw ValueParseError(text);
    if (!product.isZero() && product.adjustedExponent() < kMinExponent)
        product = ExactDecimal::fromDouble(product.isNegative() ? -0.0 : 0.0);

    if (product.compare(f.parse_clamp_min) < 0) {
        setValue(f.parse_clamp_min);
    } else if (product.compare(f.parse_clamp_max) > 0) {
        setValue(f.parse_clamp_max);
    } else {
        // Must come before the move below, which gives product away.
        number_ = product.toDouble();
        decimal_ = std::make_shared<const ExactDecimal>(std::move(product));
    }
    return *this;
}
