#pragma once

#include "core/hardware/NanoVNA.h"

// The NanoVNA-H board: a NanoVNA under its own name.
class NanoVNA_H : public NanoVNA {
public:
    NanoVNA_H(SerialLink &link)
        : NanoVNA(link) {
        name = QStringLiteral("NanoVNA-H");
        capabilities_.board = name;
    }
};
