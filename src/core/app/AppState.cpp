// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/AppState.h"

#include "core/hardware/VNA.h"
#include "core/sweep/SweepWorker.h"

AppState::AppState() { worker = std::make_unique<SweepWorker>(*this, *this, calibration); }

AppState::~AppState() {
    if (worker)
        worker->stopped = true;
    threadpool.waitForDone();
    // The analyser goes back to its own screen and sweep when the program is done with it.
    if (vna)
        vna->leave();
}
