// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <utility>

class AppState;

// The worker's raw S11 and S21 lists of the last sweep, taken under the data lock and turned by
// its offset delay: what the calibration corrects. Measuring both directions keeps them.
std::pair<DatapointList, DatapointList> raw_sweep_with_delay(AppState &state);
