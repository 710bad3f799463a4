// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Cli.h"

#include <QList>

class AppState;
class SweepWorker;

// The sweep and apply options for interpolated calibration and reconnection.
namespace cli {

// --interpolate: correct with error terms interpolated between calibration points.
void addInterpolateOption(CommandParser &parser);
void applyInterpolateOption(const CommandParser &parser, SweepWorker &worker);
// One warning line on stderr when a corrected sweep reached beyond the calibrated range.
void warnIfBeyondCalibration(const SweepWorker &worker);

// --reconnect SECONDS: after a lost port, wait that long for it to come back.
void addReconnectOption(CommandParser &parser);
// Seconds to wait, or a negative number when the option is not given.
double reconnectSeconds(const CommandParser &parser);
// Waits up to `seconds` for the port to come back at `port`, trying once a second, and
// connects to the analyser there. Empty when the analyser swept before is back; otherwise why
// the run cannot go on (the port did not come back in time, another analyser is there).
QString waitForPort(AppState &state, const QString &port, double seconds, bool validateInput);
// "3 of 5 sweeps written; missed: 2, 4"
QString sweepSummary(int written, int total, const QList<int> &missed);

} // namespace cli
