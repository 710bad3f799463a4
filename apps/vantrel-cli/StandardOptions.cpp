#include "StandardOptions.h"

#include "core/calibration/Calibration.h"

namespace cli {
namespace {

struct Field {
    const char *option;
    const char *description;
    double Calibration::*target;
};

struct Standard {
    const char *name;
    bool Calibration::*useIdeal;
    std::vector<Field> fields;
};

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

} // namespace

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
        bool given = false;
        for (const Field &f : s.fields)
            given = given || parser.isSet(QLatin1String(f.option));
        if (!given)
            continue;
        // A modelled standard takes every field: the window's defaults where none is given.
        for (const Field &f : s.fields) {
            const QString name = QLatin1String(f.option);
            const StandardParameter &unit = *standard_parameter(f.target);
            double typed = QString::fromLatin1(unit.defaultText).toDouble();
            if (parser.isSet(name))
                typed = parser.number(name);
            calibration.*(f.target) = standard_value_si(unit, typed);
        }
        if (QLatin1String(s.name) == QLatin1String("open") && calibration.openC0 == 0)
            usageError(QStringLiteral("calibration: --open-c0 must not be zero"));
        calibration.*(s.useIdeal) = false;
    }
}

} // namespace cli
