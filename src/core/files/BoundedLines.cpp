// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/BoundedLines.h"

// Each line passes through fits(), which either charges its UTF-8 size to the budget or counts it
// as left out. The constructor charges the lines already in the list, so readers that fill one
// list in turn share one limit.
BoundedLines::BoundedLines(QStringList &lines, qint64 budgetBytes)
    : lines_(lines)
    , budgetBytes_(budgetBytes) {
    for (const QString &line : lines_)
        usedBytes_ += line.toUtf8().size();
}

bool BoundedLines::fits(qint64 bytes) {
    // Testing leftOut_ closes the list for good: with 10 bytes free, a 12-byte line is refused,
    // and so is a 3-byte line after it.
    if (leftOut_ == 0 && usedBytes_ + bytes <= budgetBytes_) {
        usedBytes_ += bytes;
        return true;
    }
    ++leftOut_;
    leftOutBytes_ += bytes;
    return false;
}

bool BoundedLines::add(std::string_view utf8) {
    if (!fits(qint64(utf8.size())))
        return false;
    lines_.append(QString::fromUtf8(utf8.data(), int(utf8.size())));
    return true;
}

bool BoundedLines::add(const QString &line) {
    if (!fits(line.toUtf8().size()))
        return false;
    lines_.append(line);
    return true;
}

QString BoundedLines::leftOutText(const QString &what) const {
    return QStringLiteral("%1 more %2 line%3 (%4 bytes) %5 not kept: only the first %6 KiB are")
        .arg(leftOut_)
        .arg(what, leftOut_ == 1 ? QString() : QStringLiteral("s"))
        .arg(leftOutBytes_)
        .arg(leftOut_ == 1 ? QStringLiteral("was") : QStringLiteral("were"))
        .arg(budgetBytes_ / 1024);
}
