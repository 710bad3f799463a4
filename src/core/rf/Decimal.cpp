#include "rf/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string plain_decimal(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form, then laid out as we want.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const bool negative = sci[0] == '-';
    if (negative)
        sci.erase(0, 1);
    const size_t ePos = sci.find('e');
    std::string digits = sci.substr(0, ePos);
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    if (digits.size() > 1)
        digits.erase(1, 1); // the point after the first digit

    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent <= 15) {
        if (exponent < 0) {
            out += "0.";
            out.append(size_t(-exponent - 1), '0');
            out += digits;
        } else {
            const size_t intLen = size_t(exponent) + 1;
            if (digits.size() <= intLen) {
                out += digits;
                out.append(intLen - digits.size(), '0');
                out += ".0";
            } else {
                out += digits.substr(0, intLen);
                out += '.';
                out += digits.substr(intLen);
            }
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    }
    return out;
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

double round_decimals(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    const std::string text = fixed_decimals(value, decimals);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}
