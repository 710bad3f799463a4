#pragma once

#include "hardware/SerialPort.h"

#include <mutex>

// The state the main window shares with the drivers and the sweep worker; the command-line tool
// uses it without a window.
class AppState {
public:
    AppState() = default;
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    // The analyser's port; opened, used and closed only under serialLock.
    SerialPort serial;
    // Held for every exchange with the analyser and for opening, closing and discarding input.
    std::mutex serialLock;
};
