// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rf/ExactDecimal.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
using boost::multiprecision::cpp_int;

// Exponents read from text saturate here; far beyond any range a caller accepts.
constexpr int64_t kExponentLimit = 1'000'000'000'000'000;

cpp_int powerOfTen(int64_t n) { return boost::multiprecision::pow(cpp_int(10), unsigned(n)); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

ExactDecimal ExactDecimal::fromDouble(double value) {
    ExactDecimal out;
    // The sign is taken before the early return, so -0.0 stays negative. An infinity or NaN comes
    // out as a zero.
    out.negative_ = std::signbit(value);
    if (value == 0.0 || !std::isfinite(value))
        return out;
    // value = mantissa * 2^binExp with a 53-bit integer mantissa.
    int exp2 = 0;
    // frexp gives a fraction from 0.5 up to 1, so scaling by 2^53 yields a whole number and the
    // cast loses nothing.
    const double frac = std::frexp(std::fabs(value), &exp2);
    const auto mantissa = uint64_t(std::ldexp(frac, 53));
    const int binExp = exp2 - 53;
    out.coefficient_ = mantissa;
    if (binExp >= 0) {
        out.coefficient_ <<= binExp;
    } else {
        // m * 2^-n == m * 5^n * 10^-n
        out.coefficient_ *= boost::multiprecision::pow(cpp_int(5), unsigned(-binExp));
        out.exponent_ = binExp;
    }
    // The power of five leaves many trailing zeros: 0.5 arrives as 2^52 * 5^53 with exponent -53,
    // which is 5 * 10^52, and is reduced to 5 with exponent -1.
    out.normalise();
    return out;
}

std::optional<ExactDecimal> ExactDecimal::fromText(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    ExactDecimal out;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        out.negative_ = text[i++] == '-';
    // Digits from both sides of the point go into one string, and fractionDigits remembers how far
    // the point has to move back.
    std::string digits;
    int64_t fractionDigits = 0;
    while (i < n && isDigit(text[i]))
        digits += text[i++];
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            digits += text[i++];
            ++fractionDigits;
        }
    }
    // One side of the point may be empty, so "5." and ".5" are read, but "." is not.
    if (digits.empty())
        return std::nullopt;
    int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExp = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExp = text[i++] == '-';
        // An 'e' must be followed by a digit, so "1e" and "1e+" are refused.
        if (i >= n || !isDigit(text[i]))
            return std::nullopt;
        while (i < n && isDigit(text[i])) {
            exponent = std::min(kExponentLimit, exponent * 10 + (text[i++] - '0'));
        }
        if (negativeExp)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;

    // Leading zeros would make cpp_int read octal; trailing zeros only cost time.
    const size_t first = digits.find_first_not_of('0');
    // A text of zeros only keeps its sign but drops its exponent, so zero has exponent 0.
    if (first == std::string::npos)
        return out;
    const size_t last = digits.find_last_not_of('0');
    // For "1.500e3" the digits are 1500, with 3 of them after the point and 2 trailing zeros: 3 -
    // 3 + 2 = 2, so the value is held as 15 * 10^2.
    out.exponent_ = exponent - fractionDigits + int64_t(digits.size() - 1 - last);
    cpp_int coefficient(digits.substr(first, last - first + 1));
    out.coefficient_.swap(coefficient); // GCC 12 -O3 misreads a move-assignment as uninitialised
    return out;
}

ExactDecimal ExactDecimal::operator*(const ExactDecimal &other) const {
    ExactDecimal out;
    out.negative_ = negative_ != other.negative_;
    out.coefficient_ = coefficient_ * other.coefficient_;
    out.exponent_ = exponent_ + other.exponent_;
    // A product can end in zeros even when its factors do not: 2 * 5 gives 10, held as 1 * 10^1.
    out.normalise();
    return out;
}

ExactDecimal ExactDecimal::roundedToDigits(int digits) const {
    const int count = digitCount();
    if (count <= digits)
        return *this;
    const int drop = count - digits;
    const cpp_int divisor = powerOfTen(drop);
    ExactDecimal out;
    out.negative_ = negative_;
    cpp_int remainder;
    boost::multiprecision::divide_qr(coefficient_, divisor, out.coefficient_, remainder);
    // Compares twice the remainder with the divisor to find a tie without fractions. To four
    // digits, 12345 leaves 1234 and an exact half, and stays at 1234 because that is even; 12355
    // goes from 1235 to 1236.
    const int half = cpp_int(remainder * 2).compare(divisor);
    if (half > 0 || (half == 0 && bit_test(out.coefficient_, 0)))
        ++out.coefficient_;
    out.exponent_ = exponent_ + drop;
    // Rounding up can carry through all digits: 9996 to three digits becomes 1000 with exponent 1,
    // reduced to 1 with exponent 4.
    out.normalise();
    return out;
}

int64_t ExactDecimal::adjustedExponent() const {
    // 1500 is held as 15 * 10^2, which gives 2 + 2 - 1 = 3.
    return isZero() ? 0 : exponent_ + digitCount() - 1;
}

