// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/SweepArchive.h"

#include "core/touchstone/TouchstoneWriter.h"

#include <QDir>
#include <QFileInfo>

namespace sweep_archive {

// Saves a finished sweep as a new Touchstone file. save() checks the data and the folder first,
// picks the one-port or two-port format, gets its path from free_path and hands it to the matching
// writer. free_path builds the name on file_stem, so the sweep name is cleaned before it becomes
// part of a path.
QString file_stem(const QString &sweepName) {
    QString stem = sweepName.trimmed();
    for (QChar &c : stem) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // Leading dots would hide the files (and "." or ".." alone name a folder).
    int dots = 0;
    while (dots < stem.size() && stem[dots] == QLatin1Char('.'))
        ++dots;
    // Trimmed again because removing the dots can expose a space: ". a" leaves " a".
    stem = stem.mid(dots).trimmed();
    return stem.isEmpty() ? QStringLiteral("sweep") : stem;
}

QString free_path(const QString &folder, const QString &sweepName, const QDateTime &when,
                  const QString &extension) {
    const QDir dir(folder);
    const QString base =
        file_stem(sweepName) + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString path = dir.filePath(base + QLatin1Char('.') + extension);
    // exists() follows links and is false for one whose target is gone, so links are tested
    // separately.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.%3").arg(base).arg(n).arg(extension));
    return path;
}

QString save(const QString &folder, const QString &sweepName, const QDateTime &when,
             const DatapointList &s11, const DatapointList &s21, QString *error) {
    if (s11.empty()) {
        if (error)
            *error = QStringLiteral("There is no data to save.");
        return {};
    }
    if (!QFileInfo(folder).isDir()) {
        if (error)
            *error = QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(folder));
        return {};
    }
    // With 101 points in both lists this is S2P; with 101 in S11 and 60 in S21 it is S1P, and the
    // S21 points are left out.
    const bool twoPort = !s21.empty() && s21.size() >= s11.size();
    const QString path =
        free_path(folder, sweepName, when, twoPort ? QStringLiteral("s2p") : QStringLiteral("s1p"));
    const bool ok = twoPort ? write_s2p(path, s11, s21, error) : write_s1p(path, s11, error);
    return ok ? path : QString();
}

} // namespace sweep_archive
