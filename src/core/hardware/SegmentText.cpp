// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/SegmentText.h"

#include "core/hardware/ReplyFields.h"
#include "core/hardware/ReplyText.h"
#include "core/log/Logging.h"
#include "core/rf/Decimal.h"

namespace {

const vlog::Logger logger(QStringLiteral("Vantrel.Hardware"));

bool beyond(double part) { return part < -MaxValuePart || part > MaxValuePart; }

// No lines, or a refusal among them: the reading fails before any entry is looked at.
bool usable(const QStringList &lines, const QString &part, SegmentReading &reading) {
    if (lines.isEmpty()) {
        reading = SegmentReading::failed(SegmentReading::Failure::NoReply, part);
        return false;
    }
    const QString error = reply_error_line(lines.join(QStringLiteral("\r\n")));
    if (!error.isEmpty()) {
        reading = SegmentReading::failed(SegmentReading::Failure::Refused, part, error);
        return false;
    }
    return true;
}

void markBad(SegmentReading &reading, const QString &part, int entries, const QString &first) {
    reading.failure = SegmentReading::Failure::BadData;
    reading.part = part;
    reading.badEntries = entries;
    reading.reason = first;
}

} // namespace

bool value_in_range(std::complex<double> v) { return !beyond(v.real()) && !beyond(v.imag()); }

bool take_frequency_lines(const QStringList &lines, const QString &part, std::vector<int64_t> &out,
                          SegmentReading &reading) {
    if (!usable(lines, part, reading))
        return false;
    out.clear();
    out.reserve(size_t(lines.size()));
    int bad = 0;
    QString first;
    for (const QString &entry : lines) {
        int64_t hz = 0;
        if (parse_frequency_entry(entry, &hz)) {
            out.push_back(hz);
            continue;
        }
        const QString message = QStringLiteral("Got a non-digit frequency: %1").arg(entry);
        logger.warning(message);
        if (bad++ == 0)
            first = message;
    }
    if (bad == 0)
        return true;
    markBad(reading, part, bad, first);
    return false;
}

bool take_value_lines(const QStringList &lines, const QString &part, bool validate,
                      std::vector<std::complex<double>> &out, SegmentReading &reading) {
    if (!usable(lines, part, reading))
        return false;
    out.clear();
    out.reserve(size_t(lines.size()));
    int bad = 0;
    QString first;
    // Every line is looked at, so the log names each bad one.
    for (const QString &line : lines) {
        const int blank = line.indexOf(QLatin1Char(' '));
        double re = 0, im = 0;
        QString message;
        if (!parse_value_line(line, &re, &im)) {
            message =
                QStringLiteral("An exception occurred reading %1: %2")
                    .arg(part, QStringLiteral("could not convert string to float: '%1'").arg(line));
            logger.exception(message, QString());
        } else if (validate && beyond(re)) {
            message =
                QStringLiteral("Got a non-float data value: %1 (%2)").arg(line, line.left(blank));
            logger.warning(message);
        } else if (validate && beyond(im)) {
            message = QStringLiteral("Got a non-float data value: %1 (%2)")
                          .arg(line, line.mid(blank + 1));
            logger.warning(message);
        } else {
            out.emplace_back(re, im);
            continue;
        }
        if (bad++ == 0)
            first = message;
    }
    if (bad == 0)
        return true;
    markBad(reading, part, bad, first);
    return false;
}

bool check_value_range(const std::vector<std::complex<double>> &values, const QString &part,
                       SegmentReading &reading) {
    int bad = 0;
    QString first;
    for (const std::complex<double> &v : values) {
        if (value_in_range(v))
            continue;
        const QString re = plain_decimal_text(v.real());
        const QString im = plain_decimal_text(v.imag());
        const QString message = QStringLiteral("Got a non-float data value: %1 %2 (%3)")
                                    .arg(re, im, beyond(v.real()) ? re : im);
        logger.warning(message);
        if (bad++ == 0)
            first = message;
    }
    if (bad == 0)
        return true;
    markBad(reading, part, bad, first);
    return false;
}
