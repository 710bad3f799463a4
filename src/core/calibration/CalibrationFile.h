// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration/CalibrationLoadReport.h"

#include <QString>

class Calibration;

// Reads and writes the ".cal" text file: notes and the measured standards, nothing computed.
// Values are written as plain decimal text (shortest round trip); notes are UTF-8.
class CalibrationFile {
public:
    static const QString columnHeader;

    // Writes through a temporary file, so a failed save leaves any previous file intact.
    // False (with the reason in `error`) when the name is empty, the calibration is not
    // one-port valid, or the file could not be written.
    static bool save(const Calibration &calibration, const QString &fileName,
                     QString *error = nullptr);

    // Replaces source, notes and the five data sets with what the file holds; lines that do not
    // parse are logged and skipped, and the report says how many. A line longer than
    // files::kMaxLineBytes ends the read. Error terms and isCalculated are left as they were.
    static CalibrationLoadReport load(Calibration &calibration, const QString &fileName);
};
