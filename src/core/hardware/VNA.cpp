// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/VNA.h"

#include "core/hardware/InvalidVNA.h"
#include "core/hardware/NanoVNA.h"
#include "core/hardware/NanoVNA_F.h"
#include "core/hardware/NanoVNA_H.h"
#include "core/hardware/NanoVNA_V2.h"
#include "core/hardware/PromptCounter.h"
#include "core/hardware/ReplyText.h"
#include "core/hardware/SegmentText.h"
#include "core/hardware/SerialLink.h"
#include "core/hardware/SerialPort.h"
#include "core/log/Logging.h"

#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

const vlog::Logger logger(QStringLiteral("Vantrel.Hardware"));

using Clock = std::chrono::steady_clock;

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Index of the first byte outside 7-bit ASCII, or -1.
int firstNonAscii(const QByteArray &bytes) {
    // char may be signed, in which case byte 0x80 would compare as negative and pass; the cast
    // prevents that.
    for (int i = 0; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) > 0x7F)
            return i;
    return -1;
}

// The text following a failure message in the logger.
QString context(const QString &command, const SerialPort *port) {
    return QStringLiteral("while exchanging \"%1\" on port %2")
        .arg(command, port ? port->name() : QStringLiteral("(none)"));
}

// True when the reply read so far is complete: after the echo line that begins at `from`, the
// prompt at the end (Exact) or anywhere (Contains). A stray prompt before the echo ends nothing.
bool replyComplete(const QByteArray &received, int from, bool exact) {
    const int echoEnd = from < 0 ? -1 : received.indexOf('\n', from);
    if (echoEnd < 0)
        return false;
    if (exact)
        return received.endsWith("\nch> ") && received.size() - 5 >= echoEnd;
    return received.indexOf("ch>", echoEnd + 1) >= 0;
}

} // namespace

VNA::VNA(SerialLink &link)
    : link(&link)
    , serial(&link.serial) {}

Clock::time_point VNA::exchangeDeadline() const {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(exchangeTimeoutSeconds_));
}

Clock::time_point VNA::promptWaitDeadline() const {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(promptWaitSeconds_.load()));
}

void VNA::drain(SerialPort &port) {
    const int owed = port.owedPrompts();
    if (owed > 0) {
        const auto deadline = promptWaitDeadline();
        PromptCounter counter;
        int seen = 0;
        qint64 bytes = 0;
        while (seen < owed) {
            const QByteArray piece = port.readAvailable(deadline);
            bytes += piece.size();
            if (bytes > MaxReplyBytes) {
                // No reply is that long: whatever talks there is not answering us.
                port.setOwedPrompts(0);
                throw SerialError(QStringLiteral("more than %1 bytes without a prompt")
                                      .arg(MaxReplyBytes)
                                      .toStdString());
            }
            if (piece.isEmpty()) {
                // Waited long enough: the device will not send it, so stop expecting it.
                port.setOwedPrompts(0);
                throw SerialError(QStringLiteral("no prompt from the analyser within %1 s")
                                      .arg(promptWaitSeconds_.load())
                                      .toStdString());
            }
            seen += counter.feed(piece);
            // Kept for the sweep to check: a range command says here when it was refused.
            rangeReplies_ += piece.left(MaxRangeReplyBytes - rangeReplies_.size());
        }
        port.setOwedPrompts(0);
    }
    port.takeBuffered();
}

