// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/SerialPort.h"

#include <mutex>

// The analyser's line as the drivers use it: the port (which also keeps the prompts the analyser
// still owes) and the lock every exchange holds from its first byte to its last.
struct SerialLink {
    // The analyser's port; opened, used and closed only under serialLock.
    SerialPort serial;
    // Held for every exchange with the analyser and for opening, closing and discarding input.
    // Non-recursive: never call something that takes it while holding it.
    std::mutex serialLock;
};
