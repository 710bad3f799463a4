#include "core/app/AppState.h"

#include "core/sweep/SweepWorker.h"

AppState::AppState() { worker = std::make_unique<SweepWorker>(*this, *this, calibration); }

AppState::~AppState() {
    if (worker)
        worker->stopped = true;
    threadpool.waitForDone();
}
