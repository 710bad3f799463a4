// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

// What the connected analyser is and offers, found when it was identified. The drivers fill
// it; the device settings window and the command line show it.
struct Capabilities {
    // No frequency argument above this reaches the firmware: it reads numbers as 32 bits.
    static constexpr int64_t MaxArgumentHz = 4294967295LL;

    QString board;           // "NanoVNA-H4", "NanoVNA V2", ...
    QString firmwareLine;    // "community 1.x", "original 0.x", ...
    QString firmwareVersion; // as the firmware writes it
    QString serialNumber;    // empty where the device has none
    int pointsPerScan = 101; // the most points one segment may hold
    QSize screen;            // empty where the device has no screen to capture
    bool scanMask = false;   // "scan" takes an output mask: one exchange a segment
    bool rawBit = false;     // the mask can switch off the device's own calibration
    bool binaryScan = false; // "scan_bin": binary replies
    bool capture = false;
    bool captureRle = false;       // the compressed capture
    bool bandwidth = false;        // the IF bandwidth can be read and set
    bool power = false;            // the output power can be set
    std::vector<int> bandwidthsHz; // the board's IF bandwidths, widest first; empty if unknown
    int64_t minHz = 0;             // the board's own range
    int64_t maxHz = 0;
    // The largest frequency a command may carry; 0: no limit beyond the board's range.
    int64_t maxArgumentHz = 0;
};
