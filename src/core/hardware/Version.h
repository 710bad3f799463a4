// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A firmware version "major.minor.revision" with whatever follows the numbers as `note`.
// Ordering looks at the numbers only; equality also at the note, so 0.2.0-1 and 0.2.0 are
// neither greater, less nor equal.
class Version {
public:
    Version() = default;
    // Finds the last "n.n.n" that starts the text or follows white space; 0.0.0 when none.
    explicit Version(const QString &text);
    static Version getVersion(int major, int minor, int revision, const QString &note = {});

    int major = 0;
    int minor = 0;
    int revision = 0;
    QString note;
    QString version_string;

    bool operator>(const Version &other) const;
    bool operator<(const Version &other) const { return other > *this; }
    bool operator==(const Version &other) const;
    bool operator!=(const Version &other) const { return !(*this == other); }
    bool operator>=(const Version &other) const { return *this > other || *this == other; }
    bool operator<=(const Version &other) const { return *this < other || *this == other; }

    // "major.minor.revision" followed by the note.
    QString toString() const;
};
