// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/Capabilities.h"

#include <QString>

// Which firmware line and board a text shell is, from its "info", "version" and "help"
// replies (echo and prompt included or not), and what it therefore offers. A reply none of the
// known lines gives leaves `firmwareLine` empty and the capabilities of the oldest shell.
Capabilities identify_board(const QString &info, const QString &version, const QString &help);

// The firmware lines as identify_board names them.
namespace firmware_line {
inline const char *const OriginalOld = "original before 0.7";
inline const char *const Original = "original 0.7 to 0.8";
inline const char *const Community = "community 1.x";
inline const char *const FPublic = "NanoVNA-F public";
} // namespace firmware_line

// The value "bandwidth" prints ("bandwidth 2 (1000Hz)"), in Hz; 0 when the text holds none.
int bandwidth_reply_hz(const QString &reply);
// True when a "cal" reply says the device applies its own calibration.
bool cal_reply_applied(const QString &reply);
