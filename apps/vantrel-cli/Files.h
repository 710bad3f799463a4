#pragma once

#include "Cli.h"

#include "rf/Datapoint.h"

#include <QString>

#include <memory>

class Calibration;

// Files for the command-line tool: reading Touchstone and calibration files with the program's
// readers and writing through its atomic writer, with failures turned into one-line exits. A
// file that reads only in part is an error unless --lenient is given; then what was read is
// used and a warning line says how much.
namespace cli {

struct TouchstoneData {
    DatapointList s11, s21;
    // Filled only when asked for (a two-port file's own S12 and S22).
    DatapointList s12, s22;
};

// Adds --lenient to a command that reads files.
void addLenientOption(CommandParser &parser);
bool lenient(const CommandParser &parser);

// Prints "vantrel-cli: warning: ..." on stderr.
void warning(const QString &message);

// Reads a Touchstone file; exits 1 when it cannot be read, holds no S11 point, or (unless
// `lenient`) was read only in part. With `lenient`, points whose values are not finite numbers
// are dropped with a warning. `allFour` keeps S12 and S22 too.
TouchstoneData readTouchstone(const QString &path, bool lenient = false, bool allFour = false);
// True when `points` holds a value other than zero.
bool hasNonZero(const DatapointList &points);
// Writes S1P or S2P by the extension of `path` (anything else is a usage error); returns the
// points written (a repeated frequency is written once).
int writeTouchstone(const QString &path, const DatapointList &s11, const DatapointList &s21);
// The same, with S12 and S22 written from `data` into an S2P file when it has them.
int writeTouchstone(const QString &path, const TouchstoneData &data);
// True when `path` ends in .s1p or .s2p (any case).
bool isTouchstonePath(const QString &path);
// Checks the extension early, before any work is done.
void checkTouchstoneExtension(const QString &path);
// Exits 1 when `path` cannot be written (missing or read-only folder, a directory in the way),
// before any work that would produce it.
void checkWritable(const QString &path);
// A picture output: an extension no image format is known for is a usage error, then as
// checkWritable. For `command` ("plot", "screenshot").
void checkImageOutput(const QString &command, const QString &path);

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
