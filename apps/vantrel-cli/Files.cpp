#include "Files.h"

#include "StandardOptions.h"

#include "calibration/Calibration.h"
#include "files/AtomicFile.h"
#include "files/InputFile.h"
#include "touchstone/Touchstone.h"
#include "touchstone/TouchstoneWriter.h"

#include <QFileInfo>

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

TouchstoneData readTouchstone(const QString &path, bool lenient, bool allFour) {
    const QString unreadable = files::unreadable_reason(path);
    if (!unreadable.isEmpty())
        failure(QStringLiteral("cannot read '%1': %2").arg(path, unreadable));
    Touchstone file(path);
    file.keep = {{true, true, allFour, allFour}};
    file.dropNonFinite = lenient;
    const bool complete = file.load();
    const QString where = file.failureLine() > 0
                              ? QStringLiteral("line %1: ").arg(file.failureLine())
                              : QString();
    if (!complete && (!lenient || file.s11data().empty()))
        failure(QStringLiteral("cannot read '%1': %2%3").arg(path, where, file.failure()));
    if (file.s11data().empty())
        failure(QStringLiteral("no data read from '%1'").arg(path));
    if (!complete)
        warning(QStringLiteral("'%1' was read only in part: kept the %2 points before %3%4")
                    .arg(path)
                    .arg(file.s11data().size())
                    .arg(where, file.failure()));
    if (file.droppedLines() > 0)
        warning(QStringLiteral("'%1': dropped %2 points whose values are not finite numbers "
                               "(the first at line %3)")
                    .arg(path)
                    .arg(file.droppedLines())
                    .arg(file.firstDroppedLine()));
    return {std::move(file.sdata[0]), std::move(file.sdata[1]), std::move(file.sdata[2]),
            std::move(file.sdata[3])};
}

bool hasNonZero(const DatapointList &points) {
    return std::any_of(points.begin(), points.end(),
                       [](const Datapoint &p) { return p.re != 0.0 || p.im != 0.0; });
}

bool isTouchstonePath(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("s1p") || suffix == QLatin1String("s2p");
}

void checkTouchstoneExtension(const QString &path) {
    if (!isTouchstonePath(path))
        usageError(QStringLiteral("output '%1' must end in .s1p or .s2p").arg(path));
}

void checkWritable(const QString &path) {
    QString error;
    if (!files::check_writable(path, &error))
        failure(QStringLiteral("cannot write '%1': %2").arg(path, error));
}

void checkImageOutput(const QString &command, const QString &path) {
    if (files::image_format(path).isEmpty())
        usageError(QStringLiteral("%1: no image format is known for the extension of '%2'")
                       .arg(command, path));
    checkWritable(path);
}

int writeTouchstone(const QString &path, const TouchstoneData &data) {
    const bool twoPort = QFileInfo(path).suffix().toLower() == QLatin1String("s2p");
    const size_t n = data.s11.size();
    if (!twoPort || data.s12.size() != n || data.s22.size() != n || data.s21.size() != n)
        return writeTouchstone(path, data.s11, data.s21);
    QString error;
    if (!write_s2p(path, data.s11, data.s21, data.s12, data.s22, &error))
        failure(QStringLiteral("cannot write '%1': %2").arg(path, error));
    return int(touchstone_point_count(data.s11));
}

int writeTouchstone(const QString &path, const DatapointList &s11, const DatapointList &s21) {
    checkTouchstoneExtension(path);
    QString error;
    const bool twoPort = QFileInfo(path).suffix().toLower() == QLatin1String("s2p");
    const bool ok = twoPort ? write_s2p(path, s11, s21, &error) : write_s1p(path, s11, &error);
    if (!ok)
        failure(QStringLiteral("cannot write '%1': %2").arg(path, error));
    return int(touchstone_point_count(s11));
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
