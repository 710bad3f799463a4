// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/CalibrationFile.h"

#include "core/calibration/Calibration.h"
#include "core/calibration/StandardUnits.h"
#include "core/files/AtomicFile.h"
#include "core/files/BoundedLines.h"
#include "core/files/InputFile.h"
#include "core/log/Logging.h"
#include "core/rf/Decimal.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <charconv>
#include <optional>

namespace {

// Writes a calibration as text lines and reads it back. save builds the file in memory: notes,
// settings, the column header, then a data line per point. load empties what the file replaces,
// then read_lines sends notes to one list, lines before the header to read_header_line and lines
// after it to read_data_line, with the progress held in one CalibrationRead. A line that does not
// parse is skipped and counted in the report, while a read error or an overlong line ends the load
// with what was read so far.
const vlog::Logger logger(QStringLiteral("Vantrel.Calibration"));

const char *const firstLine = "# Calibration data for Vantrel";
#ifdef Q_OS_WIN
const char *const lineEnd = "\r\n";
#else
const char *const lineEnd = "\n";
#endif

void append_value(QByteArray &out, const Datapoint &p) {
    // The leading space is the separator, so values can follow a frequency or one another.
    // parse_data_line splits at single spaces and would count a doubled one as an extra field.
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
    // std::from_chars takes a minus but no plus, so a plus is stepped over here. A lone "+" leaves
    // nothing and is refused below as empty.
    if (begin != end && *begin == '+' && (end - begin == 1 || begin[1] != '-'))
        ++begin; // one sign only: "+-5" stays invalid
    int64_t value = 0;
    const auto res = std::from_chars(begin, end, value);
    // The whole field has to be used up: "1e6" stops at the e, and a value beyond 64 bits comes
    // back with an error code.
    if (begin == end || res.ptr != end || res.ec != std::errc()) {
        *reason = QStringLiteral("invalid frequency '%1'").arg(files::quote(field));
        return std::nullopt;
    }
    return value;
}

// Decimal number in plain or scientific notation: [+-]digits[.digits][e[+-]digits].
bool is_decimal_number(const QByteArray &text) {
    // "-1.5e-3", ".5" and "5." pass. ".", "nan" and "inf" fail for want of a digit, "1e" for want
    // of an exponent digit, and "0x10" because the x is left over.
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
        if (read_double(std::string_view(begin, size_t(end - begin)), &value))
            return value;
    }
    *reason = QStringLiteral("invalid number '%1'").arg(files::quote(field));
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
    // The frequency field is followed by pairs: 7 fields give (7 - 1) / 2 = 3 points and 11 give
    // 5. Pair k sits at fields 1 + 2k and 2 + 2k, and the points share the line's one frequency.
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

// Lines before the column header that older readers pass over: how S21 is corrected, the
// model of each standard in SI units ("ideal" or its parameters by their settings keys), and
// the through's reflection point by point.
const char *const kindKey = "# S21Correction ";
// The trailing space belongs to the key: a trimmed line holding just the word does not match and
// is passed over as an ordinary comment.
const char *const standardKey = "# Standard ";
const char *const throughReflectionKey = "# ThroughReflection ";

void append_settings(QByteArray &out, const Calibration &calibration) {
    out += kindKey;
    out += calibration.s21Correction == S21Correction::Enhanced ? "enhanced" : "response";
    out += lineEnd;
    for (const StandardModel &model : standard_models()) {
        out += standardKey;
        out += model.name;
        // The tables hold pointers to members, so one loop serves the standards without naming
        // their fields. An ideal standard's parameters are not written, so they do not come back
        // on loading.
        if (calibration.*(model.useIdeal)) {
            out += " ideal";
        } else {
            for (const StandardParameter &p : model.parameters) {
                out += ' ';
                out += p.key;
                out += ' ';
                out += plain_decimal(calibration.*(p.target)).c_str();
            }
        }
        out += lineEnd;
    }
    if (calibration.isValid2Port() && calibration.s11through.size() == calibration.s11short.size())
        for (const Datapoint &p : calibration.s11through) {
            out += throughReflectionKey;
            out += QByteArray::number(qlonglong(p.freq));
            append_value(out, p);
            out += lineEnd;
        }
}

// Reads one of the lines above into `calibration`; false with a reason when it is one of
// them but does not parse. Other "#" lines are left alone (true, `*known` false).
bool parse_setting_line(const QString &line, Calibration &calibration, bool *standardSeen,
                        QString *reason) {
    const QStringList fields = line.split(QLatin1Char(' '));
    if (line.startsWith(QLatin1String(kindKey))) {
        if (fields.size() == 3 && fields[2] == QLatin1String("enhanced"))
            calibration.s21Correction = S21Correction::Enhanced;
        else if (fields.size() == 3 && fields[2] == QLatin1String("response"))
            calibration.s21Correction = S21Correction::Response;
        else
            return *reason = QStringLiteral("unknown S21 correction"), false;
        return true;
    }
    if (line.startsWith(QLatin1String(throughReflectionKey))) {
        if (fields.size() != 5)
            return *reason = QStringLiteral("expected a frequency and a value"), false;
        const auto freq = parse_frequency(fields[2], reason);
        // Each step runs only if the one before it gave a value, so testing the last is enough and
        // `reason` names the first bad field.
        const auto re = freq ? parse_value(fields[3], reason) : std::nullopt;
        const auto im = re ? parse_value(fields[4], reason) : std::nullopt;
        if (!im)
            return false;
        calibration.s11through.emplace_back(*freq, *re, *im);
        return true;
    }
    if (!line.startsWith(QLatin1String(standardKey)))
        return true;
    for (const StandardModel &model : standard_models()) {
        if (fields.size() < 3 || fields[2] != QLatin1String(model.name))
            continue;
        // Done at the first line that names a known standard, as repeating it would undo models
        // read from earlier lines. A file without such lines keeps the models the calibration
        // already had.
        if (!*standardSeen) // a file with models: those it does not name were ideal
            for (const StandardModel &m : standard_models())
                calibration.*(m.useIdeal) = true;
        *standardSeen = true;
        if (fields.size() == 4 && fields[3] == QLatin1String("ideal")) {
            calibration.*(model.useIdeal) = true;
            return true;
        }
        // Three fields come before the key and value pairs, so a model with three parameters needs
        // 3 + 2 * 3 = 9. The keys must also come in table order.
        if (fields.size() != 3 + 2 * int(model.parameters.size()))
            return *reason = QStringLiteral("expected the %1's %2 parameters")
                                 .arg(QLatin1String(model.name))
                                 .arg(model.parameters.size()),
                   false;
        // Values go into a copy, so a bad parameter halfway does not leave a half-changed model.
        Calibration modelled = calibration;
        for (size_t k = 0; k < model.parameters.size(); ++k) {
            const StandardParameter &p = model.parameters[k];
            if (fields[3 + 2 * int(k)] != QLatin1String(p.key))
                return *reason = QStringLiteral("expected %1").arg(QLatin1String(p.key)), false;
            const auto value = parse_value(fields[4 + 2 * int(k)], reason);
            if (!value)
                return false;
            modelled.*(p.target) = *value;
        }
        modelled.*(model.useIdeal) = false;
        // Assigning keeps the object and its member lists where they are, so the list pointers in
        // CalibrationRead stay valid.
        calibration = std::move(modelled);
        return true;
    }
    return *reason = QStringLiteral("unknown standard"), false;
}

} // namespace

