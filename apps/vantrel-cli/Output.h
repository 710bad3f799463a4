// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Cli.h"
#include "Files.h"

#include "core/rf/Datapoint.h"

#include <QByteArray>
#include <QString>

class QImage;

// Outputs of the command-line tool: a file written through the program's atomic writer, or
// standard output for "-". The format follows --format when given, else the file's extension.
namespace cli {

enum class DataFormat { S1P, S2P, Csv };

// True for "-", standard output (or standard input where a file is read).
bool isStandardStream(const QString &path);

// IN and OUT of a file-to-file command (either may be "-") and --format s1p, s2p or csv.
void addInOut(CommandParser &parser, const QString &in, const QString &out);

// Adds --format NAME for an output that may be "-"; `names` lists the formats taken.
void addFormatOption(CommandParser &parser, const QStringList &names);

// The format of a sweep output (s1p, s2p, or csv when `csv` is allowed): --format, else the
// extension. A usage error when neither tells, when --format names another format than the
// extension, or when --format is not one of the formats allowed.
DataFormat dataFormat(const CommandParser &parser, const QString &path, bool csv);

// The picture format of an image output: --format, else the extension (png when none); a usage
// error when no image writer knows it.
QByteArray imageFormat(const CommandParser &parser, const QString &path);

// Exits 1 when `path` cannot be written (missing or read-only folder, a directory in the way),
// before any work that would produce it. Standard output needs no check.
void checkWritable(const QString &path);

// A usage error when --json and an output to standard output would share it.
void checkJsonBeside(const CommandParser &parser, const QString &path);

// Writes the sweep in `format` to `path` or standard output; exits 1 when it cannot be written.
// Returns the points written (a repeated frequency is written once).
int writeData(const QString &path, DataFormat format, const DatapointList &s11,
              const DatapointList &s21);
// The same for a file read: an S2P output carries its S12 and S22 when it has them.
int writeData(const QString &path, DataFormat format, const TouchstoneData &data);
// Writes the picture; exits 1 when it cannot be encoded or written.
void writeImage(const QString &path, const QByteArray &format, const QImage &image);

} // namespace cli
