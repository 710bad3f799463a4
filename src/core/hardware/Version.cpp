// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/Version.h"

#include "core/log/Logging.h"

#include <climits>

namespace {

const vlog::Logger logger(QStringLiteral("Vantrel.Hardware"));

// Digits only, so the one way to fail is a number too large for int; such a number saturates.
int toNumber(const QString &digits) {
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : INT_MAX;
}

} // namespace

Version::Version(const QString &text)
    : version_string(text) {
    // What "(.*\s+)?(\d+)\.(\d+)\.(\d+)(.*)" anchored at the start finds, in one pass: the
    // version at the last place that follows white space whose run starts before the first
    // line feed (".*" crosses none), else at the very start; the note runs to the next line
    // feed. A regular expression takes time growing with the square of the length here, and a
    // device's reply line can be long.
    const int n = text.size();
    const auto isSpace = [](QChar c) {
        return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
    };
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    // The end of the digit run at `at`, or -1 when there is none.
    const auto digitsEnd = [&](int at) {
        int i = at;
        while (i < n && isDigit(text[i]))
            ++i;
        return i > at ? i : -1;
    };
    int ends[3] = {};
    // The three numbers at `at`: true with their ends in `ends`.
    const auto numbersAt = [&](int at) {
        for (int k = 0; k < 3; ++k) {
            const int end = digitsEnd(at);
            if (end < 0 || (k < 2 && (end >= n || text[end] != QLatin1Char('.'))))
                return false;
            ends[k] = end;
            at = end + 1;
        }
        return true;
    };
    const int firstLineFeed = [&] {
        const int i = text.indexOf(QLatin1Char('\n'));
        return i < 0 ? n : i;
    }();
    int start = -1;
    int runStart = -1; // start of the white space run before the current place
    for (int p = 1; p < n; ++p) {
        if (!isSpace(text[p - 1])) {
            runStart = -1;
            continue;
        }
        if (runStart < 0)
            runStart = p - 1;
        if (runStart <= firstLineFeed && isDigit(text[p]) && numbersAt(p))
            start = p;
    }
    if (start < 0) {
        if (!numbersAt(0))
            return;
        start = 0;
    } else {
        numbersAt(start);
    }
    major = toNumber(text.mid(start, ends[0] - start));
    minor = toNumber(text.mid(ends[0] + 1, ends[1] - ends[0] - 1));
    revision = toNumber(text.mid(ends[1] + 1, ends[2] - ends[1] - 1));
    const int noteEnd = text.indexOf(QLatin1Char('\n'), ends[2]);
    note = text.mid(ends[2], (noteEnd < 0 ? n : noteEnd) - ends[2]);
    logger.debug(QStringLiteral("Parsed version as \"%1.%2.%3%4\"")
                     .arg(major)
                     .arg(minor)
                     .arg(revision)
                     .arg(note));
}

Version Version::getVersion(int major, int minor, int revision, const QString &note) {
    return Version(QStringLiteral("%1.%2.%3%4").arg(major).arg(minor).arg(revision).arg(note));
}

bool Version::operator>(const Version &other) const {
    if (major != other.major)
        return major > other.major;
    if (minor != other.minor)
        return minor > other.minor;
    return revision > other.revision;
}

bool Version::operator==(const Version &other) const {
    return major == other.major && minor == other.minor && revision == other.revision &&
           note == other.note;
}

QString Version::toString() const {
    return QStringLiteral("%1.%2.%3%4").arg(major).arg(minor).arg(revision).arg(note);
}
