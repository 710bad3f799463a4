// SPDX-License-Identifier: GPL-3.0-or-later
#include "SweepChecks.h"

#include "core/hardware/NanoVNA_V2.h"
#include "core/sweep/SweepLimits.h"

namespace cli {
namespace {

// The frequency of --NAME, at least 1 Hz; -1 when the option is empty.
int64_t checkedFrequency(const CommandParser &p, const QString &name) {
    // An empty text covers both a missing option and one given without a value, and it returns
    // before any parsing, so -1 is never measured against the 1 Hz limit.
    const QString text = p.value(name);
    if (text.isEmpty())
        return -1;
    const int64_t hz = p.frequency(name);
    const QString problem = sweep_limits::below_one_hz(QStringLiteral("--") + name, text, hz);
    if (!problem.isEmpty())
        usageError(QStringLiteral("sweep: %1").arg(problem));
    return hz;
}

} // namespace

// The texts are kept as typed in the result, while the parsed numbers serve the checks here. The
// step check comes last because it needs the range, the segments and the points together.
SweepRequest checkedSweepRequest(const CommandParser &p) {
    SweepRequest r;
    r.start = p.value(QStringLiteral("start"));
    r.stop = p.value(QStringLiteral("stop"));
    const int64_t start = checkedFrequency(p, QStringLiteral("start"));
    const int64_t stop = checkedFrequency(p, QStringLiteral("stop"));
    // Equal ends are refused too. A missing end is -1 and skips the comparison, so giving just one
    // end is no error here.
    if (start >= 0 && stop >= 0 && start >= stop)
        usageError(
            QStringLiteral("sweep: --start (%1) must be below --stop (%2)").arg(r.start, r.stop));
    if (p.isSet(QStringLiteral("segments"))) {
        bool ok = false;
        // Read as 64 bits first, so a count too large for an int still gets the message about the
        // limit. Text that is no number leaves ok false and goes to wholeNumber alone.
        const qint64 segments = p.value(QStringLiteral("segments")).toLongLong(&ok);
        if (ok) {
            const QString tooMany = sweep_limits::too_many_segments(segments);
            if (!tooMany.isEmpty())
                usageError(QStringLiteral("sweep: --segments: %1").arg(tooMany));
        }
        r.segments = p.wholeNumber(QStringLiteral("segments"), 1);
    }
    // "max": the most the connected board sweeps, known once it is asked.
    if (p.value(QStringLiteral("points-per-segment")) == QLatin1String("max"))
        r.points = 0;
    else if (p.isSet(QStringLiteral("points-per-segment")))
        r.points = p.wholeNumber(QStringLiteral("points-per-segment"), VNA::DefaultSegmentPoints);
    // The 0 that stands for "max" passes this test.
    if (r.points > NanoVNA_V2::Plus4SegmentPoints)
        usageError(QStringLiteral("sweep: --points-per-segment: want at most %1, got %2")
                       .arg(NanoVNA_V2::Plus4SegmentPoints)
                       .arg(r.points));
    // The requested segment size: the analyser is not asked before the check.
    if (start >= 0 && stop >= 0 && r.points > 0) {
        // With "max" or a missing end there is no step to work out yet, so those requests leave
        // without this check.
        const QString narrow = sweep_limits::step_below_one_hz(start, stop, r.segments, r.points);
        if (!narrow.isEmpty())
            usageError(QStringLiteral("sweep: %1").arg(narrow));
    }
    return r;
}

int checkedAverages(const CommandParser &p) {
    // Text that is no number gives 0 here, which passes the limit and is left for wholeNumber to
    // judge.
    const qint64 averages = p.value(QStringLiteral("average")).toLongLong();
    if (averages > sweep_limits::kMaxAverages)
        usageError(QStringLiteral("sweep: --average: at most %1 readings per segment, got '%2'")
                       .arg(sweep_limits::kMaxAverages)
                       .arg(p.value(QStringLiteral("average"))));
    return p.wholeNumber(QStringLiteral("average"), 1);
}

} // namespace cli
