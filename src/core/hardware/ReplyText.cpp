// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/ReplyText.h"

#include <QRegularExpression>

// The split is at CR LF alone, so "scan\r\n1 2\r\n3 4\r\nch> " gives four pieces and the middle
// two come back. With exactly two pieces the length asked of mid() is 0 and the list is empty.
QStringList reply_value_lines(const QString &text) {
    const QStringList pieces = text.split(QStringLiteral("\r\n"));
    if (pieces.size() < 2)
        return {};
    return pieces.mid(1, pieces.size() - 2);
}

QString reply_second_line(const QString &text, bool *ok) {
    // "\r\n" has to come first: the alternatives are tried in order, and "\r" ahead of it would
    // turn one CR LF into two breaks with an empty line between.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    // A line break at the very end opens no further line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    *ok = lines.size() >= 2;
    return *ok ? lines[1] : QString();
}

QString firmware_model(const QString &info) {
    // The plain name is part of the two longer ones, so it has to be tried last.
    for (const char *model : {"NanoVNA-H", "NanoVNA-F", "NanoVNA"})
        if (info.indexOf(QLatin1String(model), 1) >= 0)
            return QString::fromLatin1(model);
    return {};
}

bool help_offers_capture(const QString &help) { return help.contains(QLatin1String("capture")); }

QString reply_error_line(const QString &text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // "scan?", or "scan ?" before firmware 0.7.
    static const QRegularExpression unknownEcho(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]* ?\\?$"));
    const QString prompt = QStringLiteral("ch>");
    for (QString line : text.split(breaks)) {
        line = line.trimmed();
        // The line is trimmed, so the prompt is matched without its blank; "ch> ch> scan?" comes
        // down to "scan?" in two rounds.
        while (line.startsWith(prompt))
            line = line.mid(prompt.size()).trimmed();
        if (line.startsWith(QLatin1String("usage:"), Qt::CaseInsensitive) ||
            line.startsWith(QLatin1String("error"), Qt::CaseInsensitive) ||
            line.startsWith(QLatin1String("sweep points exceeds range")) ||
            line.startsWith(QLatin1String("frequency range is invalid")) ||
            line.startsWith(QLatin1String("Command not recognised")) ||
            unknownEcho.match(line).hasMatch())
            return line;
    }
    return {};
}
