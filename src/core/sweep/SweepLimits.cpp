// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweep/SweepLimits.h"

#include "core/rf/RFTools.h"

#include <QRegularExpression>

#include <algorithm>

namespace sweep_limits {

// Only a lower-case "m" matches, so "5m" and "14.05mhz" get a hint while "14.05MHz" does not; a
// leading minus sign does not match either.
QString milli_hint(const QString &text) {
    // A number followed by "m" alone or by "m" and any spelling of "hz".
    static const QRegularExpression milli(
        QStringLiteral("^\\s*([+]?[0-9]*\\.?[0-9]+(?:[eE][+-]?[0-9]+)?)\\s*m(?:[hH][zZ])?\\s*$"));
    const QRegularExpressionMatch m = milli.match(text);
    if (!m.hasMatch())
        return QString();
    return QStringLiteral("lower-case m means milli: did you mean %1MHz?").arg(m.captured(1));
}

QString below_one_hz(const QString &name, const QString &text, int64_t hz) {
    if (hz >= 1)
        return QString();
    QString message = QStringLiteral("%1 %2 is below 1 Hz").arg(name, text.trimmed());
    // Empty for text such as "0", which then gets the plain message without brackets.
    const QString hint = milli_hint(text);
    if (!hint.isEmpty())
        message += QStringLiteral(" (%1)").arg(hint);
    return message;
}

QString too_many_segments(qint64 segments) {
    // Only the upper bound is checked here: a count of zero or less passes.
    if (segments <= kMaxSegments)
        return QString();
    return QStringLiteral("%1 segments are too many: at most %2 can be swept")
        .arg(segments)
        .arg(kMaxSegments);
}

QString step_below_one_hz(int64_t startHz, int64_t stopHz, int segments, int points) {
    // The grid's step is span / (points * segments - 1), in whole Hz.
    const int64_t span = stopHz - startHz;
    // Fewer than 2 points count as 2, so a segment has at least one gap.
    const int64_t perSegment = std::max(2, points);
    const int64_t total = perSegment * int64_t(segments);
    // 100 segments of 101 points make 10100 points with 10099 gaps, so 10099 Hz is the narrowest
    // span that passes.
    if (segments < 1 || span <= 0 || span >= total - 1)
        return QString();
    // The largest n with n * perSegment - 1 <= span: 10000 Hz at 101 points gives 10001 / 101,
    // rounded down to 99 segments.
    const int64_t fit = (span + 1) / perSegment;
    const QString advice =
        fit >= 1 ? QStringLiteral("at most %1 segment%2 fit")
                       .arg(fit)
                       .arg(fit == 1 ? QString() : QStringLiteral("s"))
                 : QStringLiteral("one segment needs a span of at least %1 Hz").arg(perSegment - 1);
    return QStringLiteral("%1 to %2 is too narrow for %3 segment%4 of %5 points: the step "
                          "between points would fall below 1 Hz (%6)")
        .arg(RFTools::formatFrequency(double(startHz)), RFTools::formatFrequency(double(stopHz)))
        .arg(segments)
        .arg(segments == 1 ? QString() : QStringLiteral("s"))
        .arg(perSegment)
        .arg(advice);
}

} // namespace sweep_limits
