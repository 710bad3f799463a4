// SPDX-License-Identifier: GPL-3.0-or-later
#include "StandardOptions.h"

#include "core/calibration/Calibration.h"
#include "core/rf/Decimal.h"

#include <cmath>

namespace cli {
namespace {

// Carries the options for calibration standards and S21 correction into a Calibration, and
// compares them with a calibration loaded from a file. One table drives the registering, applying
// and checking of the standards, so a new row reaches all three at once. Its member pointers name
// the Calibration field behind each option, and standard_parameter supplies that field's unit and
// default. Every target in the table needs such an entry, because the result is dereferenced
// untested. Values are typed in the scaled units of the descriptions and stored in SI units.
struct Field {
    const char *option;
    const char *description;
    double Calibration::*target;
};

// Groups the fields that share one ideal flag. The name appears in messages and is also compared
// with "open" in applyStandardOptions, so renaming that row would switch off its zero test.
struct Standard {
    const char *name;
    bool Calibration::*useIdeal;
    std::vector<Field> fields;
};

// Built once, on the first call, and handed out by reference afterwards.
const std::vector<Standard> &standards() {
    static const std::vector<Standard> table = {
        {"short",
         &Calibration::useIdealShort,
         {{"short-l0", "short inductance L0 in 1e-12 H", &Calibration::shortL0},
          {"short-l1", "short inductance L1 in 1e-24 H/Hz", &Calibration::shortL1},
          {"short-l2", "short inductance L2 in 1e-33 H/Hz^2", &Calibration::shortL2},
          {"short-l3", "short inductance L3 in 1e-42 H/Hz^3", &Calibration::shortL3},
          {"short-delay", "short offset delay in ps", &Calibration::shortLength}}},
        {"open",
         &Calibration::useIdealOpen,
         {{"open-c0", "open capacitance C0 in 1e-15 F", &Calibration::openC0},
          {"open-c1", "open capacitance C1 in 1e-27 F/Hz", &Calibration::openC1},
          {"open-c2", "open capacitance C2 in 1e-36 F/Hz^2", &Calibration::openC2},
          {"open-c3", "open capacitance C3 in 1e-45 F/Hz^3", &Calibration::openC3},
          {"open-delay", "open offset delay in ps", &Calibration::openLength}}},
        {"load",
         &Calibration::useIdealLoad,
         {{"load-r", "load resistance in ohm", &Calibration::loadR},
          {"load-l", "load inductance in 1e-12 H", &Calibration::loadL},
          {"load-delay", "load offset delay in ps", &Calibration::loadLength}}},
        {"through",
         &Calibration::useIdealThrough,
         {{"through-delay", "through offset delay in ps", &Calibration::throughLength}}},
    };
    return table;
}

const char *const s21Option = "s21-correction";

// These words must match the ones applyS21CorrectionOption accepts, since an error message quotes
// them as the kind a file was calibrated with.
const char *kind_name(S21Correction kind) {
    return kind == S21Correction::Enhanced ? "enhanced" : "response";
}

} // namespace

void addS21CorrectionOption(CommandParser &parser) {
    parser.addOption(QLatin1String(s21Option),
                     QStringLiteral("how S21 is corrected: enhanced (port 1's source match and "
                                    "port 2's load match taken out; the default of new "
                                    "calibrations) or response (response and isolation only; "
                                    "calibration files without the choice use it)"),
                     QStringLiteral("KIND"));
}

void applyS21CorrectionOption(const CommandParser &parser, Calibration &calibration) {
    const QString name = QLatin1String(s21Option);
    // Without the option the calibration keeps the correction it already has. The words below are
    // matched exactly, so "Enhanced" is refused.
    if (!parser.isSet(name))
        return;
    const QString kind = parser.value(name);
    if (kind == QLatin1String("enhanced"))
        calibration.s21Correction = S21Correction::Enhanced;
    else if (kind == QLatin1String("response"))
        calibration.s21Correction = S21Correction::Response;
    else
        usageError(
            QStringLiteral("--s21-correction must be response or enhanced, not '%1'").arg(kind));
}

void checkOptionsAgainstFile(const CommandParser &parser, const Calibration &calibration,
                             const QString &path) {
    const QString kindName = QLatin1String(s21Option);
    if (parser.isSet(kindName)) {
        // Applied to a copy, so the caller's calibration stays unchanged while the option's word
        // is checked and turned into a kind by the same code as elsewhere.
        Calibration asked = calibration;
        applyS21CorrectionOption(parser, asked);
        if (asked.s21Correction != calibration.s21Correction)
            usageError(QStringLiteral("--s21-correction %1 differs from '%2', which was "
                                      "calibrated with the %3 S21 correction")
                           .arg(parser.value(kindName), path,
                                QLatin1String(kind_name(calibration.s21Correction))));
    }
    // An option that was not given is skipped: leaving it out accepts whatever the file holds.
    for (const Standard &s : standards())
        for (const Field &f : s.fields) {
            const QString name = QLatin1String(f.option);
            if (!parser.isSet(name))
                continue;
            const StandardParameter &unit = *standard_parameter(f.target);
            const double typed = parser.number(name);
            // An ideal standard uses no modelled values, so any option for it is a contradiction,
            // even one that repeats the number held in the field.
            if (calibration.*(s.useIdeal))
                usageError(QStringLiteral("--%1 %2 differs from '%3', which was calibrated with "
                                          "an ideal %4")
                               .arg(name, parser.value(name), path, QLatin1String(s.name)));
            // Converted back to the typed unit for the message alone, so 5e-11 H reads as 50 in
            // units of 1e-12 H. The comparison itself is made in SI.
            const double held = calibration.*(f.target) * unit.unitsPerSI;
            const double si = standard_value_si(unit, typed);
            // The tolerance is relative, to absorb rounding in the conversions: 50 against
            // 50.0000000001 differs by 2e-12 of its value and is refused. A fixed limit of 1e-12
            // would let different coefficients of the order of 1e-42 pass as equal. Two zeros
            // match, as 0 is not greater than 0.
            if (std::abs(si - calibration.*(f.target)) >
                1e-12 * std::max(std::abs(si), std::abs(calibration.*(f.target))))
                usageError(QStringLiteral("--%1 %2 differs from '%3', which was calibrated with "
                                          "%1 %4")
                               .arg(name, parser.value(name), path, plain_decimal_text(held)));
        }
}

// The default shown is the text that applyStandardOptions parses, so the help and the value used
// cannot drift apart.
void addStandardOptions(CommandParser &parser) {
    for (const Standard &s : standards())
        for (const Field &f : s.fields)
            parser.addOption(QLatin1String(f.option),
                             QStringLiteral("%1 (default %2; any %3 option makes the %3 "
                                            "standard modelled, else it is ideal)")
                                 .arg(QLatin1String(f.description),
                                      QLatin1String(standard_parameter(f.target)->defaultText),
                                      QLatin1String(s.name)),
                             QStringLiteral("VALUE"));
}

void applyStandardOptions(const CommandParser &parser, Calibration &calibration) {
    for (const Standard &s : standards()) {
        // One option is enough to make its whole standard modelled. With just --short-l0 given,
        // the other short fields are overwritten with defaults, whatever the calibration held,
        // while open, load and through stay untouched.
        bool given = false;
        for (const Field &f : s.fields)
            given = given || parser.isSet(QLatin1String(f.option));
        if (!given)
            continue;
        // A modelled standard takes every field: the window's defaults where none is given.
        for (const Field &f : s.fields) {
            const QString name = QLatin1String(f.option);
            const StandardParameter &unit = *standard_parameter(f.target);
            // The default is text in the same unit as a typed value, so one conversion below
            // serves both.
            double typed = QString::fromLatin1(unit.defaultText).toDouble();
            if (parser.isSet(name))
                typed = parser.number(name);
            calibration.*(f.target) = standard_value_si(unit, typed);
        }
        // Runs after the fields are set, so it tests the value stored, whether typed or a default.
        // It is reached when some open option was given, not for an open left as it was.
        if (QLatin1String(s.name) == QLatin1String("open") && calibration.openC0 == 0)
            usageError(QStringLiteral("calibration: --open-c0 must not be zero"));
        calibration.*(s.useIdeal) = false;
    }
}

} // namespace cli
