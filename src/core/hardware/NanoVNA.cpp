// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/NanoVNA.h"

#include "core/hardware/BoardIdentity.h"
#include "core/hardware/ReplyText.h"
#include "core/hardware/RleCapture.h"
#include "core/hardware/SegmentText.h"
#include "core/hardware/SerialLink.h"
#include "core/hardware/SerialPort.h"
#include "core/log/Logging.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

// Drives an analyser with a text shell over a serial link: identifies it, measures segments and
// takes screenshots. Construction asks for the version, then the help text, then identifies the
// board, and what it finds selects the later paths: one masked scan per segment, as text or
// binary, or the base class's reading with separate commands. Captures and binary scans work on
// the port directly while holding the link's serial lock. They hand back surplus bytes and note
// whether a prompt is still owed, because the next exchange uses the same port.
const vlog::Logger logger(QStringLiteral("Vantrel.Hardware"));

// Puts the port's read time-out back however the capture ends.
class TimeoutOverride {
public:
    // The old time-out is saved in the initialiser list, before the body overwrites it.
    TimeoutOverride(SerialPort &port, double seconds)
        : port_(port)
        , saved_(port.timeout()) {
        port_.setTimeout(seconds);
    }
    ~TimeoutOverride() { port_.setTimeout(saved_); }
    // A copy would put the old time-out back a second time, at the end of its own life.
    TimeoutOverride(const TimeoutOverride &) = delete;
    TimeoutOverride &operator=(const TimeoutOverride &) = delete;

private:
    // Held by reference, so the port must outlive this object.
    SerialPort &port_;
    double saved_;
};

} // namespace

NanoVNA::NanoVNA(SerialLink &link, const QString &info)
    : VNA(link) {
    name = QStringLiteral("NanoVNA");
    // Must come before the comparisons below and before identify, which both work from this
    // version.
    version = Version(readVersion());
    features.clear();
    logger.debug(QStringLiteral("Testing against 0.2.0"));
    // Tested before the version number, because such a build may also be 0.2.0 or newer and would
    // then be given the scan command. The search starts at index 1, so a match at the very start
    // of the text does not count.
    if (version.version_string.indexOf(QLatin1String("extended with scan"), 1) >= 0) {
        logger.debug(QStringLiteral("Incompatible scan command detected."));
        features << QStringLiteral("Incompatible scan command");
        useScan = false;
    } else if (version >= Version(QStringLiteral("0.2.0"))) {
        logger.debug(QStringLiteral("Newer than 0.2.0, using new scan command."));
        features << QStringLiteral("New scan command");
        useScan = true;
    } else {
        logger.debug(QStringLiteral("Older than 0.2.0, using old sweep command."));
        features << QStringLiteral("Original sweep method");
        useScan = false;
    }
    // Read once and used twice: for the screenshot feature here and for the board in identify.
    const QString help = readFromCommand(QStringLiteral("help"));
    logger.debug(QStringLiteral("Help command output:"));
    logger.debug(help);
    if (help_offers_capture(help))
        features << QStringLiteral("Screenshots");
    identify(info, help);
}

