// SPDX-License-Identifier: GPL-3.0-or-later
// Telling a reconnected analyser from another: board, firmware version and, where both sides
// have one, the serial number.
#include "QtPrinters.h"

#include "core/hardware/Capabilities.h"
#include "core/link/Reconnect.h"

#include <gtest/gtest.h>

namespace {

// Compares pairs of analyser descriptions through other_analyser and checks its answer word for
// word: an empty string when the second passes for the first, otherwise a phrase naming both. The
// helper sets three text fields, and a serial left out becomes an empty string, the mark of a
// device without one. One table feeds every pair through the same comparison.
Capabilities analyser(const char *board, const char *firmware, const char *serial = "") {
    Capabilities c;
    c.board = QString::fromLatin1(board);
    c.firmwareVersion = QString::fromLatin1(firmware);
    c.serialNumber = QString::fromLatin1(serial);
    return c;
}

TEST(AnalyserIdentity, SameBoardFirmwareAndSerialOrAnother) {
    struct Case {
        const char *name;
        Capabilities before, now;
        const char *told; // empty: the same analyser
    };
    const Case cases[] = {
        {"the same", analyser("NanoVNA-H", "0.2.3-2"), analyser("NanoVNA-H", "0.2.3-2"), ""},
        {"the same, serial on one side only", analyser("NanoVNA V2", "1.2", "A1"),
         analyser("NanoVNA V2", "1.2"), ""},
        {"another board", analyser("NanoVNA-H", "0.2.3-2"), analyser("NanoVNA-F", "0.2.3-2"),
         "is now a NanoVNA-F (firmware 0.2.3-2), not the NanoVNA-H (firmware 0.2.3-2) swept "
         "before"},
        {"other firmware", analyser("NanoVNA-H", "0.2.3-2"), analyser("NanoVNA-H", "1.0.0"),
         "is now a NanoVNA-H (firmware 1.0.0), not the NanoVNA-H (firmware 0.2.3-2) swept "
         "before"},
        {"another serial number", analyser("NanoVNA V2", "1.2", "A1"),
         analyser("NanoVNA V2", "1.2", "B7"),
         "is now a NanoVNA V2 (firmware 1.2, serial B7), not the NanoVNA V2 (firmware 1.2, "
         "serial A1) swept before"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The earlier analyser goes in first, though the phrase names the present one first. A1
        // against no serial gives no phrase, A1 against B7 does.
        EXPECT_EQ(other_analyser(c.before, c.now), QString::fromUtf8(c.told));
    }
}

} // namespace
