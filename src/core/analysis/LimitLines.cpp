// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/LimitLines.h"

#include "core/analysis/ChartQuantity.h"
#include "core/files/InputFile.h"
#include "core/rf/Decimal.h"
#include "core/rf/Formatting.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

// Turns limit CSV text into checked segments, writes segments back as CSV, and judges sweep points
// against them. Reading runs from read_limits_file through parse_limits to limits_problem, and the
// first fault found ends it with a message and no segments. check_limits records violations
// segment by segment and, inside a segment, by rising point index; recheck_limits needs that order
// to merge old violations with freshly judged ones. Both use firstIn and breaks, so a point is
// judged alike in a full and a partial check.
const QByteArray kHeader = QByteArrayLiteral("chart,start_hz,stop_hz,lower,upper");
// Far above any real mask (kMaxLimitSegments short rows); a bigger file is refused unread.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// The message text is put in last, so a percent marker inside a cell it cites is not taken for a
// place to fill.
QString lineError(int line, const QString &what) {
    return QStringLiteral("Line %1: %2").arg(line).arg(what);
}

// A frequency cell: a whole number of Hz, 0 or more, written as digits.
std::optional<int64_t> readHz(const QByteArray &cell) {
    bool ok = false;
    const qlonglong v = cell.toLongLong(&ok);
    // A number past the 64-bit range clears ok, as do "1e6" and "1.5", so these give no value just
    // as -1 does.
    if (ok && v >= 0)
        return int64_t(v);
    return std::nullopt;
}

