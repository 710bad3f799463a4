// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class AppState;
struct Capabilities;

// Finding a lost analyser again, shared by the program's automatic reconnection and
// `vantrel-cli sweep --reconnect`.

// Opens `portName` and identifies the analyser on it as a connection does. True when an
// analyser answered; otherwise the port is closed again and `error` says why.
bool reopen_analyser(AppState &app, const QString &portName, bool validateInput,
                     QString *error = nullptr);

// An analyser as a person tells one from another: "NanoVNA-H (firmware 0.2.3-2)", with
// ", serial N" where the device has a serial number.
QString analyser_identity(const Capabilities &analyser);

// Empty when `now` is the analyser `before` was: the same board, firmware version and, where
// both have one, serial number. Otherwise the end of a sentence naming both: "is now a
// NanoVNA-F (firmware 0.2.3-2), not the NanoVNA-H (firmware 0.2.3-2) swept before".
QString other_analyser(const Capabilities &before, const Capabilities &now);

// The USB serial number the system reports for a port; empty when it reports none.
QString usb_serial_number(const QString &portName);

// Where to look for a lost analyser: `portName` while it exists, else the port that now has
// the same USB serial number (a replugged device may get a new path); empty when neither is
// there.
QString find_lost_analyser(const QString &portName, const QString &serialNumber);
