// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/SegmentReading.h"

#include <QByteArray>
#include <QStringList>

#include <complex>
#include <vector>

// Turning the text lines of one reply into the numbers of a segment reading. Each returns false
// with `reading`'s failure set (and the bad entries logged) when the lines are not what they
// should be: none at all, a refusal, or entries that are not numbers.

// The range check of received values: a part beyond 9.5 either way is no reflection or
// transmission the analyser measures.
constexpr double MaxValuePart = 9.5;
// True when both parts lie within +-MaxValuePart (a NaN passes: it is no out-of-range number).
bool value_in_range(std::complex<double> v);

// One frequency a line, in Hz.
bool take_frequency_lines(const QStringList &lines, const QString &part, std::vector<int64_t> &out,
                          SegmentReading &reading);
// One "re im" a line; with `validate`, values beyond MaxValuePart make the reply bad.
bool take_value_lines(const QStringList &lines, const QString &part, bool validate,
                      std::vector<std::complex<double>> &out, SegmentReading &reading);
// The reply of a "scan" with an output mask of frequency, S11 and S21: one line a point, the
// five fields each followed by a blank. Any other count of lines or fields is bad data.
bool take_scan_lines(const QStringList &lines, int points, bool validate, SegmentReading &reading);
// The binary reply of a scan (mask 0x8F): u16 mask, u16 points, then each point's u32
// frequency and four f32, little-endian. A header that does not match the request or a block of
// another length is a damaged reading.
constexpr int BinaryScanMask = 0x8F;
constexpr int BinaryPointBytes = 20;
bool take_binary_scan(const QByteArray &block, int points, bool validate, SegmentReading &reading);

// The range check alone, on values that came without text (their decimal text is logged).
bool check_value_range(const std::vector<std::complex<double>> &values, const QString &part,
                       SegmentReading &reading);