// A value cell: empty for none, else a finite number.
bool readValue(const QByteArray &cell, std::optional<double> *out) {
    // An empty cell is a good cell that means no bound, so it reports success and clears any old
    // value.
    if (cell.isEmpty()) {
        out->reset();
        return true;
    }
    bool ok = false;
    const double v = cell.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

QByteArray unquoted(QByteArray cell) {
    cell = cell.trimmed();
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    // Inside the outer pair, two quotes in a row stand for one.
    if (cell.size() >= 2 && cell.startsWith('"') && cell.endsWith('"'))
        cell = cell.mid(1, cell.size() - 2).replace("\"\"", "\"");
    return cell;
}

// Six significant digits: what a reader compares by eye, not the double's last digits.
QString valueText(double v, const QString &unit) {
    // Six digits keep -3.2 as it is, while 1234567 becomes 1.23457e+06.
    const QString number = std::isinf(v) ? plain_decimal_text(v) : QString::number(v, 'g', 6);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

} // namespace

// Judges every segment by itself first and compares pairs only afterwards, so the overlap test can
// rely on start not being above stop. Returns the first problem found.
QString limits_problem(const LimitSegments &segments, const std::vector<int> &rows) {
    const auto row = [&](size_t i) { return i < rows.size() ? rows[i] : int(i) + 2; };
    for (size_t i = 0; i < segments.size(); ++i) {
        const LimitSegment &s = segments[i];
        if (!find_chart_quantity(s.chart))
            return lineError(row(i), QStringLiteral("no limits for the chart \"%1\"; charts "
                                                    "with limits: %2")
                                         .arg(s.chart, chart_quantity_names().join(", ")));
        // Equal start and stop pass: such a segment covers just the points at that one frequency.
        if (s.startHz > s.stopHz)
            return lineError(row(i), QStringLiteral("the segment is reversed (start %1 Hz "
                                                    "above stop %2 Hz)")
                                         .arg(s.startHz)
                                         .arg(s.stopHz));
        if (!s.lower && !s.upper)
            return lineError(row(i), QStringLiteral("the segment has neither a lower nor an "
                                                    "upper value"));
        if (s.lower && s.upper && *s.lower > *s.upper)
            return lineError(row(i),
                             QStringLiteral("the lower value %1 is above the upper "
                                            "value %2")
                                 .arg(plain_decimal_text(*s.lower), plain_decimal_text(*s.upper)));
    }
    // Segments of one chart may touch (one's stop is the next one's start) but not overlap.
    for (size_t i = 0; i < segments.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            // Each pair is compared once, with the later segment as b, so the message is about the
            // later row and points back to the earlier one. At the row limit of parse_limits this
            // is about 50 million pairs.
            const LimitSegment &a = segments[j], &b = segments[i];
            // The strict comparisons let neighbours touch: 100 to 200 and 200 to 300 pass because
            // 200 < 200 is false, while 150 to 300 overlaps 100 to 200.
            if (a.chart == b.chart && b.startHz < a.stopHz && a.startHz < b.stopHz)
                return lineError(row(i), QStringLiteral("the segment overlaps the one on "
                                                        "line %1")
                                             .arg(row(j)));
        }
    return QString();
}

// Segments gather in a local list and reach the result only at the end, so each early return on a
// fault leaves the result without segments.
LimitFileResult parse_limits(const QByteArray &text) {
    LimitFileResult result;
    LimitSegments segments;
    std::vector<int> rows;
    const QList<QByteArray> lines = text.split('\n');
    bool header = false;
    int lineNumber = 0;
    for (QByteArray line : lines) {
        // Counted before blank lines are skipped, so messages give the line number an editor
        // shows.
        ++lineNumber;
        // Files with Windows line ends leave a carriage return after the split at the newline.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (!header) {
            QByteArray h = line.trimmed();
            // Some editors put a UTF-8 byte order mark before the first character; left in place,
            // it would make the header comparison fail.
            if (h.startsWith("\xEF\xBB\xBF"))
                h = h.mid(3);
            // Spaces are removed before comparing, so "chart, start_hz, ..." is accepted too, but
            // upper and lower case must match.
            if (h.replace(' ', QByteArray()) != kHeader) {
                result.error = lineError(lineNumber, QStringLiteral("the header must be "
                                                                    "\"%1\"")
                                                         .arg(QString::fromLatin1(kHeader)));
                return result;
            }
            header = true;
            continue;
        }
        // Tested before the row is read, so 10000 segments are accepted and the next row that is
        // not blank is refused, whatever it holds.
        if (int(segments.size()) >= kMaxLimitSegments) {
            result.error = lineError(
                lineNumber, QStringLiteral("more than %1 segments").arg(kMaxLimitSegments));
            return result;
        }
        // The split keeps empty cells, so a row ending in "1,2,,5" still has five columns with an
        // empty lower, while one ending in "1,2,5" has four and is refused.
        const QList<QByteArray> cells = line.split(',');
        if (cells.size() != 5) {
            result.error = lineError(
                lineNumber, QStringLiteral("want 5 columns (chart, start_hz, stop_hz, lower, "
                                           "upper), found %1")
                                .arg(cells.size()));
            return result;
        }
        LimitSegment s;
        s.chart = QString::fromUtf8(unquoted(cells[0]));
        const auto start = readHz(cells[1].trimmed());
        const auto stop = readHz(cells[2].trimmed());
        if (!start || !stop) {
            result.error = lineError(
                lineNumber, QStringLiteral("start_hz and stop_hz must be whole numbers of Hz, "
                                           "found \"%1\" and \"%2\"")
                                .arg(files::quote(cells[1].trimmed().toStdString()),
                                     files::quote(cells[2].trimmed().toStdString())));
            return result;
        }
        s.startHz = *start;
        s.stopHz = *stop;
        if (!readValue(cells[3].trimmed(), &s.lower) || !readValue(cells[4].trimmed(), &s.upper)) {
            result.error = lineError(
                lineNumber, QStringLiteral("lower and upper must be numbers or empty, found "
                                           "\"%1\" and \"%2\"")
                                .arg(files::quote(cells[3].trimmed().toStdString()),
                                     files::quote(cells[4].trimmed().toStdString())));
            return result;
        }
        segments.push_back(s);
        // Blank lines make a segment's index differ from its line, so the line is kept at the same
        // index for limits_problem.
        rows.push_back(lineNumber);
    }
    // Reached when there were only blank lines or none. A header with no rows under it is no error
    // and gives an empty list.
    if (!header) {
        result.error = QStringLiteral("The file is empty: it needs the header \"%1\"")
                           .arg(QString::fromLatin1(kHeader));
        return result;
    }
    result.error = limits_problem(segments, rows);
    // ok() looks at the error just set, so the segments are handed over only if the checks across
    // all rows passed.
    if (result.ok())
        result.segments = std::move(segments);
    return result;
}

