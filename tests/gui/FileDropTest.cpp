// SPDX-License-Identifier: GPL-3.0-or-later
// Touchstone files dropped on the main window, or named on the program's command line, are
// loaded as the sweep and the reference; anything else dropped is refused and changes nothing.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"

#include "core/touchstone/TouchstoneWriter.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/MarkerPanel.h"
#include "gui/app/SweepFiles.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/LogMagChart.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Feeds files to a main window by two routes, synthetic drag and drop events and the argument list
// given to loadFileArguments, and then reads the outcome back from the window's state, charts,
// title and status bar. Within a test, each file or sweep has its own number of points, so a count
// alone tells which one the window holds. Presenters are replaced right after a window is built,
// so that error texts collect in a list the test can check.
DatapointList sweepOf(int n, double re) {
    DatapointList list;
    // Frequencies start at 1000000 and step by 100000, so 11 points end at 2000000. The sum is int
    // arithmetic and would overflow from i = 21465 on.
    for (int i = 0; i < n; ++i)
        list.emplace_back(1000000 + 100000 * i, re, 0.0);
    return list;
}

// Offers the URLs to the window as a drag would; true when the window takes them.
bool drop(Vantrel &w, const QList<QUrl> &urls) {
    // Both events keep only a pointer to the MIME data, so it has to outlive them.
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    // Qt creates drag events as ignored, so this is true only if a handler accepted the drag. As
    // in a real drag, a refused enter is never followed by a drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &dropped);
    return dropped.isAccepted();
}

size_t shownPoints(Vantrel &w) {
    // The size is read before the lock is released on return. A caller must not already hold
    // dataLock, as a std::mutex can't be locked twice by one thread.
    std::lock_guard<std::mutex> lock(w.state.dataLock);
    return w.state.data.size();
}

} // namespace

TEST(FileDrop, TouchstoneFilesLoadAndOthersAreRefused) {
    clearVantrelSettings();
    QTemporaryDir dir;
    const QString good = dir.filePath("DUT.S2P"); // upper case, as some instruments write
    ASSERT_TRUE(write_s2p(good, sweepOf(11, 0.1), sweepOf(11, 0.2)));
    const QString notes = dir.filePath("notes.txt");
    // Holds valid two-port data under a .txt name, so a refusal comes from the name and not from
    // the contents. Its 7 points would show up in the count if it were loaded.
    ASSERT_TRUE(write_s2p(notes, sweepOf(7, 0.1), sweepOf(7, 0.2)));

    Vantrel w;
    w.endProcess = [] {};
    QStringList errors;
    w.errorPresenter = [&errors](const QString &text) { errors << text; };
    // The 101 points that have to survive the refused drops below.
    w.saveData(sweepOf(101, 0.3), sweepOf(101, 0.4), "live sweep");
    w.dataUpdated();

    EXPECT_FALSE(drop(w, {QUrl::fromLocalFile(notes)}));
    // The path ends in a Touchstone extension, but the URL is not a local file.
    EXPECT_FALSE(drop(w, {QUrl(QStringLiteral("https://example.org/a.s1p"))}));
    EXPECT_EQ(shownPoints(w), 101u);

    // The first Touchstone file among the dropped items is the one loaded.
    EXPECT_TRUE(drop(w, {QUrl::fromLocalFile(notes), QUrl::fromLocalFile(good)}));
    EXPECT_EQ(shownPoints(w), 11u);
    // The list has been filling since the window was built, so this also shows that the refused
    // drops raised no error.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST(FileArguments, TouchstoneNamedOnTheCommandLineIsShownAsTheSweep) {
    clearVantrelSettings();
    QTemporaryDir dir;
    const QString file = QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/ntwk1.s2p");
    // Only the name is needed: it is the value of -D and must not be taken for a sweep file.
    const QString logFile = dir.filePath("vantrel.log");
    Vantrel w;
    w.endProcess = [] {};
    QStringList errors;
    w.errorPresenter = [&errors](const QString &text) { errors << text; };

    // As main hands them over: the program, options, the log file's name, then the file.
    w.sweepFiles->loadFileArguments({"vantrel", "-d", "-D", logFile, file});

    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    {
        // The braces end the lock before the checks below call into the window again.
        std::lock_guard<std::mutex> lock(w.state.dataLock);
        // Fatal, because front() and back() on an empty list are undefined.
        ASSERT_EQ(w.state.data.size(), 91u);
        ASSERT_EQ(w.state.data21.size(), 91u);
        EXPECT_EQ(w.state.data.front().freq, 1000000000);
        // 10 GHz doesn't fit in 32 bits, so this also checks that the frequency isn't cut short.
        EXPECT_EQ(w.state.data.back().freq, 10000000000);
    }
    EXPECT_EQ(w.state.sweepSource(), file);
    EXPECT_EQ(w.windowTitle(), "Vantrel 0.2.2-1 (Sweep: " + file + " @ 91 points)");
    // The charts and the summary show the file's points, S11 and S21 alike.
    ASSERT_EQ(w.chartBoard->s11LogMag->data().size(), 91u);
    EXPECT_DOUBLE_EQ(w.chartBoard->s11LogMag->data().front().re, 0.0217920488);
    ASSERT_EQ(w.chartBoard->s21LogMag->data().size(), 91u);
    EXPECT_DOUBLE_EQ(w.chartBoard->s21LogMag->data().front().re, 0.926746562);
    EXPECT_FALSE(readoutText(w, Readout::MinSwr).isEmpty());
    EXPECT_FALSE(readoutText(w, Readout::MaxGain).isEmpty());

    // No file among the arguments leaves the window as it was.
    Vantrel empty;
    empty.endProcess = [] {};
    empty.sweepFiles->loadFileArguments({"vantrel", "-D", logFile});
    EXPECT_EQ(empty.windowTitle(), "Vantrel 0.2.2-1");
    EXPECT_EQ(empty.chartBoard->s11LogMag->data().size(), 0u);
}

