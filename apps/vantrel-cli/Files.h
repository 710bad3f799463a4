// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Cli.h"

#include "core/rf/Datapoint.h"

#include <QString>

#include <memory>

class Calibration;

// Input files of the command-line tool: Touchstone and calibration files read with the
// program's readers, failures turned into one-line exits. A file that reads only in part is an
// error unless --lenient is given; then what was read is used and a warning line says how much.
// A Touchstone input of "-" is standard input; a pipe or FIFO is read as it comes.
namespace cli {

struct TouchstoneData {
    DatapointList s11, s21;
    // Filled only when asked for (a two-port file's own S12 and S22).
    DatapointList s12, s22;
    // The reference resistance the file gave (its values are at 50 ohm whatever it says).
    double resistance = 50.0;
};

// Adds --lenient to a command that reads files.
void addLenientOption(CommandParser &parser);
bool lenient(const CommandParser &parser);

// Prints "vantrel-cli: warning: ..." on stderr.
void warning(const QString &message);

// Reads a Touchstone file; exits 1 when it cannot be read, holds no S11 point, or (unless
// `lenient`) was read only in part. With `lenient`, points whose values are not finite numbers
// are dropped with a warning; with `gaps` too, they stay as points of NaN values, so a chart
// breaks its line there. `allFour` keeps S12 and S22 too. Standard input ("-") can be read
// once per command; a pipe or FIFO is copied to a temporary file and read from there.
TouchstoneData readTouchstone(const QString &path, bool lenient = false, bool allFour = false,
                              bool gaps = false);
// A usage error when more than one of `paths` is "-": standard input can be read once.
void checkStandardInputOnce(const QStringList &paths);
// True when `points` holds a value other than zero.
bool hasNonZero(const DatapointList &points);

// Loads a calibration file, applies the standard options and computes it; exits 1 when the
// file holds no usable calibration, the computation fails, or (unless --lenient) lines of the
// file were skipped or its two-port part was lost.
std::shared_ptr<const Calibration> loadCalibrationFile(const CommandParser &parser,
                                                       const QString &path);

// Prints one warning line when points of `points` lie outside the frequencies the calibration
// was computed at (they are corrected with its nearest point, or its end points when the error
// terms are `interpolated`); true when it did.
bool warnOutsideCalibration(const Calibration &calibration, const DatapointList &points,
                            bool interpolated);

} // namespace cli
