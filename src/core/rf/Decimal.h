// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>
#include <string_view>

// Plain decimal text: the shortest digits that read back to the same double, positional for
// decimal exponents -4..15 with at least one decimal ("1.0", "0.0001"), else scientific
// ("1e-05", "1.5e+16"); "inf", "-inf", "nan".
std::string plain_decimal(double value);
// The same text written at `out` (room for kPlainDecimalMaxChars needed), without allocating;
// returns the end of what was written.
constexpr int kPlainDecimalMaxChars = 32;
char *plain_decimal_to(char *out, double value);
QString plain_decimal_text(double value);

// Exactly `decimals` decimals, correctly rounded on the exact binary value (ties to even),
// keeping the sign of values that round to zero ("-0.000").
std::string fixed_decimals(double value, int decimals);
QString fixed_decimals_text(double value, int decimals);
// The same for display: a value that rounds to zero reads "0.000", never "-0.000".
QString shown_decimals_text(double value, int decimals);

// The double nearest to `value` rounded to `decimals` decimals (ties to even on the exact value).
double round_decimals(double value, int decimals);

// Reads the whole of `text` as a decimal floating-point number as std::from_chars does, except
// that a number too small for a double reads as a zero of its sign and one too large as an
// infinity of its sign, as strtod and every other number parser read them ("1e-400" is 0).
// False when the text is not a number.
bool read_double(std::string_view text, double *out);
