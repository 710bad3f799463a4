#pragma once

#include "rf/Datapoint.h"

#include <QString>

// Touchstone files for the command-line tool: reading with the program's reader and writing
// S1P or S2P by the output's extension, with failures turned into one-line exits.
namespace cli {

struct TouchstoneData {
    DatapointList s11, s21;
};

// Reads a Touchstone file; exits 1 when it cannot be read or holds no S11 point.
TouchstoneData readTouchstone(const QString &path);
// Writes S1P or S2P by the extension of `path` (anything else is a usage error).
void writeTouchstone(const QString &path, const DatapointList &s11, const DatapointList &s21);
// Checks the extension early, before any work is done.
void checkTouchstoneExtension(const QString &path);

} // namespace cli