void NanoVNA::identify(const QString &info, const QString &help) {
    capabilities_ = identify_board(info, version.version_string, help);
    Capabilities &c = capabilities_;
    // Stopping here keeps the useScan chosen from the version, leaves the bandwidth at 0 and
    // leaves deviceCorrectionUnder_ false.
    if (c.firmwareLine.isEmpty()) {
        // A shell none of the known lines prints: today's reading, under the class's name.
        c.board = name;
        c.firmwareVersion = version.version_string;
        return;
    }
    name = c.board;
    if (c.firmwareVersion.isEmpty())
        c.firmwareVersion = version.version_string;
    // The firmware's own scan, "scan" or "sweep", as the firmware line has them.
    useScan = c.firmwareLine != QLatin1String(firmware_line::OriginalOld) || useScan;
    logger.info(QStringLiteral("%1, %2 firmware %3: %4 points per scan, screen %5 x %6")
                    .arg(c.board, c.firmwareLine, c.firmwareVersion)
                    .arg(c.pointsPerScan)
                    .arg(c.screen.width())
                    .arg(c.screen.height()));
    if (c.scanMask)
        features << (c.binaryScan ? QStringLiteral("One binary scan a segment")
                                  : QStringLiteral("One scan a segment"));
    if (c.rawBit)
        features << QStringLiteral("Raw readings (device calibration bypassed)");
    if (c.bandwidth)
        features << QStringLiteral("IF bandwidth");
    if (c.power)
        features << QStringLiteral("Output power");
    // The current setting is needed from the start, since measuringSeconds works out the wait for
    // a scan from it.
    if (c.bandwidth) {
        bandwidthHz_ = bandwidth_reply_hz(readFromCommand(QStringLiteral("bandwidth")));
        logger.debug(QStringLiteral("IF bandwidth %1 Hz").arg(bandwidthHz_.load()));
    }
    if (!c.rawBit) {
        // Without the raw bit the device's own calibration, when on, lies under ours.
        bool ok = false;
        const QString cal =
            secondLineOf(QStringLiteral("cal"),
                         QStringLiteral("Exception while reading calibration info: %1"), &ok);
        // A calibration reply that could not be read counts as not applied, so it raises no
        // warning.
        deviceCorrectionUnder_ = ok && cal_reply_applied(cal);
        if (deviceCorrectionUnder_)
            logger.warning(QStringLiteral("The %1 applies its own calibration to what it reports; "
                                          "it lies under the program's correction")
                               .arg(c.board));
    }
}

// The board's own figure can raise the limit but not lower it: with fewer points per scan than
// DefaultSegmentPoints the default still holds.
int NanoVNA::maxSegmentPoints() const {
    return capabilities_.scanMask ? std::max(DefaultSegmentPoints, capabilities_.pointsPerScan)
                                  : DefaultSegmentPoints;
}

double NanoVNA::measuringSeconds(int points) const {
    // About two IF periods a point; boards without the setting measure at about 1 kHz.
    const int bandwidth = bandwidthHz_ > 0 ? bandwidthHz_.load() : 1000;
    // 101 points give 0.202 s at 1000 Hz and 2.02 s at 100 Hz. The scans allow this time on top of
    // the usual wait for a reply.
    return points * 2.0 / bandwidth;
}

QString NanoVNA::secondLineOf(const QString &command, const QString &failureMessage, bool *ok) {
    *ok = false;
    // Failure is told through `ok`, not through the text: both a failed exchange and a reply
    // without a second line leave it false. `failureMessage` needs a %1 for the error.
    const Reply reply = exchange(command, PromptEnd::Contains);
    if (!reply.ok()) {
        logger.exception(failureMessage.arg(reply.error), reply.context);
        return {};
    }
    const QString line = reply_second_line(reply.text, ok);
    if (!*ok)
        logger.warning(QStringLiteral("No reply line after the echo of %1").arg(command));
    return line;
}

QString NanoVNA::readVersion() {
    logger.debug(QStringLiteral("Reading version info."));
    if (!serial->isOpen())
        return {};
    bool ok = false;
    const QString text =
        secondLineOf(QStringLiteral("version"),
                     QStringLiteral("Exception while reading firmware version: %1"), &ok);
    if (ok)
        logger.debug(QStringLiteral("Found version info: %1").arg(text));
    return text;
}

// Tells three cases apart: "Not connected." for a closed port, "Unknown" for a reply that could
// not be read, and otherwise the device's own list of flags.
QString NanoVNA::getCalibration() {
    logger.debug(QStringLiteral("Reading calibration info."));
    if (!serial->isOpen())
        return QStringLiteral("Not connected.");
    bool ok = false;
    const QString text = secondLineOf(
        QStringLiteral("cal"), QStringLiteral("Exception while reading calibration info: %1"), &ok);
    // The firmware ends its list of flags with a blank.
    return ok ? text.trimmed() : QStringLiteral("Unknown");
}

ScreenPicture NanoVNA::getScreenshot() { return captureScreen(nullptr); }