LimitFileResult read_limits_file(const QString &path) {
    LimitFileResult result;
    // A file of millions of rows is refused at its row past the limit; one of a few huge
    // lines by its size.
    files::FileStart start = files::read_file_start(path, kMaxFileBytes);
    if (!start.error.isEmpty()) {
        result.error = start.error;
        return result;
    }
    if (!start.whole)
        start.bytes.truncate(start.bytes.lastIndexOf('\n') + 1); // no judging a row cut in two
    LimitFileResult parsed = parse_limits(start.bytes);
    // A fault in the part that was read is reported first, since it can name a line. Even a
    // faultless part is refused here, because the rest of the file was not judged.
    if (parsed.ok() && !start.whole) {
        result.error =
            QStringLiteral("The file is larger than %1 bytes: not a limit file").arg(kMaxFileBytes);
        return result;
    }
    return parsed;
}

QByteArray limits_csv(const LimitSegments &segments) {
    QByteArray out = kHeader + '\n';
    // A missing bound becomes an empty cell, which readValue turns back into no bound. The test is
    // on the optional, not on its number, so a bound of 0 is still written.
    const auto value = [](const std::optional<double> &v) {
        return v ? plain_decimal_text(*v).toUtf8() : QByteArray();
    };
    for (const LimitSegment &s : segments)
        out += s.chart.toUtf8() + ',' + QByteArray::number(qlonglong(s.startHz)) + ',' +
               QByteArray::number(qlonglong(s.stopHz)) + ',' + value(s.lower) + ',' +
               value(s.upper) + '\n';
    return out;
}

namespace {
// Whether point `index` of `points` breaks segment k; fills `bad` when it does.
bool breaks(const LimitSegment &s, const ChartQuantity &q, size_t k, const DatapointList &points,
            size_t index, LimitViolation *bad) {
    // `bad` is filled in before the judging, so its content counts only when the result is true.
    const Datapoint &p = points[index];
    const double v = p.finite() ? q.value(p) : std::nan("");
    *bad = {s.chart, int(k), int(index), p.freq, v, 0, false};
    // NaN must be caught first: its comparisons with the bounds are both false, and the point
    // would pass. Infinite values go on to be compared like numbers.
    if (std::isnan(v)) {
        bad->missing = true;
    } else if (s.upper && v > *s.upper) {
        bad->limit = *s.upper;
        bad->above = true;
    } else if (s.lower && v < *s.lower) {
        bad->limit = *s.lower;
    } else {
        // A value equal to a bound is within it, since both comparisons are strict.
        return false;
    }
    return true;
}

// Binary search, so the frequencies must ascend. With points at 100, 200 and 300 and a start of
// 150 it gives 1; if all points lie below the start it gives the list's size.
size_t firstIn(const LimitSegment &s, const DatapointList &points) {
    return size_t(std::lower_bound(points.begin(), points.end(), s.startHz,
                                   [](const Datapoint &p, int64_t f) { return p.freq < f; }) -
                  points.begin());
}
} // namespace

