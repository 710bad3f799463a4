// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

// Message texts that wrap between words only, so a path or an address is never split across
// lines. Every window's error and warning boxes that may carry a path use these.
namespace wrapped_text {

// `text` as rich text: each word, and each of `whole` (e.g. a path with spaces) wherever it
// occurs, in one unbreakable piece; line breaks kept.
QString rich_text(const QString &text, const QStringList &whole = {});
// Gives the box `text` as rich_text.
void set_text(QMessageBox &box, const QString &text, const QStringList &whole = {});
// A modal warning box with `text` as rich_text.
void warn(QWidget *parent, const QString &title, const QString &text,
          const QStringList &whole = {});

} // namespace wrapped_text
