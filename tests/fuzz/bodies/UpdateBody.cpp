// SPDX-License-Identifier: GPL-3.0-or-later
// The update document as a hostile server may send it, and the whole input as a link address
// or an update server setting: a document is accepted only with a short version text free of
// control characters, a link goes only to a web address with nothing unescaped in it, and the
// document address always lies under a web address.
#include "FuzzTargets.h"

#include "core/hardware/Version.h"
#include "core/update/UpdateDocument.h"

#include <QUrl>

namespace {

// The format category covers invisible characters such as the marks that reverse text direction.
// The line and paragraph separators have Unicode categories of their own, so they are named one by
// one.
bool hasControl(const QString &text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

// Takes any text, web address or not: the verdict of is_web_address decides which form the link
// text must have.
void checkAddress(const QString &url) {
    const bool web = is_web_address(url);
    const QString html = update_link_html(url);
    const QString plain = QStringLiteral("New version available.");
    if (!web) {
        fuzz_check(html == plain, "a link to an address that is not a web address");
    } else {
        const QString head = QStringLiteral("<a href=\"");
        const QString tail = QStringLiteral("\">New version available</a>.");
        // The head ends with a quote and the tail begins with one, so a string in which both share
        // a single quote would pass the first two tests. The length test rules that out; otherwise
        // mid below would get a length of -1 and take everything to the end.
        fuzz_check(html.startsWith(head) && html.endsWith(tail) &&
                       html.size() >= head.size() + tail.size(),
                   "a link of another form");
        const QString href = html.mid(head.size(), html.size() - head.size() - tail.size());
        // A raw quote would end the attribute early, and an angle bracket could open or close a
        // tag.
        fuzz_check(!href.contains(QLatin1Char('"')) && !href.contains(QLatin1Char('<')) &&
                       !href.contains(QLatin1Char('>')),
                   "an unescaped character in the link");
        const QUrl parsed(url, QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        fuzz_check(scheme == QLatin1String("http") || scheme == QLatin1String("https"),
                   "a web address of another scheme");
    }

    // Blanks around the text are forgiven here but not for the link: an address with a trailing
    // space is judged by its trimmed form.
    const QUrl doc = update_document_url(url);
    fuzz_check(doc.isValid() == is_web_address(url.trimmed()),
               "a document address under no web address, or none under one");
    if (doc.isValid()) {
        const QString scheme = doc.scheme().toLower();
        fuzz_check(scheme == QLatin1String("http") || scheme == QLatin1String("https"),
                   "a document address of another scheme");
        fuzz_check(!doc.host().isEmpty(), "a document address without a host");
        // The ending must hold whatever path, query or fragment the given address brought along.
        fuzz_check(doc.path().endsWith(QLatin1String("vantrel/latest.json")) && !doc.hasQuery() &&
                       !doc.hasFragment(),
                   "a document address that is not the document");
    }
}

} // namespace

int fuzz_update(const uint8_t *data, size_t size) {
    fuzz_quiet();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    UpdateDocument doc;
    QString error;
    const UpdateDocumentStatus status = parse_update_document(bytes, &doc, &error);
    if (status == UpdateDocumentStatus::Ok) {
        fuzz_check(error.isEmpty(), "a reason given for a good document");
        // The limit counts UTF-16 units, not bytes.
        fuzz_check(doc.version.size() <= 64 && !hasControl(doc.version),
                   "a version text that is too long or holds control characters");
        // The fixed version stands in for the running one; both ways of comparing must agree for
        // older, equal and newer texts.
        fuzz_check(is_newer_version(doc.version, QStringLiteral("0.2.2")) ==
                       (Version(doc.version) > Version(QStringLiteral("0.2.2"))),
                   "is_newer_version disagrees with Version");
        checkAddress(doc.url);
    } else {
        fuzz_check(!error.isEmpty(), "a refused document without a reason");
        // A document refused halfway through must not leave a version or link behind for a caller
        // to use.
        fuzz_check(doc.version.isEmpty() && doc.url.isEmpty(), "a refused document was filled");
    }
    // Runs whatever the status was, so address checks do not depend on the input being a good
    // document.
    checkAddress(QString::fromUtf8(bytes));
    return 0;
}
