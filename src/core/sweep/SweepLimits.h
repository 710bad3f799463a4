// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

// The limits a sweep's settings are checked against before anything is sent to the analyser,
// shared by the window (through the sweep worker) and vantrel-cli. Each check gives the message
// for the user, or an empty text when the value may be swept.
namespace sweep_limits {

// A run of this many segments already takes hours; far more would never end.
constexpr int kMaxSegments = 10000;
// Readings averaged per segment: each is kept until the segment is averaged.
constexpr int kMaxAverages = 1000;

// "lower-case m means milli: did you mean 14.05MHz?" when `text` gives a frequency in
// millihertz ("14.05mhz", "5m"); empty otherwise.
QString milli_hint(const QString &text);

// A start or stop frequency below 1 Hz (`text` as typed, `hz` as read; a minus sign reads as
// 0): "Start 14.05mhz is below 1 Hz (lower-case m means milli: did you mean 14.05MHz?)".
// `name` is "Start" or "Stop".
QString below_one_hz(const QString &name, const QString &text, int64_t hz);

// More segments than kMaxSegments.
QString too_many_segments(qint64 segments);

// start < stop whose span leaves a step below 1 Hz between the `points` points of each of
// `segments` segments (the grid needs whole Hz): "1 MHz to 1.01 MHz is too narrow for 100
// segments of 101 points ...".
QString step_below_one_hz(int64_t startHz, int64_t stopHz, int segments, int points = 101);

} // namespace sweep_limits
