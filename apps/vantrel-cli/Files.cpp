// SPDX-License-Identifier: GPL-3.0-or-later
#include "Files.h"

#include "Output.h"
#include "StandardOptions.h"

#include "core/calibration/Calibration.h"
#include "core/files/InputFile.h"
#include "core/touchstone/Touchstone.h"

#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace cli {

// Turns input paths into checked data for the commands, ending the command with one line on stderr
// when that fails. Touchstone input from standard input or a FIFO is first copied to a temporary
// file, so one reader serves every source. Calibration files are loaded, given their standard
// models and computed before they are handed out. In both cases --lenient turns damage into a
// warning, provided something usable was read.
void addLenientOption(CommandParser &parser) {
    parser.addOption(QStringLiteral("lenient"),
                     QStringLiteral("use what could be read of a damaged input file, with a "
                                    "warning, instead of failing"));
}

bool lenient(const CommandParser &parser) { return parser.isSet(QStringLiteral("lenient")); }

// Goes to stderr, so warnings never mix with data or JSON on stdout.
void warning(const QString &message) {
    std::fprintf(stderr, "vantrel-cli: warning: %s\n", message.toLocal8Bit().constData());
}

namespace {

// More than any sweep's file: a pipe that never ends must not fill the disk.
constexpr qint64 kMaxStreamBytes = qint64(1) << 30;

// Copies standard input or a pipe to its end into `spool`, so that the file reader reads it
// as it reads a named file, with the same bounded memory; false with `reason` when it fails.
bool spoolStream(const QString &path, QTemporaryFile &spool, QString *reason) {
    QFile stream;
    // Standard input is opened through the process's existing stdin handle, while a FIFO is opened
    // by its path. Both are unbuffered, as the loop below reads in large blocks of its own.
    const bool opened =
        isStandardStream(path)
            ? stream.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)
            : (stream.setFileName(path), stream.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    if (!opened) {
        *reason = stream.errorString();
        return false;
    }
    if (!spool.open()) {
        *reason = QStringLiteral("no temporary file to hold it: ") + spool.errorString();
        return false;
    }
    // One block of 1 MiB is reused throughout, so memory use does not grow with the stream.
    std::vector<char> block(size_t(1) << 20);
    qint64 total = 0;
    for (;;) {
        const qint64 got = stream.read(block.data(), qint64(block.size()));
        // Both the end of the stream (0) and a read error (-1) leave the loop; the error check
        // after it tells them apart.
        if (got <= 0)
            break;
        total += got;
        // Tested before the block is written, so the spool never grows past the limit. A stream of
        // exactly 1073741824 bytes still passes; one byte more is refused.
        if (total > kMaxStreamBytes) {
            *reason = QStringLiteral("more than %1 bytes").arg(kMaxStreamBytes);
            return false;
        }
        // A short write, as on a full disk, counts as a failure; otherwise the reader would see a
        // truncated file.
        if (spool.write(block.data(), got) != got) {
            *reason = QStringLiteral("cannot hold it in a temporary file: ") + spool.errorString();
            return false;
        }
    }
    // Without this, a stream that broke off midway would pass for a complete one.
    if (stream.error() != QFileDevice::NoError) {
        *reason = stream.errorString();
        return false;
    }
    // Written bytes may still sit in the buffer, so a full disk can show up only here.
    if (!spool.flush()) {
        *reason = spool.errorString();
        return false;
    }
    // Closing keeps the file on disk, where the reader opens it by name. It is removed when the
    // QTemporaryFile object is destroyed.
    spool.close();
    return true;
}

} // namespace

void checkStandardInputOnce(const QStringList &paths) {
    if (paths.count(QStringLiteral("-")) > 1)
        usageError(QStringLiteral("standard input (-) can be read only once"));
}