VNA::Reply VNA::exchange(const QString &command, PromptEnd end, double measuringSeconds) {
    Reply reply;
    if (!link || !serial) {
        reply.error = QStringLiteral("no serial port");
        reply.context = context(command, nullptr);
        return reply;
    }
    std::lock_guard<std::mutex> lock(link->serialLock);
    reply.context = context(command, serial);
    try {
        drain(*serial);
        if (firstNonAscii(command.toUtf8()) >= 0)
            throw SerialError("the command is not ASCII text");
        serial->write(command.toLatin1() + '\r');
        const auto measuring = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::max(0.0, measuringSeconds)));
        auto deadline = exchangeDeadline() + measuring;
        // Our reply begins with the echo of our command: the end of an earlier, longer reply
        // still arriving ends in a prompt as well and is not taken for ours.
        const QByteArray echo = command.toLatin1() + "\r\n";
        int echoAt = -1;
        int searchFrom = 0;
        QByteArray received;
        for (;;) {
            const QByteArray piece = serial->readAvailable(deadline);
            const int bad = firstNonAscii(piece);
            if (bad >= 0) {
                reply.text = QString::fromLatin1(received + piece.left(bad));
                reply.error =
                    QStringLiteral("byte 0x%1 outside ASCII in the reply")
                        .arg(static_cast<unsigned char>(piece[bad]), 2, 16, QLatin1Char('0'));
                // Unless the whole reply is here, its rest is still coming: the next exchange
                // waits it out.
                serial->setOwedPrompts(
                    replyComplete(received + piece, 0, end == PromptEnd::Exact) ? 0 : 1);
                return reply;
            }
            received += piece;
            if (received.size() > MaxReplyBytes) {
                reply.text = QString::fromLatin1(received.left(MaxReplyBytes));
                reply.error = QStringLiteral("reply longer than %1 bytes").arg(MaxReplyBytes);
                return reply;
            }
            if (echoAt < 0) {
                echoAt = received.indexOf(echo, searchFrom);
                searchFrom = std::max(0, received.size() - echo.size() + 1);
            }
            if (replyComplete(received, echoAt, end == PromptEnd::Exact)) {
                reply.text = QString::fromLatin1(received.mid(echoAt));
                return reply;
            }
            // A measuring command's reply comes when it has measured, then line by line: the
            // wait is for silence, never for the whole reply.
            if (measuringSeconds > 0 && !piece.isEmpty()) {
                const bool replying = echoAt >= 0 && received.size() > echoAt + echo.size();
                deadline = exchangeDeadline() + (replying ? Clock::duration(0) : measuring);
            }
            if (piece.isEmpty() || (measuringSeconds <= 0 && Clock::now() >= deadline)) {
                reply.text = QString::fromLatin1(received);
                reply.error = QStringLiteral("no prompt from the analyser within %1 s")
                                  .arg(exchangeTimeoutSeconds_ + std::max(0.0, measuringSeconds));
                return reply;
            }
        }
    } catch (const SerialError &e) {
        reply.error = QString::fromStdString(e.what());
        serial->setOwedPrompts(0);
    }
    return reply;
}

