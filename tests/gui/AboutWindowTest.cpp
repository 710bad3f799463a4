// SPDX-License-Identifier: GPL-3.0-or-later
// The about window and its update check against a real HTTP server on 127.0.0.1 (prepared
// answers, hostile ones included), and the question asked on the first start.
#include "GuiTestApp.h"
#include "LocalHttpServer.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "Wait.h"

#include "gui/app/Vantrel.h"
#include "gui/app/WindowWorkbench.h"
#include "gui/windows/AboutWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Tests that serve an answer route it at this path. The setting holds only the server's base
// address, so the request for exactly this path shows what the check appends to it.
const QByteArray kDocumentPath = "/vantrel/latest.json";

// A message box counts as a top-level widget even when it has a parent, so this walk finds the
// boxes of all windows. Hidden ones are skipped, because a closed box can live on until it is
// deleted.
QList<QMessageBox *> visibleBoxes() {
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// The loop walks a list made beforehand, so closing a box cannot disturb it. The events run
// afterwards let whatever the closing has posted take effect before the caller looks again.
void closeBoxes() {
    for (QMessageBox *box : visibleBoxes())
        box->done(QMessageBox::Ok);
    QCoreApplication::processEvents();
}

// Opens its own QSettings on the user's INI file. Qt shares the values between QSettings objects
// of one process, so a value the window has just set is seen here even before it reaches the disk.
// A missing key gives an empty string.
QString storedSetting(const QString &key) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                QStringLiteral("Vantrel"));
    return s.value(key).toString();
}

// Joins the parts without escaping them, so a caller whose text holds a quote must pass it already
// escaped for JSON, as the "markup url" case does.
QByteArray doc(const char *version, const char *url) {
    return QByteArray(R"({"version": ")") + version + R"(", "url": ")" + url + R"("})";
}

class About : public testing::Test {
protected:
    void SetUp() override {
        guiTestApp();
        ASSERT_TRUE(server.listening());
        clearVantrelSettings();
        // A stored "No" keeps both the question of the first start and the automatic check away.
        // Tests that want either change the settings before they call makeWindow(), since the
        // window acts on them while it is built.
        writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("No"));
        writeVantrelSetting(QStringLiteral("UpdateServer"), server.baseUrl());
    }
    void TearDown() override {
        // Boxes are closed while the windows that opened them still exist; one left open would
        // also be counted by the next test.
        closeBoxes();
        window.reset();
    }

    // The new main window is built before the assignment destroys the one from an earlier call, so
    // both exist for a moment. The result belongs to the main window and must not be used after
    // the next call. EXPECT stands here because ASSERT cannot be used in a function that returns a
    // value.
    AboutWindow *makeWindow() {
        window = makeMainWindow();
        auto *about = qobject_cast<AboutWindow *>(window->aboutWindow);
        EXPECT_NE(about, nullptr);
        return about;
    }

    // Runs a check from the button and waits for its answer.
    static void checkNow(AboutWindow *about) {
        // click() runs the connected slots before it returns, so the check must be running on the
        // very next line. A failed ASSERT in here leaves only this helper, and the calling test
        // goes on.
        about->btnCheckForUpdates->click();
        ASSERT_TRUE(about->checker.isRunning());
        EXPECT_FALSE(about->btnCheckForUpdates->isEnabled());
        // The wait runs the event loop that brings the answer. Its 15 seconds must be longer than
        // the checker's own time limit, or a stalled server would fail here instead of giving
        // "Connection error."
        ASSERT_TRUE(waitFor([&] { return !about->checker.isRunning(); }, 15000));
        EXPECT_TRUE(about->btnCheckForUpdates->isEnabled());
        QCoreApplication::processEvents();
    }

    // The application (and its event dispatcher) exists before the server starts listening.
    QApplication &application = guiTestApp();
    LocalHttpServer server;
    // Declared after the server, so it is destroyed first even if TearDown() has not emptied it,
    // and no window outlives the server it talks to.
    std::unique_ptr<Vantrel> window;
};

TEST_F(About, LayoutTexts) {
    AboutWindow *about = makeWindow();
    EXPECT_EQ(about->windowTitle(), "About Vantrel");
    EXPECT_EQ(about->versionLabel->text(), "Vantrel version 0.2.2-1");
    EXPECT_EQ(about->firmwareLabel->text(), "NanoVNA Firmware Version: Not connected.");
    // Nothing follows the colon until a check has ended with a valid answer that holds no newer
    // version.
    EXPECT_EQ(about->updateLabel->text(), "Last checked: ");
    EXPECT_EQ(about->btnCheckForUpdates->text(), "Check for updates");
    EXPECT_EQ(about->updateCheckBox->text(), "Check for updates on startup");
    EXPECT_FALSE(about->updateCheckBox->isChecked());
    // Without an analyser the firmware label keeps its text when shown.
    about->show();
    EXPECT_EQ(about->firmwareLabel->text(), "NanoVNA Firmware Version: Not connected.");
    about->hide();
}

