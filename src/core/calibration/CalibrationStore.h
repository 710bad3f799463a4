// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration/Calibration.h"

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// The application's calibration as an immutable snapshot. The sweep thread corrects each
// hand-over with one snapshot(); the GUI thread builds a changed copy and publishes it whole,
// so a reader never sees data sets and error terms of different lengths.
class CalibrationStore {
public:
    CalibrationStore();

    std::shared_ptr<const Calibration> snapshot() const;

    // Replaces the current calibration; a null pointer stands for a fresh one.
    void publish(std::shared_ptr<const Calibration> calibration);
    void publish(Calibration calibration);
    // A fresh calibration: nothing captured, all standards ideal, source "Manual".
    void reset();

    // Copies the current calibration, lets `change` edit the copy, publishes it and returns
    // what `change` returns. Writers are serialised; `change` must not call the store.
    template <typename Change>
    auto modify(Change &&change) -> std::invoke_result_t<Change, Calibration &> {
        std::lock_guard<std::mutex> writer(writeMutex_);
        auto copy = std::make_shared<Calibration>(*snapshot());
        if constexpr (std::is_void_v<std::invoke_result_t<Change, Calibration &>>) {
            change(*copy);
            swapIn(std::move(copy));
        } else {
            auto result = change(*copy);
            swapIn(std::move(copy));
            return result;
        }
    }

private:
    void swapIn(std::shared_ptr<const Calibration> calibration);

    mutable std::mutex mutex_; // guards current_ only for the pointer copy or swap
    std::mutex writeMutex_;    // keeps a modify() from losing a concurrent publish()
    std::shared_ptr<const Calibration> current_;
};
