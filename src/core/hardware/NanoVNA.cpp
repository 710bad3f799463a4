#include "core/hardware/NanoVNA.h"

#include "core/hardware/ReplyText.h"
#include "core/hardware/SerialLink.h"
#include "core/hardware/SerialPort.h"
#include "core/log/Logging.h"

#include <mutex>
#include <thread>

namespace {

const vlog::Logger logger(QStringLiteral("Vantrel.Hardware"));

// Puts the port's read time-out back however the capture ends.
class TimeoutOverride {
public:
    TimeoutOverride(SerialPort &port, double seconds)
        : port_(port)
        , saved_(port.timeout()) {
        port_.setTimeout(seconds);
    }
    ~TimeoutOverride() { port_.setTimeout(saved_); }
    TimeoutOverride(const TimeoutOverride &) = delete;
    TimeoutOverride &operator=(const TimeoutOverride &) = delete;

private:
    SerialPort &port_;
    double saved_;
};

} // namespace

NanoVNA::NanoVNA(SerialLink &link)
    : VNA(link) {
    name = QStringLiteral("NanoVNA");
    version = Version(readVersion());
    features.clear();
    logger.debug(QStringLiteral("Testing against 0.2.0"));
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
    features += readFeatures();
    capabilities_.board = name;
    capabilities_.firmwareVersion = version.version_string;
    capabilities_.screen = QSize(ScreenWidth, ScreenHeight);
    capabilities_.capture = features.contains(QStringLiteral("Screenshots"));
}

QString NanoVNA::secondLineOf(const QString &command, const QString &failureMessage, bool *ok) {
    *ok = false;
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

QString NanoVNA::getCalibration() {
    logger.debug(QStringLiteral("Reading calibration info."));
    if (!serial->isOpen())
        return QStringLiteral("Not connected.");
    bool ok = false;
    const QString text = secondLineOf(
        QStringLiteral("cal"), QStringLiteral("Exception while reading calibration info: %1"), &ok);
    return ok ? text : QStringLiteral("Unknown");
}

QImage NanoVNA::getScreenshot() { return captureScreen(nullptr); }

QImage NanoVNA::captureScreen(bool *damaged) {
    if (damaged)
        *damaged = false;
    logger.debug(QStringLiteral("Capturing screenshot..."));
    if (!serial->isOpen())
        return {};
    QByteArray raw;
    QString failure;
    QString portName;
    bool junk = false;
    {
        std::lock_guard<std::mutex> lock(link->serialLock);
        portName = serial->name();
        try {
            drain(*serial);
            serial->write(QByteArrayLiteral("capture\r"));
            const TimeoutOverride slow(*serial, 2.0);
            const QByteArray echo =
                serial->readLine(SerialPort::Clock::now() + std::chrono::seconds(2));
            if (!echo.endsWith('\n') || !echo.contains("capture")) {
                // Whatever follows is not our picture.
                junk = !echo.isEmpty();
                failure = junk ? QStringLiteral("no echo of the command, but %1 other bytes")
                                     .arg(echo.size())
                               : QStringLiteral("no echo of the command");
                serial->setOwedPrompts(1);
            } else {
                raw = serial->read(ScreenBytes, 2.0);
                if (raw.size() == ScreenBytes)
                    junk = !promptFollows(failure);
                else
                    failure = QStringLiteral("received %1 of %2 bytes of the screen")
                                  .arg(raw.size())
                                  .arg(ScreenBytes);
            }
        } catch (const SerialError &e) {
            failure = QString::fromStdString(e.what());
            serial->setOwedPrompts(0);
        }
    }
    if (!failure.isEmpty()) {
        if (damaged)
            *damaged = junk;
        logger.exception(QStringLiteral("Exception while capturing screenshot: %1").arg(failure),
                         QStringLiteral("while exchanging \"capture\" on port %1").arg(portName));
        return {};
    }
    QImage image = imageFromRgb565(raw);
    logger.debug(QStringLiteral("Captured screenshot"));
    return image;
}

bool NanoVNA::promptFollows(QString &failure) {
    // The prompt comes at once after the picture; other bytes there mean the picture was
    // something else. Nothing at all leaves the prompt owed to the next exchange.
    const QByteArray next = serial->read(4, PromptAfterScreenSeconds);
    if (next.isEmpty()) {
        serial->setOwedPrompts(1);
        return true;
    }
    if (QByteArrayLiteral("ch> ").startsWith(next)) {
        serial->setOwedPrompts(next.size() == 4 ? 0 : 1);
        return true;
    }
    failure = QStringLiteral("other bytes where the prompt belongs after the picture");
    serial->setOwedPrompts(1);
    return false;
}

QImage NanoVNA::imageFromRgb565(const QByteArray &raw) {
    if (raw.size() < ScreenBytes)
        return {};
    QImage image(ScreenWidth, ScreenHeight, QImage::Format_ARGB32);
    const auto *bytes = reinterpret_cast<const uchar *>(raw.constData());
    for (int y = 0; y < ScreenHeight; ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < ScreenWidth; ++x) {
            const quint32 p = quint32(bytes[0]) << 8 | bytes[1];
            bytes += 2;
            row[x] =
                0xFF000000u + ((p & 0xF800u) << 8) + ((p & 0x07E0u) << 5) + ((p & 0x001Fu) << 3);
        }
    }
    return image;
}

QStringList NanoVNA::readFrequencies() { return readValues(QStringLiteral("frequencies")); }
QStringList NanoVNA::readValues11() { return readValues(QStringLiteral("data 0")); }
QStringList NanoVNA::readValues21() { return readValues(QStringLiteral("data 1")); }

void NanoVNA::setSweep(int64_t startHz, int64_t stopHz) {
    if (useScan) {
        writeSerial(QStringLiteral("scan %1 %2 101").arg(startHz).arg(stopHz));
        return;
    }
    writeSerial(QStringLiteral("sweep %1 %2 101").arg(startHz).arg(stopHz));
    std::this_thread::sleep_for(std::chrono::duration<double>(sweepSettleSeconds));
}

void NanoVNA::resetSweep(int64_t startHz, int64_t stopHz) {
    writeSerial(QStringLiteral("sweep %1 %2 101").arg(startHz).arg(stopHz));
    writeSerial(QStringLiteral("resume"));
}
