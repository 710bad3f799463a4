// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/SegmentText.h"

#include "core/hardware/ReplyFields.h"
#include "core/hardware/ReplyText.h"
#include "core/log/Logging.h"
#include "core/rf/Decimal.h"

#include <cstring>

namespace {

const vlog::Logger logger(QStringLiteral("Vantrel.Hardware"));

// Exactly 9.5 is still within the range. A NaN fails both comparisons and so is not beyond.
bool beyond(double part) { return part < -MaxValuePart || part > MaxValuePart; }

// No lines, or a refusal among them: the reading fails before any entry is looked at.
bool usable(const QStringList &lines, const QString &part, SegmentReading &reading) {
    if (lines.isEmpty()) {
        // The assignment replaces the whole reading, so numbers it held from an earlier part are
        // gone as well.
        reading = SegmentReading::failed(SegmentReading::Failure::NoReply, part);
        return false;
    }
    // reply_error_line() takes one text and splits it itself, so the lines are joined again for
    // it.
    const QString error = reply_error_line(lines.join(QStringLiteral("\r\n")));
    if (!error.isEmpty()) {
        reading = SegmentReading::failed(SegmentReading::Failure::Refused, part, error);
        return false;
    }
    return true;
}

// Sets the failure fields only; unlike SegmentReading::failed(), it leaves the numbers already in
// the reading as they are.
void markBad(SegmentReading &reading, const QString &part, int entries, const QString &first) {
    reading.failure = SegmentReading::Failure::BadData;
    reading.part = part;
    reading.badEntries = entries;
    reading.reason = first;
}

} // namespace

bool value_in_range(std::complex<double> v) { return !beyond(v.real()) && !beyond(v.imag()); }

// Good entries go to `out` and bad ones are logged and counted, through to the last line. The
// lines "50000", "x", "60000" leave two frequencies in `out`, badEntries 1 and the message about
// "x" as the reason. After a false return, positions in `out` need not match those of the lines.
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
        // The count goes up for each bad entry, but only the first message is kept as the
        // reading's reason.
        if (bad++ == 0)
            first = message;
    }
    if (bad == 0)
        return true;
    markBad(reading, part, bad, first);
    return false;
}

