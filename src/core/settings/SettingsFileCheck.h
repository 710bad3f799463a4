// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A check of the INI settings files before Qt reads them. Qt turns a value written as
// "@Variant(...)" back into an object of whatever type its bytes name, for every value of a
// section as soon as one is read; for some types (QPolygon, ...) broken bytes crash it. This
// program only ever stores colours and plain numbers that way, so a file naming another type
// is not one it wrote.
namespace settings_file {

// The type name of the first "@Variant(...)" value in the INI text whose type this program
// never stores, or empty when there is none. Reads escapes and quotes as Qt does.
QString foreign_variant_type(const QByteArray &iniText);

// When the file at `path` holds such a value, renames it to "<path>.unsafe" (or
// "<path>.unsafe-2", ...), logs a WARNING naming both, and returns the new name: the program
// then starts with default settings and the file is kept for the user. Empty otherwise, also
// when the file is missing or cannot be read (Qt reports those itself).
QString set_aside_if_unsafe(const QString &path);

// The file to open the store `application` ("Vantrel", "Bands") at: its own INI file in the
// user's configuration folder, also where that is a link to a regular file (settings kept
// in managed dotfiles). Where it is anything else (a device, a FIFO, a folder, a link to one of
// them or to nothing), writing it would replace that node: one WARNING, and the store is
// a file in a private temporary folder for this run, so that node is neither read nor written.
QString store_path(const QString &application);

// set_aside_if_unsafe for the program's own settings files, Vantrel.ini and Bands.ini in the
// user's configuration folder. Call before the first QSettings of either is made.
void set_aside_unsafe_user_settings();

} // namespace settings_file
