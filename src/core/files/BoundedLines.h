// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <string_view>

// Keeps the text lines a reader collects (Touchstone comments, calibration notes) up to a byte
// budget and only counts the rest, so a file of millions of comment lines costs bounded memory.
// The lines kept are the first ones, in order: once one does not fit, none after it is kept.
class BoundedLines {
public:
    // Bytes of line text (UTF-8) kept in all.
    static constexpr qint64 kBudgetBytes = 64 * 1024;

    // Collects into `lines`; what it already holds counts against the budget.
    explicit BoundedLines(QStringList &lines, qint64 budgetBytes = kBudgetBytes);

    // Appends the line when it fits; true when it was kept.
    bool add(std::string_view utf8);
    bool add(const QString &line);

    // Lines not kept, and their bytes.
    qint64 leftOut() const { return leftOut_; }
    qint64 leftOutBytes() const { return leftOutBytes_; }
    // "1234 more comment lines (5678 bytes) were not kept: only the first 64 KiB are", with
    // `what` naming the lines ("comment", "note").
    QString leftOutText(const QString &what) const;

private:
    bool fits(qint64 bytes);

    QStringList &lines_;
    qint64 budgetBytes_;
    qint64 usedBytes_ = 0;
    qint64 leftOut_ = 0;
    qint64 leftOutBytes_ = 0;
};
