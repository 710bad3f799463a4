// SPDX-License-Identifier: GPL-3.0-or-later
// The update document's checks as pure functions, and the fetch against a real HTTP server on
// 127.0.0.1 serving prepared answers, hostile ones included.
#include "LocalHttpServer.h"
#include "QtPrinters.h"
#include "Wait.h"

#include "core/update/UpdateChecker.h"
#include "core/update/UpdateDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Created on the first call and shared by the tests that need an event loop, since a process may
// have only one application object. QCoreApplication keeps references to argc and argv, so these
// are static and outlive it. The object is never deleted.
QCoreApplication &coreApp() {
    static int argc = 1;
    static char name[] = "vantrel-test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}

// Lets a failed comparison print the outcome's name instead of a number. The final return is
// reached only by a value outside the four enumerators.
const char *outcomeName(UpdateChecker::Outcome o) {
    switch (o) {
    case UpdateChecker::Outcome::Found:
        return "Found";
    case UpdateChecker::Outcome::HttpError:
        return "HttpError";
    case UpdateChecker::Outcome::DataError:
        return "DataError";
    case UpdateChecker::Outcome::ConnectionError:
        return "ConnectionError";
    }
    return "?";
}

TEST(UpdateDocument, ParsesAndRejects) {
    using S = UpdateDocumentStatus;
    struct Case {
        const char *name;
        QByteArray bytes;
        S status;
    };
    const Case cases[] = {
        {"plain", R"({"version": "0.2.3", "url": "https://example.org/dl"})", S::Ok},
        {"other keys ignored", R"({"version": "1.0.0", "url": "x", "notes": [1, 2]})", S::Ok},
        {"not json", "<html>hello</html>", S::NotJson},
        {"empty", "", S::NotJson},
        {"truncated", R"({"version": "0.2.3", "url": )", S::NotJson},
        {"array", R"(["0.2.3", "https://example.org"])", S::BadContent},
        {"no version", R"({"url": "https://example.org"})", S::BadContent},
        {"no url", R"({"version": "0.2.3"})", S::BadContent},
        {"version a number", R"({"version": 0.3, "url": "https://example.org"})", S::BadContent},
        {"url an object", R"({"version": "0.3.0", "url": {"a": 1}})", S::BadContent},
        {"version null", R"({"version": null, "url": "https://example.org"})", S::BadContent},
        {"version with a line break", R"({"version": "0.3.0\nFAKE - CRITICAL", "url": "u"})",
         S::BadContent},
        {"version too long",
         R"({"version": ")" + QByteArray(65, '9') + R"(", "url": "https://example.org"})",
         S::BadContent},
        // Qt 5.15 leaks the first value when a key comes twice and that value is an object.
        {"a key twice, first an object", R"({"url":{"J":" 1 1"},"url":"","version":"1.0.0"})",
         S::BadContent},
        {"a key twice", R"({"version": "0.3.0", "url": "a", "url": "b"})", S::BadContent},
        {"a key twice, spelt with an escape",
         R"({"version": "0.3.0", "url": "a", "\u0075rl": "b"})", S::BadContent},
        {"a key twice in a nested object",
         R"({"version": "0.3.0", "url": "a", "n": {"k": {}, "k": 1}})", S::BadContent},
        {"the empty key twice", R"({"version": "0.3.0", "url": "a", "": 1, "": 2})", S::BadContent},
        {"the same key in two objects",
         R"({"version": "0.3.0", "url": "a", "n": [{"k": 1}, {"k": 2}]})", S::Ok},
        {"a value that reads like a key", R"({"version": "0.3.0", "url": "version"})", S::Ok},
        {"larger than the cap",
         R"({"version": "0.3.0", "url": ")" + QByteArray(kUpdateDocumentMaxBytes, 'a') + R"("})",
         S::NotJson},
    };
    for (const Case &c : cases) {
        UpdateDocument doc;
        QString error;
        EXPECT_EQ(parse_update_document(c.bytes, &doc, &error), c.status) << c.name;
        // The error text is filled exactly when the status is not Ok, so a caller may rely on
        // either.
        EXPECT_EQ(error.isEmpty(), c.status == S::Ok) << c.name << ": " << error.toStdString();
    }
    UpdateDocument doc;
    // The error pointer is optional; null must be accepted.
    ASSERT_EQ(
        parse_update_document(R"({"version": "0.2.3", "url": "https://e.org/d"})", &doc, nullptr),
        S::Ok);
    EXPECT_EQ(doc.version, "0.2.3");
    EXPECT_EQ(doc.url, "https://e.org/d");
}

TEST(UpdateDocument, ComparesVersionsByNumbersOnly) {
    struct Case {
        const char *latest;
        const char *own;
        bool newer;
    };
    // Whatever follows the dash is ignored, so 0.2.2-2 is not newer than 0.2.2-1. Parts compare as
    // numbers: 0.10.0 beats 0.9.9, although as text "1" sorts before "9". Text that is no version
    // counts as 0.0.0 and so never announces an update.
    const Case cases[] = {
        {"0.2.2-1", "0.2.2-1", false}, {"0.2.2-2", "0.2.2-1", false}, {"0.2.2", "0.2.2-1", false},
        {"0.3.0", "0.2.2-1", true},    {"0.2.3", "0.2.2-1", true},    {"1.0.0", "0.2.2-1", true},
        {"0.2.1", "0.2.2-1", false},   {"v0.3.0", "0.2.2-1", false}, // no version: 0.0.0
        {"garbage", "0.2.2-1", false}, {"0.10.0", "0.9.9", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(is_newer_version(QString::fromLatin1(c.latest), QString::fromLatin1(c.own)),
                  c.newer)
            << c.latest << " vs " << c.own;
}

TEST(UpdateDocument, AcceptsOnlyWebAddresses) {
    struct Case {
        const char *url;
        bool web;
    };
    const Case cases[] = {
        {"https://vantrel.org/download", true},
        {"http://127.0.0.1:8080/x?y=1#z", true},
        {"HTTPS://Example.org/", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"file://localhost/home", false},
        {"ftp://example.org/", false},
        {"data:text/html,<b>x</b>", false},
        {"//example.org/path", false},
        {"/relative/path", false},
        {"https://", false},
        {"", false},
        {"https://exa mple.org/", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(is_web_address(QString::fromLatin1(c.url)), c.web) << c.url;
}

TEST(UpdateDocument, LinkIsEscapedAndOnlyForWebAddresses) {
    EXPECT_EQ(update_link_html(QStringLiteral("https://vantrel.org/dl")),
              "<a href=\"https://vantrel.org/dl\">New version available</a>.");
    // Markup in the address never becomes markup: such an address is no link at all, and what
    // a web address may hold is escaped.
    EXPECT_EQ(update_link_html(QStringLiteral("https://e.org/\"><img src=x onerror=1><a b=\"")),
              "New version available.");
    // The ampersand is legal in a web address but has a meaning in HTML, so it becomes "&amp;"
    // inside the attribute.
    EXPECT_EQ(update_link_html(QStringLiteral("https://e.org/?a=1&b=2")),
              "<a href=\"https://e.org/?a=1&amp;b=2\">New version available</a>.");
    // The rejected address is left out of the text altogether, not shown escaped.
    for (const char *bad : {"javascript:alert(1)", "file:///etc/passwd", "<b>bold</b>"})
        EXPECT_EQ(update_link_html(QString::fromLatin1(bad)), "New version available.") << bad;
}

TEST(UpdateDocument, DocumentAddressUnderTheServer) {
    struct Case {
        const char *server;
        const char *document; // empty: refused
    };
    const Case cases[] = {
        {"https://vantrel.org/", "https://vantrel.org/vantrel/latest.json"},
        {"https://vantrel.org", "https://vantrel.org/vantrel/latest.json"},
        {"http://127.0.0.1:4000/updates", "http://127.0.0.1:4000/updates/vantrel/latest.json"},
        {"http://h/a/?q=1#f", "http://h/a/vantrel/latest.json"},
        {" https://h/ ", "https://h/vantrel/latest.json"},
        {"file:///tmp/", ""},
        {"ftp://h/", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        const QUrl url = update_document_url(QString::fromLatin1(c.server));
        // A refused server gives an empty QUrl, whose text is empty and so equals the empty string
        // in the table.
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.document)) << c.server;
    }
}

TEST(UpdateDocument, LastCheckedForm) {
    EXPECT_EQ(last_checked_text(QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59))),
              "Last checked: 2019-12-31 23:59:59");
    // Single digits are padded with a zero, which the first date, with two digits throughout,
    // cannot show.
    EXPECT_EQ(last_checked_text(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))),
              "Last checked: 2020-01-02 03:04:05");
}

// Runs one check and waits for its answer (bounded well above the 3 s time-out).
std::optional<UpdateChecker::Result> check(const QUrl &url) {
    UpdateChecker checker;
    std::optional<UpdateChecker::Result> result;
    // Connected before start, so the answer cannot be missed. The lambda writes to a local, which
    // is valid because the checker does not outlive this function.
    QObject::connect(&checker, &UpdateChecker::finished,
                     [&](const UpdateChecker::Result &r) { result = r; });
    // An empty result here means that start refused; after a time-out below it means that no
    // answer came. Callers assert on has_value and so catch both.
    if (!checker.start(url, QStringLiteral("Vantrel/0.2.2-1")))
        return std::nullopt;
    // This must hold for addresses that are not web addresses too: start accepts them, and the
    // failure arrives later through finished.
    EXPECT_TRUE(checker.isRunning());
    waitFor([&] { return result.has_value(); }, 15000);
    EXPECT_FALSE(checker.isRunning());
    return result;
}

TEST(UpdateChecker, AnswersOfALocalServer) {
    coreApp();
    LocalHttpServer server;
    ASSERT_TRUE(server.listening());
    using O = UpdateChecker::Outcome;
    using R = LocalHttpServer::Response;
    const auto json = [](const QByteArray &body) { return LocalHttpServer::answer(200, body); };
    R stalled = json(R"({"version": "0.3.0", "url": "https://e.org"})");
    stalled.stall = true;
    R endless;
    // Without a Content-Length the end of the body is marked only by the connection closing, so
    // the size cannot be known in advance and has to be limited while reading.
    endless.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close";
    endless.streamBytes = 8 * 1024 * 1024;
    R announcedHuge = endless;
    // 8388608 is 8 * 1024 * 1024, the number of bytes streamed, so here the header already tells
    // that the answer is too large.
    announcedHuge.head += "\r\nContent-Length: 8388608";
    R loop;
    // The target is the path itself, so each redirect followed leads to another request for /loop.
    loop.head = "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0";

    struct Case {
        const char *path;
        R response;
        O outcome;
    };
    // Found means only that a usable document arrived: "/same" carries the version given in the
    // user agent and is still Found. Bodies that are too large count as DataError, while a stalled
    // answer and an endless redirect are ConnectionError, although the latter did get HTTP
    // replies.
    const Case cases[] = {
        {"/same", json(R"({"version": "0.2.2-1", "url": "https://e.org"})"), O::Found},
        {"/newer", json(R"({"version": "0.3.0", "url": "https://e.org/dl"})"), O::Found},
        {"/html", json("<html><body>It works!</body></html>"), O::DataError},
        {"/array", json("[1, 2, 3]"), O::DataError},
        {"/noversion", json(R"({"url": "https://e.org"})"), O::DataError},
        {"/numbers", json(R"({"version": 3, "url": 4})"), O::DataError},
        {"/missing", R(), O::HttpError}, // not routed: 404
        {"/error", LocalHttpServer::answer(500, "oops", "text/plain"), O::HttpError},
        {"/endless", endless, O::DataError},
        {"/announced", announcedHuge, O::DataError},
        {"/stalled", stalled, O::ConnectionError},
        {"/loop", loop, O::ConnectionError},
    };
    for (const Case &c : cases) {
        // The QByteArray makes this a comparison of the text; two plain char pointers would
        // compare addresses.
        if (c.path != QByteArray("/missing"))
            server.route(c.path, c.response);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // The base address ends in a slash, so the path's own is cut off: "/same" is appended as
        // "same".
        const auto result = check(QUrl(server.baseUrl() + QString::fromLatin1(c.path).mid(1)));
        ASSERT_TRUE(result.has_value());
        EXPECT_STREQ(outcomeName(result->outcome), outcomeName(c.outcome))
            << result->details.toStdString();
        // Details come with every failure and are empty on success.
        EXPECT_EQ(result->details.isEmpty(), c.outcome == O::Found);
    }
    // Without this an empty request list would let the loop below pass without checking anything.
    ASSERT_FALSE(server.requests().isEmpty());
    for (const LocalHttpServer::Request &r : server.requests()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.headers.value("user-agent"), "Vantrel/0.2.2-1");
    }
    // The redirect loop is followed a bounded number of times.
    int loops = 0;
    for (const LocalHttpServer::Request &r : server.requests())
        loops += r.path == "/loop";
    // The first request is included, so at most four redirects are followed.
    EXPECT_LE(loops, 5);
}

TEST(UpdateChecker, DocumentFieldsArrive) {
    coreApp();
    LocalHttpServer server;
    server.route("/vantrel/latest.json",
                 LocalHttpServer::answer(200, R"({"version": "0.3.0", "url": "https://e.org/d"})"));
    // The address is built by the same function as in the address test, so the route is hit only
    // if the builder and the checker fit together.
    const auto result = check(update_document_url(server.baseUrl()));
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->outcome, UpdateChecker::Outcome::Found);
    EXPECT_EQ(result->document.version, "0.3.0");
    EXPECT_EQ(result->document.url, "https://e.org/d");
}

TEST(UpdateChecker, ClosedPortAndNonWebAddressesAreConnectionErrors) {
    coreApp();
    quint16 closedPort = 0;
    {
        // Port 0 lets the system choose a free port. The probe closes at the end of the block,
        // which leaves a port number where nothing listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    // The data address holds a complete, well-formed document, so a checker that let Qt open any
    // scheme would report Found for it.
    const QUrl urls[] = {
        QUrl(QStringLiteral("http://127.0.0.1:%1/vantrel/latest.json").arg(closedPort)),
        QUrl(QStringLiteral("file:///etc/hostname")),
        QUrl(QStringLiteral("data:application/json,{\"version\":\"9.9.9\",\"url\":\"x\"}")),
        QUrl(),
    };
    for (const QUrl &url : urls) {
        const auto result = check(url);
        ASSERT_TRUE(result.has_value()) << url.toString().toStdString();
        EXPECT_EQ(result->outcome, UpdateChecker::Outcome::ConnectionError)
            << url.toString().toStdString();
        EXPECT_FALSE(result->details.isEmpty());
    }
}

TEST(UpdateChecker, OneCheckAtATime) {
    coreApp();
    LocalHttpServer server;
    server.route("/d", LocalHttpServer::answer(200, R"({"version": "0.1.0", "url": "x"})"));
    UpdateChecker checker;
    int answers = 0;
    QObject::connect(&checker, &UpdateChecker::finished, [&] { ++answers; });
    ASSERT_TRUE(checker.start(QUrl(server.baseUrl() + "d"), QStringLiteral("Vantrel/0.2.2-1")));
    // A second start is refused while the first is under way, and the first must still deliver its
    // answer.
    EXPECT_FALSE(checker.start(QUrl(server.baseUrl() + "d"), QStringLiteral("Vantrel/0.2.2-1")));
    ASSERT_TRUE(waitFor([&] { return answers == 1; }, 10000));
    EXPECT_FALSE(checker.isRunning());
    // A second check after the first works again.
    ASSERT_TRUE(checker.start(QUrl(server.baseUrl() + "d"), QStringLiteral("Vantrel/0.2.2-1")));
    // The counter runs on from the first check, so 2 stands for one further answer from the same
    // checker object.
    ASSERT_TRUE(waitFor([&] { return answers == 2; }, 10000));
}

} // namespace
