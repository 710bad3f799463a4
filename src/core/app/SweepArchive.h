// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QDateTime>
#include <QString>

// "Save every sweep": each whole pass written into a folder as <name>_<yyyyMMdd-hhmmss>.s1p or
// .s2p, never over an existing file.
namespace sweep_archive {

// The sweep name made safe as part of a file name: path separators and characters that
// Windows refuses become '_', leading dots (hidden files) go; an empty name becomes "sweep".
QString file_stem(const QString &sweepName);

// A path in `folder` for a pass finished at `when` that names no existing file: the plain
// name, else the same with "-2", "-3", ... before the extension.
QString free_path(const QString &folder, const QString &sweepName, const QDateTime &when,
                  const QString &extension);

// Writes one pass: S2P when `s21` covers `s11`, else S1P. Returns the path written, or an
// empty string with `error` filled.
QString save(const QString &folder, const QString &sweepName, const QDateTime &when,
             const DatapointList &s11, const DatapointList &s21, QString *error);

} // namespace sweep_archive
