// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Cli.h"

#include "core/calibration/StandardUnits.h"

class Calibration;

// The calibration standards' model options, in the units of the calibration window's fields
// (pH, fF, ps, ohm). Any option of a standard given makes that standard modelled.
namespace cli {
void addStandardOptions(CommandParser &parser);
void applyStandardOptions(const CommandParser &parser, Calibration &calibration);
// --s21-correction response|enhanced: addS21CorrectionOption adds it (the choice defaults to
// enhanced for new calibrations); applyS21CorrectionOption sets the calibration's choice
// when the option is given.
void addS21CorrectionOption(CommandParser &parser);
void applyS21CorrectionOption(const CommandParser &parser, Calibration &calibration);
// A calibration file that records its standards' models and S21 correction is applied with
// them: options saying otherwise are refused, naming the option and the file's value.
void checkOptionsAgainstFile(const CommandParser &parser, const Calibration &calibration,
                             const QString &path);
} // namespace cli
