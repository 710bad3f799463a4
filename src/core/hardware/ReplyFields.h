// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

// Reading the analyser's reply lines: one frequency per line, and the two numbers of a value line.

// A frequency entry: the digits 0 to 9 only, at least one, and a whole number of Hz that fits
// in 64 bits. False for anything else.
bool parse_frequency_entry(const QString &text, int64_t *out);

// One field of a value line: a decimal floating-point number, the whole field, with at most
// one sign; "nan" and "inf" included; a decimal comma reads as a point. A number beyond a double's
// range reads as an infinity of its sign, one too small for it as zero. False when the field is not
// such a number.
bool parse_value_field(const QString &field, double *out);

// A value line: two fields as parse_value_field reads them, separated by exactly one blank,
// with no other blank. False for anything else.
bool parse_value_line(const QString &line, double *re, double *im);
