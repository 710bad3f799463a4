// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration/CalibrationStore.h"
#include "core/hardware/SerialLink.h"
#include "core/sweep/SweepStore.h"

#include <QThreadPool>

#include <atomic>
#include <memory>

class SweepWorker;
class VNA;

// The application state shared by the main window and the command-line tool: the analyser's
// line (`serial`, `serialLock`), the shown sweep (immutable snapshots; `data`, `data21` read
// them in place under `dataLock`), the calibration, the driver and the sweep worker with its
// thread. The drivers and the worker get only the pieces they use. Two non-recursive locks:
// serialLock covers every exchange on the port, dataLock the writers of the shown sweep and the
// worker's raw lists. Never take one while calling something that takes it again.
class AppState : public SerialLink, public SweepStore {
public:
    AppState();
    ~AppState();
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    // The application calibration, published as immutable snapshots.
    CalibrationStore calibration;

    QThreadPool threadpool;
    std::shared_ptr<VNA> vna; // the driver of the connected analyser; an InvalidVNA before
    std::unique_ptr<SweepWorker> worker;
};
