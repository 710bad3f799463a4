#pragma once

#include "core/hardware/NanoVNA.h"

// The NanoVNA-H board: a NanoVNA under its own name.
class NanoVNA_H : public NanoVNA {
public:
    NanoVNA_H(AppState &app, SerialPort &serial)
        : NanoVNA(app, serial) {
        name = QStringLiteral("NanoVNA-H");
    }
};
