// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <string>

// The text forms of SCPI: program messages split into commands, headers into mnemonics with
// their numeric suffixes, and the parameter and response forms the server uses.

// One command of a program message, as typed: "SENS:FREQ:STAR 1MHz" or "*IDN?".
struct ScpiCommand {
    bool common = false;    // "*IDN?", "*RST"
    bool query = false;     // the header ends with '?'
    bool absolute = false;  // the header starts with ':' (not relative to the previous command)
    QStringList mnemonics;  // upper case, without suffixes: {"SENS", "FREQ", "STAR"}
    QVector<int> suffixes;  // per mnemonic; -1 where none was typed ("MARK2" gives 2)
    QStringList parameters; // trimmed, quotes kept
};

// Splits a program message at the semicolons outside quoted strings. Empty commands are kept
// out.
QStringList scpi_split_message(const QString &line);

// Reads one command; false when its header is not SCPI (a stray character, "SENS::FREQ").
bool scpi_parse_command(const QString &text, ScpiCommand *out);

// Whether the typed mnemonic (upper case) names `longForm`, written as SCPI documents it with
// the short form in capitals ("FREQuency" takes FREQ and FREQUENCY).
bool scpi_mnemonic_is(const QString &typed, const char *longForm);

// Parameter readers: 0 when read, else the SCPI error number (-104 not a number, -131 a
// suffix that is not a frequency's, -222 outside what the type holds).
// A frequency in Hz, rounded to whole Hz: "1.5e6", "1.5MHZ", "100k", "2.4 GHz". Suffixes are
// read without regard to case; M and MA are mega (a frequency has no milli), K kilo, G giga.
int scpi_parse_frequency(const QString &text, int64_t *hz);
// A whole number (NRf rounded): "101", "1.01E2".
int scpi_parse_integer(const QString &text, int64_t *value);
// ON, OFF, 1, 0 (any number: not zero is ON).
int scpi_parse_boolean(const QString &text, bool *value);

// A number as a response: the shortest text that reads back as the same double; NaN as
// 9.91E+37 and the infinities as +-9.9E+37, the values SCPI keeps for them.
void scpi_append_number(std::string &out, double value);
std::string scpi_number(double value);

// A string response: in double quotes, inner quotes doubled.
QString scpi_quote(const QString &text);
