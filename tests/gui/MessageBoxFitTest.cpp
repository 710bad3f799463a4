// SPDX-License-Identifier: GPL-3.0-or-later
// Every message box the program shows holds its whole text: at small and large fonts, light
// and dark, the label is as wide and as tall as its text laid out the way the label lays it
// out, and the label lies inside the box. Texts come from the windows that show them.
#include "GuiTestApp.h"

#include "core/calibration/Calibration.h"
#include "core/hardware/LostDevice.h"
#include "core/sweep/SweepWorker.h"
#include "core/touchstone/Touchstone.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepFiles.h"
#include "gui/app/Vantrel.h"
#include "gui/widgets/WrappedText.h"
#include "gui/windows/AppPalette.h"
#include "gui/windows/DeviceSettingsWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// One box to check. The name labels the trace and names the picture file, and the text is what a
// person must be able to read in the box.
struct Shown {
    QString name;
    QString text;
    // Strings passed to set_text along with the text. For errors raised by the window they are its
    // errorPaths at that moment, and for the messages added by hand the list is empty.
    QStringList whole;
    bool plain = false; // shown as Qt's own box shows plain text
};

// Handling one event can post another, such as a layout request after a show, so one round might
// stop too early. A round ends when the queue is empty or after about 10 ms, which keeps the whole
// wait near 100 ms at worst.
void settle() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Takes out word joiners (U+2060) and turns no-break spaces into plain ones, so a text that
// carries invisible line-break hints compares equal to the one it was made from. The parameter is
// a copy, so the caller's string keeps its characters.
QString seen(QString text) {
    return text.remove(QChar(0x2060)).replace(QChar::Nbsp, QLatin1Char(' '));
}

