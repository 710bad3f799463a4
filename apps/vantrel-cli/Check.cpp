// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Files.h"

#include "core/analysis/ChartQuantity.h"
#include "core/analysis/LimitLines.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace cli {

// Compares a Touchstone file with limit lines and reports the verdict through both the output and
// the exit code. The limit file is read first, then the measurement, and each segment's need for
// S21 is tested before check_limits runs on all of them together. The violations it returns are
// printed one per line or as JSON objects. A FAIL is a normal result and is returned, while
// unreadable input is thrown as a failure, so scripts can tell the two apart.
int runCheck(const QStringList &args) {
    CommandParser p(QStringLiteral("check"),
                    QStringLiteral("Checks a Touchstone file against limit lines: prints PASS, or "
                                   "FAIL and every point outside its limits."));
    p.addPositional(QStringLiteral("FILE"), QStringLiteral("the Touchstone file (- for stdin)"));
    p.addOption(QStringLiteral("limits"),
                QStringLiteral("the limit lines, a CSV file with the header "
                               "chart,start_hz,stop_hz,lower,upper"),
                QStringLiteral("LIMITS.csv"));
    p.addOption(QStringLiteral("json"),
                QStringLiteral("print the result as JSON: result (PASS or FAIL), "
                               "checked_points and violations"));
    addLenientOption(p);
    p.setEpilogue(QStringLiteral(
                      "Each row is one segment of one chart, named as the chart menu lists it\n"
                      "(%1); lower or upper\n"
                      "may be empty, values are in the chart's unit (dB, degrees, ohms, F, H).\n"
                      "Every point from start_hz to stop_hz (both included) must lie within the\n"
                      "segment's values; a missing point fails.\n"
                      "Exit codes: 0 PASS, 4 FAIL, 1 a file that cannot be read (the limit file's\n"
                      "message names the line), 2 usage error.")
                      .arg(chart_quantity_names().join(QStringLiteral(", "))));
    p.parse(args, 1);
    const QString limitsPath = p.required(QStringLiteral("limits"));
    // Read before the measurement, so an error in the limits is reported without consuming
    // standard input.
    const LimitFileResult limits = read_limits_file(limitsPath);
    if (!limits.ok())
        failure(QStringLiteral("%1: %2").arg(limitsPath, limits.error));
    const QString path = p.positionals().at(1);
    const TouchstoneData data = readTouchstone(path, lenient(p), false, true);
    // A transmission chart cannot be checked on a one-port file. Ending with a failure keeps this
    // apart from a FAIL verdict, which would suggest that measured points broke the limit. The
    // lookup's result is used directly, so each segment's chart name must be a known one by now.
    for (const LimitSegment &s : limits.segments)
        if (find_chart_quantity(s.chart)->transmission && data.s21.empty())
            failure(QStringLiteral("%1: the limits of \"%2\" need S21, and the file has none")
                        .arg(path, s.chart));

    const LimitCheck check = check_limits(limits.segments, data.s11, data.s21);
    if (p.isSet(QStringLiteral("json"))) {
        QJsonArray violations;
        // A missing point has no limit it crossed, so its limit is null and its side is "missing";
        // otherwise the side names the bound that was passed, "upper" when the value lies above
        // it. The missing flag must be tested before above.
        for (const LimitViolation &v : check.violations)
            violations.append(QJsonObject{
                {QStringLiteral("chart"), v.chart},
                {QStringLiteral("frequency_hz"), double(v.freqHz)},
                {QStringLiteral("value"), jsonNumber(v.value)},
                {QStringLiteral("limit"), v.missing ? QJsonValue() : QJsonValue(v.limit)},
                {QStringLiteral("side"), v.missing ? QStringLiteral("missing")
                                         : v.above ? QStringLiteral("upper")
                                                   : QStringLiteral("lower")},
                {QStringLiteral("text"), violation_text(v)}});
        printJson(QJsonObject{{QStringLiteral("result"), check.pass ? "PASS" : "FAIL"},
                              {QStringLiteral("checked_points"), check.checkedPoints},
                              {QStringLiteral("violations"), violations}});
    } else {
        std::printf("%s\n", check.pass ? "PASS" : "FAIL");
        for (const LimitViolation &v : check.violations)
            std::printf("%s\n", violation_text(v).toLocal8Bit().constData());
    }
    std::fflush(stdout);
    // The verdict becomes the exit code, so a script can act on it without reading the output.
    return check.pass ? Success : LimitFail;
}

} // namespace cli
