// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Files.h"
#include "Output.h"
#include "StandardOptions.h"
#include "SweepOptions.h"

#include "core/calibration/Calibration.h"
#include "core/calibration/Reversal.h"

#include <QJsonObject>

namespace cli {
namespace {

// The raw points turned by the offset delay, as a sweep turns them before correcting.
void delay(DatapointList &points, double seconds, bool reflection) {
    // With no delay the points keep the exact values they were read with.
    if (seconds == 0)
        return;
    // Each point is replaced in place, so calling this twice on one list would turn it twice. The
    // flag picks the reflection form for S11 and the transmission form for S21.
    for (Datapoint &p : points)
        p = reflection ? Calibration::correctDelay11(p, seconds)
                       : Calibration::correctDelay21(p, seconds);
}

} // namespace

// Checks run from cheap to costly: the command line, then the output path, then the calibration,
// then the two sweeps. usageError and failure don't return, so each check guards all the lines
// below it, and the result is written only once the combination has succeeded.
int runCombine(const QStringList &args) {
    CommandParser p(QStringLiteral("combine"),
                    QStringLiteral("Builds all four S-parameters of a two-port from two raw "
                                   "sweeps, one forward and one with the device turned round "
                                   "(its port 2 on the analyser's port 0), corrected with a "
                                   "two-port calibration file."));
    p.addPositional(QStringLiteral("FORWARD"), QStringLiteral("raw two-port sweep, forward"));
    p.addPositional(QStringLiteral("REVERSE"),
                    QStringLiteral("raw two-port sweep with the device turned round"));
    p.addOption(QStringLiteral("calibration"),
                QStringLiteral("two-port calibration file (required)"), QStringLiteral("FILE.cal"));
    p.addOption(QStringLiteral("output"),
                QStringLiteral("S2P file to write (required; - writes "
                               "standard output)"),
                QStringLiteral("FILE.s2p"));
    p.addOption(QStringLiteral("offset-delay"), QStringLiteral("offset delay in ps (default 0)"),
                QStringLiteral("PS"));
    p.addOption(QStringLiteral("json"), QStringLiteral("print what was written as JSON"));
    addFormatOption(p, {QStringLiteral("s2p")});
    addLenientOption(p);
    addStandardOptions(p);
    addS21CorrectionOption(p);
    addInterpolateOption(p);
    p.parse(args, 2);
    // The command name counts as positional 0, so the two files sit at 1 and 2. parse has already
    // insisted on exactly two of them.
    const QString forwardFile = p.positionals().at(1), reverseFile = p.positionals().at(2);
    const QString calFile = p.required(QStringLiteral("calibration"));
    const QString out = p.required(QStringLiteral("output"));
    // S1P and CSV are turned away here because neither could carry the S12 and S22 computed below.
    if (dataFormat(p, out, false) != DataFormat::S2P)
        usageError(QStringLiteral("combine: the output holds four S-parameters, so it must be an "
                                  "S2P file"));
    checkJsonBeside(p, out);
    // Caught before any reading. readTouchstone would notice a second "-" too, but only after the
    // first sweep had used up the stream.
    checkStandardInputOnce({forwardFile, reverseFile});
    // Picoseconds to seconds: 150 becomes 1.5e-10.
    const double delaySeconds = p.isSet(QStringLiteral("offset-delay"))
                                    ? p.number(QStringLiteral("offset-delay")) / 1e12
                                    : 0.0;
    checkWritable(out);

    const auto calibration = loadCalibrationFile(p, calFile);
    // loadCalibrationFile is content with a one-port calibration, so the two-port part has to be
    // demanded separately.
    if (!calibration->isValid2Port())
        failure(QStringLiteral("'%1' is a one-port calibration: combining needs through and "
                               "isolation")
                    .arg(calFile));
    // allFour stays false, so any S12 and S22 in the inputs are ignored; only S11 and S21 of each
    // sweep are used.
    TouchstoneData forward = readTouchstone(forwardFile, lenient(p));
    TouchstoneData reverse = readTouchstone(reverseFile, lenient(p));
    // The pairs hold pointers so that the sweeps aren't copied. readTouchstone guarantees S11
    // points but not S21, which is empty for a one-port file.
    for (const auto &[data, path] :
         {std::make_pair(&forward, forwardFile), std::make_pair(&reverse, reverseFile)})
        if (data->s21.empty())
            failure(
                QStringLiteral("'%1' holds no S21 data (a two-port sweep is needed)").arg(path));
    // Both sweeps get the same delay, and they get it before the calibration is applied to them in
    // combine_reversed.
    for (TouchstoneData *data : {&forward, &reverse}) {
        delay(data->s11, delaySeconds, true);
        delay(data->s21, delaySeconds, false);
    }
    const bool interpolate = p.isSet(QStringLiteral("interpolate"));
    // Only warns: the returned flag is ignored and points outside the range are still corrected.
    warnOutsideCalibration(*calibration, forward.s11, interpolate);
    QString error;
    // An empty result means the sweeps could not be combined, with the reason left in error.
    const auto full = combine_reversed(*calibration, forward.s11, forward.s21, reverse.s11,
                                       reverse.s21, interpolate, &error);
    if (!full)
        failure(QStringLiteral("cannot combine '%1' and '%2': %3")
                    .arg(forwardFile, reverseFile, error));
    TouchstoneData result;
    result.s11 = full->s11, result.s21 = full->s21, result.s12 = full->s12, result.s22 = full->s22;
    const int points = writeData(out, DataFormat::S2P, result);
    if (p.isSet(QStringLiteral("json")))
        printJson(QJsonObject{{QStringLiteral("forward"), forwardFile},
                              {QStringLiteral("reverse"), reverseFile},
                              {QStringLiteral("output"), out},
                              {QStringLiteral("points"), points}});
    return Success;
}

} // namespace cli
