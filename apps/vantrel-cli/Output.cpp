// SPDX-License-Identifier: GPL-3.0-or-later
#include "Output.h"

#include "core/files/AtomicFile.h"
#include "core/touchstone/CsvWriter.h"
#include "core/touchstone/TouchstoneWriter.h"
#include "gui/charts/ImageFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {
namespace {

// Chooses the format of a command's output and writes sweeps or pictures to a file or, for "-", to
// standard output. The format functions and checks need nothing but the options and the path, so
// commands can call them before the work that makes the data. Both writeData overloads end in
// writeLists, which picks one writer by format and by whether all four S-parameter lists are
// there, while writeImage encodes in memory first. Wrong options end in usageError and failed
// writes in failure; the code after those calls counts on them not returning.
const QString kFormat = QStringLiteral("format");

void writeStandardOutput(const QByteArray &bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    flushStandardOutput();
}

} // namespace

bool isStandardStream(const QString &path) { return path == QLatin1String("-"); }

void addInOut(CommandParser &parser, const QString &in, const QString &out) {
    parser.addPositional(QStringLiteral("IN"),
                         in + QStringLiteral(" (required; - reads standard input)"));
    parser.addPositional(QStringLiteral("OUT"),
                         out + QStringLiteral(", .s1p, .s2p or .csv (required; - writes "
                                              "standard output)"));
    addFormatOption(parser, {QStringLiteral("s1p"), QStringLiteral("s2p"), QStringLiteral("csv")});
}

// The names go into the help text and nowhere else. The formats really taken are decided in
// dataFormat or imageFormat, so a change to one list needs the other changed too.
void addFormatOption(CommandParser &parser, const QStringList &names) {
    parser.addOption(kFormat,
                     QStringLiteral("format of the output: %1 (default: by the output's "
                                    "extension; needed for --output -)")
                         .arg(names.join(QStringLiteral(", "))),
                     QStringLiteral("NAME"));
}

DataFormat dataFormat(const CommandParser &parser, const QString &path, bool csv) {
    QStringList names = {QStringLiteral("s1p"), QStringLiteral("s2p")};
    if (csv)
        names << QStringLiteral("csv");
    // The text after the last dot, in lower case: "SWEEP.S2P" gives s2p and "a.b.csv" gives csv.
    // Standard output gets an empty suffix, which also keeps it out of the mismatch test below.
    const QString suffix = isStandardStream(path) ? QString() : QFileInfo(path).suffix().toLower();
    QString name = suffix;
    if (parser.isSet(kFormat)) {
        name = parser.value(kFormat).toLower();
        if (!names.contains(name))
            usageError(QStringLiteral("--format: want %1, got '%2'")
                           .arg(names.join(QStringLiteral(", ")), parser.value(kFormat)));
        // Refused just when the extension is itself an allowed format: --format s1p with out.s2p
        // ends here, while out.txt or a name without extension is written as S1P.
        if (!suffix.isEmpty() && names.contains(suffix) && suffix != name)
            usageError(QStringLiteral("--format %1 does not match the name '%2'").arg(name, path));
    } else if (isStandardStream(path)) {
        usageError(QStringLiteral("standard output (-) needs --format %1")
                       .arg(names.join(QLatin1Char('|'))));
    }
    // With --format the name has already been tested, so this catches an extension that is missing
    // or not allowed.
    if (!names.contains(name)) {
        QStringList dotted;
        for (const QString &n : names)
            dotted << QLatin1Char('.') + n;
        // The list holds at least s1p and s2p, so there is an element to take and something left
        // to join: ".s1p, .s2p or .csv", or ".s1p or .s2p" without CSV.
        const QString last = dotted.takeLast();
        usageError(QStringLiteral("output '%1' must end in %2 or %3 (or give --format)")
                       .arg(path, dotted.join(QStringLiteral(", ")), last));
    }
    // The name is one of the allowed ones by now, so the last branch is reached for csv alone, and
    // not when the caller ruled CSV out.
    return name == QLatin1String("s1p")   ? DataFormat::S1P
           : name == QLatin1String("s2p") ? DataFormat::S2P
                                          : DataFormat::Csv;
}

QByteArray imageFormat(const CommandParser &parser, const QString &path) {
    if (!parser.isSet(kFormat)) {
        if (isStandardStream(path))
            usageError(QStringLiteral("standard output (-) needs --format (png, jpg, bmp, "
                                      "...)"));
        const QByteArray format = files::image_format(path);
        if (format.isEmpty())
            usageError(QStringLiteral("%1: no image format is known for the extension of '%2'")
                           .arg(parser.command(), path));
        return format;
    }
    // Qt lists its formats in lower case, so "PNG" has to be lowered before the look-up. The
    // message below quotes the text as it was typed.
    const QByteArray format = parser.value(kFormat).toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        usageError(
            QStringLiteral("--format: no image format is called '%1'").arg(parser.value(kFormat)));
    return format;
}

