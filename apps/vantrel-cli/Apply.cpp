// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Files.h"
#include "Output.h"
#include "StandardOptions.h"
#include "SweepOptions.h"

#include "core/app/AppState.h"
#include "core/calibration/Calibration.h"
#include "core/sweep/SweepWorker.h"

#include <QJsonObject>

namespace cli {

// Corrects a raw sweep from a file by giving an AppState's worker the calibration and settings a
// live sweep would use, without starting a sweep. Options and the output path are checked first,
// then the calibration and the raw data are read, corrected and written. Only S11 and S21 pass
// through the correction. Standard output gets a summary when --json is given.
int runApply(const QStringList &args) {
    CommandParser p(QStringLiteral("apply"),
                    QStringLiteral("Corrects a raw Touchstone file with a calibration file, as a "
                                   "sweep does: the offset delay first, then the calibration."));
    addInOut(p, QStringLiteral("raw Touchstone file"), QStringLiteral("corrected file"));
    p.addOption(QStringLiteral("calibration"), QStringLiteral("calibration file (required)"),
                QStringLiteral("FILE.cal"));
    p.addOption(QStringLiteral("offset-delay"), QStringLiteral("offset delay in ps (default 0)"),
                QStringLiteral("PS"));
    p.addOption(QStringLiteral("json"), QStringLiteral("print what was written as JSON"));
    addLenientOption(p);
    addStandardOptions(p);
    addS21CorrectionOption(p);
    addInterpolateOption(p);
    p.parse(args, 2);
    const QString in = p.positionals().at(1), out = p.positionals().at(2);
    const QString calFile = p.required(QStringLiteral("calibration"));
    const DataFormat format = dataFormat(p, out, true);
    checkJsonBeside(p, out);
    const double delayPs =
        p.isSet(QStringLiteral("offset-delay")) ? p.number(QStringLiteral("offset-delay")) : 0.0;
    // Done before either input is read, so an unusable output path ends the command before any
    // work.
    checkWritable(out);

    AppState state;
    const auto calibration = loadCalibrationFile(p, calFile);
    // The calibration, the delay and the interpolation setting must all be in place before
    // applyCalibration below, which takes just the raw data as arguments.
    state.calibration.publish(calibration);
    state.worker->offsetDelay = offset_delay_seconds(delayPs);
    applyInterpolateOption(p, *state.worker);
    const TouchstoneData raw = readTouchstone(in, lenient(p), true);
    // Only an S2P output has columns for S12 and S22, so the warning about losing them is limited
    // to that format and to inputs where they are not all zero.
    if (format == DataFormat::S2P && (hasNonZero(raw.s12) || hasNonZero(raw.s22)))
        warning(QStringLiteral("'%1' has S12 and S22 data; the calibration corrects only S11 "
                               "and S21, so '%2' holds S12 and S22 as zeros")
                    .arg(in, out));
    // Remembered so that the check after the correction does not warn a second time about the same
    // calibration range.
    const bool warned =
        warnOutsideCalibration(*calibration, raw.s11, state.worker->interpolateCalibration);
    const auto corrected = state.worker->applyCalibration(raw.s11, raw.s21);
    const int points = writeData(out, format, corrected.first, corrected.second);
    if (!warned)
        warnIfBeyondCalibration(*state.worker);
    if (p.isSet(QStringLiteral("json")))
        printJson(QJsonObject{{QStringLiteral("input"), in},
                              {QStringLiteral("output"), out},
                              {QStringLiteral("points"), points}});
    return Success;
}

} // namespace cli