// A null picture with `damaged` true means that something other than a good picture arrived;
// silence or a picture cut short leaves it false. Callers that do not care may pass a null
// pointer, as getScreenshot does.
ScreenPicture NanoVNA::captureScreen(bool *damaged) {
    if (damaged)
        *damaged = false;
    logger.debug(QStringLiteral("Capturing screenshot..."));
    if (!serial->isOpen())
        return {};
    // A board identified without a screen size is read as 320 x 240.
    const QSize screen =
        capabilities_.screen.isEmpty() ? QSize(ScreenWidth, ScreenHeight) : capabilities_.screen;
    const bool compressed = capabilities_.captureRle;
    const QByteArray command =
        compressed ? QByteArrayLiteral("capture rle") : QByteArrayLiteral("capture");
    QByteArray raw;
    CaptureFailure failure;
    QString portName;
    {
        // Held from the drain until the prompt has been looked for, so that no other exchange
        // under this lock can mix its bytes into the picture.
        std::lock_guard<std::mutex> lock(link->serialLock);
        portName = serial->name();
        try {
            drain(*serial);
            serial->write(command + '\r');
            // Lives until the end of the try block, so the old time-out is back before the lock is
            // released, also when a SerialError is thrown.
            const TimeoutOverride slow(*serial, CaptureSilenceSeconds);
            if (captureEchoed(command, failure))
                readCapture(screen, compressed, raw, failure);
        } catch (const SerialError &e) {
            failure.reason = QString::fromStdString(e.what());
            // After a port error the next exchange is not told to expect a leftover prompt.
            serial->setOwedPrompts(0);
        }
    }
    // Reported after the lock is released; the port's name was copied while it was held.
    if (!failure.reason.isEmpty()) {
        if (damaged)
            *damaged = failure.junk;
        logger.exception(
            QStringLiteral("Exception while capturing screenshot: %1").arg(failure.reason),
            QStringLiteral("while exchanging \"%1\" on port %2")
                .arg(QString::fromLatin1(command), portName));
        return {};
    }
    ScreenPicture image = compressed ? rle_capture::decode(raw)
                                     : imageFromRgb565(raw, screen.width(), screen.height());
    // The bytes were complete and the prompt was in order, yet they did not decode. No failure was
    // recorded for this case, so `damaged` is set here.
    if (image.isNull()) {
        if (damaged)
            *damaged = true;
        logger.exception(QStringLiteral("Exception while capturing screenshot: a damaged "
                                        "compressed picture"),
                         QStringLiteral("while exchanging \"%1\" on port %2")
                             .arg(QString::fromLatin1(command), portName));
        return {};
    }
    logger.debug(QStringLiteral("Captured screenshot"));
    return image;
}

bool NanoVNA::captureEchoed(const QByteArray &command, CaptureFailure &failure) {
    const QByteArray echo = serial->readLine(
        SerialPort::Clock::now() + std::chrono::milliseconds(int(CaptureSilenceSeconds * 1000)));
    // The line feed shows that the line is complete. Using contains instead of a comparison lets
    // other characters, such as an earlier prompt, stand before the command.
    if (echo.endsWith('\n') && echo.contains(command))
        return true;
    // Whatever follows is not our picture.
    failure.junk = !echo.isEmpty();
    failure.reason =
        failure.junk ? QStringLiteral("no echo of the command, but %1 other bytes").arg(echo.size())
                     : QStringLiteral("no echo of the command");
    // The command was sent, so its prompt may still arrive and has to be expected by the next
    // exchange.
    serial->setOwedPrompts(1);
    return false;
}

void NanoVNA::readCapture(const QSize &screen, bool compressed, QByteArray &raw,
                          CaptureFailure &failure) {
    // The picture comes as fast as the line carries it: the wait is for silence.
    const int rawBytes = screen.width() * screen.height() * 2;
    bool whole = false;
    if (compressed) {
        whole = readCompressedCapture(screen, raw, failure);
    } else {
        // For 320 x 240 this asks for 153600 bytes. A slow line is no failure as long as no gap
        // lasts longer than the silence limit.
        whole = readBytes(raw, rawBytes, CaptureSilenceSeconds, CaptureSilenceSeconds);
        // The last piece may already carry the start of the prompt. Those bytes go back to the
        // port, where promptFollows reads them.
        if (raw.size() > rawBytes) {
            serial->unread(raw.mid(rawBytes));
            raw.truncate(rawBytes);
        }
    }
    // A whole picture is still rejected when other bytes follow it. When it is not whole, a reason
    // already set by readCompressedCapture is kept instead of being replaced by the byte count.
    if (whole)
        failure.junk = !promptFollows(failure.reason);
    else if (failure.reason.isEmpty())
        failure.reason =
            QStringLiteral("received %1 of %2 bytes of the screen")
                .arg(raw.size())
                .arg(compressed ? QStringLiteral("the compressed") : QString::number(rawBytes));
}

