// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Decimal.h"

#include <charconv>
#include <string_view>
#include <system_error>

// Number fields of Touchstone files, read without allocating. Both accept one leading '+'
// ("+8.18e-01"), which std::from_chars alone refuses, and require the whole field to match.
namespace touchstone_text {

inline std::string_view without_plus(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

// A decimal floating-point field ("1.5", "-3e-05", "inf", "nan"); "1e-400" reads as 0.
inline bool parse_double(std::string_view text, double *out) {
    return read_double(without_plus(text), out);
}

// A whole number field ("50", "-3") that fits an int.
inline bool parse_int(std::string_view text, int *out) {
    text = without_plus(text);
    const char *last = text.data() + text.size();
    const auto res = std::from_chars(text.data(), last, *out);
    return res.ec == std::errc() && res.ptr == last;
}

} // namespace touchstone_text
