// SPDX-License-Identifier: GPL-3.0-or-later
// Error texts wrap between words only: laid out far narrower than they are long, every line
// starts and ends on a word, and a path stays in one piece even when it holds spaces.
#include "GuiTestApp.h"

#include "gui/widgets/WrappedText.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// What a reader sees of rich text: no invisible joiners, no-break spaces as spaces.
QString seen(QString text) {
    return text.remove(QChar(0x2060)).replace(QChar::Nbsp, QLatin1Char(' '));
}

// The text of each laid-out line at `width` pixels, wrapped as a message box's label wraps.
QStringList laidOutLines(const QString &html, qreal width) {
    QTextDocument document;
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setHtml(html);
    document.setTextWidth(width);
    document.documentLayout(); // lays the blocks out
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << seen(block.text().mid(line.textStart(), line.textLength())).trimmed();
        }
    }
    return lines;
}

TEST(WrappedText, LinesBreakBetweenWordsAndNeverInsideAPath) {
    guiTestApp();
    const QString path = QStringLiteral("/home/someone/R&D measurements/2026 antenna <tests>/"
                                        "a-rather-long-file-name-for-the-sweep.png");
    const QString text = QStringLiteral("Could not save the screenshot to %1: Permission denied\n"
                                        "Choose another folder and try again.")
                             .arg(path);
    const QString html = wrapped_text::rich_text(text, {path});
    EXPECT_TRUE(Qt::mightBeRichText(html));
    // Read back, it is the text itself: "&" and "<" are escaped, nothing visible is added.
    EXPECT_EQ(seen(QTextDocumentFragment::fromHtml(html).toPlainText()), text);

    const QStringList words = QString(text)
                                  .replace(path, QStringLiteral("PATH"))
                                  .split(QRegularExpression(QStringLiteral("[ \n]")));
    for (const qreal width : {1.0, 150.0, 400.0}) {
        SCOPED_TRACE(width);
        const QStringList lines = laidOutLines(html, width);
        // Read line by line, the words come out whole and in order, the path as one of them.
        QStringList read;
        for (QString line : lines)
            read << line.replace(path, QStringLiteral("PATH"))
                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        EXPECT_EQ(read, words) << lines.join(QLatin1Char('|')).toStdString();
        int withPath = 0;
        for (const QString &line : lines)
            withPath += line.contains(path);
        EXPECT_EQ(withPath, 1) << lines.join(QLatin1Char('|')).toStdString();
        if (width < 2) {
            // Narrower than any word: one word, or the path, per line.
            EXPECT_EQ(lines.size(), words.size()) << lines.join(QLatin1Char('|')).toStdString();
        }
    }

    // For a person to look at: the box as shown (only with VANTREL_SCREENSHOT_DIR set).
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), QString(), QMessageBox::Ok);
        wrapped_text::set_text(box, text + QStringLiteral(" ") + text, {path});
        box.show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QDir().mkpath(dir);
        box.grab().save(QDir(dir).filePath(QStringLiteral("wrapped-error-box.png")));
    }

    // Without a list of whole pieces, a path without spaces still stays in one piece.
    const QString plainPath = QStringLiteral("/tmp/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t.cal");
    const QStringList lines =
        laidOutLines(wrapped_text::rich_text(QStringLiteral("Could not load ") + plainPath), 1);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Could"), QStringLiteral("not"),
                                  QStringLiteral("load"), plainPath}));
}

// In a message box a path is never cut: it keeps one piece where the box can grow to hold it,
// and breaks (at "/" and the like) where even the widest box could not.
TEST(WrappedText, ABoxHoldsAPathWholeOrBreaksItButNeverCutsIt) {
    guiTestApp();
    // Short enough for a box on the test's small screen, with places Qt would break it.
    const QString shortPath = QStringLiteral("/tmp/a-b/c.s2p");
    QString longPath = QStringLiteral("/home/someone");
    while (QFontMetrics(QApplication::font()).horizontalAdvance(longPath) < 2000)
        longPath += QStringLiteral("/measurements-2027");
    for (const QString &path : {shortPath, longPath}) {
        SCOPED_TRACE(path.left(40).toStdString());
        const QString text = QStringLiteral("Could not save the sweep to %1: No space left on "
                                            "device.")
                                 .arg(path);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), QString(), QMessageBox::Ok);
        wrapped_text::set_text(box, text, {path});
        box.show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        // Laid out at the label's width, no line is wider than the label, and every character
        // is there.
        QTextDocument document;
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        document.setDefaultTextOption(option);
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        document.setTextWidth(label->contentsRect().width());
        EXPECT_LE(document.idealWidth(), label->contentsRect().width() + 1.0);
        EXPECT_EQ(seen(document.toPlainText()), text);
        const QStringList lines = laidOutLines(label->text(), label->contentsRect().width());
        if (path == shortPath) {
            EXPECT_TRUE(lines.filter(path).size() == 1) << lines.join('|').toStdString();
        }
    }
}

} // namespace