bool NanoVNA::readCompressedCapture(const QSize &screen, QByteArray &raw, CaptureFailure &failure) {
    int total = rle_capture::NeedMore;
    // The length is known only from the data itself. Asking for one byte more than is held returns
    // with whatever the next piece brings, after which the length is tried again. Silence ends the
    // loop with the total still at NeedMore.
    while (total == rle_capture::NeedMore &&
           readBytes(raw, raw.size() + 1, CaptureSilenceSeconds, CaptureSilenceSeconds))
        total = rle_capture::length(raw, screen.width(), screen.height());
    // The checks for `total >= 0` rely on NeedMore and Malformed both being negative.
    if (total >= 0 && raw.size() < total)
        readBytes(raw, total, CaptureSilenceSeconds, CaptureSilenceSeconds);
    // Judged by size, because the result of the read above is not kept.
    const bool whole = total >= 0 && raw.size() >= total;
    if (total == rle_capture::Malformed) {
        failure.junk = true;
        failure.reason = QStringLiteral("a compressed picture that is not %1 x %2")
                             .arg(screen.width())
                             .arg(screen.height());
        // Malformed data gives no length to read up to, so the rest is thrown away until the line
        // is quiet.
        settleLine();
    } else if (whole) {
        // More than the picture: the rest is for promptFollows.
        serial->unread(raw.mid(total));
        raw.truncate(total);
    }
    return whole;
}

// `total` includes what `received` already holds, so a call that has enough returns true without
// reading. On false the bytes that came stay in `received`, and on true there may be more than
// `total`; callers have to cut or hand back the surplus.
bool NanoVNA::readBytes(QByteArray &received, int total, double firstWait, double silence) {
    auto after = [](double seconds) {
        return SerialPort::Clock::now() + std::chrono::duration_cast<SerialPort::Clock::duration>(
                                              std::chrono::duration<double>(seconds));
    };
    auto deadline = after(firstWait);
    while (received.size() < total) {
        const QByteArray piece = serial->readAvailable(deadline);
        if (piece.isEmpty())
            return false;
        received += piece;
        // Stops a stream that does not end. This also returns false, though the line was not
        // silent.
        if (received.size() > MaxReplyBytes)
            return false;
        // Moved on after each piece, so the limit applies to the gaps between pieces and not to
        // the whole reply.
        deadline = after(silence);
    }
    return true;
}

// Reads the port directly, so callers hold the serial lock.
void NanoVNA::settleLine() {
    const auto limit =
        SerialPort::Clock::now() + std::chrono::duration_cast<SerialPort::Clock::duration>(
                                       std::chrono::duration<double>(FlushQuietSeconds));
    // Ends at the first 100 ms without data, or after FlushQuietSeconds in total if the device
    // keeps sending.
    while (SerialPort::Clock::now() < limit) {
        const auto quiet =
            std::min(limit, SerialPort::Clock::now() + std::chrono::milliseconds(100));
        if (serial->readAvailable(quiet).isEmpty())
            break;
    }
    // Bytes the port has already buffered go as well. The prompt is taken to be among what was
    // dropped, so none is owed afterwards.
    serial->takeBuffered();
    serial->setOwedPrompts(0);
}

bool NanoVNA::promptFollows(QString &failure) {
    // The prompt comes at once after the picture; other bytes there mean the picture was
    // something else. Nothing at all leaves the prompt owed to the next exchange.
    const QByteArray next = serial->read(4, PromptAfterScreenSeconds);
    if (next.isEmpty()) {
        serial->setOwedPrompts(1);
        return true;
    }
    // Part of the prompt is good enough: "ch" passes and leaves one prompt owed, while the full
    // four characters leave none.
    if (QByteArrayLiteral("ch> ").startsWith(next)) {
        serial->setOwedPrompts(next.size() == 4 ? 0 : 1);
        return true;
    }
    failure = QStringLiteral("other bytes where the prompt belongs after the picture");
    // The bytes read were not the prompt, so it may still be on its way.
    serial->setOwedPrompts(1);
    return false;
}