void checkWritable(const QString &path) {
    if (isStandardStream(path))
        return;
    QString error;
    if (!files::check_writable(path, &error))
        failure(QStringLiteral("cannot write '%1': %2").arg(path, error));
}

void checkJsonBeside(const CommandParser &parser, const QString &path) {
    if (isStandardStream(path) && parser.isSet(QStringLiteral("json")))
        usageError(QStringLiteral("--json and --output - would both write standard output"));
}

namespace {

// Null s12 and s22 mean that the reverse parameters are not available; an S2P output is then made
// from S11 and S21.
int writeLists(const QString &path, DataFormat format, const DatapointList &s11,
               const DatapointList &s21, const DatapointList *s12, const DatapointList *s22) {
    QString error;
    const bool allFour = format == DataFormat::S2P && s12 && s22;
    if (isStandardStream(path)) {
        // Tested before the first block goes out, because bytes sent to standard output cannot be
        // taken back.
        if (s11.empty())
            failure(QStringLiteral("no data to write"));
        // Each S2P row needs an S21 value, so 101 points of S11 with 60 of S21 are refused. Extra
        // S21 points pass this test.
        if (format == DataFormat::S2P && s21.size() < s11.size())
            failure(QStringLiteral("no S21 data for an S2P output (use --format s1p)"));
        // Block by block, as to a file: a large sweep is never held as text.
        const TextSink sink = [](const char *data, qint64 size) {
            // A block written in part counts as failed, which is what the sink's false result
            // reports.
            return std::fwrite(data, 1, size_t(size), stdout) == size_t(size);
        };
        // The test for all four lists has to stand before the plain S2P test; the other way round,
        // S12 and S22 would never be written.
        const bool written = format == DataFormat::S1P   ? s1p_blocks(s11, sink)
                             : allFour                   ? s2p_blocks(s11, s21, *s12, *s22, sink)
                             : format == DataFormat::S2P ? s2p_blocks(s11, s21, sink)
                                                         : csv_blocks(s11, s21, sink);
        // Flushed before the result is looked at, so what was accepted leaves the buffer even when
        // a later block failed.
        flushStandardOutput();
        if (!written)
            failure(QStringLiteral("cannot write to standard output"));
        return int(touchstone_point_count(s11));
    }
    // The file writers write block by block: a large sweep is never held twice.
    const bool ok = format == DataFormat::S1P   ? write_s1p(path, s11, &error)
                    : allFour                   ? write_s2p(path, s11, s21, *s12, *s22, &error)
                    : format == DataFormat::S2P ? write_s2p(path, s11, s21, &error)
                                                : write_csv(path, s11, s21, &error);
    if (!ok)
        failure(QStringLiteral("cannot write '%1': %2").arg(path, error));
    return int(touchstone_point_count(s11));
}

} // namespace

int writeData(const QString &path, DataFormat format, const DatapointList &s11,
              const DatapointList &s21) {
    return writeLists(path, format, s11, s21, nullptr, nullptr);
}

int writeData(const QString &path, DataFormat format, const TouchstoneData &data) {
    const size_t n = data.s11.size();
    // The reverse lists count when S21, S12 and S22 are each as long as S11. With 101 points of
    // S11 and S21 but no S12, both pointers are null and the two-list form is written. The
    // pointers refer into data, which outlives the call.
    const bool four = data.s21.size() == n && data.s12.size() == n && data.s22.size() == n;
    return writeLists(path, format, data.s11, data.s21, four ? &data.s12 : nullptr,
                      four ? &data.s22 : nullptr);
}

void writeImage(const QString &path, const QByteArray &format, const QImage &image) {
    if (image.isNull())
        failure(QStringLiteral("there is no picture to write"));
    // The buffer writes into these bytes, so they are declared first and outlive it. The whole
    // picture is encoded before the path is touched, and a failed encoding therefore leaves an
    // existing file as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format.constData()))
        failure(QStringLiteral("the picture could not be encoded as %1")
                    .arg(QString::fromLatin1(format.toUpper())));
    if (isStandardStream(path)) {
        writeStandardOutput(bytes);
        return;
    }
    QString error;
    if (!files::write_file(path, bytes, &error))
        failure(QStringLiteral("cannot write '%1': %2").arg(path, error));
}

} // namespace cli
