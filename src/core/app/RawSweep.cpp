// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/RawSweep.h"

#include "core/app/AppState.h"
#include "core/calibration/Calibration.h"
#include "core/sweep/SweepWorker.h"

// Fetches both raw lists, rewrites each point in place with the S11 or S21 delay correction, and
// moves the lists out; with a delay of zero they leave unchanged.
std::pair<DatapointList, DatapointList> raw_sweep_with_delay(AppState &state) {
    auto [s11, s21] = state.worker->rawLists();
    const double delay = state.worker->offsetDelay;
    if (delay != 0) {
        for (Datapoint &p : s11)
            p = Calibration::correctDelay11(p, delay);
        for (Datapoint &p : s21)
            p = Calibration::correctDelay21(p, delay);
    }
    return {std::move(s11), std::move(s21)};
}
