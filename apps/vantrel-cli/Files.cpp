#include "Files.h"

#include "Output.h"
#include "StandardOptions.h"

#include "core/calibration/Calibration.h"
#include "core/files/InputFile.h"
#include "core/touchstone/Touchstone.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace cli {

void addLenientOption(CommandParser &parser) {
    parser.addOption(QStringLiteral("lenient"),
                     QStringLiteral("use what could be read of a damaged input file, with a "
                                    "warning, instead of failing"));
}

bool lenient(const CommandParser &parser) { return parser.isSet(QStringLiteral("lenient")); }

void warning(const QString &message) {
    std::fprintf(stderr, "vantrel-cli: warning: %s\n", message.toLocal8Bit().constData());
}

namespace {

// More than any sweep's file: a pipe that never ends must not take all memory.
constexpr qint64 kMaxStreamBytes = qint64(1) << 30;

// Reads standard input or a pipe to its end into `file`; false with `reason` when it fails.
bool loadStream(Touchstone &file, const QString &path, QString *reason) {
    QFile stream;
    const bool opened = isStandardStream(path)
                            ? stream.open(stdin, QIODevice::ReadOnly)
                            : (stream.setFileName(path), stream.open(QIODevice::ReadOnly));
    if (!opened) {
        *reason = stream.errorString();
        return false;
    }
    QByteArray text;
    for (;;) {
        const QByteArray block = stream.read(1 << 20);
        if (block.isEmpty())
            break;
        text += block;
        if (text.size() > kMaxStreamBytes) {
            *reason = QStringLiteral("more than %1 bytes").arg(kMaxStreamBytes);
            return false;
        }
    }
    if (stream.error() != QFileDevice::NoError) {
        *reason = stream.errorString();
        return false;
    }
    return file.loads(std::string_view(text.constData(), size_t(text.size())));
}

} // namespace

void checkStandardInputOnce(const QStringList &paths) {
    if (paths.count(QStringLiteral("-")) > 1)
        usageError(QStringLiteral("standard input (-) can be read only once"));
}

TouchstoneData readTouchstone(const QString &path, bool lenient, bool allFour) {
    static bool stdinRead = false;
    const bool standardInput = isStandardStream(path);
    if (standardInput && std::exchange(stdinRead, true))
        usageError(QStringLiteral("standard input (-) can be read only once"));
    const bool pipe = standardInput || files::node_kind_reason(path).startsWith(
                                           QStringLiteral("Is a FIFO"));
    const QString name = standardInput ? QStringLiteral("standard input") : path;
    if (!pipe) {
        const QString unreadable = files::unreadable_reason(path);
        if (!unreadable.isEmpty())
            failure(QStringLiteral("cannot read '%1': %2").arg(path, unreadable));
    }
    Touchstone file(path);
    file.keep = {{true, true, allFour, allFour}};
    file.dropNonFinite = lenient;
    QString streamFailure;
    const bool complete = pipe ? loadStream(file, path, &streamFailure) : file.load();
    if (!streamFailure.isEmpty())
        failure(QStringLiteral("cannot read '%1': %2").arg(name, streamFailure));
    const QString where = file.failureLine() > 0
                              ? QStringLiteral("line %1: ").arg(file.failureLine())
                              : QString();
    if (!complete && (!lenient || file.s11data().empty()))
        failure(QStringLiteral("cannot read '%1': %2%3").arg(name, where, file.failure()));
    if (file.s11data().empty())
        failure(QStringLiteral("no data read from '%1'").arg(name));
    if (!complete)
        warning(QStringLiteral("'%1' was read only in part: kept the %2 points before %3%4")
                    .arg(name)
                    .arg(file.s11data().size())
                    .arg(where, file.failure()));
    if (file.droppedLines() > 0)
        warning(QStringLiteral("'%1': dropped %2 points whose values are not finite numbers "
                               "(the first at line %3)")
                    .arg(name)
                    .arg(file.droppedLines())
                    .arg(file.firstDroppedLine()));
    return {std::move(file.sdata[0]), std::move(file.sdata[1]), std::move(file.sdata[2]),
            std::move(file.sdata[3])};
}

bool hasNonZero(const DatapointList &points) {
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
        if (report.skippedLines > 0)
            what += QStringLiteral(" First: ") + report.firstSkipReason;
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
    applyStandardOptions(p, *cal);
    const auto result = cal->calculateCorrections();
    if (!result.first)
        failure(QStringLiteral("calibration failed: %1").arg(result.second));
    return cal;
}

bool warnOutsideCalibration(const Calibration &calibration, const DatapointList &points,
                            bool interpolated) {
    if (calibration.s11short.empty() || points.empty())
        return false;
    const auto range = std::minmax_element(
        calibration.s11short.begin(), calibration.s11short.end(),
        [](const Datapoint &a, const Datapoint &b) { return a.freq < b.freq; });
    const int64_t low = range.first->freq, high = range.second->freq;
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