int ExactDecimal::compare(const ExactDecimal &other) const {
    const int sign = isZero() ? 0 : (negative_ ? -1 : 1);
    const int otherSign = other.isZero() ? 0 : (other.negative_ ? -1 : 1);
    if (sign != otherSign)
        return sign < otherSign ? -1 : 1;
    if (sign == 0)
        return 0;
    const int64_t adj = adjustedExponent(), otherAdj = other.adjustedExponent();
    int magnitude = 0;
    // A different leading exponent settles the order at once, and no power of ten is computed for
    // exponents that lie far apart.
    if (adj != otherAdj) {
        magnitude = adj < otherAdj ? -1 : 1;
    } else {
        // Same leading exponent: the exponents differ by at most the digit counts.
        const int64_t low = std::min(exponent_, other.exponent_);
        // Both numbers are brought to the lower exponent, so neither power is negative: 15 * 10^2
        // against 1501 * 10^0 compares 1500 with 1501.
        const cpp_int a = coefficient_ * powerOfTen(exponent_ - low);
        const cpp_int b = other.coefficient_ * powerOfTen(other.exponent_ - low);
        magnitude = a.compare(b);
        magnitude = magnitude < 0 ? -1 : (magnitude > 0 ? 1 : 0);
    }
    // The magnitudes were compared without sign; for two negative numbers the larger magnitude is
    // the smaller value.
    return sign * magnitude;
}

int ExactDecimal::compare(double other) const {
    // Must come before fromDouble, which would turn an infinity into zero.
    if (std::isinf(other))
        return other > 0 ? -1 : 1;
    return compare(fromDouble(other));
}

double ExactDecimal::toDouble() const {
    if (isZero())
        return negative_ ? -0.0 : 0.0;
    // Digits and exponent only, no decimal point: immune to the C locale. strtod rounds
    // correctly and saturates to inf or 0 out of range.
    const std::string text =
        (negative_ ? "-" : "") + coefficient_.str() + "e" + std::to_string(exponent_);
    return std::strtod(text.c_str(), nullptr);
}

std::optional<int64_t> ExactDecimal::toInt64() const {
    if (isZero())
        return 0;
    cpp_int whole;
    if (exponent_ >= 0) {
        // From 10^19 on the value exceeds int64_t, whose maximum is about 9.22 * 10^18. Leaving
        // here also limits the power below to 10^18.
        if (adjustedExponent() > 18)
            return std::nullopt;
        whole = coefficient_ * powerOfTen(exponent_);
    } else if (exponent_ + digitCount() < 0) {
        return 0; // below 0.1
    } else {
        // For 2.5 the coefficient 25 is divided by 10, leaving 2 and an exact half, which stays at
        // 2; 3.5 becomes 4.
        const cpp_int divisor = powerOfTen(-exponent_);
        cpp_int remainder;
        boost::multiprecision::divide_qr(coefficient_, divisor, whole, remainder);
        const int half = cpp_int(remainder * 2).compare(divisor);
        if (half > 0 || (half == 0 && bit_test(whole, 0)))
            ++whole;
    }
    // `whole` is a magnitude, and the negative range reaches one further than the positive one.
    const cpp_int limit = cpp_int(std::numeric_limits<int64_t>::max()) + (negative_ ? 1 : 0);
    if (whole > limit)
        return std::nullopt;
    // The magnitude of the lowest int64_t does not fit the type, so that value is returned
    // directly and not negated.
    if (negative_)
        return whole == limit ? std::numeric_limits<int64_t>::min() : -whole.convert_to<int64_t>();
    return whole.convert_to<int64_t>();
}

std::string ExactDecimal::toString() const {
    const std::string sign = negative_ ? "-" : "";
    if (isZero())
        return sign + "0";
    std::string digits = coefficient_.str();
    if (exponent_ >= 0)
        return sign + digits + std::string(size_t(exponent_), '0');
    // The number of digits before the point: 12345 with exponent -3 gives 2 and "12.345", while 5
    // with exponent -3 gives -2 and "0.005".
    const int64_t point = int64_t(digits.size()) + exponent_;
    if (point > 0)
        return sign + digits.insert(size_t(point), ".");
    return sign + "0." + std::string(size_t(-point), '0') + digits;
}

int ExactDecimal::digitCount() const { return isZero() ? 1 : int(coefficient_.str().size()); }

void ExactDecimal::normalise() {
    // Zero divides by ten without remainder forever, so the loop below would not end.
    if (isZero()) {
        exponent_ = 0;
        return;
    }
    cpp_int quotient, remainder;
    for (;;) {
        boost::multiprecision::divide_qr(coefficient_, cpp_int(10), quotient, remainder);
        if (!remainder.is_zero())
            break;
        // Swapping avoids a copy; the old coefficient left in `quotient` is overwritten by the
        // next division. 1500 with exponent 0 ends as 15 with exponent 2.
        coefficient_.swap(quotient);
        ++exponent_;
    }
}
