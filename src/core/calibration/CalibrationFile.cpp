#include "calibration/CalibrationFile.h"

#include "app/Logging.h"
#include "calibration/Calibration.h"
#include "rf/Decimal.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <charconv>
#include <optional>

namespace {

const vlog::Logger logger(QStringLiteral("Vantrel.Calibration"));

const char *const firstLine = "# Calibration data for Vantrel";

void append_value(QByteArray &out, const Datapoint &p) {
    out += ' ';
    out += plain_decimal(p.re).c_str();
    out += ' ';
    out += plain_decimal(p.im).c_str();
}

// Optionally signed decimal integer, nothing else ("1e6" and "1000000.0" are not frequencies).
std::optional<int64_t> parse_frequency(const QString &field, QString *reason) {
    const QByteArray text = field.toLatin1();
    const char *begin = text.constData();
    const char *end = begin + text.size();
    if (begin != end && *begin == '+' && (end - begin == 1 || begin[1] != '-'))
        ++begin; // one sign only: "+-5" stays invalid
    int64_t value = 0;
    const auto res = std::from_chars(begin, end, value);
    if (begin == end || res.ptr != end || res.ec != std::errc()) {
        *reason = QStringLiteral("invalid frequency '%1'").arg(field);
        return std::nullopt;
    }
    return value;
}

// Decimal number in plain or scientific notation: [+-]digits[.digits][e[+-]digits].
bool is_decimal_number(const QByteArray &text) {
    int i = 0;
    const int n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    int digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        int expDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

std::optional<double> parse_value(const QString &field, QString *reason) {
    const QByteArray text = field.toLatin1();
    if (is_decimal_number(text)) {
        const char *begin = text.constData();
        const char *end = begin + text.size();
        if (*begin == '+')
            ++begin;
        double value = 0;
        const auto res = std::from_chars(begin, end, value);
        if (res.ptr == end && res.ec == std::errc())
            return value;
    }
    *reason = QStringLiteral("invalid number '%1'").arg(field);
    return std::nullopt;
}

// One data line: 7 fields (one-port) or 11 (two-port), separated by single spaces. Fills
// `points` with short, open, load[, through, isolation] and `count` with how many.
bool parse_data_line(const QString &line, Datapoint points[5], int *count, QString *reason) {
    const QStringList fields = line.split(QLatin1Char(' '));
    if (fields.size() != 7 && fields.size() != 11) {
        *reason = QStringLiteral("expected 7 or 11 fields, found %1").arg(fields.size());
        return false;
    }
    const auto freq = parse_frequency(fields[0], reason);
    if (!freq)
        return false;
    *count = (fields.size() - 1) / 2;
    for (int k = 0; k < *count; ++k) {
        const auto re = parse_value(fields[1 + 2 * k], reason);
        if (!re)
            return false;
        const auto im = parse_value(fields[2 + 2 * k], reason);
        if (!im)
            return false;
        points[k] = Datapoint(*freq, *re, *im);
    }
    return true;
}

// Splits the bytes of one physical line into text lines: "\n", "\r\n" and a lone "\r" all
// end a line.
QStringList text_lines(QByteArray bytes) {
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes).split(QLatin1Char('\r'));
}

} // namespace

const QString CalibrationFile::columnHeader = QStringLiteral(
    "# Hz ShortR ShortI OpenR OpenI LoadR LoadI ThroughR ThroughI IsolationR IsolationI");

bool CalibrationFile::save(const Calibration &calibration, const QString &fileName,
                           QString *error) {
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (fileName.isEmpty())
        return fail(QStringLiteral("No file name given."));
    if (!calibration.isValid1Port())
        return fail(QStringLiteral("The calibration has no complete one-port data."));

    const bool twoPort = calibration.isValid2Port();
    QByteArray out;
    out.reserve(int(calibration.s11short.size()) * (twoPort ? 240 : 140) + 4096);
    out += firstLine;
    out += '\n';
    for (const QString &note : calibration.notes) {
        // A note holding line breaks becomes several notes rather than stray data lines.
        for (const QString &part : note.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
            out += "! ";
            out += part.toUtf8();
            out += '\n';
        }
    }
    out += columnHeader.toLatin1();
    out += '\n';
    for (size_t i = 0; i < calibration.s11short.size(); ++i) {
        out += QByteArray::number(qlonglong(calibration.s11short[i].freq));
        append_value(out, calibration.s11short[i]);
        append_value(out, calibration.s11open[i]);
        append_value(out, calibration.s11load[i]);
        if (twoPort) {
            append_value(out, calibration.s21through[i]);
            append_value(out, calibration.s21isolation[i]);
        }
        out += '\n';
    }

    QSaveFile file(fileName);
    QString reason;
    // A short write on a full disk may only show in the flush, and QSaveFile would still
    // commit the truncated file: the flush is checked before the commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(out) != out.size() ||
        !file.flush() || !file.commit())
        reason = QStringLiteral("%1: '%2'").arg(file.errorString(), fileName);
    if (!reason.isEmpty()) {
        file.cancelWriting();
        logger.error(QStringLiteral("Error saving calibration data: %1").arg(reason));
        return fail(reason);
    }
    return true;
}

void CalibrationFile::load(Calibration &calibration, const QString &fileName) {
    if (fileName.isEmpty())
        return;
    calibration.source = QFileInfo(fileName).fileName();
    calibration.notes.clear();
    DatapointList *sets[5] = {&calibration.s11short, &calibration.s11open, &calibration.s11load,
                              &calibration.s21through, &calibration.s21isolation};
    for (DatapointList *set : sets)
        set->clear();

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        logger.error(QStringLiteral("Failed loading calibration data: %1")
                         .arg(QStringLiteral("%1: '%2'").arg(file.errorString(), fileName)));
        return;
    }
    bool headerSeen = false;
    Datapoint points[5];
    while (!file.atEnd()) {
        const QByteArray bytes = file.readLine();
        if (file.error() != QFileDevice::NoError)
            break;
        for (const QString &raw : text_lines(bytes)) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1Char('!'))) {
                calibration.notes.append(line.mid(2));
                continue;
            }
            if (!headerSeen) {
                if (line.startsWith(QLatin1Char('#')))
                    headerSeen = line == columnHeader;
                else
                    logger.warning(
                        QStringLiteral("Warning: Read line without having read header: %1")
                            .arg(line));
                continue;
            }
            int count = 0;
            QString reason;
            if (!parse_data_line(line, points, &count, &reason)) {
                logger.error(
                    QStringLiteral("Error parsing calibration data \"%1\": %2").arg(line, reason));
                continue;
            }
            for (int k = 0; k < count; ++k)
                sets[k]->push_back(points[k]);
        }
    }
    if (file.error() != QFileDevice::NoError)
        logger.error(QStringLiteral("Failed loading calibration data: %1")
                         .arg(QStringLiteral("%1: '%2'").arg(file.errorString(), fileName)));
}
