// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweep/SweepFields.h"

#include "core/rf/RFTools.h"

#include <algorithm>
#include <cmath>

namespace {
// Nearest whole Hz, ties to even (the default rounding mode). Sweep frequencies stay far
// below 2^53, so the halves are exact in a double.
int64_t round_half_even(double hz) { return int64_t(std::nearbyint(hz)); }
} // namespace

std::optional<CenterSpan> center_span_from(int64_t startHz, int64_t stopHz) {
    // Checked first: with -1 (no frequency) the difference could leave the int64 range.
    if (startHz < 0 || stopHz < 0 || stopHz < startHz)
        return std::nullopt;
    // Both non-negative: the sum is taken as doubles, never as overflowing integers.
    return CenterSpan{round_half_even((double(startHz) + double(stopHz)) / 2.0), stopHz - startHz};
}

std::optional<StartStop> start_stop_from(int64_t centerHz, int64_t spanHz) {
    if (centerHz < 0 || spanHz < 0)
        return std::nullopt;
    const double start = double(centerHz) - double(spanHz) / 2.0;
    const double stop = double(centerHz) + double(spanHz) / 2.0;
    // 2^63 as a double: a stop at or beyond it has no int64 value (converting would be
    // undefined), so it leaves the fields as they are. A start of -0.5 rounds to 0, so the
    // sign is tested after rounding.
    constexpr double kInt64Limit = 9223372036854775808.0;
    if (stop >= kInt64Limit)
        return std::nullopt;
    const int64_t startHz = round_half_even(start);
    const int64_t stopHz = round_half_even(stop);
    if (startHz < 0)
        return std::nullopt;
    return StartStop{startHz, stopHz};
}

bool is_digits(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

std::optional<QString> step_label_text(int64_t spanHz, const QString &segments, int points) {
    if (spanHz < 0 || !is_digits(segments))
        return std::nullopt;
    // A double holds any digit string the user may type without overflow.
    const double n = segments.toDouble();
    if (!(n > 0))
        return std::nullopt;
    return RFTools::formatShortFrequency(double(spanHz) / (n * double(std::max(2, points)) - 1.0)) +
           QStringLiteral("/step");
}