// The boxes a new user meets, with the texts the program gives them.
QList<Shown> programTexts(const QTemporaryDir &dir) {
    QList<Shown> shown;
    Vantrel app;
    app.endProcess = [] {};
    QString name;
    // The name is captured by reference, so it has to be set before the call that is expected to
    // fail, or the message is filed under the previous case. Text and paths are copied into the
    // list, which therefore outlives the window.
    app.errorPresenter = [&](const QString &text) { shown << Shown{name, text, app.errorPaths}; };

    name = QStringLiteral("port refused");
    app.connectionPanel->serialPortInput->setEditText(QStringLiteral("/dev/ttyACM7"));
    app.connectionPanel->startSerial();

    QString longFolder = dir.path();
    // Adds 24 characters a round, as nested folders with spaces in their names. A temporary path
    // of 20 characters reaches 260 after ten rounds, and no result is longer than 283 unless the
    // temporary path itself is.
    while (longFolder.size() < 260)
        longFolder += QStringLiteral("/bench measurements 2027");
    QDir().mkpath(longFolder);
    for (const QString &folder : {dir.path(), longFolder}) {
        const QString path = folder + QStringLiteral("/damaged.s1p");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The first data row is valid and the second has words where numbers belong, so reading
        // starts well and then fails at a definite row.
        file.write("# Hz S RI R 50\n1000000 0.5 0.1\n2000000 zero point five\n");
        file.close();
        name = folder == dir.path() ? QStringLiteral("damaged file, short path")
                                    : QStringLiteral("damaged file, long path");
        app.sweepFiles->loadSweepFrom(path);
    }
    {
        // A large file that another program cuts short while it is read.
        const QString path = dir.filePath(QStringLiteral("growing.s2p"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("# Hz S RI R 50\n");
        for (int i = 1; i <= 100000; ++i) // 3 MB: read in chunks
            file.write(QByteArray::number(i) + " 0.5 0.25 0.125 0.5 0 0 0 0\n");
        file.close();
        name = QStringLiteral("file changed while read");
        // The hook shrinks the file to 1000 bytes while the load is under way. It is static and
        // holds the local path by reference, so it is cleared before this block ends; otherwise a
        // later load could call it with a path that is gone.
        Touchstone::betweenPasses = [&] { QFile::resize(path, 1000); };
        app.sweepFiles->loadSweepFrom(path);
        Touchstone::betweenPasses = nullptr;
    }

    // From here on the messages are added directly, without making the window fail. The two
    // lost-device texts differ in the last argument: empty here, a system error text in the next
    // one.
    shown << Shown{QStringLiteral("analyser stopped answering"),
                   lost_device_message(QStringLiteral("/dev/ttyACM0"),
                                       QStringLiteral("Failed reading data: the analyser "
                                                      "stopped answering."),
                                       QString()),
                   {}};
    shown << Shown{QStringLiteral("analyser disconnected"),
                   lost_device_message(QStringLiteral("/dev/ttyACM0"),
                                       QStringLiteral("Failed reading data: the analyser "
                                                      "stopped answering."),
                                       QStringLiteral("Input/output error")),
                   {}};
    shown << Shown{QStringLiteral("capture failed"), DeviceSettingsWindow::noScreenMessage(), {}};
    shown << Shown{
        QStringLiteral("capture damaged"), DeviceSettingsWindow::damagedScreenMessage(), {}};
    shown << Shown{QStringLiteral("start above stop"), SweepWorker::startAboveStopMessage(), {}};
    shown << Shown{
        QStringLiteral("calibration save failed"), QStringLiteral("Calibration save failed."), {}};
    shown << Shown{QStringLiteral("calibration during a sweep"),
                   QStringLiteral("Unable to apply calibration while a sweep is running. Please "
                                  "stop the sweep and try again."),
                   {}};
    // A calibration with nothing measured, so the second part of the result is the message saying
    // why no corrections came out. It is marked plain and goes through setText instead of
    // set_text.
    Calibration empty;
    shown << Shown{
        QStringLiteral("calibration incomplete"), empty.calculateCorrections().second, {}, true};
    return shown;
}

// The label's text laid out as the label lays it out: wrapped at its width, or on one line.
QSizeF laidOut(const QLabel &label) {
    // A separate document measures the text independently of the size the label was given, so a
    // label that is too small shows up as a difference.
    QTextDocument document;
    document.setDefaultFont(label.font());
    // The default document margin would be added to the measured size and make a label that fits
    // look too small.
    document.setDocumentMargin(0);
    QTextOption option;
    option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    // The same test QLabel uses for automatic text format, so markup is measured as markup and
    // plain text keeps its characters.
    if (Qt::mightBeRichText(label.text()))
        document.setHtml(label.text());
    else
        document.setPlainText(label.text());
    // Without a text width the document doesn't wrap, and the ideal width is then that of the
    // longest line.
    if (label.wordWrap())
        document.setTextWidth(label.contentsRect().width());
    // The ideal width is what the lines really use, not the width set above. A word too long to
    // break, such as a path, therefore gives more than the label's width and fails the check.
    return {document.idealWidth(), document.size().height()};
}

TEST(MessageBoxFit, EveryBoxHoldsItsWholeText) {
    guiTestApp();
    clearVantrelSettings();
    writeVantrelSetting("CheckForUpdates", "No");
    QTemporaryDir dir;
    const QList<Shown> shown = programTexts(dir);
    // Four messages come through the presenter (one port, two damaged files, one shortened file)
    // and eight are added by hand. An error that stayed silent or was reported twice would change
    // the sum.
    ASSERT_EQ(shown.size(), 12);
    // The application font is shared by the whole test process, so it is kept here to be put back
    // after the loops.
    const QFont original = QApplication::font();
    const QString shots = qEnvironmentVariable("VANTREL_SHOTS_DIR");
    for (const bool dark : {false, true}) {
        app_palette::apply(dark);
        for (const int points : {7, 8, 12}) {
            QFont font = original;
            font.setPointSize(points);
            QApplication::setFont(font);
            for (const Shown &s : shown) {
                SCOPED_TRACE(QStringLiteral("%1 at %2 pt%3")
                                 .arg(s.name)
                                 .arg(points)
                                 .arg(dark ? QStringLiteral(", dark") : QString())
                                 .toStdString());
                QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), QString(),
                                QMessageBox::Ok);
                if (s.plain)
                    box.setText(s.text);
                else
                    wrapped_text::set_text(box, s.text, s.whole);
                // Sizes are final only after the box has been shown and its layout events have
                // run, so measuring comes after both.
                box.show();
                settle();
                // The object name Qt itself gives the text label of a message box.
                const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                ASSERT_NE(label, nullptr);
                if (!s.plain) {
                    // The label holds markup, so it is read back as plain text before comparing.
                    // This catches lost or wrongly escaped characters, which a size check would
                    // miss.
                    QTextDocument read;
                    read.setHtml(label->text());
                    EXPECT_EQ(seen(read.toPlainText()), s.text);
                }
                const QSizeF need = laidOut(*label);
                const QRect room = label->contentsRect();
                // Layout widths are fractional and label sizes whole pixels, hence the half pixel:
                // 300.4 fits in 300, 300.6 does not.
                EXPECT_LE(need.width(), room.width() + 0.5) << s.text.toStdString();
                EXPECT_LE(need.height(), room.height() + 0.5) << s.text.toStdString();
                EXPECT_TRUE(box.rect().contains(label->geometry()));
                if (!shots.isEmpty()) {
                    QString file = s.name;
                    // "damaged file, short path" at 8 points in dark mode becomes
                    // box-damaged-file-short-path-8pt-dark.png.
                    file.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','));
                    QDir().mkpath(shots);
                    box.grab().save(
                        QDir(shots).filePath(QStringLiteral("box-%1-%2pt%3.png")
                                                 .arg(file)
                                                 .arg(points)
                                                 .arg(dark ? QStringLiteral("-dark") : QString())));
                }
            }
        }
    }
    QApplication::setFont(original);
    app_palette::apply(false);
}

} // namespace