LimitCheck check_limits(const LimitSegments &segments, const DatapointList &s11,
                        const DatapointList &s21) {
    LimitCheck check;
    for (size_t k = 0; k < segments.size(); ++k) {
        const LimitSegment &s = segments[k];
        const ChartQuantity *q = find_chart_quantity(s.chart);
        if (!q)
            continue;
        const DatapointList &points = chart_points(*q, s11, s21);
        for (size_t i = firstIn(s, points); i < points.size() && points[i].freq <= s.stopHz; ++i) {
            // Counted per segment, so a point on the shared edge of two touching segments counts
            // twice.
            ++check.checkedPoints;
            LimitViolation bad;
            if (breaks(s, *q, k, points, i, &bad))
                check.violations.push_back(bad);
        }
    }
    // A check in which no point fell into a segment passes as well; checkedPoints of 0 tells the
    // two cases apart.
    check.pass = check.violations.empty();
    return check;
}

void recheck_limits(const LimitSegments &segments, const DatapointList &s11,
                    const DatapointList &s21, size_t from, size_t to, LimitCheck &check) {
    std::vector<LimitViolation> kept;
    kept.reserve(check.violations.size());
    const auto changed = [&](const LimitViolation &v) {
        return size_t(v.index) >= from && size_t(v.index) < to;
    };
    // Counted anew from the segment ranges, because the lists may have changed length.
    check.checkedPoints = 0;
    // Runs once through the old violations, matching them by segment number, so `segments` must be
    // the list the earlier check used. Segments skipped for an unknown chart have no violations to
    // step over.
    size_t next = 0; // the old violations, in segment order
    for (size_t k = 0; k < segments.size(); ++k) {
        const LimitSegment &s = segments[k];
        const ChartQuantity *q = find_chart_quantity(s.chart);
        if (!q)
            continue;
        const DatapointList &points = chart_points(*q, s11, s21);
        const size_t first = firstIn(s, points);
        // The first point past the stop, so end - first is the number of points in the segment
        // without visiting them.
        const size_t end =
            size_t(std::upper_bound(points.begin() + long(first), points.end(), s.stopHz,
                                    [](int64_t f, const Datapoint &p) { return f < p.freq; }) -
                   points.begin());
        check.checkedPoints += int(end - first);
        // The segment's old violations before the change, the changed points judged again,
        // then its old violations after the change.
        for (; next < check.violations.size() && check.violations[next].segment == int(k) &&
               size_t(check.violations[next].index) < from;
             ++next)
            kept.push_back(check.violations[next]);
        // Only changed points inside the segment are judged: if it covers points 10 to 19 and 15
        // to 29 changed, these are 15 to 19.
        for (size_t i = std::max(first, from); i < std::min(end, to); ++i) {
            LimitViolation bad;
            if (breaks(s, *q, k, points, i, &bad))
                kept.push_back(bad);
        }
        // Old violations of changed points are dropped, as those points were just judged. The test
        // against `end` drops those whose points are no longer in the segment, as after a list got
        // shorter. With 15 to 17 changed and old violations at 12, 16 and 19, the first loop keeps
        // 12 and this one 19.
        for (; next < check.violations.size() && check.violations[next].segment == int(k); ++next)
            if (!changed(check.violations[next]) && size_t(check.violations[next].index) < end)
                kept.push_back(check.violations[next]);
    }
    // The old list is read until the last segment is done, so it is replaced only here.
    check.violations = std::move(kept);
    check.pass = check.violations.empty();
}

QString violation_text(const LimitViolation &v) {
    const ChartQuantity *q = find_chart_quantity(v.chart);
    const QString unit = q ? q->unit : QString();
    const QString where = v.chart + QStringLiteral(": ") + format_frequency(double(v.freqHz));
    // A missing point has NaN as its value and no limit set, so it returns before either is
    // printed.
    if (v.missing)
        return where + QStringLiteral(": no value (a missing point)");
    return where + QStringLiteral(": ") + valueText(v.value, unit) +
           (v.above ? QStringLiteral(" above the upper limit ")
                    : QStringLiteral(" below the lower limit ")) +
           valueText(v.limit, unit);
}