// read_header_line compares with this text exactly, so changing a character would keep existing
// files from being read as data. One-port files carry it too, with the last four columns missing
// from their lines.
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

    // Incomplete two-port data is left out of the file altogether, so its data lines have either 7
    // or 11 fields, never a mix.
    const bool twoPort = calibration.isValid2Port();
    QByteArray out;
    out.reserve(int(calibration.s11short.size()) * (twoPort ? 240 : 140) + 4096);
    out += firstLine;
    out += lineEnd;
    for (const QString &note : calibration.notes) {
        // A note holding line breaks becomes several notes rather than stray data lines.
        for (const QString &part : note.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
            out += "! ";
            out += part.toUtf8();
            out += lineEnd;
        }
    }
    append_settings(out, calibration);
    out += columnHeader.toLatin1();
    out += lineEnd;
    for (size_t i = 0; i < calibration.s11short.size(); ++i) {
        out += QByteArray::number(qlonglong(calibration.s11short[i].freq));
        append_value(out, calibration.s11short[i]);
        append_value(out, calibration.s11open[i]);
        append_value(out, calibration.s11load[i]);
        if (twoPort) {
            append_value(out, calibration.s21through[i]);
            append_value(out, calibration.s21isolation[i]);
        }
        out += lineEnd;
    }

    QString reason;
    if (!files::write_file(fileName, out, &reason)) {
        reason = QStringLiteral("%1: '%2'").arg(reason, fileName);
        logger.error(QStringLiteral("Error saving calibration data: %1").arg(reason));
        return fail(reason);
    }
    return true;
}