ScreenPicture NanoVNA::imageFromRgb565(const QByteArray &raw, int width, int height) {
    // Checked before any pixel is read, since the loops below do not look at the size again.
    // Surplus bytes are ignored.
    if (width < 1 || height < 1 || raw.size() < width * height * 2)
        return {};
    ScreenPicture image(width, height);
    const auto *bytes = reinterpret_cast<const uchar *>(raw.constData());
    for (int y = 0; y < height; ++y) {
        quint32 *row = image.row(y);
        for (int x = 0; x < width; ++x) {
            const quint32 p = quint32(bytes[0]) << 8 | bytes[1];
            bytes += 2;
            // Each colour moves to the top of its own byte and the low bits stay 0: F8 00 becomes
            // 0xFFF80000, and white, FF FF, becomes 0xFFF8FCF8. The masks do not overlap, so
            // adding works like OR.
            row[x] =
                0xFF000000u + ((p & 0xF800u) << 8) + ((p & 0x07E0u) << 5) + ((p & 0x001Fu) << 3);
        }
    }
    return image;
}

// These three ask for the results of a range set beforehand with setSweep; they send no range
// themselves.
QStringList NanoVNA::readFrequencies() { return readValues(QStringLiteral("frequencies")); }
QStringList NanoVNA::readValues11() { return readValues(QStringLiteral("data 0")); }
QStringList NanoVNA::readValues21() { return readValues(QStringLiteral("data 1")); }

void NanoVNA::setSweep(int64_t startHz, int64_t stopHz) {
    if (useScan) {
        writeSerial(QStringLiteral("scan %1 %2 101").arg(startHz).arg(stopHz));
        return;
    }
    writeSerial(QStringLiteral("sweep %1 %2 101").arg(startHz).arg(stopHz));
    // Blocks the calling thread, because values read right after "sweep" could still belong to the
    // previous range. The "scan" branch returns without this wait.
    std::this_thread::sleep_for(std::chrono::duration<double>(sweepSettleSeconds));
}

void NanoVNA::resetSweep(int64_t startHz, int64_t stopHz) {
    if (capabilities_.firmwareLine == QLatin1String(firmware_line::Community)) {
        // The range only: the device keeps its own points for its own sweep.
        writeSerial(QStringLiteral("sweep %1 %2").arg(startHz).arg(stopHz));
        writeSerial(QStringLiteral("resume"));
        return;
    }
    // The range goes out before "resume", so that the device takes up its own sweep with the new
    // limits.
    writeSerial(QStringLiteral("sweep %1 %2 101").arg(startHz).arg(stopHz));
    writeSerial(QStringLiteral("resume"));
}

SegmentReading NanoVNA::readSegment(int64_t startHz, int64_t stopHz, int points) {
    if (!capabilities_.scanMask)
        return VNA::readSegment(startHz, stopHz, points);
    // A limit of 0 means none is known. A frequency equal to the limit is still sent; one above it
    // is refused here without any exchange.
    if (capabilities_.maxArgumentHz > 0 &&
        (startHz > capabilities_.maxArgumentHz || stopHz > capabilities_.maxArgumentHz))
        return SegmentReading::failed(SegmentReading::Failure::Refused, QStringLiteral("scan"),
                                      QStringLiteral("frequencies above %1 Hz cannot be sent")
                                          .arg(capabilities_.maxArgumentHz));
    return capabilities_.binaryScan ? readBinaryScan(startHz, stopHz, points)
                                    : readTextScan(startHz, stopHz, points);
}