std::shared_ptr<VNA> VNA::getVNA(SerialLink &link) {
    logger.info(QStringLiteral("Finding correct VNA type"));
    // The binary protocol's indication first: a text shell only prompts at it.
    if (NanoVNA_V2::answersIndicate(link)) {
        auto v2 = std::make_shared<NanoVNA_V2>(link);
        const QString port = link.serial.name();
        QString refusal;
        if (v2->identity == NanoVNA_V2::Identity::Bootloader)
            refusal = QStringLiteral("The analyser on %1 is in bootloader mode (for firmware "
                                     "updates). Switch it off and on without holding the lever, "
                                     "then connect again.")
                          .arg(port);
        else if (v2->identity == NanoVNA_V2::Identity::NotV2)
            refusal = QStringLiteral("The device on %1 answers like a V2-class analyser, but its "
                                     "registers read variant %2 and protocol %3 (a V2-class "
                                     "analyser reads 2 and 1): it is not an analyser this "
                                     "program can use.")
                          .arg(port)
                          .arg(v2->variant)
                          .arg(v2->protocol);
        if (refusal.isEmpty()) {
            logger.info(
                QStringLiteral("Type: NanoVNA V2 (binary protocol), board %1").arg(v2->board.name));
            return v2;
        }
        logger.warning(refusal);
        auto refused = std::make_shared<InvalidVNA>();
        refused->refusal = refusal;
        return refused;
    }
    QString firmware;
    {
        VNA probe(link);
        probe.flushSerialBuffers();
        firmware = probe.readFirmware();
    }
    const QString model = firmware_model(firmware);
    if (model == QLatin1String("NanoVNA-H")) {
        const bool h4 = firmware.contains(QLatin1String("NanoVNA-H 4")) ||
                        firmware.contains(QLatin1String("NanoVNA-H4"));
        logger.info(h4 ? QStringLiteral("Type: NanoVNA-H4") : QStringLiteral("Type: NanoVNA-H"));
        return std::make_shared<NanoVNA_H>(link, firmware);
    }
    // The NanoVNA-F's public firmware has no "info": it answers as to an unknown command.
    const bool fPublic = firmware.contains(QLatin1String("info?")) ||
                         firmware.contains(QLatin1String("Command not recognised"));
    if (model == QLatin1String("NanoVNA-F") || (model.isEmpty() && fPublic)) {
        logger.info(QStringLiteral("Type: NanoVNA-F"));
        return std::make_shared<NanoVNA_F>(link, firmware);
    }
    if (model == QLatin1String("NanoVNA")) {
        // The community firmware names the original board itself.
        static const QRegularExpression community(
            QStringLiteral("(^|\\n)Board:\\s*NanoVNA\\s*\\r?\\n(.*\\n)*Version:\\s*[1-9]"));
        logger.info(community.match(firmware).hasMatch() ? QStringLiteral("Type: NanoVNA")
                                                         : QStringLiteral("Type: Generic NanoVNA"));
        return std::make_shared<NanoVNA>(link, firmware);
    }
    logger.warning(QStringLiteral("Did not recognize NanoVNA type from firmware."));
    return std::make_shared<NanoVNA>(link, firmware);
}

QStringList VNA::readFeatures() {
    QStringList found;
    const QString help = readFromCommand(QStringLiteral("help"));
    logger.debug(QStringLiteral("Help command output:"));
    logger.debug(help);
    // After a failed exchange `help` may be partial or empty, and the feature is then judged by
    // what did arrive.
    if (help_offers_capture(help))
        found << QStringLiteral("Screenshots");
    return found;
}

QStringList VNA::readFrequencies() { return {}; }
QStringList VNA::readValues11() { return {}; }
QStringList VNA::readValues21() { return {}; }
void VNA::resetSweep(int64_t, int64_t) {}
bool VNA::isValid() const { return false; }
QStringList VNA::getFeatures() const { return features; }
QString VNA::getCalibration() { return QStringLiteral("Unknown"); }
ScreenPicture VNA::getScreenshot() { return {}; }
ScreenPicture VNA::captureScreen(bool *damaged) {
    if (damaged)
        *damaged = false;
    return getScreenshot();
}

void VNA::flushSerialBuffers() {
    if (!link || !serial)
        return;
    std::lock_guard<std::mutex> lock(link->serialLock);
    try {
        serial->write(QByteArrayLiteral("\r\n\r\n"));
        pause(0.1);
        serial->discardInput();
        serial->discardOutput();
        // What is still on its way (the rest of a huge reply an earlier session gave up on)
        // goes too: the pause ends once the line has been quiet for 0.1 s, within a bound.
        const auto limit = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(FlushQuietSeconds));
        while (Clock::now() < limit) {
            const auto quiet = std::min(limit, Clock::now() + std::chrono::milliseconds(100));
            if (serial->readAvailable(quiet).isEmpty())
                break;
        }
        // A fresh start: whatever was owed went with the discarded input.
        serial->setOwedPrompts(0);
    } catch (const SerialError &e) {
        // Left to the exchanges that follow, which log their own failures.
        logger.exception(QStringLiteral("Exception while flushing serial buffers: %1")
                             .arg(QString::fromStdString(e.what())),
                         context(QStringLiteral("\\r\\n\\r\\n"), serial));
    }
}