namespace {

// One read of a calibration file into a calibration, line by line.
struct CalibrationRead {
    CalibrationRead(Calibration &cal, CalibrationLoadReport &loadReport, const QString &name)
        : calibration(cal)
        , report(loadReport)
        , fileName(name)
        , notes(cal.notes) {}

    Calibration &calibration;
    CalibrationLoadReport &report;
    const QString &fileName;
    BoundedLines notes;
    // The order is that of the points parse_data_line fills in, so index k joins a parsed point to
    // its list.
    DatapointList *sets[5] = {&calibration.s11short, &calibration.s11open, &calibration.s11load,
                              &calibration.s21through, &calibration.s21isolation};
    bool standardSeen = false;
    bool headerSeen = false;
    bool twoPortLines = false;
};

// What the file replaces starts empty; a file without the settings lines was written before
// they existed.
void clear_for_load(Calibration &calibration, const QString &fileName) {
    calibration.source = QFileInfo(fileName).fileName();
    calibration.notes.clear();
    for (DatapointList *set :
         {&calibration.s11short, &calibration.s11open, &calibration.s11load,
          &calibration.s21through, &calibration.s21isolation, &calibration.s11through})
        set->clear();
    // Response is a starting value that an S21 correction line in the file replaces. The
    // standards' models and the error terms are not touched here.
    calibration.s21Correction = S21Correction::Response;
    calibration.modelsFromFile = false;
}

void read_failure(CalibrationRead &read, const QString &reason) {
    // Lines read before the failure stay in the calibration; the report is what tells the caller
    // that the data is incomplete.
    read.report.failure = reason;
    read.report.readToEnd = false;
    logger.error(QStringLiteral("Failed loading calibration data: %1")
                     .arg(QStringLiteral("%1: '%2'").arg(reason, read.fileName)));
}

void skip_line(CalibrationLoadReport &report, qint64 lineNumber, const QString &reason) {
    // The count is compared before it is raised, so line and reason are kept for the first skipped
    // line and later ones just add to the total.
    if (report.skippedLines++ == 0) {
        report.firstSkippedLine = lineNumber;
        report.firstSkipReason = reason;
    }
}

// A line before the column header: a setting, the header itself, or a stray line.
void read_header_line(CalibrationRead &read, const QString &line, qint64 lineNumber) {
    if (!line.startsWith(QLatin1Char('#'))) {
        const QString message = QStringLiteral("Warning: Read line without having read header: %1")
                                    .arg(files::quote(line));
        logger.warning(message);
        // An empty line is logged but not counted as skipped, so it adds nothing to the warning
        // text.
        if (!line.isEmpty())
            skip_line(read.report, lineNumber, message);
        return;
    }
    // Once this is true, read_lines stops sending lines here, so a "#" line after the header is
    // parsed as data and skipped as a bad one. Before it, an unknown "#" line passes without a
    // report.
    read.headerSeen = line == CalibrationFile::columnHeader;
    QString reason;
    if (!read.headerSeen &&
        !parse_setting_line(line, read.calibration, &read.standardSeen, &reason)) {
        const QString message = QStringLiteral("Error parsing calibration data \"%1\": %2")
                                    .arg(files::quote(line), reason);
        logger.error(message);
        skip_line(read.report, lineNumber, message);
    }
}

void read_data_line(CalibrationRead &read, const QString &line, qint64 lineNumber) {
    Datapoint points[5];
    int count = 0;
    QString reason;
    // The line is parsed into a local array first: a fault in its last field then adds nothing to
    // any list, which keeps the lists aligned.
    if (!parse_data_line(line, points, &count, &reason)) {
        const QString message = QStringLiteral("Error parsing calibration data \"%1\": %2")
                                    .arg(files::quote(line), reason);
        logger.error(message);
        skip_line(read.report, lineNumber, message);
        return;
    }
    ++read.report.dataLines;
    // One two-port line is enough to set this. If 1 line of 100 has 7 fields, short, open and load
    // get 100 points but through and isolation 99, and load reports the lost two-port part.
    read.twoPortLines = read.twoPortLines || count == 5;
    for (int k = 0; k < count; ++k)
        read.sets[k]->push_back(points[k]);
}

// Every line of the open file, up to its end or a failure.
void read_lines(CalibrationRead &read, QFile &file) {
    files::LineReader reader(file);
    std::string_view bytes;
    for (;;) {
        const auto status = reader.next(&bytes);
        if (status == files::LineReader::Status::End)
            return;
        if (status == files::LineReader::Status::TooLong)
            return read_failure(read, files::too_long_message(reader.lineNumber()));
        if (status == files::LineReader::Status::Error)
            return read_failure(read, file.errorString());
        // Trimming takes off any carriage return left at the end, which would spoil the comparison
        // with the header. Notes are tested before the header state, so they may stand anywhere in
        // the file.
        const QString line = QString::fromUtf8(bytes.data(), int(bytes.size())).trimmed();
        if (line.startsWith(QLatin1Char('!')))
            read.notes.add(line.mid(2));
        else if (!read.headerSeen)
            read_header_line(read, line, reader.lineNumber());
        else
            read_data_line(read, line, reader.lineNumber());
    }
}

} // namespace

