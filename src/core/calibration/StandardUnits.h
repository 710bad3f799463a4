// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration/Calibration.h"

#include <QString>

#include <optional>
#include <vector>

// The parameters of the calibration standards in the units a person types them in: the
// calibration window's fields, its saved standard sets and vantrel-cli's options. Inductances
// in 1e-12 H (and per Hz powers in 1e-24, 1e-33, 1e-42), capacitances in 1e-15 F (1e-27,
// 1e-36, 1e-45), resistance in ohm, delays in ps. The calibration itself holds SI units.
struct StandardParameter {
    const char *key;         // settings key of a saved standard set, e.g. "ShortL0"
    const char *label;       // the window's field label, e.g. "L0 (H(e-12))"
    const char *defaultText; // initial field text, and the value of a missing settings key
    double unitsPerSI;       // typed value / unitsPerSI = SI value
    double Calibration::*target;
};

struct StandardModel {
    const char *name;  // "short", "open", "load", "through" (log texts)
    const char *title; // "Short", ... (group titles)
    bool Calibration::*useIdeal;
    std::vector<StandardParameter> parameters;
};

// The four standards in the order short, open, load, through, each with its parameters in
// field order.
const std::vector<StandardModel> &standard_models();
// The parameter that fills `target`, or nullptr.
const StandardParameter *standard_parameter(double Calibration::*target);

// A typed value in SI units. Divided rather than multiplied by a power of ten: x * 1e-12 is
// not always the double nearest to x / 1e12.
double standard_value_si(const StandardParameter &parameter, double typed);
// The window's offset delay (ps) in seconds.
double offset_delay_seconds(double picoseconds);

// A field's number: 0 for empty text (blanks around it are ignored), else the text read as a
// decimal floating-point number in plain or scientific notation; nothing for any other text,
// and for values that are not finite.
std::optional<double> standard_field_value(const QString &text);

// Makes `model` modelled in `calibration` with the typed values (one per parameter, in
// order): every value converted and stored, then the use-ideal flag cleared. An open whose C0
// is zero is not a usable model: the flag is then set, the values are stored anyway, and the
// result is false.
bool set_standard_model(Calibration &calibration, const StandardModel &model,
                        const std::vector<double> &typed);
