// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The arithmetic that keeps the start/stop and centre/span sweep fields consistent. All
// frequencies in whole Hz; -1 stands for a field that does not hold a frequency.

struct CenterSpan {
    int64_t center;
    int64_t span;
};
// Centre and span of start..stop; nothing when any value is negative.
std::optional<CenterSpan> center_span_from(int64_t startHz, int64_t stopHz);

struct StartStop {
    int64_t start;
    int64_t stop;
};
// Start and stop around centre; nothing when an input or a result is negative.
std::optional<StartStop> start_stop_from(int64_t centerHz, int64_t spanHz);

// "290.0kHz/step" for a span split into `segments` sweeps of `points` points; nothing when the
// span is negative or the segment text is not a positive whole number of digits only.
std::optional<QString> step_label_text(int64_t spanHz, const QString &segments, int points = 101);

// True when the text is one or more of the digits 0-9 and nothing else.
bool is_digits(const QString &text);
