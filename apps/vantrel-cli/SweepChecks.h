// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Cli.h"

// The sweep's range, segments and averages checked as the sweep worker checks them, but before
// the port is opened: each fault is a usage error naming the option and, for a count, its limit.
namespace cli {

struct SweepRequest {
    QString start, stop; // as given; both empty for the standard range
    int segments = 1;
    int points = 101; // --points-per-segment; 0: the analyser's most ("max")
};
SweepRequest checkedSweepRequest(const CommandParser &parser);
// --average's count (at least 1, at most sweep_limits::kMaxAverages).
int checkedAverages(const CommandParser &parser);

} // namespace cli
