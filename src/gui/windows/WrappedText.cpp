#include "gui/windows/WrappedText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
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
    // A message box grows no wider than the screen less 480 px, and at most 1000 px, icon and
    // margins included: a piece wider than its text can be there breaks rather than being cut.
    const QFontMetrics metrics(label->font());
    const QScreen *screen = box.screen() ? box.screen() : QApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int room = std::max(200, std::min(screenWidth - 480, 1000) - 140);
    int widest = 0;
    const Fits fits = [&](const QString &piece) {
        const int width = metrics.horizontalAdvance(piece);
        // A piece that breaks takes the whole room, so it breaks as little as it can.
        widest = std::max(widest, std::min(width, room));
        return width <= room;
    };
    box.setText(html_of(text, whole, fits));
    label->setMinimumWidth(widest + metrics.averageCharWidth());
}

void warn(QWidget *parent, const QString &title, const QString &text, const QStringList &whole) {
    QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
    set_text(box, text, whole);
    box.exec();
}

} // namespace wrapped_text
