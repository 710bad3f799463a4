#include "hardware/Version.h"

#include "app/Logging.h"

#include <QRegularExpression>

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
    static const QRegularExpression pattern(
        QStringLiteral("(.*\\s+)?(\\d+)\\.(\\d+)\\.(\\d+)(.*)"));
    const QRegularExpressionMatch m = pattern.match(text, 0, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchoredMatchOption);
    if (!m.hasMatch())
        return;
    major = toNumber(m.captured(2));
    minor = toNumber(m.captured(3));
    revision = toNumber(m.captured(4));
    note = m.captured(5);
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
