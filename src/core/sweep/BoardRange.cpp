// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweep/BoardRange.h"

#include "core/rf/RFTools.h"

namespace board_range {

// Builds the texts that tell a user how a sweep range fits a board, from the limits in its
// Capabilities. Both range checks return an empty string when there is nothing to say, and a
// maximum of zero or less switches its check off.
QString argument_refusal(int64_t startHz, int64_t stopHz, const Capabilities &board) {
    const int64_t limit = board.maxArgumentHz;
    if (limit <= 0 || (startHz <= limit && stopHz <= limit))
        return {};
    // Only the larger end is named: with a limit of 3000000000, a range of 1000000000 to
    // 5000000000 reports 5000000000.
    return QStringLiteral("The %1 takes frequencies up to %2 Hz, not %3 Hz - check start and "
                          "stop fields.")
        .arg(board.board.isEmpty() ? QStringLiteral("analyser") : board.board)
        .arg(limit)
        .arg(std::max(startHz, stopHz));
}

QString beyond_warning(int64_t startHz, int64_t stopHz, const Capabilities &board) {
    // Start is held only against the minimum and stop only against the maximum, so start is
    // expected not to exceed stop.
    if (board.maxHz <= 0 || (startHz >= board.minHz && stopHz <= board.maxHz))
        return {};
    return QStringLiteral("The %1 measures %2 to %3; beyond that it measures with less "
                          "accuracy.")
        .arg(board.board, RFTools::formatSweepFrequency(double(board.minHz)),
             RFTools::formatSweepFrequency(double(board.maxHz)));
}

QString device_correction_note(const QString &board) {
    return QStringLiteral("The %1 applies its own calibration to what it reports: its "
                          "correction lies under the program's.")
        .arg(board);
}

} // namespace board_range
