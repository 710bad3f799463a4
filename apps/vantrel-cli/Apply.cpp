/*
 * Corrects a raw Touchstone file with a stored calibration and writes the result. runApply checks
 * its arguments, then loads and computes the calibration, publishes it in an AppState and sets the
 * offset delay on that state's worker. Both must be in place before applyCalibration is called, as
 * the worker is given nothing but the raw S11 and S21 data. Any failure throws, so the output is
 * written only after every earlier step has succeeded.
 */
#include "Cli.h"
#include "Files.h"
#include "StandardOptions.h"

#include "app/AppState.h"
#include "calibration/Calibration.h"
#include "sweep/SweepWorker.h"

#include <QFileInfo>
#include <QJsonObject>

namespace cli {

// Loads a calibration file and computes it with the standard options applied; exits 1 when the
// file holds no usable calibration.
std::shared_ptr<const Calibration> loadCalibrationFile(const CommandParser &p,
                                                       const QString &path) {
    if (!QFileInfo(path).isFile())
        failure(QStringLiteral("cannot read '%1': no such file").arg(path));
    auto cal = std::make_shared<Calibration>();
    cal->loadCalibration(path);
    if (!cal->isValid1Port())
        failure(QStringLiteral("'%1' holds no usable calibration data%2")
                    .arg(path, lastLoggedError().isEmpty()
                                   ? QString()
                                   : QStringLiteral(": ") + lastLoggedError()));
    // The options change the calibration object itself, so they go in before the corrections are
    // computed from it.
    applyStandardOptions(p, *cal);
    const auto result = cal->calculateCorrections();
    if (!result.first)
        failure(QStringLiteral("calibration failed: %1").arg(result.second));
    // Returned as a pointer to const, so holders cannot change the data behind the computed
    // corrections.
    return cal;
}

int runApply(const QStringList &args) {
    CommandParser p(QStringLiteral("apply"),
                    QStringLiteral("Corrects a raw Touchstone file with a calibration file, as a "
                                   "sweep does: the offset delay first, then the calibration."));
    p.addPositional(QStringLiteral("IN"), QStringLiteral("raw Touchstone file"));
    p.addPositional(QStringLiteral("OUT"), QStringLiteral("corrected file, .s1p or .s2p"));
    p.addOption(QStringLiteral("calibration"), QStringLiteral("calibration file"),
                QStringLiteral("file.cal"));
    p.addOption(QStringLiteral("offset-delay"), QStringLiteral("offset delay in ps"),
                QStringLiteral("ps"));
    p.addOption(QStringLiteral("json"), QStringLiteral("print what was written as JSON"));
    addStandardOptions(p);
    p.parse(args, 2);
    const QString in = p.positionals().at(1), out = p.positionals().at(2);
    const QString calFile = p.required(QStringLiteral("calibration"));
    // Checked before any file is read, so a wrong output name is reported at once as a usage
    // error.
    checkTouchstoneExtension(out);
    // The option is in picoseconds and converted to seconds below. Without it the delay is 0.
    const double delayPs =
        p.isSet(QStringLiteral("offset-delay")) ? p.number(QStringLiteral("offset-delay")) : 0.0;

    AppState state;
    state.calibration.publish(loadCalibrationFile(p, calFile));
    state.worker->offsetDelay = offset_delay_seconds(delayPs);
    const TouchstoneData raw = readTouchstone(in);
    const auto corrected = state.worker->applyCalibration(raw.s11, raw.s21);
    // The extension of the output decides what is kept: .s1p takes the corrected S11 alone, .s2p
    // takes S21 as well.
    writeTouchstone(out, corrected.first, corrected.second);
    if (p.isSet(QStringLiteral("json")))
        printJson(QJsonObject{{QStringLiteral("input"), in},
                              {QStringLiteral("output"), out},
                              {QStringLiteral("points"), int(corrected.first.size())}});
    return Success;
}

} // namespace cli
