// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/BoardProfile.h"

namespace {

std::vector<BoardProfile> profiles() {
    std::vector<BoardProfile> out;
    BoardProfile b;
    // Original firmware before 0.7: "info" is the shell's own.
    b.key = QStringLiteral("nanovna-0.4");
    b.line = BoardProfile::Line::Original;
    b.board = "NanoVNA";
    b.version = "0.4.5";
    b.platform = "STM32F072xB Entry Level Medium Density devices";
    b.fullInfo = false;
    out.push_back(b);
    // Original 0.7 to 0.8: a mask of frequency, S11 and S21.
    b.key = QStringLiteral("nanovna-0.8");
    b.version = "0.8.0";
    b.fullInfo = true;
    b.scanMask = true;
    out.push_back(b);
    // Community firmware, F072 build, on the original board: an older release whose version
    // line carries no points or screen size.
    b = BoardProfile();
    b.key = QStringLiteral("nanovna-1.2");
    b.line = BoardProfile::Line::Community;
    b.board = "NanoVNA";
    b.version = "1.2.27";
    b.pointsInVersion = false;
    b.platform = "STM32F072xB Entry Level Medium Density devices";
    b.scanMask = true;
    b.bandwidth = true;
    b.minHz = 600;
    b.maxHz = 2700000000LL;
    b.bandwidthsHz = {2000, 1000, 333, 100, 30, 10};
    b.defaultBandwidth = 1;
    out.push_back(b);
    // The same build on a NanoVNA-H, new enough to say its points and to offer scan_bin.
    b.key = QStringLiteral("nanovna-h-1.2");
    b.board = "NanoVNA-H";
    b.version = "1.2.43";
    b.pointsInVersion = true;
    b.scanBin = true;
    out.push_back(b);
    // The F303 build on the NanoVNA-H4.
    b.key = QStringLiteral("nanovna-h4-1.2");
    b.board = "NanoVNA-H 4";
    b.version = "1.2.52";
    b.platform = "STM32F303xC Analog & DSP";
    b.maxPoints = 401;
    b.width = 480;
    b.height = 320;
    b.bandwidthsHz = {4000, 2000, 1000, 333, 100, 30, 10};
    b.defaultBandwidth = 2;
    out.push_back(b);
    // The NanoVNA-F's published firmware: a FreeRTOS shell with 6 decimals and no capture.
    b = BoardProfile();
    b.key = QStringLiteral("nanovna-f-public");
    b.line = BoardProfile::Line::FPublic;
    b.board = "NanoVNA-F";
    b.version = "0.0.4";
    b.width = 400;
    b.height = 240;
    b.capture = false;
    b.decimals = 6;
    b.minHz = 50000;
    b.maxHz = 1000000000;
    out.push_back(b);
    return out;
}

} // namespace

std::optional<BoardProfile> BoardProfile::find(const QString &key) {
    for (const BoardProfile &p : profiles())
        if (p.key == key)
            return p;
    return std::nullopt;
}

QStringList BoardProfile::keys() {
    QStringList out;
    for (const BoardProfile &p : profiles())
        out << p.key;
    return out;
}