TEST_F(About, AnswersOfTheServer) {
    AboutWindow *about = makeWindow();
    const QRegularExpression lastChecked(
        QStringLiteral("^Last checked: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    // The head is written by hand and names no length, so only the end of the connection would end
    // the body. Its 4 * 1024 * 1024 = 4194304 bytes must end as a data error, not as a connection
    // error.
    LocalHttpServer::Response endless;
    endless.head = "HTTP/1.1 200 OK\r\nConnection: close";
    endless.streamBytes = 4 * 1024 * 1024;
    struct Case {
        const char *name;
        LocalHttpServer::Response response; // empty head: not served (404)
        QString label;                      // expected text; "LAST" for the time form
        bool box;                           // "Updates available" shown
    };
    const QString kLink =
        QStringLiteral("<a href=\"https://vantrel.org/dl\">New version available</a>.");
    // One window goes through the cases in order, so each answer also has to replace the text of
    // the one before. The running version is 0.2.2-1: 0.2.2-7 differs only after the dash and
    // counts as no update, while 0.3.0 does. An address that is no web address still announces the
    // update, but without a link. In "markup url" the C++ literal yields a backslash and a quote,
    // which JSON reads as a quote inside the address.
    const Case cases[] = {
        {"same", LocalHttpServer::answer(200, doc("0.2.2-1", "https://vantrel.org/dl")), "LAST",
         false},
        {"after revision", LocalHttpServer::answer(200, doc("0.2.2-7", "https://vantrel.org/dl")),
         "LAST", false},
        {"older", LocalHttpServer::answer(200, doc("0.1.9", "https://vantrel.org/dl")), "LAST",
         false},
        {"newer", LocalHttpServer::answer(200, doc("0.3.0", "https://vantrel.org/dl")), kLink,
         true},
        {"not json", LocalHttpServer::answer(200, "<html>It works!</html>", "text/html"),
         "Data error reading versions.", false},
        {"not found", {}, "Connection error.", false},
        {"server error", LocalHttpServer::answer(500, "oops", "text/plain"), "Connection error.",
         false},
        {"huge", endless, "Data error reading versions.", false},
        {"no version", LocalHttpServer::answer(200, R"({"url": "https://vantrel.org"})"),
         "Data error reading versions.", false},
        {"no url", LocalHttpServer::answer(200, R"({"version": "0.3.0"})"),
         "Data error reading versions.", false},
        {"other types", LocalHttpServer::answer(200, R"({"version": [0, 3], "url": 7})"),
         "Data error reading versions.", false},
        {"array", LocalHttpServer::answer(200, R"(["0.3.0", "https://vantrel.org"])"),
         "Data error reading versions.", false},
        {"javascript url", LocalHttpServer::answer(200, doc("0.3.0", "javascript:alert(1)")),
         "New version available.", true},
        {"file url", LocalHttpServer::answer(200, doc("0.3.0", "file:///etc/passwd")),
         "New version available.", true},
        {"markup url", LocalHttpServer::answer(200, doc("0.3.0", "https://e.org/\\\"><img src=x>")),
         "New version available.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The 404 is routed explicitly, because the answer of the case before would otherwise
        // still be served at this path.
        if (c.response.head.isEmpty())
            server.route(kDocumentPath, LocalHttpServer::answer(404, "gone", "text/plain"));
        else
            server.route(kDocumentPath, c.response);
        checkNow(about);
        const QString label = about->updateLabel->text();
        if (c.label == QLatin1String("LAST"))
            EXPECT_TRUE(lastChecked.match(label).hasMatch()) << label.toStdString();
        else
            EXPECT_EQ(label, c.label);
        // Only a web address ever becomes a link.
        EXPECT_EQ(about->updateLabel->textFormat() == Qt::RichText, label == kLink);
        const QList<QMessageBox *> boxes = visibleBoxes();
        // ASSERT, because the lines below read boxes[0].
        ASSERT_EQ(boxes.size(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(boxes[0]->windowTitle(), "Updates available");
            EXPECT_EQ(boxes[0]->text(), "There is a new update for Vantrel available!");
            EXPECT_EQ(boxes[0]->parentWidget(), about);
        }
        // The next case counts the visible boxes from zero.
        closeBoxes();
    }
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().last().path, kDocumentPath);
    EXPECT_EQ(server.requests().last().headers.value("user-agent"), "Vantrel/0.2.2-1");
}

TEST_F(About, UnreachableServer) {
    quint16 closedPort = 0;
    {
        // Port 0 lets the system choose a free port. The probe stops listening at the end of this
        // block, so the number then belongs to a port where connections are refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    struct Case {
        QString server;
    };
    const Case cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)},
        {QStringLiteral("file:///etc/")}, // not a web address: never fetched
    };
    for (const Case &c : cases) {
        writeVantrelSetting(QStringLiteral("UpdateServer"), c.server);
        AboutWindow *about = makeWindow();
        // checkNow() expects the checker to be running right after the click, so even an address
        // that is never fetched must report its error later and not within the click.
        checkNow(about);
        EXPECT_EQ(about->updateLabel->text(), "Connection error.") << c.server.toStdString();
        EXPECT_TRUE(visibleBoxes().isEmpty());
    }
}

TEST_F(About, StalledAnswerTimesOutWhileTheWindowStaysResponsive) {
    LocalHttpServer::Response stalled =
        LocalHttpServer::answer(200, doc("0.3.0", "https://vantrel.org/dl"));
    // The prepared answer names a newer version. If it got through, a box and a link would appear,
    // which the checks at the end would notice.
    stalled.stall = true;
    server.route(kDocumentPath, stalled);
    AboutWindow *about = makeWindow();
    about->show();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // Five ticks of 50 ms take about a quarter of a second of running event loop, which a blocking
    // request would not allow. The timer is declared after the counter it changes, so it is gone
    // before the counter is.
    ticker.start(50);
    about->btnCheckForUpdates->click();
    ASSERT_TRUE(about->checker.isRunning());
    // The click returned at once; events keep flowing while the server says nothing.
    ASSERT_TRUE(waitFor([&] { return ticks >= 5; }, 10000));
    EXPECT_TRUE(about->checker.isRunning());
    EXPECT_EQ(about->updateLabel->text(), "Last checked: ");
    // A second click meanwhile starts nothing new.
    about->findUpdates(false);
    ASSERT_TRUE(waitFor([&] { return !about->checker.isRunning(); }, 15000));
    QCoreApplication::processEvents();
    EXPECT_EQ(about->updateLabel->text(), "Connection error.");
    EXPECT_TRUE(visibleBoxes().isEmpty());
    // Both the click and findUpdates() have asked by now, and a single request shows that the
    // second call was ignored while the first was running.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(About, StartupCheckDoesNotHoldUpTheWindow) {
    LocalHttpServer::Response stalled =
        LocalHttpServer::answer(200, doc("0.3.0", "https://vantrel.org/dl"));
    stalled.stall = true;
    server.route(kDocumentPath, stalled);
    // Has to be stored before makeWindow(), which starts the check while it builds the window. The
    // stalled answer keeps that check open long enough to be seen running.
    writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("Yes"));
    AboutWindow *about = makeWindow();
    // The main window exists while the check still waits for its answer.
    EXPECT_TRUE(about->checker.isRunning());
    EXPECT_TRUE(about->updateCheckBox->isChecked());
    ASSERT_TRUE(waitFor([&] { return !about->checker.isRunning(); }, 15000));
    QCoreApplication::processEvents();
    EXPECT_EQ(about->updateLabel->text(), "Connection error.");
}

TEST_F(About, AutomaticCheckNamesTheVersionAsPlainText) {
    // The version still compares as newer although markup follows the number, so the server's text
    // reaches the box unchanged.
    server.route(kDocumentPath,
                 LocalHttpServer::answer(200, doc("0.3.0 <img src=x>", "https://vantrel.org/dl")));
    writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("Yes"));
    AboutWindow *about = makeWindow();
    ASSERT_TRUE(waitFor([&] { return !visibleBoxes().isEmpty(); }, 15000));
    QMessageBox *box = visibleBoxes().first();
    EXPECT_EQ(box->windowTitle(), "Updates available");
    EXPECT_EQ(box->text(), "There is a new update for Vantrel available!\nVersion 0.3.0 "
                           "<img src=x>\n\nPress \"About\" to find the update.");
    // With Qt's default, AutoText, a message box may take text with tags for rich text and would
    // try to show the image.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(about->updateLabel->text(),
              "<a href=\"https://vantrel.org/dl\">New version available</a>.");
}

