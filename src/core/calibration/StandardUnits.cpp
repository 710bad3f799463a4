// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/StandardUnits.h"

#include "core/rf/Decimal.h"

#include <charconv>
#include <cmath>

// The table is built on the first call and lives until the program ends, so pointers into it, such
// as those from standard_parameter, stay valid. The order of the rows matters: set_standard_model
// matches typed values to parameters by position, so moving or inserting a row changes what its
// callers must pass.
const std::vector<StandardModel> &standard_models() {
    static const std::vector<StandardModel> models = {
        {"short",
         "Short",
         &Calibration::useIdealShort,
         {{"ShortL0", "L0 (H(e-12))", "0", 1e12, &Calibration::shortL0},
          {"ShortL1", "L1 (H(e-24))", "0", 1e24, &Calibration::shortL1},
          {"ShortL2", "L2 (H(e-33))", "0", 1e33, &Calibration::shortL2},
          {"ShortL3", "L3 (H(e-42))", "0", 1e42, &Calibration::shortL3},
          {"ShortDelay", "Offset Delay (ps)", "0", 1e12, &Calibration::shortLength}}},
        {"open",
         "Open",
         &Calibration::useIdealOpen,
         {{"OpenC0", "C0 (F(e-15))", "50", 1e15, &Calibration::openC0},
          {"OpenC1", "C1 (F(e-27))", "0", 1e27, &Calibration::openC1},
          {"OpenC2", "C2 (F(e-36))", "0", 1e36, &Calibration::openC2},
          {"OpenC3", "C3 (F(e-45))", "0", 1e45, &Calibration::openC3},
          {"OpenDelay", "Offset Delay (ps)", "0", 1e12, &Calibration::openLength}}},
        {"load",
         "Load",
         &Calibration::useIdealLoad,
         {{"LoadR", "Resistance (\u2126)", "50", 1.0, &Calibration::loadR},
          {"LoadL", "Inductance (H(e-12))", "0", 1e12, &Calibration::loadL},
          {"LoadDelay", "Offset Delay (ps)", "0", 1e12, &Calibration::loadLength}}},
        {"through",
         "Through",
         &Calibration::useIdealThrough,
         {{"ThroughDelay", "Offset Delay (ps)", "0", 1e12, &Calibration::throughLength}}},
    };
    return models;
}

const StandardParameter *standard_parameter(double Calibration::*target) {
    for (const StandardModel &model : standard_models())
        for (const StandardParameter &p : model.parameters)
            if (p.target == target)
                return &p;
    return nullptr;
}

// 50 typed for "OpenC0" becomes 50 / 1e15 = 5e-14 F.
double standard_value_si(const StandardParameter &parameter, double typed) {
    return typed / parameter.unitsPerSI;
}

double offset_delay_seconds(double picoseconds) { return picoseconds / 1e12; }

std::optional<double> standard_field_value(const QString &text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    // Empty text means 0 for any field, even one whose default text is "50"; the defaults in the
    // table are not consulted here.
    if (bytes.isEmpty())
        return 0.0;
    // Digits, sign, point and exponent only: from_chars alone would also take "nan", "inf"
    // and hexadecimal-looking forms.
    for (char c : bytes)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return std::nullopt;
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // std::from_chars takes no leading plus, so one is dropped: "+5" is read as "5". A lone "+"
    // and a second sign are left alone, so that "+-5" is not turned into a valid "-5".
    if (*begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    double value = 0;
    if (!read_double(std::string_view(begin, size_t(end - begin)), &value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool set_standard_model(Calibration &calibration, const StandardModel &model,
                        const std::vector<double> &typed) {
    // Stops at the shorter of the two lists: parameters without a typed value keep what the
    // calibration already held, and surplus values are ignored.
    for (size_t i = 0; i < model.parameters.size() && i < typed.size(); ++i) {
        const StandardParameter &p = model.parameters[i];
        calibration.*(p.target) = standard_value_si(p, typed[i]);
    }
    // An open without capacitance is taken as a field left empty by mistake, not a model.
    const bool usable = model.useIdeal != &Calibration::useIdealOpen || calibration.openC0 != 0;
    // The flag is decided after the loop because the test reads openC0 as just stored. Typing 0
    // for C0 therefore stores all the open's values but leaves the ideal open in use; for the
    // other three standards the flag is cleared whatever the values.
    calibration.*(model.useIdeal) = !usable;
    return usable;
}
