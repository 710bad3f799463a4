// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// What one SCPI client may cost. Going beyond any of them closes that client, no other.
struct ScpiLimits {
    int maxClients = 4;
    // A line (one program message) longer than this is not a script's.
    int maxLineBytes = 64 * 1024;
    // Input received but not yet run (commands waiting behind a sweep or a full output).
    int maxPendingInputBytes = 1024 * 1024;
    // Output waiting to be sent; long answers are made piece by piece below it.
    int outputHighWaterBytes = 256 * 1024;
    // A client that takes none of its waiting output for this long is closed.
    int stalledOutputMs = 10000;
};
