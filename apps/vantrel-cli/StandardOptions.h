#pragma once

#include "Cli.h"

#include "core/calibration/StandardUnits.h"

class Calibration;

// The calibration standards' model options, in the units of the calibration window's fields
// (pH, fF, ps, ohm). Any option of a standard given makes that standard modelled.
namespace cli {
void addStandardOptions(CommandParser &parser);
void applyStandardOptions(const CommandParser &parser, Calibration &calibration);
} // namespace cli
