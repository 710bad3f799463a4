// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Limit lines: per chart, frequency segments with an upper and/or lower value in the chart's
// unit (see ChartQuantity), checked against every sweep. Their file is a small CSV with the
// header "chart,start_hz,stop_hz,lower,upper"; an empty lower or upper means none.

struct LimitSegment {
    QString chart; // the chart's name as the chart grid lists it
    int64_t startHz = 0;
    int64_t stopHz = 0;
    std::optional<double> lower;
    std::optional<double> upper;
};
using LimitSegments = std::vector<LimitSegment>;

// Most segments a file may hold; a longer file is refused rather than read without end.
constexpr int kMaxLimitSegments = 10000;

struct LimitFileResult {
    LimitSegments segments; // empty unless the whole file was good
    QString error;          // "Line 3: ..."; empty when the file was read whole
    bool ok() const { return error.isEmpty(); }
};

// Reads limit CSV text. Any fault (a missing column, a value that is not a finite number, an
// unknown chart, a reversed segment, segments of one chart that overlap, too many rows) gives
// an error naming the line and no segments at all.
LimitFileResult parse_limits(const QByteArray &text);
// Reads the file at `path` the same way (a file far too big is refused before reading).
LimitFileResult read_limits_file(const QString &path);
// The CSV text of the segments (numbers as plain decimal text, Hz as integers).
QByteArray limits_csv(const LimitSegments &segments);
// Why these segments cannot be used together, or empty: the checks of parse_limits after the
// rows were read; `rows` gives each segment's line for the message (1-based), may be empty.
QString limits_problem(const LimitSegments &segments, const std::vector<int> &rows = {});

struct LimitViolation {
    QString chart;
    int segment = 0; // index into the segments checked
    int index = 0;   // point index in the list the chart reads
    int64_t freqHz = 0;
    double value = 0;
    double limit = 0;
    bool above = false;   // above the upper limit, else below the lower
    bool missing = false; // no value at the point
};

struct LimitCheck {
    bool pass = true;
    int checkedPoints = 0; // points that fell into a segment
    std::vector<LimitViolation> violations;
};

// Every point inside a segment (start and stop included) must lie within its bounds; a
// missing point there fails. Segments of charts without a quantity are skipped.
LimitCheck check_limits(const LimitSegments &segments, const DatapointList &s11,
                        const DatapointList &s21);
// The check of lists that differ from those `check` was made of only in points [from, to)
// (points from the old end on are among them), made again for those points alone. The lists'
// frequencies ascend.
void recheck_limits(const LimitSegments &segments, const DatapointList &s11,
                    const DatapointList &s21, size_t from, size_t to, LimitCheck &check);
// One line for a violation: "S21 Gain: 150MHz: -3.2 dB below the lower limit -3 dB".
QString violation_text(const LimitViolation &violation);
