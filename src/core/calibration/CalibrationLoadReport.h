// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What loading a calibration file found beyond the data it gave: lines that could not be used
// and whether the two-port part was lost. The calibration window shows warningText() in a warning
// box when the report is not clean; vantrel-cli refuses such a file unless told to accept it.
struct CalibrationLoadReport {
    // False when the file could not be opened, or reading stopped before its end (`failure`).
    bool readToEnd = false;
    QString failure;
    // Data lines that gave points.
    int dataLines = 0;
    // Lines skipped: data lines that did not parse, and lines before the column header.
    int skippedLines = 0;
    // The first skipped line: its 1-based number and why (file text quoted short).
    qint64 firstSkippedLine = 0;
    QString firstSkipReason;
    // Some data lines held through and isolation columns, but the result is one-port only.
    bool becameOnePort = false;

    // Every line of the file was used.
    bool clean() const { return readToEnd && skippedLines == 0 && !becameOnePort; }
    // One or more sentences for the user, saying how many lines were skipped and whether the
    // calibration became one-port; empty when clean.
    QString warningText() const;
};
