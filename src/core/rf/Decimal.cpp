// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rf/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Converts doubles to decimal text and back without depending on the C locale. The shortest form
// is laid out by plain_decimal_to in a buffer of the caller's, and the string versions wrap it.
// The fixed forms share fixed_decimals, and round_decimals rounds by writing such a text and
// reading it back. read_double accepts a number only when it fills the whole text, and asks
// leading_exponent which way a number left the range of a double.
char *plain_decimal_to(char *out, double value) {
    // Copies without a terminator and moves the end forward, so callers must use the returned
    // pointer as the end of the text.
    auto put = [&out](const char *text, size_t n) {
        std::memcpy(out, text, n);
        out += n;
    };
    if (std::isnan(value)) {
        put("nan", 3);
        return out;
    }
    if (std::isinf(value)) {
        if (value < 0)
            *out++ = '-';
        put("inf", 3);
        return out;
    }

    // Shortest round-trip digits in scientific form ("-1.2345e-05"), then laid out as we want.
    char sci[32];
    const char *p = sci;
    const char *const last =
        std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    if (*p == '-') {
        *out++ = '-';
        ++p;
    }
    // The shortest round-trip form has at most 17 significant digits.
    char digits[24];
    size_t count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    ++p; // the 'e'
    const bool negativeExponent = *p == '-';
    ++p; // its sign, always written
    int magnitude = 0;
    for (; p < last; ++p)
        magnitude = magnitude * 10 + (*p - '0');
    const int exponent = negativeExponent ? -magnitude : magnitude;

    if (exponent >= -4 && exponent <= 15) {
        // For 0.00123 the digits are 123 and the exponent is -3, so two zeros follow "0." before
        // the digits.
        if (exponent < 0) {
            put("0.", 2);
            for (int i = 0; i < -exponent - 1; ++i)
                *out++ = '0';
            put(digits, count);
        } else {
            const size_t intLen = size_t(exponent) + 1;
            // The digits end before the units place: 1500 has the digits 15 and intLen 4, so two
            // zeros are filled in, then ".0".
            if (count <= intLen) {
                put(digits, count);
                for (size_t i = count; i < intLen; ++i)
                    *out++ = '0';
                put(".0", 2);
            } else {
                // The point falls within the digits: 12.5 has the digits 125 and intLen 2.
                put(digits, intLen);
                *out++ = '.';
                put(digits + intLen, count - intLen);
            }
        }
    } else {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            put(digits + 1, count - 1);
        }
        *out++ = 'e';
        *out++ = negativeExponent ? '-' : '+';
        // Pads the exponent to two digits, as to_chars writes an integer without leading zeros: 5
        // becomes "05".
        if (magnitude < 10)
            *out++ = '0';
        out = std::to_chars(out, out + 4, magnitude).ptr;
    }
    return out;
}

std::string plain_decimal(double value) {
    char buf[kPlainDecimalMaxChars];
    // The buffer is not terminated, so the string is built from its two ends.
    return std::string(buf, plain_decimal_to(buf, value));
}

QString plain_decimal_text(double value) { return QString::fromStdString(plain_decimal(value)); }

std::string fixed_decimals(double value, int decimals) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // to_chars rounds the exact binary value correctly (ties to even) and, unlike printf,
    // ignores the C locale that Qt sets from the environment (a "," point in de_DE).
    decimals = std::max(decimals, 0);
    std::string out(size_t(decimals) + 330, '\0'); // 309 integer digits, sign, point
    const auto res = std::to_chars(out.data(), out.data() + out.size(), value,
                                   std::chars_format::fixed, decimals);
    out.resize(size_t(res.ptr - out.data()));
    return out;
}

QString fixed_decimals_text(double value, int decimals) {
    return QString::fromStdString(fixed_decimals(value, decimals));
}

QString shown_decimals_text(double value, int decimals) {
    std::string text = fixed_decimals(value, decimals);
    // The sign goes only when nothing but zeros and the point follow it: "-0.000" loses it,
    // "-0.001" keeps it.
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return QString::fromStdString(text);
}

double round_decimals(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    // Scaling by a power of ten would add a rounding of its own. The text is rounded from the
    // exact binary value: 2.675 is stored slightly below that, so two decimals give 2.67.
    const std::string text = fixed_decimals(value, decimals);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

namespace {

// The decimal exponent of the first non-zero digit of a number text ("0.05e3" gives 1); false
// for a text of zero digits only.
bool leading_exponent(std::string_view text, long long *exponent) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // `first` is the index of the first non-zero digit among all digits, point not counted. For
    // "0.05e3", integerDigits is 1, first is 2 and e is 3, giving 1 - 1 - 2 + 3 = 1.
    long long integerDigits = 0, digits = 0, first = -1;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (c != '0' && first < 0)
            first = digits;
        ++digits;
        if (!point)
            ++integerDigits;
    }
    if (first < 0)
        return false;
    long long e = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        // The cap keeps e * 10 within long long however many exponent digits the text has.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            e = std::min(e * 10 + (text[i] - '0'), 1000000000LL);
        if (negative)
            e = -e;
    }
    *exponent = integerDigits - 1 - first + e;
    return true;
}

} // namespace

bool read_double(std::string_view text, double *out) {
    const char *last = text.data() + text.size();
    double value = 0;
    const auto res = std::from_chars(text.data(), last, value);
    // Refuses trailing characters, and a leading '+', which from_chars does not take. Empty text
    // passes this test, its start being its end, and is refused by the error code below.
    if (res.ptr != last)
        return false;
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small with the same code, so the exponent of the
        // leading digit decides: "25e-400" gives -399 and reads as zero, "1e400" gives 400 and
        // reads as infinity.
        long long exponent = 0;
        const bool negative = !text.empty() && text[0] == '-';
        if (!leading_exponent(text, &exponent) || exponent < 0)
            value = negative ? -0.0 : 0.0;
        else
            value = negative ? -HUGE_VAL : HUGE_VAL;
    } else if (res.ec != std::errc()) {
        return false;
    }
    *out = value;
    return true;
}