TouchstoneData readTouchstone(const QString &path, bool lenient, bool allFour, bool gaps) {
    // Static, so the flag holds across all calls in the process, whichever command makes them.
    static bool stdinRead = false;
    const bool standardInput = isStandardStream(path);
    // exchange sets the flag and returns its old value: the first read of "-" gets false and goes
    // on, the second gets true and is refused. Named files never touch the flag.
    if (standardInput && std::exchange(stdinRead, true))
        usageError(QStringLiteral("standard input (-) can be read only once"));
    // The test relies on the wording of node_kind_reason; if that text changes, FIFOs are no
    // longer spooled.
    const bool pipe =
        standardInput || files::node_kind_reason(path).startsWith(QStringLiteral("Is a FIFO"));
    const QString name = standardInput ? QStringLiteral("standard input") : path;
    if (!pipe) {
        const QString unreadable = files::unreadable_reason(path);
        if (!unreadable.isEmpty())
            failure(QStringLiteral("cannot read '%1': %2").arg(path, unreadable));
    }
    // Declared outside the block below because the temporary file must exist until load has read
    // it.
    QTemporaryFile spool;
    if (pipe) {
        QString streamFailure;
        if (!spoolStream(path, spool, &streamFailure))
            failure(QStringLiteral("cannot read '%1': %2").arg(name, streamFailure));
    }
    Touchstone file(pipe ? spool.fileName() : path);
    // The order is S11, S21, S12, S22, the same as in sdata below. The first two are always kept.
    file.keep = {{true, true, allFour, allFour}};
    file.dropNonFinite = lenient;
    file.nonFiniteAsGaps = gaps;
    const bool complete = file.load();
    const QString where =
        file.failureLine() > 0 ? QStringLiteral("line %1: ").arg(file.failureLine()) : QString();
    if (!complete && (!lenient || file.s11data().empty()))
        failure(QStringLiteral("cannot read '%1': %2%3").arg(name, where, file.failure()));
    // Still needed for a file that loaded without error but holds no points, so callers can count
    // on a non-empty s11.
    if (file.s11data().empty())
        failure(QStringLiteral("no data read from '%1'").arg(name));
    if (!complete)
        warning(QStringLiteral("'%1' was read only in part: kept the %2 points before %3%4")
                    .arg(name)
                    .arg(file.s11data().size())
                    .arg(where, file.failure()));
    for (const QString &notice : file.notices())
        warning(QStringLiteral("'%1': %2").arg(name, notice));
    if (file.droppedLines() > 0 && gaps)
        warning(QStringLiteral("'%1': %2 points whose values are not finite numbers are left "
                               "out, the line breaks there (the first at line %3)")
                    .arg(name)
                    .arg(file.droppedLines())
                    .arg(file.firstDroppedLine()));
    else if (file.droppedLines() > 0)
        warning(QStringLiteral("'%1': dropped %2 points whose values are not finite numbers "
                               "(the first at line %3)")
                    .arg(name)
                    .arg(file.droppedLines())
                    .arg(file.firstDroppedLine()));
    // The lists are moved out, so file must not be used for data after this. The order has to
    // match the fields of TouchstoneData, where s21 comes before s12.
    return {std::move(file.sdata[0]), std::move(file.sdata[1]), std::move(file.sdata[2]),
            std::move(file.sdata[3]), file.r()};
}

bool hasNonZero(const DatapointList &points) {
    // NaN differs from 0.0 and so counts as non-zero, while -0.0 counts as zero.
    return std::any_of(points.begin(), points.end(),
                       [](const Datapoint &p) { return p.re != 0.0 || p.im != 0.0; });
}

std::shared_ptr<const Calibration> loadCalibrationFile(const CommandParser &p,
                                                       const QString &path) {
    const QString unreadable = files::unreadable_reason(path);
    if (!unreadable.isEmpty())
        failure(QStringLiteral("cannot read '%1': %2").arg(path, unreadable));
    auto cal = std::make_shared<Calibration>();
    const CalibrationLoadReport report = cal->loadCalibration(path);
    if (!report.clean()) {
        QString what = report.warningText();
        // The first skipped line is quoted only when the command fails; the lenient warning leaves
        // it out.
        if (report.skippedLines > 0)
            what += QStringLiteral(" First: ") + report.firstSkipReason;
        // --lenient can excuse skipped lines or a lost two-port part, but not the lack of a usable
        // one-port calibration.
        if (!lenient(p) || !cal->isValid1Port())
            failure(QStringLiteral("'%1' is damaged: %2").arg(path, what));
        warning(QStringLiteral("'%1': %2 Using the %3 points read (%4).")
                    .arg(path, report.warningText())
                    .arg(cal->s11short.size())
                    .arg(cal->isValid2Port() ? QStringLiteral("two-port")
                                             : QStringLiteral("one-port")));
    }
    if (!cal->isValid1Port())
        failure(QStringLiteral("'%1' holds no usable calibration data").arg(path));
    // A file that carries its own standard models keeps them, and the options are only checked
    // against it. Otherwise the models come from the options, and they must be in place before the
    // corrections are computed from them.
    if (cal->modelsFromFile) {
        checkOptionsAgainstFile(p, *cal, path);
    } else {
        applyStandardOptions(p, *cal);
        applyS21CorrectionOption(p, *cal);
    }
    const auto result = cal->calculateCorrections();
    if (!result.first)
        failure(QStringLiteral("calibration failed: %1").arg(result.second));
    return cal;
}

bool warnOutsideCalibration(const Calibration &calibration, const DatapointList &points,
                            bool interpolated) {
    // minmax_element on an empty list gives end iterators, which must not be dereferenced.
    if (calibration.s11short.empty() || points.empty())
        return false;
    // Scans for the lowest and highest frequency, so the calibration points need not be sorted.
    const auto range =
        std::minmax_element(calibration.s11short.begin(), calibration.s11short.end(),
                            [](const Datapoint &a, const Datapoint &b) { return a.freq < b.freq; });
    const int64_t low = range.first->freq, high = range.second->freq;
    // Both ends belong to the range: with 1 MHz to 900 MHz calibrated, a point at 900 MHz is
    // inside and one at 900.1 MHz is counted.
    const auto outside = std::count_if(points.begin(), points.end(), [&](const Datapoint &p) {
        return p.freq < low || p.freq > high;
    });
    if (outside == 0)
        return false;
    if (interpolated)
        warning(QStringLiteral("%1 of %2 points lie beyond the calibrated range %3 Hz to %4 Hz "
                               "and are corrected with the end calibration points")
                    .arg(outside)
                    .arg(points.size())
                    .arg(low)
                    .arg(high));
    else
        warning(QStringLiteral("%1 of %2 points lie outside the calibrated range %3 Hz to %4 Hz "
                               "and are corrected with the nearest calibration point")
                    .arg(outside)
                    .arg(points.size())
                    .arg(low)
                    .arg(high));
    return true;
}

} // namespace cli
