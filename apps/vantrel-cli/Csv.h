#pragma once

#include "rf/Datapoint.h"

#include <QString>

// CSV output of the command-line tool.
namespace cli {

// True when `path` ends in .csv (any case).
bool isCsvPath(const QString &path);
// Writes the CSV file; exits 1 when it cannot be written.
void writeCsv(const QString &path, const DatapointList &s11, const DatapointList &s21);

} // namespace cli
