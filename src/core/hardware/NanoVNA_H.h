// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/NanoVNA.h"

// The NanoVNA-H and NanoVNA-H4 boards: a NanoVNA under its own name.
class NanoVNA_H : public NanoVNA {
public:
    NanoVNA_H(SerialLink &link, const QString &info = QString())
        : NanoVNA(link, info) {
        // The NanoVNA-H4 keeps the name its firmware gives it.
        if (capabilities_.firmwareLine.isEmpty()) {
            name = QStringLiteral("NanoVNA-H");
            capabilities_.board = name;
        }
    }
};
