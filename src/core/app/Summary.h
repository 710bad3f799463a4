// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>

#include <cstddef>

// The short S11 and S21 summaries beside the markers and the window title, as pure functions of
// the sweep lists so they can be checked without a window.

// Label texts of the S11 summary: "1.5 @ 14.2000MHz" and "-13.979 dB"; both empty when no
// point has a VSWR in (0, 100).
struct S11Summary {
    QString minSwr;
    QString minReturnLoss;
};
S11Summary s11_summary(const DatapointList &s11);
// The point of [begin, end) with the least VSWR below 100 (the first of equals), or null; and
// the summary of that winner.
const Datapoint *s11_best(const Datapoint *begin, const Datapoint *end);
S11Summary s11_summary_of(const Datapoint *best);

// Label texts of the S21 summary: "-3.01 dB @ 14.2000MHz"; both empty for an empty list.
struct S21Summary {
    QString minGain;
    QString maxGain;
};
S21Summary s21_summary(const DatapointList &s21);
// The points of [begin, end) with the least and the greatest gain within ±100 dB (the first of
// equals), or null; and the summary of those winners.
struct S21Extremes {
    const Datapoint *min = nullptr;
    const Datapoint *max = nullptr;
};
S21Extremes s21_extremes(const Datapoint *begin, const Datapoint *end);
S21Summary s21_summary_of(const Datapoint *min, const Datapoint *max);

// "Vantrel 0.2.2-1 (Sweep: <source> @ 101 points, Reference: <source> @ 101 points)"; the
// parts whose source is empty are left out, and the brackets when both are. A sweep that set
// out to measure more than `plannedPoints` > `sweepPoints` reads "Sweep: <source>, partial:
// 1919 of 6060 points".
QString window_title(const QString &baseTitle, const QString &sweepSource, size_t sweepPoints,
                     const QString &referenceSource, size_t referencePoints,
                     qint64 plannedPoints = 0);

// "partial: 1919 of 6060 points"; empty unless fewer points came than were planned.
QString partial_text(qint64 points, qint64 plannedPoints);