TEST_F(About, CheckBoxStoresTheChoice) {
    AboutWindow *about = makeWindow();
    // setChecked() emits a signal only when the state changes. The box starts unchecked because
    // SetUp() stored "No", so both calls here are real changes, and each must be stored at once.
    about->updateCheckBox->setChecked(true);
    EXPECT_EQ(storedSetting(QStringLiteral("CheckForUpdates")), "Yes");
    about->updateCheckBox->setChecked(false);
    EXPECT_EQ(storedSetting(QStringLiteral("CheckForUpdates")), "No");
}

// Returns nullptr when the time runs out. Tests use it both ways: to get the question, and to show
// that none comes, in which case the full time is spent.
QMessageBox *waitForQuestion(int ms) {
    QMessageBox *found = nullptr;
    waitFor(
        [&] {
            for (QMessageBox *box : visibleBoxes())
                if (box->windowTitle() == QLatin1String("Enable checking for updates?"))
                    found = box;
            return found != nullptr;
        },
        ms);
    return found;
}

TEST_F(About, FirstStartAsksOnceAfterTwoSeconds) {
    // Also removes the "No" from SetUp(), which makes this a first start, and the server address,
    // which is therefore written again.
    clearVantrelSettings();
    writeVantrelSetting(QStringLiteral("UpdateServer"), server.baseUrl());
    // Started before the window is built, so the measured time cannot be shorter than the window's
    // own delay. The limit of 1800 ms below leaves 200 ms for a timer that fires early.
    QElapsedTimer sinceStart;
    sinceStart.start();
    AboutWindow *about = makeWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleBoxes().isEmpty());
    QMessageBox *question = waitForQuestion(15000);
    ASSERT_NE(question, nullptr);
    EXPECT_GE(sinceStart.elapsed(), 1800);
    EXPECT_EQ(question->text(), "Would you like Vantrel to check for updates automatically?");
    QAbstractButton *no = question->button(QMessageBox::No);
    ASSERT_NE(no, nullptr);
    ASSERT_NE(question->button(QMessageBox::Yes), nullptr);
    no->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(storedSetting(QStringLiteral("CheckForUpdates")), "No");
    EXPECT_FALSE(about->updateCheckBox->isChecked());
    const QList<QMessageBox *> boxes = visibleBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->windowTitle(), "Checking for updates disabled");
    EXPECT_EQ(boxes[0]->text(), "You can check for updates using the \"About\" window.");
    closeBoxes();
    EXPECT_TRUE(server.requests().isEmpty());

    // The next start asks nothing.
    makeWindow();
    // The wait is longer than the two seconds after which the question came on the first start.
    EXPECT_EQ(waitForQuestion(3500), nullptr);
    EXPECT_TRUE(visibleBoxes().isEmpty());
}

