// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/LimitLines.h"
#include "core/analysis/MarkerSearch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class QSettings;

// A bench set-up: what a production test needs to be one click. The sweep (range, segments,
// points, log spacing, averaging), the port, the markers (frequency, delta, search, tracking),
// the six chart choices, the memories' visibility, the limit lines and the calibration file.
// The window keeps it across restarts in its settings store and writes and reads it as a
// set-up file (JSON, see README). Every field is optional: a reader takes what it finds.
struct SetupMarker {
    int64_t frequencyHz = 0; // 0: not placed
    int deltaTo = 0;         // 1-based marker number of the reference; 0 for none
    MarkerSearchSettings search;
};

struct Setup {
    static constexpr int kVersion = 1;

    std::optional<QString> start, stop, segments; // the sweep fields' texts
    std::optional<int> pointsPerSegment;
    std::optional<bool> logSweep;
    std::optional<bool> averaging;
    std::optional<QString> averages, discard;
    std::optional<QString> port;
    std::optional<std::vector<SetupMarker>> markers;
    std::optional<QStringList> charts; // six names, row by row ("None" for an empty cell)
    std::optional<std::vector<bool>> memoriesVisible;
    std::optional<LimitSegments> limits;
    std::optional<QString> calibrationFile;
};

struct SetupRead {
    Setup setup;
    // What could not be taken, one sentence each ("The file was written by a newer version
    // (2): ..."); empty when everything was read.
    QStringList notes;
    // Set when nothing at all could be read (not a set-up file); the set-up is then empty.
    QString error;
};

QByteArray setup_to_json(const Setup &setup);
SetupRead setup_from_json(const QByteArray &text);
// The set-up file at `path`, bounded in size; `error` says why it cannot be read.
SetupRead read_setup_file(const QString &path);
// Writes the file atomically; the reason when that failed, else empty.
QString write_setup_file(const QString &path, const Setup &setup);

// The same set-up in the settings store, under the group "Setup" (one JSON text, so a
// half-written store cannot mix two set-ups).
void store_setup(QSettings &settings, const Setup &setup);
SetupRead stored_setup(QSettings &settings);
