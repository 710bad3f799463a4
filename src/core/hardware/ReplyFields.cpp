// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/ReplyFields.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <limits>

// For a well-formed decimal number out of a double's range: true when its magnitude is too
// large, false when too small. The order of magnitude is that of the first significant digit
// plus the exponent.
namespace {

bool exceedsDouble(const char *begin, const char *end) {
    if (*begin == '-')
        ++begin;
    const char *e = std::find_if(begin, end, [](char c) { return c == 'e' || c == 'E'; });
    bool seenPoint = false, seenDigit = false;
    long long intDigits = 0, leadingFractionZeros = 0;
    for (const char *p = begin; p != e; ++p) {
        if (*p == '.') {
            seenPoint = true;
        } else if (!seenPoint) {
            if (seenDigit || *p != '0') {
                seenDigit = true;
                ++intDigits;
            }
        } else if (!seenDigit) {
            if (*p == '0')
                ++leadingFractionZeros;
            else
                seenDigit = true;
        }
    }
    // Order of magnitude of the first significant digit, before the exponent.
    const long long order = intDigits > 0 ? intDigits - 1 : -(leadingFractionZeros + 1);
    long long exponent = 0;
    if (e != end) {
        const char *p = e + 1;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        // Leading zeros count for nothing ("1e0000000000000000000400" is 1e400).
        while (p != end && *p == '0')
            ++p;
        // Digits beyond the first eighteen only make the exponent more extreme.
        for (int digits = 0; p != end && digits < 18; ++p, ++digits)
            exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    return order + exponent > 0;
}

} // namespace

bool parse_frequency_entry(const QString &text, int64_t *out) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const QByteArray bytes = text.toLatin1();
    const auto res = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), *out);
    return res.ec == std::errc() && res.ptr == bytes.constData() + bytes.size();
}

bool parse_value_field(const QString &field, double *out) {
    QByteArray bytes = field.toLatin1();
    // Firmware set to write a decimal comma: the blank between the fields keeps it unambiguous.
    if (bytes.count(',') == 1 && !bytes.contains('.'))
        bytes.replace(',', '.');
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // from_chars takes no plus sign; after one, a second sign is not a number.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '-' || *begin == '+'))
            return false;
    }
    if (begin == end)
        return false;
    const auto res = std::from_chars(begin, end, *out);
    if (res.ptr != end)
        return false;
    if (res.ec == std::errc())
        return true;
    if (res.ec != std::errc::result_out_of_range)
        return false;
    const int sign = *begin == '-' ? -1 : 1;
    *out = exceedsDouble(begin, end) ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
    return true;
}

bool parse_value_line(const QString &line, double *re, double *im) {
    const int blank = line.indexOf(QLatin1Char(' '));
    return blank > 0 && line.indexOf(QLatin1Char(' '), blank + 1) < 0 &&
           parse_value_field(line.left(blank), re) && parse_value_field(line.mid(blank + 1), im);
}
