// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/update/UpdateDocument.h"

#include "core/hardware/Version.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int kMaxVersionLength = 64;

bool hasControlCharacters(const QString &text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

// One open object or array of the JSON text, and the keys an object named so far.
struct JsonLevel {
    bool object;
    bool expectKey;
    QSet<QString> keys;
};

// Follows the nesting past one byte outside strings.
void track_structure(std::vector<JsonLevel> &levels, char c) {
    switch (c) {
    case '{':
        levels.push_back({true, true, {}});
        break;
    case '[':
        levels.push_back({false, false, {}});
        break;
    case '}':
    case ']':
        if (!levels.empty())
            levels.pop_back();
        break;
    case ',':
        if (!levels.empty() && levels.back().object)
            levels.back().expectKey = true;
        break;
    default:
        break;
    }
}

// Decodes the escape at `p` (its backslash) onto `text` and moves past it.
void append_escape(QString &text, const char *&p, const char *end) {
    const char escape = p + 1 < end ? p[1] : '\\';
    p += 2;
    switch (escape) {
    case 'u':
        if (end - p >= 4) {
            bool ok = false;
            const ushort unit = QByteArray(p, 4).toUShort(&ok, 16);
            if (ok)
                text += QChar(unit);
            p += 4;
        }
        break;
    case 'b':
        text += QLatin1Char('\b');
        break;
    case 'f':
        text += QLatin1Char('\f');
        break;
    case 'n':
        text += QLatin1Char('\n');
        break;
    case 'r':
        text += QLatin1Char('\r');
        break;
    case 't':
        text += QLatin1Char('\t');
        break;
    default:
        text += QLatin1Char(escape);
    }
    p = std::min(p, end); // an escape cut off at the end
}

// The string starting after its opening quote at `p`, decoded; `p` ends past its closing quote.
QString read_string(const char *&p, const char *end) {
    // Runs of bytes between escapes are whole UTF-8 sequences.
    QString text;
    const char *run = p;
    while (p < end && *p != '"') {
        if (*p != '\\') {
            ++p;
            continue;
        }
        text += QString::fromUtf8(run, int(p - run));
        append_escape(text, p, end);
        run = p;
    }
    text += QString::fromUtf8(run, int(p - run));
    ++p;
    return text;
}

// The first key that an object of the JSON text names twice, decoded as Qt decodes it; none
// when every object names each key once. Malformed text is left for Qt to refuse.
std::optional<QString> duplicated_key(const QByteArray &json) {
    std::vector<JsonLevel> levels;
    const char *p = json.constData();
    const char *const end = p + json.size();
    while (p < end) {
        if (*p != '"') {
            track_structure(levels, *p);
            ++p;
            continue;
        }
        ++p;
        const QString text = read_string(p, end);
        if (levels.empty() || !levels.back().object || !levels.back().expectKey)
            continue;
        JsonLevel &level = levels.back();
        if (level.keys.contains(text))
            return text;
        level.keys.insert(text);
        level.expectKey = false;
    }
    return std::nullopt;
}

UpdateDocumentStatus fail(UpdateDocumentStatus status, const QString &why, QString *error) {
    if (error)
        *error = why;
    return status;
}

} // namespace

UpdateDocumentStatus parse_update_document(const QByteArray &bytes, UpdateDocument *doc,
                                           QString *error) {
    using S = UpdateDocumentStatus;
    if (bytes.size() > kUpdateDocumentMaxBytes)
        return fail(S::NotJson, QStringLiteral("larger than %1 bytes").arg(kUpdateDocumentMaxBytes),
                    error);
    // Qt 5.15 leaks the first value of a key named twice when that value is an object, and a
    // document naming "url" twice says two things at once: refused before Qt reads it.
    if (duplicated_key(bytes))
        return fail(S::BadContent, QStringLiteral("a key is given twice"), error);
    QJsonParseError parseError{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(
            S::NotJson,
            QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset),
            error);
    if (!json.isObject())
        return fail(S::BadContent, QStringLiteral("not a JSON object"), error);
    const QJsonObject object = json.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue url = object.value(QLatin1String("url"));
    if (!version.isString())
        return fail(S::BadContent, QStringLiteral("\"version\" missing or not a text"), error);
    if (!url.isString())
        return fail(S::BadContent, QStringLiteral("\"url\" missing or not a text"), error);
    const QString versionText = version.toString();
    if (versionText.size() > kMaxVersionLength || hasControlCharacters(versionText))
        return fail(S::BadContent, QStringLiteral("\"version\" is not a version text"), error);
    if (doc) {
        doc->version = versionText;
        doc->url = url.toString();
    }
    return S::Ok;
}

bool is_newer_version(const QString &latest, const QString &own) {
    return Version(latest) > Version(own);
}

bool is_web_address(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

QString update_link_html(const QString &url) {
    const QString text = QStringLiteral("New version available");
    if (!is_web_address(url))
        return text.toHtmlEscaped() + QLatin1Char('.');
    const QString href = QUrl(url, QUrl::StrictMode).toString(QUrl::FullyEncoded);
    return QStringLiteral("<a href=\"%1\">%2</a>.").arg(href.toHtmlEscaped(), text);
}

QUrl update_document_url(const QString &server) {
    if (!is_web_address(server.trimmed()))
        return {};
    QUrl base(server.trimmed(), QUrl::StrictMode);
    // Resolving against "https://host/updates" would drop "updates".
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    base.setQuery(QString());
    base.setFragment(QString());
    return base.resolved(QUrl(QString::fromLatin1(kUpdateDocumentPath)));
}

QString last_checked_text(const QDateTime &when) {
    return QStringLiteral("Last checked: ") + when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
