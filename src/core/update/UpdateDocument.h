// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

// The update document ({"version": "0.2.3", "url": "https://..."}) and the checks made on it.
// It comes from a server we do not control, so every function here treats it as hostile input.

// Answers larger than this are not read (a real document is under a hundred bytes).
constexpr qint64 kUpdateDocumentMaxBytes = 64 * 1024;
// Where the document lives under the update server's address.
inline constexpr const char *kUpdateDocumentPath = "vantrel/latest.json";

struct UpdateDocument {
    QString version; // the text as the server gave it
    QString url;     // the download page, as given (not yet checked, see is_web_address)
};

enum class UpdateDocumentStatus {
    Ok,
    NotJson,    // not parseable JSON, or too large
    BadContent, // JSON, but not an object with the two texts
};

// Reads the document; `error` (may be null) names what is wrong when the status is not Ok.
// A version text longer than 64 characters or holding control characters is bad content: no
// release is named like that, and the text ends up in a log line and a message box.
UpdateDocumentStatus parse_update_document(const QByteArray &bytes, UpdateDocument *doc,
                                           QString *error);

// True when `latest` names a newer release than `own`: major, minor, then revision; what
// follows the revision does not count, and a text without a version counts as 0.0.0.
bool is_newer_version(const QString &latest, const QString &own);

// True for an absolute http or https address with a host: the only kind the update label may
// link to (a javascript: or file: address would run or open something local on a click).
bool is_web_address(const QString &url);

// The update label's rich text for a newer release: a link "New version available" to `url`
// followed by ".", or the plain sentence without a link when `url` is not a web address.
// Everything taken from the document is HTML-escaped.
QString update_link_html(const QString &url);

// The document's address under `server` ("https://host/path" or "https://host/path/"); an
// invalid QUrl when the server is not a web address.
QUrl update_document_url(const QString &server);

// The "Last checked: " form of a local time, "2019-12-31 23:59:59".
QString last_checked_text(const QDateTime &when);
