// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An exact decimal number, sign * coefficient * 10^exponent, for reading SI values. Holds any
// finite double exactly; products are rounded explicitly (roundedToDigits), never implicitly.
class ExactDecimal {
public:
    ExactDecimal() = default; // +0

    // The exact value of a finite double (a double is a dyadic fraction, so it terminates).
    static ExactDecimal fromDouble(double value);
    // Reads [sign] digits [. digits] [e|E [sign] digits], ASCII only, at least one digit.
    // Nothing else is accepted. An absurd exponent saturates at +-10^15.
    static std::optional<ExactDecimal> fromText(std::string_view text);

    ExactDecimal operator*(const ExactDecimal &other) const;
    // Rounded to at most `digits` significant digits, ties to even.
    ExactDecimal roundedToDigits(int digits) const;

    bool isZero() const { return coefficient_.is_zero(); }
    bool isNegative() const { return negative_; } // also true for -0
    // Decimal exponent of the leading digit (0 for zero): 10^a <= |x| < 10^(a+1).
    int64_t adjustedExponent() const;
    // -1, 0 or 1; -0 equals +0.
    int compare(const ExactDecimal &other) const;
    // -1, 0 or 1 against a double, which may be infinite (not NaN).
    int compare(double other) const;

    // The nearest double (ties to even); overflows to +-inf, underflows to +-0.
    double toDouble() const;
    // Rounded to a whole number, ties to even; empty when outside the int64 range.
    std::optional<int64_t> toInt64() const;
    // Exact positional text: "-0.005", "1500", "0".
    std::string toString() const;

private:
    bool negative_ = false;
    boost::multiprecision::cpp_int coefficient_; // >= 0
    int64_t exponent_ = 0;

    int digitCount() const;
    // Strips trailing zero digits of the coefficient into the exponent.
    void normalise();
};
