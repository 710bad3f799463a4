// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/NanoVNA.h"

// The NanoVNA-F board: a NanoVNA under its own name.
class NanoVNA_F : public NanoVNA {
public:
    NanoVNA_F(SerialLink &link, const QString &info = QString())
        : NanoVNA(link, info) {
        name = QStringLiteral("NanoVNA-F");
        capabilities_.board = name;
    }
};
