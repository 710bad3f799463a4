// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What the drivers make of the text of one reply (echo, reply lines, prompt). Pure functions of
// the text, so the analyser's output can be checked without a port.

// The lines between the echo and the prompt of a reply split at CR LF: every piece but the
// first and the last, unchanged. Empty when the text holds fewer than two pieces.
QStringList reply_value_lines(const QString &text);

// The second line of a reply split at CR, LF or CR LF (the first is the echo); `ok` false and
// an empty text when there is none.
QString reply_second_line(const QString &text, bool *ok);

// The model the "info" text names: "NanoVNA-H", "NanoVNA-F" or "NanoVNA", in that order of
// preference, found anywhere but at the very first character (the echo); empty for none.
QString firmware_model(const QString &info);

// True when the "help" text offers screen capture.
bool help_offers_capture(const QString &help);

// The first line of a reply text in which the shell refuses a command: "usage: ...", a line
// beginning with "error", the firmware's range refusals ("sweep points exceeds range 401",
// "frequency range is invalid"), or the answer to an unknown command ("scan?", "scan ?",
// "Command not recognised."). Prompts in front of a
// line are ignored. Empty when the text holds none.
QString reply_error_line(const QString &text);