TEST_F(About, FirstStartAnsweredYesChecksAtOnce) {
    server.route(kDocumentPath, LocalHttpServer::answer(200, doc("0.2.2-1", "https://v.org")));
    clearVantrelSettings();
    writeVantrelSetting(QStringLiteral("UpdateServer"), server.baseUrl());
    AboutWindow *about = makeWindow();
    QMessageBox *question = waitForQuestion(15000);
    ASSERT_NE(question, nullptr);
    question->button(QMessageBox::Yes)->click();
    EXPECT_EQ(storedSetting(QStringLiteral("CheckForUpdates")), "Yes");
    EXPECT_TRUE(about->updateCheckBox->isChecked());
    // The check must already be running when the click returns. Otherwise this wait would end at
    // once, and the label would still lack a time.
    ASSERT_TRUE(waitFor([&] { return !about->checker.isRunning(); }, 15000));
    QCoreApplication::processEvents();
    // The 2 is the first digit of the year, so the label without a time does not pass.
    EXPECT_TRUE(about->updateLabel->text().startsWith(QLatin1String("Last checked: 2")));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(About, DistributionBuildsNeitherAskNorCheckAtStart) {
    server.route(kDocumentPath, LocalHttpServer::answer(200, doc("9.9.9-1", "https://v.org")));
    // Needed only for its workbench and as the parent of the windows below. It still starts under
    // the stored "No" and sends no request.
    makeWindow();
    for (const char *stored : {"", "Yes"}) {
        SCOPED_TRACE(stored);
        clearVantrelSettings();
        writeVantrelSetting(QStringLiteral("UpdateServer"), server.baseUrl());
        if (*stored)
            writeVantrelSetting(QStringLiteral("CheckForUpdates"), QString::fromLatin1(stored));
        // The server keeps its requests over both rounds, so each round compares with the count at
        // its own start.
        const int before = server.requests().size();
        // The last argument, false, is what turns off the question, the startup check and the
        // check box, even when "Yes" is stored. Version 9.9.9-1 would raise a box if a check ran
        // after all.
        AboutWindow about(window->workbench(), window.get(), false);
        EXPECT_FALSE(about.checker.isRunning());
        EXPECT_EQ(waitForQuestion(3000), nullptr);
        EXPECT_TRUE(visibleBoxes().isEmpty());
        EXPECT_EQ(server.requests().size(), before);
        EXPECT_TRUE(about.updateCheckBox->isHidden());
        // The button still asks the server when pressed.
        checkNow(&about);
        EXPECT_EQ(server.requests().size(), before + 1);
        // The button's check has found the newer version and opened a box. It is closed before its
        // local window goes out of scope and before the next round expects none.
        closeBoxes();
    }
}

} // namespace
