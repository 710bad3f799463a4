// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/BoardIdentity.h"

#include "core/hardware/ReplyText.h"
#include "core/hardware/Version.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList replyLines(const QString &text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList out;
    for (const QString &line : text.split(breaks)) {
        QString t = line.trimmed();
        // A loop, because several prompts can stand in front of one line, as in "ch> ch> info".
        while (t.startsWith(QLatin1String("ch>")))
            t = t.mid(3).trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// The text after "Key:" on the first line that starts with it.
QString field(const QStringList &lines, const QString &key) {
    for (const QString &line : lines)
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

// The board's name as the program writes it.
QString boardName(const QString &board) {
    const QString b = board.simplified();
    // Both spellings become one because boardDefaults() compares exact names; "NanoVNA-H 4" left
    // as it is would get 101 points instead of 401.
    if (b == QLatin1String("NanoVNA-H 4") || b == QLatin1String("NanoVNA-H4"))
        return QStringLiteral("NanoVNA-H4");
    return b;
}

// The last branch takes every other name, including the plain "NanoVNA" that identify_board()
// falls back to.
void boardDefaults(Capabilities &c) {
    if (c.board == QLatin1String("NanoVNA-H4")) {
        c.pointsPerScan = 401;
        c.screen = QSize(480, 320);
    } else if (c.board == QLatin1String("NanoVNA-F")) {
        c.pointsPerScan = 101;
        c.screen = QSize(400, 240);
    } else {
        c.pointsPerScan = 101;
        c.screen = QSize(320, 240);
    }
}

bool offers(const QString &help, const char *command) {
    // A command must stand between blanks, colons or the ends of the text. "scan" is therefore not
    // found in "scan_bin", nor "power" in "power-save", which a plain \b would accept.
    const QRegularExpression word(
        QStringLiteral("(^|[\\s:])%1($|[\\s:])").arg(QRegularExpression::escape(command)));
    return word.match(help).hasMatch();
}

// The firmware's version text: the reply line after the echo of "version".
QString versionText(const QString &version) {
    const QStringList lines = replyLines(version);
    for (const QString &line : lines)
        if (line != QLatin1String("version"))
            return line;
    return {};
}

} // namespace

Capabilities identify_board(const QString &info, const QString &version, const QString &help) {
    Capabilities c;
    const QStringList lines = replyLines(info);
    const QString board = field(lines, QStringLiteral("Board"));
    const QString versionLine = field(lines, QStringLiteral("Version"));
    const QString released = versionText(version);
    const bool helpList = help.contains(QLatin1String("Commands:"));
    c.capture = offers(help, "capture");
    c.maxArgumentHz = Capabilities::MaxArgumentHz;

    // Only the first word of the Version field is compared and kept as the version; the rest of
    // that line may carry the point count and screen size read below.
    if (!board.isEmpty() && !versionLine.isEmpty() &&
        Version(versionLine.section(QLatin1Char(' '), 0, 0)).major >= 1) {
        c.firmwareLine = QString::fromLatin1(firmware_line::Community);
        c.board = boardName(board);
        c.firmwareVersion = versionLine.section(QLatin1Char(' '), 0, 0);
        boardDefaults(c);
        static const QRegularExpression points(QStringLiteral("\\bp:(\\d+)"));
        static const QRegularExpression lcd(QStringLiteral("\\bLcd:(\\d+)x(\\d+)"));
        const auto p = points.match(versionLine);
        // "p:401" replaces the board's default. "p:0", or a number too large for an int, which
        // toInt() turns into 0, leaves the default in place.
        if (p.hasMatch() && p.captured(1).toInt() >= 1)
            c.pointsPerScan = p.captured(1).toInt();
        const auto l = lcd.match(versionLine);
        if (l.hasMatch())
            c.screen = QSize(l.captured(1).toInt(), l.captured(2).toInt());
        // The mask and the raw bit follow from the firmware line alone, while scan_bin, bandwidth
        // and power must be listed in the help text.
        c.scanMask = true;
        c.rawBit = true;
        c.binaryScan = offers(help, "scan_bin");
        // The help text is not asked about compression: where "capture" is listed, the compressed
        // form is taken to be there too.
        c.captureRle = c.capture;
        c.bandwidth = offers(help, "bandwidth");
        c.power = offers(help, "power");
        if (c.bandwidth)
            c.bandwidthsHz = {4000, 2000, 1000, 333, 100, 30, 10};
        c.minHz = 600;
        c.maxHz = 2700000000LL;
    } else if (board.isEmpty() && !versionLine.isEmpty() &&
               info.contains(QLatin1String("NanoVNA"))) {
        c.firmwareLine = QString::fromLatin1(firmware_line::Original);
        const QString model = firmware_model(QLatin1Char(' ') + info);
        c.board = model.isEmpty() ? QStringLiteral("NanoVNA") : model;
        c.firmwareVersion = versionLine;
        boardDefaults(c);
        // Versions below 0.7.0 can also reach this branch; they keep the rest of its settings but
        // scan without a mask.
        c.scanMask = Version(versionLine) >= Version(QStringLiteral("0.7.0"));
        c.minHz = 50000;
        c.maxHz = 900000000;
    } else if (versionLine.isEmpty() && field(lines, QStringLiteral("Kernel")).size() > 0) {
        c.firmwareLine = QString::fromLatin1(firmware_line::OriginalOld);
        c.board = board.isEmpty() ? QStringLiteral("NanoVNA") : boardName(board);
        // With no Version field in "info", the number comes from the separate "version" reply.
        c.firmwareVersion = released;
        boardDefaults(c);
        c.minHz = 50000;
        // Here the refusal of "info" is itself the clue, together with a help reply that lacks
        // "Commands:". firmwareVersion stays empty in this branch.
        c.maxHz = 900000000;
    } else if (versionLine.isEmpty() && !helpList && !reply_value_lines(help).isEmpty() &&
               (info.contains(QLatin1String("info?")) ||
                info.contains(QLatin1String("Command not recognised")))) {
        c.firmwareLine = QString::fromLatin1(firmware_line::FPublic);
        c.board = QStringLiteral("NanoVNA-F");
        boardDefaults(c);
        c.minHz = 50000;
        c.maxHz = 1000000000;
    } else {
        // A shell none of the known lines prints: the oldest behaviour, its name from the text.
        const QString model = firmware_model(info);
        c.board = model.isEmpty() ? QStringLiteral("NanoVNA") : model;
        c.firmwareVersion = released;
        boardDefaults(c);
        // Set again after boardDefaults(), so a model recognised as NanoVNA-H4 still gets 101
        // points rather than 401. minHz and maxHz stay 0, as no range is known.
        c.pointsPerScan = 101;
        c.screen = QSize(320, 240);
    }
    return c;
}

int bandwidth_reply_hz(const QString &reply) {
    // In "bandwidth 2 (1000Hz)" the 2 is matched but skipped, and 1000 is captured.
    static const QRegularExpression value(
        QStringLiteral("bandwidth\\s+\\d+\\s*\\((\\d+)\\s*Hz\\)"));
    const auto m = value.match(reply);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The mark may stand anywhere in the reply, so echo and prompt need not be removed first.
bool cal_reply_applied(const QString &reply) { return reply.contains(QLatin1String("cal'ed")); }
