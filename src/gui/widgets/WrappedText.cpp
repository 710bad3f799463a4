// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/WrappedText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
#include <functional>

namespace wrapped_text {

namespace {

// Qt's rich text honours neither <nobr> nor "white-space: nowrap" inside a line, and breaks
// after "/" or "-". Letters and digits next to each other never offer a break, so a word
// joiner beside every other character, and no-break spaces, hold the piece together (both are
// invisible, and plain words stay plain).
QString unbreakable(const QString &piece) {
    const QChar joiner(0x2060);
    QString html;
    for (int i = 0; i < piece.size(); ++i) {
        if (i > 0 && !(piece[i].isLetterOrNumber() && piece[i - 1].isLetterOrNumber()))
            html += joiner;
        // A surrogate pair stays together.
        if (piece[i].isHighSurrogate() && i + 1 < piece.size()) {
            html += piece.mid(i, 2);
            ++i;
            continue;
        }
        html += piece[i] == QLatin1Char(' ') ? QStringLiteral("&nbsp;")
                                             : QString(piece[i]).toHtmlEscaped();
    }
    return html;
}

// Whether a piece may be held together: one wider than the room it has would be cut.
using Fits = std::function<bool(const QString &piece)>;

// A piece in one unbreakable run where it fits, else as text that breaks where Qt likes.
QString piece_html(const QString &piece, const Fits &fits) {
    return !fits || fits(piece) ? unbreakable(piece) : piece.toHtmlEscaped();
}

// One line: the whole pieces as they are, the rest word by word.
QString line_html(const QString &line, const QStringList &whole, const Fits &fits) {
    QString html;
    int at = 0;
    while (at < line.size()) {
        // The earliest whole piece from here on, the longest if several start there.
        int found = -1;
        int length = 0;
        for (const QString &piece : whole) {
            if (piece.isEmpty())
                continue;
            const int i = line.indexOf(piece, at);
            if (i >= 0 && (found < 0 || i < found || (i == found && piece.size() > length))) {
                found = i;
                length = piece.size();
            }
        }
        const int end = found < 0 ? line.size() : found;
        const QStringList words = line.mid(at, end - at).split(QLatin1Char(' '));
        for (int w = 0; w < words.size(); ++w) {
            if (w > 0)
                html += QLatin1Char(' ');
            if (!words[w].isEmpty())
                html += piece_html(words[w], fits);
        }
        if (found < 0)
            break;
        html += piece_html(line.mid(found, length), fits);
        at = found + length;
    }
    return html;
}

QString html_of(const QString &text, const QStringList &whole, const Fits &fits) {
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines << line_html(line, whole, fits);
    // Marked as rich text even when the text holds no tag that Qt would recognise as such.
    return QStringLiteral("<qt>%1</qt>").arg(lines.join(QStringLiteral("<br>")));
}

// What the box needs beside its text's label: the icon, the spacing and the margins.
int width_beside_label(QMessageBox &box, QLabel &label) {
    constexpr int probe = 4000;
    QLayout *layout = box.layout();
    if (!layout)
        return 140;
    label.setWordWrap(false);
    label.setMinimumWidth(probe);
    const int beside = layout->totalMinimumSize().width() - probe;
    label.setMinimumWidth(0);
    return std::max(0, beside);
}

} // namespace

QString rich_text(const QString &text, const QStringList &whole) {
    return html_of(text, whole, {});
}

void set_text(QMessageBox &box, const QString &text, const QStringList &whole) {
    box.setTextFormat(Qt::RichText);
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label) {
        box.setText(rich_text(text, whole));
        return;
    }
    // Qt's own limits for a message box, icon and margins included: past the soft one it
    // wraps its text, and it never grows past the hard one, where a piece is cut.
    const QScreen *screen = box.screen() ? box.screen() : QApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    const int hardLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    const int softLimit = std::min(screenWidth / 2, 500);
    const int beside = width_beside_label(box, *label);
    const QFontMetrics metrics(label->font());
    const int slack = metrics.averageCharWidth();
    const int room = std::max(8 * slack, hardLimit - beside - 1);
    int widest = 0;
    const Fits fits = [&](const QString &piece) {
        const int width = metrics.horizontalAdvance(piece);
        // A piece that breaks takes the whole room, so it breaks as little as it can.
        widest = std::max(widest, std::min(width + slack, room));
        return width + slack <= room;
    };
    box.setText(html_of(text, whole, fits));
    int longest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line) + slack);
    // A text that fits below the soft limit stays on its lines; a longer one is made wide
    // enough that the box wraps it, and as wide as its widest whole piece.
    int width = longest;
    if (longest + beside > softLimit)
        width = std::max(widest, softLimit - beside + 1);
    label->setMinimumWidth(std::min(width, room));
}

void warn(QWidget *parent, const QString &title, const QString &text, const QStringList &whole) {
    QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
    set_text(box, text, whole);
    box.exec();
}

} // namespace wrapped_text