SegmentReading NanoVNA::readTextScan(int64_t startHz, int64_t stopHz, int points) {
    // Frequency, S11 and S21; on the community firmware raw, past the device's calibration.
    const int mask = capabilities_.rawBit ? 0x0F : 0x07;
    // The mask is written in decimal, 15 with the raw bit and 7 without: 1 to 2 MHz in 101 points
    // gives "scan 1000000 2000000 101 7".
    const QString command =
        QStringLiteral("scan %1 %2 %3 %4").arg(startHz).arg(stopHz).arg(points).arg(mask);
    logger.debug(QStringLiteral("VNA reading %1").arg(command));
    const Reply reply = exchange(command, PromptEnd::Exact, measuringSeconds(points));
    // The echo alone is no answer; the 2 stands for its carriage return and line feed, and
    // something must come after them.
    const int echoAt = reply.text.indexOf(command + QStringLiteral("\r\n"));
    const bool answered = echoAt >= 0 && reply.text.size() > echoAt + command.size() + 2;
    // Only silence after part of a reply: a flood or a reply too long is no analyser's.
    const bool brokeOff = reply.error.startsWith(QLatin1String("no prompt"));
    // Rests on the wording of the exchange's error, which must begin with "no prompt". Such a
    // reply is reported as BadData, while other failures become NoReply below.
    if (!reply.ok() && answered && brokeOff) {
        // A reply that stopped part way (its prompt after half a line): read again.
        const QString message = QStringLiteral("The scan reply broke off: %1").arg(reply.error);
        logger.warning(message);
        // settleLine works on the port directly, so the lock is taken here, once the exchange is
        // over.
        std::lock_guard<std::mutex> lock(link->serialLock);
        settleLine();
        SegmentReading bad = SegmentReading::failed(SegmentReading::Failure::BadData,
                                                    QStringLiteral("scan"), message);
        // No line of the reply was parsed, so the count is set by hand.
        bad.badEntries = 1;
        return bad;
    }
    if (!reply.ok()) {
        logger.exception(QStringLiteral("Exception while reading %1: %2").arg(command, reply.error),
                         reply.context);
        return SegmentReading::failed(SegmentReading::Failure::NoReply,
                                      QStringLiteral("frequencies"), reply.error);
    }
    SegmentReading reading;
    take_scan_lines(reply_value_lines(reply.text), points, validateInput, reading);
    return reading;
}

SegmentReading NanoVNA::readBinaryScan(int64_t startHz, int64_t stopHz, int points) {
    const QString command = QStringLiteral("scan_bin %1 %2 %3 %4")
                                .arg(startHz)
                                .arg(stopHz)
                                .arg(points)
                                .arg(BinaryScanMask & 0x7F);
    logger.debug(QStringLiteral("VNA reading %1").arg(command));
    const QString where = QStringLiteral("while exchanging \"%1\" on port %2");
    if (!link || !serial)
        return SegmentReading::failed(SegmentReading::Failure::NoReply,
                                      QStringLiteral("frequencies"), QStringLiteral("no port"));
    // Four bytes stand ahead of the points. The prompt is not counted here and is added where the
    // block is read.
    const int blockBytes = 4 + points * BinaryPointBytes;
    const QByteArray echo = command.toLatin1() + "\r\n";
    const QByteArray prompt = QByteArrayLiteral("ch> ");
    QString error;
    SegmentReading reading;
    {
        std::lock_guard<std::mutex> lock(link->serialLock);
        try {
            drain(*serial);
            serial->write(command.toLatin1() + '\r');
            // The echo first; the block follows once the device has measured.
            QByteArray received;
            int echoAt = -1;
            // Searches all that has come so far, so bytes ahead of the echo do no harm. Silence
            // ends the loop with echoAt still at -1.
            while (echoAt < 0 &&
                   readBytes(received, received.size() + 1, exchangeTimeout(), exchangeTimeout()))
                echoAt = received.indexOf(echo);
            if (echoAt < 0) {
                error = QStringLiteral("no echo of the command");
                serial->setOwedPrompts(received.isEmpty() ? 0 : 1);
            } else {
                // The last piece may already hold the start of the block, so the body begins with
                // what followed the echo. The measuring time is added to the first wait only;
                // after that the usual time-out applies between pieces.
                QByteArray body = received.mid(echoAt + echo.size());
                const bool whole =
                    readBytes(body, blockBytes + prompt.size(),
                              exchangeTimeout() + measuringSeconds(points), exchangeTimeout());
                // A refusal is a line of text and the prompt, shorter than any block.
                const QString text = QString::fromLatin1(body);
                // Looked at before the size, or a refusal would pass for a damaged block. Being
                // short, it is noticed only after the read has run into its time-out.
                const QString refusal = body.endsWith(prompt) ? reply_error_line(text) : QString();
                if (!refusal.isEmpty()) {
                    reading = SegmentReading::failed(SegmentReading::Failure::Refused,
                                                     QStringLiteral("scan"), refusal);
                } else if (!whole && body.isEmpty()) {
                    error = QStringLiteral("no reply within %1 s")
                                .arg(exchangeTimeout() + measuringSeconds(points));
                    serial->setOwedPrompts(1);
                } else if (!whole || body.mid(blockBytes, prompt.size()) != prompt) {
                    // A reply of full length without its prompt is passed on with one byte too
                    // many, so that its size does not match a complete block.
                    take_binary_scan(whole ? body.left(blockBytes + 1) : body, points,
                                     validateInput, reading);
                    // Should the bytes be accepted all the same, the absent prompt alone makes the
                    // reading Damaged; a failure already found is kept.
                    if (reading.ok())
                        reading = SegmentReading::failed(
                            SegmentReading::Failure::Damaged, QStringLiteral("scan"),
                            QStringLiteral("Damaged binary scan: no prompt after %1 bytes")
                                .arg(blockBytes));
                    settleLine();
                } else {
                    // Whatever followed the prompt goes back to the port, and the block is passed
                    // on at its exact size.
                    serial->unread(body.mid(blockBytes + prompt.size()));
                    take_binary_scan(body.left(blockBytes), points, validateInput, reading);
                }
            }
        } catch (const SerialError &e) {
            error = QString::fromStdString(e.what());
            serial->setOwedPrompts(0);
        }
    }
    // `error` covers the cases without a usable exchange. Refusals and damaged blocks leave it
    // empty and travel in `reading`.
    if (!error.isEmpty()) {
        logger.exception(QStringLiteral("Exception while reading %1: %2").arg(command, error),
                         where.arg(command, serial->name()));
        return SegmentReading::failed(SegmentReading::Failure::NoReply,
                                      QStringLiteral("frequencies"), error);
    }
    return reading;
}

