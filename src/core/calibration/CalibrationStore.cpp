// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/CalibrationStore.h"

CalibrationStore::CalibrationStore()
    : current_(std::make_shared<const Calibration>()) {}

std::shared_ptr<const Calibration> CalibrationStore::snapshot() const {
    // The lock covers just the pointer copy. The returned shared_ptr keeps its snapshot alive
    // after a later publish.
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

void CalibrationStore::publish(std::shared_ptr<const Calibration> calibration) {
    // Waits for a running modify(), whose finished copy would otherwise overwrite this
    // calibration. swapIn() does not take writeMutex_ itself because modify() calls it with that
    // mutex held, and std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> writer(writeMutex_);
    swapIn(std::move(calibration));
}

void CalibrationStore::publish(Calibration calibration) {
    publish(std::make_shared<const Calibration>(std::move(calibration)));
}

void CalibrationStore::reset() { publish(std::make_shared<const Calibration>()); }

void CalibrationStore::swapIn(std::shared_ptr<const Calibration> calibration) {
    if (!calibration)
        calibration = std::make_shared<const Calibration>();
    // The old snapshot is released outside the lock; a reader may still hold it.
    std::shared_ptr<const Calibration> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old = std::exchange(current_, std::move(calibration));
    }
}