CalibrationLoadReport CalibrationFile::load(Calibration &calibration, const QString &fileName) {
    CalibrationLoadReport report;
    if (fileName.isEmpty()) {
        report.failure = QStringLiteral("No file name given");
        return report;
    }
    // Emptying comes before the file is opened, so a file that cannot be read leaves the
    // calibration without standards. An empty name returns above and changes nothing.
    clear_for_load(calibration, fileName);
    CalibrationRead read(calibration, report, fileName);
    // Opening a FIFO would wait for a writer; a directory opens but reads nothing.
    const QString unreadable = files::unreadable_reason(fileName);
    if (!unreadable.isEmpty()) {
        read_failure(read, unreadable);
        return report;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        read_failure(read, file.errorString());
        return report;
    }
    read_lines(read, file);
    calibration.modelsFromFile = read.standardSeen;
    if (read.notes.leftOut() > 0)
        logger.info(read.notes.leftOutText(QStringLiteral("note")));
    report.readToEnd = report.failure.isEmpty();
    // Compares what the lines held with what the lists support after the load. A skipped line
    // drops its point from the five lists alike, so it does not by itself make the calibration
    // one-port.
    report.becameOnePort = read.twoPortLines && !calibration.isValid2Port();
    return report;
}

QString CalibrationLoadReport::warningText() const {
    // Stays empty for a load without trouble. The messages can occur together: two skipped lines
    // and a lost through part give two sentences joined by a space.
    QStringList parts;
    if (!readToEnd && !failure.isEmpty())
        parts << QStringLiteral("The file could not be read to its end: %1.").arg(failure);
    if (skippedLines == 1)
        parts << QStringLiteral("1 line of the file could not be read and was skipped "
                                "(line %1).")
                     .arg(firstSkippedLine);
    else if (skippedLines > 1)
        parts << QStringLiteral("%1 lines of the file could not be read and were skipped "
                                "(the first is line %2).")
                     .arg(skippedLines)
                     .arg(firstSkippedLine);
    if (becameOnePort)
        parts << QStringLiteral("The through and isolation data do not cover every point, so "
                                "the calibration is one-port only.");
    return parts.join(QLatin1Char(' '));
}
