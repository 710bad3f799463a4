// A Touchstone file dropped on the main window is loaded as the sweep; anything else is refused
// at the door and changes nothing.
#include "GuiTestApp.h"

#include "core/touchstone/TouchstoneWriter.h"
#include "gui/app/Vantrel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

DatapointList sweepOf(int n, double re) {
    DatapointList list;
    for (int i = 0; i < n; ++i)
        list.emplace_back(1000000 + 100000 * i, re, 0.0);
    return list;
}

// Offers the URLs to the window as a drag would; true when the window takes them.
bool drop(Vantrel &w, const QList<QUrl> &urls) {
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &dropped);
    return dropped.isAccepted();
}

size_t shownPoints(Vantrel &w) {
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
    ASSERT_TRUE(write_s2p(notes, sweepOf(7, 0.1), sweepOf(7, 0.2)));

    Vantrel w;
    w.endProcess = [] {};
    QStringList errors;
    w.errorPresenter = [&errors](const QString &text) { errors << text; };
    w.saveData(sweepOf(101, 0.3), sweepOf(101, 0.4), "live sweep");
    w.dataUpdated();

    EXPECT_FALSE(drop(w, {QUrl::fromLocalFile(notes)}));
    EXPECT_FALSE(drop(w, {QUrl(QStringLiteral("https://example.org/a.s1p"))}));
    EXPECT_EQ(shownPoints(w), 101u);

    // The first Touchstone file among the dropped items is the one loaded.
    EXPECT_TRUE(drop(w, {QUrl::fromLocalFile(notes), QUrl::fromLocalFile(good)}));
    EXPECT_EQ(shownPoints(w), 11u);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
