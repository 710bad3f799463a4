// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Files.h"
#include "Output.h"
#include "StandardOptions.h"

#include "core/calibration/Calibration.h"

#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

// Standards pair up point by point: each must have been swept on the short's frequencies.
void checkSameGrid(const DatapointList &reference, const DatapointList &standard,
                   const char *name) {
    // Compares the points both sweeps have before comparing the counts, so a different step is
    // reported with its first differing frequencies. Points are numbered from 1 in the message.
    const size_t n = std::min(reference.size(), standard.size());
    for (size_t i = 0; i < n; ++i)
        if (standard[i].freq != reference[i].freq)
            failure(QStringLiteral("the %1 standard was swept on other frequencies than the "
                                   "short: its point %2 is at %3 Hz, the short's at %4 Hz")
                        .arg(QLatin1String(name))
                        .arg(i + 1)
                        .arg(standard[i].freq)
                        .arg(reference[i].freq));
    // Reached when the common points agree, so one sweep merely goes on longer: 101 points against
    // the short's 51 on the same step, for example.
    if (standard.size() != reference.size())
        failure(QStringLiteral("the %1 standard has %2 points, the short %3: they must be "
                               "swept on the same frequencies")
                    .arg(QLatin1String(name))
                    .arg(standard.size())
                    .arg(reference.size()));
}

// The standards' files, the output and the standards' models.
void addCalibrateOptions(CommandParser &p) {
    // The help calls these required, but the parser does not enforce that; runCalibrate does,
    // through required().
    for (const char *s : {"short", "open", "load"})
        p.addOption(QLatin1String(s),
                    QStringLiteral("Touchstone file measured with the %1 standard (required; - "
                                   "reads standard input)")
                        .arg(QLatin1String(s)),
                    QStringLiteral("FILE"));
    for (const char *s : {"through", "isolation"})
        p.addOption(QLatin1String(s),
                    QStringLiteral("two-port Touchstone file measured with the %1 standard "
                                   "(optional; --through and --isolation go together)")
                        .arg(QLatin1String(s)),
                    QStringLiteral("FILE"));
    p.addOption(QStringLiteral("output"), QStringLiteral("calibration file to write (required)"),
                QStringLiteral("FILE.cal"));
    p.addOption(QStringLiteral("note"),
                QStringLiteral("a note line (may be repeated; default none)"),
                QStringLiteral("TEXT"));
    p.addOption(QStringLiteral("json"), QStringLiteral("print the result as JSON"));
    addLenientOption(p);
    addStandardOptions(p);
    addS21CorrectionOption(p);
}

// The through's and the isolation's data, on the short's frequencies.
void readTwoPortStandards(const CommandParser &p, Calibration &cal, bool tolerant) {
    // S21 of a one-port file is empty: say so rather than quietly calibrating one port.
    auto s21Of = [tolerant](const QString &path) {
        // Returns just S21 and drops the rest of the file, which is enough for the isolation
        // standard. The through is read separately below because its S11 is needed too.
        DatapointList s21 = readTouchstone(path, tolerant).s21;
        if (s21.empty())
            failure(QStringLiteral("'%1' holds no S21 data (a two-port file is needed)").arg(path));
        return s21;
    };
    // The through's S11 is port 2's load match seen through it.
    const TouchstoneData through = readTouchstone(p.value(QStringLiteral("through")), tolerant);
    if (through.s21.empty())
        failure(QStringLiteral("'%1' holds no S21 data (a two-port file is needed)")
                    .arg(p.value(QStringLiteral("through"))));
    cal.s21through = through.s21;
    cal.s11through = through.s11;
    cal.s21isolation = s21Of(p.value(QStringLiteral("isolation")));
    // The short's data must already be in cal, as it is the reference grid; readStandards calls
    // this function after filling it.
    checkSameGrid(cal.s11short, cal.s21through, "through");
    checkSameGrid(cal.s11short, cal.s21isolation, "isolation");
}

// Every standard's data and the notes, in a calibration with the options' models.
Calibration readStandards(const CommandParser &p) {
    // The three required names were checked by runCalibrate, so they can be taken here without
    // testing for empty ones.
    const QString shortFile = p.value(QStringLiteral("short"));
    const bool tolerant = lenient(p);
    Calibration cal;
    applyStandardOptions(p, cal);
    applyS21CorrectionOption(p, cal);
    cal.s11short = readTouchstone(shortFile, tolerant).s11;
    cal.s11open = readTouchstone(p.value(QStringLiteral("open")), tolerant).s11;
    cal.s11load = readTouchstone(p.value(QStringLiteral("load")), tolerant).s11;
    // The short is the reference for each other standard. Comparing all of them with one sweep is
    // enough to put them all on the same frequencies.
    checkSameGrid(cal.s11short, cal.s11open, "open");
    checkSameGrid(cal.s11short, cal.s11load, "load");
    // Testing one option suffices, because runCalibrate has refused --through without --isolation
    // and the reverse.
    if (p.isSet(QStringLiteral("through")))
        readTwoPortStandards(p, cal, tolerant);
    cal.notes = p.values(QStringLiteral("note"));
    return cal;
}

} // namespace

// Goes from files to a saved calibration in four steps: check the options, read the standards with
// readStandards, compute the corrections, save. A failure at any step throws, so a calibration
// that could not be computed is not written and the success message is printed after the file is
// saved.
int runCalibrate(const QStringList &args) {
    CommandParser p(QStringLiteral("calibrate"),
                    QStringLiteral("Computes a calibration from the standards' Touchstone files "
                                   "(S11 of short, open and load; S21 of through and isolation) "
                                   "and writes it as a calibration file."));
    addCalibrateOptions(p);
    p.parse(args);

    const QString shortFile = p.required(QStringLiteral("short"));
    const QString openFile = p.required(QStringLiteral("open"));
    const QString loadFile = p.required(QStringLiteral("load"));
    const QString output = p.required(QStringLiteral("output"));
    // True when exactly one of the two is given; with both the calibration is two-port, with
    // neither one-port.
    if (p.isSet(QStringLiteral("through")) != p.isSet(QStringLiteral("isolation")))
        usageError(QStringLiteral("calibrate: --through and --isolation go together"));
    // Standard input can be consumed by one standard at most, so this comes before the first read.
    // Options that were not given contribute empty names.
    checkStandardInputOnce({shortFile, openFile, loadFile, p.value(QStringLiteral("through")),
                            p.value(QStringLiteral("isolation"))});
    // Checked before the standards are read, so an unusable path costs no computing.
    checkWritable(output);

    Calibration cal = readStandards(p);
    // The result is a success flag with a message; the same message field explains a failure here
    // and is the command's normal output below.
    const auto result = cal.calculateCorrections();
    if (!result.first)
        failure(QStringLiteral("calibration failed: %1").arg(result.second));
    QString error;
    if (!cal.saveCalibration(output, &error))
        failure(QStringLiteral("cannot write '%1': %2").arg(output, error));

    if (p.isSet(QStringLiteral("json")))
        printJson(QJsonObject{{QStringLiteral("message"), result.second},
                              {QStringLiteral("output"), output},
                              {QStringLiteral("points"), int(cal.s11short.size())},
                              {QStringLiteral("two_port"), cal.isValid2Port()}});
    else
        std::printf("%s\n", result.second.toLocal8Bit().constData());
    // Needed for the plain text branch, where printf alone would leave a failed write unnoticed;
    // printJson has already flushed.
    flushStandardOutput();
    return Success;
}

} // namespace cli
