// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// A real board and the firmware it runs, as the simulator plays it: what its shell prints and
// offers. The firmware lines differ in identification, echo, number format and commands.
struct BoardProfile {
    enum class Line { Original, Community, FPublic };

    QString key; // --model
    Line line = Line::Community;
    QByteArray board;       // the board's name in "info"
    QByteArray version;     // the release text
    bool pointsInVersion = true; // community: "[p:N, IF:.., ADC:.., Lcd:WxH]" after the version
    QByteArray platform;    // the platform line of "info"
    int maxPoints = 101;
    int width = 320, height = 240;
    bool fullInfo = true;   // original from 0.7: info names the firmware and its version
    bool scanMask = false;  // scan takes an output mask
    bool scanBin = false;   // the binary form, and the command scan_bin
    bool capture = true;
    bool bandwidth = false; // bandwidth and power
    int decimals = 9;
    int64_t minHz = 50000, maxHz = 900000000;
    std::vector<int> bandwidthsHz; // by index
    int defaultBandwidth = 0;      // index

    bool community() const { return line == Line::Community; }
    bool fPublic() const { return line == Line::FPublic; }
    bool before07() const { return line == Line::Original && !fullInfo; }

    // The board a --model key names; none for the simulator's own models.
    static std::optional<BoardProfile> find(const QString &key);
    static QStringList keys();
};