TEST(FileArguments, TheSecondFileIsTheReferenceAndMoreAreNamed) {
    clearVantrelSettings();
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << dir.filePath(QStringLiteral("f%1.s2p").arg(i));
        // f0 has 11 points, f1 12, f2 13 and f3 14.
        ASSERT_TRUE(write_s2p(files.back(), sweepOf(11 + i, 0.1), sweepOf(11 + i, 0.2)));
    }
    struct Case {
        const char *how;
        int count;
    };
    // Two files fill the sweep and the reference exactly; four leave f2 and f3 over, and a drop of
    // three leaves f2.
    for (const Case &c : {Case{"arguments", 2}, Case{"arguments", 4}, Case{"drop", 3}}) {
        SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.count));
        Vantrel w;
        w.endProcess = [] {};
        QStringList errors;
        w.errorPresenter = [&errors](const QString &text) { errors << text; };
        const QStringList given = files.mid(0, c.count);
        if (std::string(c.how) == "drop") {
            QList<QUrl> urls;
            for (const QString &f : given)
                urls << QUrl::fromLocalFile(f);
            EXPECT_TRUE(drop(w, urls));
        } else {
            // The program's name goes first, as in argv, so that f0 is not in its place.
            w.sweepFiles->loadFileArguments(QStringList{"vantrel"} + given);
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(shownPoints(w), 11u);
        // 12 points can only be f1, the second file given.
        EXPECT_EQ(w.referenceS11data.size(), 12u);
        EXPECT_EQ(w.referenceSource, given.at(1));
        const QString status = w.statusBar->currentMessage();
        if (c.count > 2) {
            // Each file beyond the second has to appear in the message with its full path.
            for (const QString &f : given.mid(2))
                EXPECT_TRUE(status.contains(f)) << status.toStdString();
            EXPECT_TRUE(status.contains(QStringLiteral("not loaded"))) << status.toStdString();
        } else {
            EXPECT_FALSE(status.contains(QStringLiteral("not loaded"))) << status.toStdString();
        }
    }
}
