// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SettingsFileCheck.h"

#include "core/files/InputFile.h"
#include "core/log/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaType>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>

#include <mutex>

namespace settings_file {

namespace {

const vlog::Logger logger("Vantrel.Settings");

// Variant type numbers as the INI format stores them (Qt 4 numbering): the colours and plain
// numbers this program may write, whose stored form has a fixed size.
bool storedByThisProgram(quint32 type) {
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:  // bool, integers, double, char
    case 67: // QColor
    case 129:
    case 130:
    case 131:
    case 132:
    case 133:
    case 134:
    case 135: // small numbers, float
        return true;
    default:
        return false;
    }
}

// The text of the file with Qt's INI escapes resolved and quotes removed, raw runs decoded
// with `codec` (null: Latin-1), each run ending where Qt ends one (backslash, quote, comma).
QString unescaped(const QByteArray &text, QTextCodec *codec) {
    QString out;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const char ch = text.at(i);
        if (ch == '"') {
            ++i;
            continue;
        }
        if (ch != '\\') {
            int j = i + 1;
            while (j < n && text.at(j) != '\\' && text.at(j) != '"' && text.at(j) != ',')
                ++j;
            out += codec ? codec->toUnicode(text.constData() + i, j - i)
                         : QString::fromLatin1(text.constData() + i, j - i);
            i = j;
            continue;
        }
        if (++i >= n)
            break;
        const char e = text.at(i++);
        static const char named[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                        {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                        {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
        bool done = false;
        for (const auto &code : named)
            if (e == code[0]) {
                out += QLatin1Char(code[1]);
                done = true;
            }
        if (done)
            continue;
        const auto hexValue = [](char c) {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        if (e == 'x' && i < n && hexValue(text.at(i)) >= 0) {
            quint32 value = 0;
            for (; i < n && hexValue(text.at(i)) >= 0; ++i)
                value = value * 16 + quint32(hexValue(text.at(i)));
            out += QChar(ushort(value));
        } else if (e >= '0' && e <= '7') {
            quint32 value = quint32(e - '0');
            for (; i < n && text.at(i) >= '0' && text.at(i) <= '7'; ++i)
                value = value * 8 + quint32(text.at(i) - '0');
            out += QChar(ushort(value));
        } else if ((e == '\n' || e == '\r') && i < n) {
            // A continued line: the pair CR LF or LF CR counts as one end.
            const char next = text.at(i);
            if ((next == '\n' || next == '\r') && next != e)
                ++i;
        }
        // Any other escaped character is dropped, as Qt drops it.
    }
    return out;
}

QString foreignIn(const QString &text) {
    const QString marker = QStringLiteral("@Variant(");
    for (int at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
        const QByteArray head = text.mid(at + marker.size(), 4).toLatin1();
        if (head.size() < 4)
            continue; // too short to name a type: Qt reads nothing
        const quint32 type = quint32(uchar(head[0])) << 24 | quint32(uchar(head[1])) << 16 |
                             quint32(uchar(head[2])) << 8 | quint32(uchar(head[3]));
        if (!storedByThisProgram(type)) {
            const char *name = QMetaType::typeName(int(type));
            return name ? QString::fromLatin1(name) : QStringLiteral("unknown type %1").arg(type);
        }
    }
    return {};
}

} // namespace

QString foreign_variant_type(const QByteArray &iniText) {
    if (!iniText.contains("Variant") && !iniText.contains('\\'))
        return {};
    // The file may be read with either codec; both readings must be harmless.
    const QString utf8 = foreignIn(unescaped(iniText, QTextCodec::codecForName("UTF-8")));
    return utf8.isEmpty() ? foreignIn(unescaped(iniText, nullptr)) : utf8;
}

QString set_aside_if_unsafe(const QString &path) {
    // Not a regular file (missing, a folder, a FIFO that would wait for a writer): Qt's own
    // reading copes or reports it.
    if (!files::unreadable_reason(path).isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString type = foreign_variant_type(file.readAll());
    file.close();
    if (type.isEmpty())
        return {};
    QString aside = path + QStringLiteral(".unsafe");
    for (int k = 2; QFile::exists(aside); ++k)
        aside = path + QStringLiteral(".unsafe-%1").arg(k);
    if (!QFile::rename(path, aside)) {
        logger.error(QStringLiteral("Settings file %1 holds a stored %2 value, which this "
                                    "program never writes, and could not be moved aside")
                         .arg(path, type));
        return {};
    }
    logger.warning(QStringLiteral("Settings file %1 holds a stored %2 value, which this program "
                                  "never writes; moved it to %3 and started with default "
                                  "settings")
                       .arg(path, type, aside));
    return aside;
}

QString store_path(const QString &application) {
    static std::mutex lock;
    static QHash<QString, QString> refused; // application -> its stand-in
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/Vantrel/") + application + QStringLiteral(".ini");
    const QFileInfo info(own);
    // Missing (a first start) or a regular file, directly or through links.
    if ((!info.exists() && !info.isSymLink()) || info.isFile())
        return own;
    std::lock_guard<std::mutex> guard(lock);
    if (refused.contains(application))
        return refused.value(application);
    static QTemporaryDir standIns;
    const QString standIn = standIns.filePath(application + QStringLiteral(".ini"));
    refused.insert(application, standIn);
    const QString what =
        !info.isSymLink() ? QStringLiteral("is not a regular file")
        : info.exists()
            ? QStringLiteral("is a link to %1, which is not a regular file")
                  .arg(info.symLinkTarget())
            : QStringLiteral("is a link to %1, which does not exist").arg(info.symLinkTarget());
    logger.warning(QStringLiteral("Settings file %1 %2: the settings are neither read from it nor "
                                  "written to it")
                       .arg(own, what));
    return standIn;
}

void set_aside_unsafe_user_settings() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/Vantrel/");
    for (const char *name : {"Vantrel.ini", "Bands.ini"})
        set_aside_if_unsafe(dir + QLatin1String(name));
}

} // namespace settings_file