bool NanoVNA::setBandwidth(int hz, QString *error) {
    if (!capabilities_.bandwidth) {
        *error = QStringLiteral("The %1 has no IF bandwidth setting.").arg(name);
        return false;
    }
    const QString reply = readFromCommand(QStringLiteral("bandwidth %1 hz").arg(hz));
    // The value the device confirms is what counts, since it may differ from the one asked for. It
    // is stored so that measuringSeconds fits the real setting; without a confirmation the old
    // value stays.
    const int set = bandwidth_reply_hz(reply);
    if (set <= 0) {
        const QString refused = reply_error_line(reply);
        *error = refused.isEmpty() ? QStringLiteral("The analyser did not confirm the bandwidth.")
                                   : QStringLiteral("The analyser answered \"%1\".").arg(refused);
        return false;
    }
    bandwidthHz_ = set;
    logger.info(QStringLiteral("IF bandwidth set to %1 Hz").arg(set));
    return true;
}

bool NanoVNA::setPower(int level, QString *error) {
    if (!capabilities_.power) {
        *error = QStringLiteral("The %1 has no output power setting.").arg(name);
        return false;
    }
    // Checked before sending: 3 and 255 pass, while 4 or -1 is refused without troubling the
    // device.
    if ((level < 0 || level > 3) && level != AutomaticPower) {
        *error = QStringLiteral("The output power is 0 to 3 or automatic, not %1.").arg(level);
        return false;
    }
    const QString reply = readFromCommand(QStringLiteral("power %1").arg(level));
    const QString refused = reply_error_line(reply);
    // No value is read back as it is for the bandwidth: a reply that is not empty and holds no
    // error line counts as success.
    if (reply.isEmpty() || !refused.isEmpty()) {
        *error = refused.isEmpty() ? QStringLiteral("The analyser did not answer.")
                                   : QStringLiteral("The analyser answered \"%1\".").arg(refused);
        return false;
    }
    logger.info(QStringLiteral("Output power set to %1").arg(level));
    return true;
}