QString VNA::readFirmware() {
    const QString command = QStringLiteral("info");
    const Reply reply = exchange(command, PromptEnd::Exact);
    if (!reply.ok())
        logger.exception(
            QStringLiteral("Exception while reading firmware data: %1").arg(reply.error),
            reply.context);
    return reply.text;
}

QString VNA::readFromCommand(const QString &command) {
    const Reply reply = exchange(command, PromptEnd::Exact);
    if (!reply.ok())
        logger.exception(QStringLiteral("Exception while reading ") + command +
                             QStringLiteral(": ") + reply.error,
                         reply.context);
    return reply.text;
}

QStringList VNA::readValues(const QString &command) {
    logger.debug(QStringLiteral("VNA reading %1").arg(command));
    const Reply reply = exchange(command, PromptEnd::Exact);
    if (!reply.ok()) {
        logger.exception(QStringLiteral("Exception while reading %1: %2").arg(command, reply.error),
                         reply.context);
        return {};
    }
    const QStringList lines = reply_value_lines(reply.text);
    logger.debug(QStringLiteral("VNA done reading %1 (%2 values)").arg(command).arg(lines.size()));
    return lines;
}

void VNA::writeSerial(const QString &command) {
    if (!link || !serial || !serial->isOpen()) {
        logger.warning(
            QStringLiteral("Writing without serial port being opened (%1)").arg(command));
        return;
    }
    std::lock_guard<std::mutex> lock(link->serialLock);
    try {
        if (firstNonAscii(command.toUtf8()) >= 0)
            throw SerialError("the command is not ASCII text");
        serial->write(command.toLatin1() + '\r');
        // The echo, behind any prompt still owed for an earlier command.
        const QByteArray echo = serial->readLine(exchangeDeadline());
        serial->setOwedPrompts(serial->owedPrompts() - PromptCounter().feed(echo) + 1);
    } catch (const SerialError &e) {
        serial->setOwedPrompts(0);
        logger.exception(QStringLiteral("Exception while writing to serial port (%1): %2")
                             .arg(command, QString::fromStdString(e.what())),
                         context(command, serial));
    }
}

bool VNA::setSegmentPoints(int points) {
    if (points < minSegmentPoints() || points > maxSegmentPoints())
        return false;
    segmentPoints_ = points;
    return true;
}

QString VNA::takeRangeReplies() {
    if (!link)
        return {};
    std::lock_guard<std::mutex> lock(link->serialLock);
    const QString text = QString::fromLatin1(rangeReplies_);
    rangeReplies_.clear();
    return text;
}

void VNA::setSweep(int64_t startHz, int64_t stopHz) {
    // The 101 is the number of points. The call returns after the echo, and the next exchange
    // waits until the analyser has given its prompt or the prompt wait runs out.
    writeSerial(QStringLiteral("sweep %1 %2 101").arg(startHz).arg(stopHz));
}

SegmentReading VNA::readSegment(int64_t startHz, int64_t stopHz, int) {
    // What earlier commands said is not this segment's business.
    takeRangeReplies();
    setSweep(startHz, stopHz);
    SegmentReading reading;
    if (!take_frequency_lines(readFrequencies(), QStringLiteral("frequencies"),
                              reading.frequenciesHz, reading))
        return reading;
    // A refused range answers when its prompt is waited for, that is, by now.
    const QString refused = reply_error_line(takeRangeReplies());
    if (!refused.isEmpty())
        return SegmentReading::failed(SegmentReading::Failure::Refused, QStringLiteral("scan"),
                                      refused);
    const bool validate = validateInput;
    if (!take_value_lines(readValues11(), QStringLiteral("data 0"), validate, reading.s11, reading))
        return reading;
    take_value_lines(readValues21(), QStringLiteral("data 1"), validate, reading.s21, reading);
    return reading;
}
