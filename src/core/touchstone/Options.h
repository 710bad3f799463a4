// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

// The option line of a Touchstone file ("# GHZ S MA R 50"): frequency unit, parameter kind,
// value format and reference resistance in ohms. Texts are kept in lower case.
class Options {
public:
    // Throws std::invalid_argument when a field is not one of the known values or the
    // resistance is not above 0.
    explicit Options(const QString &unit = QStringLiteral("GHZ"),
                     const QString &parameter = QStringLiteral("S"),
                     const QString &format = QStringLiteral("ma"), double resistance = 50);

    // Reads an option line ("# Hz S RI R 50"). Options the line does not give take their
    // defaults (GHz, S, MA, R 50). On a malformed line (a resistance of 0 or below included)
    // nothing changes and `failure` gets the reason, which ends with the line as written (its
    // first 80 characters). The resistance is kept exactly as written (15.063).
    bool parse(const QString &line, QString *failure = nullptr);

    // "# GHZ S MA R 50"
    QString toString() const;
    // The resistance as text: "50", "15.063".
    QString resistanceText() const;
    // Hz per unit of the file's frequencies.
    int64_t factor() const;

    static bool isUnit(const QString &text);
    // The single letters s, y, z, g, h and runs of "syzgh" ("sy") are accepted.
    static bool isParameter(const QString &text);
    static bool isFormat(const QString &text);

    QString unit;
    QString parameter;
    QString format;
    double resistance; // ohms
};
