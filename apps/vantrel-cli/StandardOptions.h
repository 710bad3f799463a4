#pragma once

#include "Cli.h"

#include "calibration/StandardUnits.h"

class Calibration;

// The calibration standards' model options, in the units of the calibration window's fields
// (pH, fF, ps, ohm). Any option of a standard given makes that standard modelled.
namespace cli {
void addStandardOptions(CommandParser &parser);
void applyStandardOptions(const CommandParser &parser, Calibration &calibration);
} // namespace cli

#include <memory>

namespace cli {
// Loads a calibration file, applies the standard options and computes it; exits 1 when the
// file holds no usable calibration or the computation fails.
std::shared_ptr<const Calibration> loadCalibrationFile(const CommandParser &parser,
                                                       const QString &path);
} // namespace cli
