// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/Capabilities.h"

#include <QString>

#include <cstdint>

// What a sweep range means for the connected board: ranges its firmware cannot be sent, and
// ranges beyond what it measures well.
namespace board_range {

// The refusal of a range with a frequency the firmware cannot take (it reads 32 bits: a larger
// number wraps); empty when the range can be sent.
QString argument_refusal(int64_t startHz, int64_t stopHz, const Capabilities &board);
// The warning for a range reaching beyond the board's own range (harmonics-mode boards
// measure there with less accuracy); empty within it or when the range is not known.
QString beyond_warning(int64_t startHz, int64_t stopHz, const Capabilities &board);
// Said once when the device's own calibration lies under the program's correction.
QString device_correction_note(const QString &board);

} // namespace board_range