// A line can fail in three ways: it does not parse, its real part is out of range, or its
// imaginary part is. The last two are looked at only with `validate`. A number too large for a
// double parses as an infinity, so it is the range check that rejects it.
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
        // This is -1 when the line has no blank, but it is used only after parse_value_line()
        // succeeded, which needs one.
        const int blank = line.indexOf(QLatin1Char(' '));
        double re = 0, im = 0;
        QString message;
        if (!parse_value_line(line, &re, &im)) {
            // The finished inner text goes in together with `part` in one arg() call, so a "%1" in
            // the received line is not taken for a place to fill.
            message =
                QStringLiteral("An exception occurred reading %1: %2")
                    .arg(part, QStringLiteral("could not convert string to float: '%1'").arg(line));
            logger.exception(message, QString());
        } else if (validate && beyond(re)) {
            // The part at fault stands in brackets after the line: "12.0 0.5" is reported as "12.0
            // 0.5 (12.0)".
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

// The line "50000 0.1 0.2 0.3 0.4 " gives 50000 Hz, S11 = 0.1 + 0.2i and S21 = 0.3 + 0.4i. A line
// is taken whole or not at all, so the three vectors stay equally long even when some lines are
// bad.
bool take_scan_lines(const QStringList &lines, int points, bool validate, SegmentReading &reading) {
    const QString part = QStringLiteral("scan");
    if (!usable(lines, part, reading))
        return false;
    reading.frequenciesHz.clear();
    reading.s11.clear();
    reading.s21.clear();
    int bad = 0;
    QString first;
    auto fail = [&](const QString &message, bool warn) {
        if (warn)
            logger.warning(message);
        else
            logger.exception(message, QString());
        if (bad++ == 0)
            first = message;
    };
    for (const QString &line : lines) {
        // Skipping empty parts keeps the blank after the last field from counting as a sixth
        // field.
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int64_t hz = 0;
        double v[4] = {};
        // The count is tested first, so fields[0] and the four fields after it exist when they are
        // read. The loop stops at the first field that does not parse.
        bool ok = fields.size() == 5 && parse_frequency_entry(fields[0], &hz);
        for (int i = 0; ok && i < 4; ++i)
            ok = parse_value_field(fields[i + 1], &v[i]);
        if (!ok) {
            fail(QStringLiteral("An exception occurred reading %1: %2")
                     .arg(part, QStringLiteral("could not convert string to float: '%1'")
                                    .arg(line.trimmed())),
                 false);
            continue;
        }
        if (validate) {
            // Index of the first value out of range, -1 for none. In `fields` it stands one place
            // further on, because the frequency comes first.
            int beyondAt = -1;
            for (int i = 0; i < 4 && beyondAt < 0; ++i)
                if (beyond(v[i]))
                    beyondAt = i;
            if (beyondAt >= 0) {
                fail(QStringLiteral("Got a non-float data value: %1 (%2)")
                         .arg(line.trimmed(), fields[beyondAt + 1]),
                     true);
                continue;
            }
        }
        reading.frequenciesHz.push_back(hz);
        reading.s11.emplace_back(v[0], v[1]);
        reading.s21.emplace_back(v[2], v[3]);
    }
    // Lines are counted only when each one was good, since a bad line is already a failure of its
    // own. A wrong count is recorded as one bad entry.
    if (bad == 0 && lines.size() != points) {
        const QString message = QStringLiteral("The scan returned %1 lines for %2 points")
                                    .arg(lines.size())
                                    .arg(points);
        fail(message, true);
    }
    if (bad == 0)
        return true;
    markBad(reading, part, bad, first);
    return false;
}

// Header and length are checked before any point is read, and a mismatch gives a Damaged reading
// without numbers. Only then are the vectors sized and filled, and with `validate` the values go
// through check_value_range().
bool take_binary_scan(const QByteArray &block, int points, bool validate, SegmentReading &reading) {
    const QString part = QStringLiteral("scan");
    auto u16 = [&](int at) {
        return unsigned(uchar(block[at])) | unsigned(uchar(block[at + 1])) << 8;
    };
    auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    // Copies the bit pattern into the float; a plain conversion of the integer would give its
    // numeric value instead.
    auto f32 = [&](int at) {
        const uint32_t bits = u32(at);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return double(f);
    };
    // The order of the tests matters: the header is read only once its 4 bytes are known to be
    // there. For 101 points the block must hold 4 + 101 * 20 = 2024 bytes.
    QString damage;
    if (block.size() < 4)
        damage = QStringLiteral("%1 bytes, no whole header").arg(block.size());
    else if (u16(0) != unsigned(BinaryScanMask) || int(u16(2)) != points)
        damage = QStringLiteral("header mask 0x%1 and %2 points for mask 0x8f and %3 points")
                     .arg(u16(0), 0, 16)
                     .arg(u16(2))
                     .arg(points);
    else if (block.size() != 4 + points * BinaryPointBytes)
        damage = QStringLiteral("%1 bytes for %2 points").arg(block.size()).arg(points);
    if (!damage.isEmpty()) {
        const QString message = QStringLiteral("Damaged binary scan: %1").arg(damage);
        logger.warning(message);
        reading = SegmentReading::failed(SegmentReading::Failure::Damaged, part, message);
        return false;
    }
    reading.frequenciesHz.resize(size_t(points));
    reading.s11.resize(size_t(points));
    reading.s21.resize(size_t(points));
    for (int i = 0; i < points; ++i) {
        const int at = 4 + i * BinaryPointBytes;
        // The frequency is unsigned on the wire; widening it to 64 bits keeps values above
        // 2147483647 Hz positive.
        reading.frequenciesHz[size_t(i)] = int64_t(u32(at));
        reading.s11[size_t(i)] = {f32(at + 4), f32(at + 8)};
        reading.s21[size_t(i)] = {f32(at + 12), f32(at + 16)};
    }
    if (!validate)
        return true;
    // The check writes its failure into a reading of its own, which then replaces the filled one,
    // so no numbers go out with the failure. When S11 fails, S21 is not checked, and badEntries
    // counts the S11 values alone.
    SegmentReading bad;
    if (!check_value_range(reading.s11, part, bad) || !check_value_range(reading.s21, part, bad)) {
        reading = bad;
        return false;
    }
    return true;
}

// Counts values, not parts: one whose real and imaginary parts are both out of range is a single
// bad entry, and the message puts the real part in brackets.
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
