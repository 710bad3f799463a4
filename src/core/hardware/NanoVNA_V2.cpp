#include "core/hardware/NanoVNA_V2.h"

#include "core/hardware/SegmentText.h"
#include "core/hardware/SerialLink.h"
#include "core/hardware/SerialPort.h"
#include "core/hardware/V2Protocol.h"
#include "core/log/Logging.h"
#include "core/rf/Decimal.h"

#include <algorithm>

namespace {

const vlog::Logger logger(QStringLiteral("Vantrel.Hardware"));

using Clock = std::chrono::steady_clock;

Clock::time_point after(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Throws away what arrives until the line has been quiet for 50 ms; throws when it never is
// (a device that floods the line).
void drainQuiet(SerialPort &port) {
    port.takeBuffered();
    const auto limit = after(VNA::FlushQuietSeconds);
    for (;;) {
        const auto quiet = std::min(limit, Clock::now() + std::chrono::milliseconds(50));
        if (port.readAvailable(quiet).isEmpty())
            return;
        if (Clock::now() >= limit)
            throw SerialError("the line does not fall quiet");
    }
}

QString portContext(const QString &what, const SerialPort *port) {
    return QStringLiteral("while %1 on port %2")
        .arg(what, port ? port->name() : QStringLiteral("(none)"));
}

QString valueLine(std::complex<double> v) {
    return plain_decimal_text(v.real()) + QLatin1Char(' ') + plain_decimal_text(v.imag());
}

} // namespace

NanoVNA_V2::NanoVNA_V2(SerialLink &link)
    : VNA(link) {
    name = QStringLiteral("NanoVNA-V2");
    readIdentity();
}

bool NanoVNA_V2::answersIndicate(SerialLink &link) {
    std::lock_guard<std::mutex> lock(link.serialLock);
    SerialPort &serial = link.serial;
    try {
        drainQuiet(serial);
        serial.write(QByteArray(v2::NopRun, v2::Nop) + v2::Indicate);
        QByteArray answer = serial.readAvailable(after(IndicateWaitSeconds));
        if (answer.isEmpty() || answer[0] != v2::IndicateAnswer)
            return false;
        // A lone "2": a text shell would go on with its prompt.
        answer += serial.readAvailable(Clock::now() + std::chrono::milliseconds(50));
        return answer.size() == 1;
    } catch (const SerialError &e) {
        // The text shell's identification that follows reports the port's failure.
        logger.debug(QStringLiteral("No answer to the indication: %1")
                         .arg(QString::fromStdString(e.what())));
        return false;
    }
}

QByteArray NanoVNA_V2::transact(const QByteArray &command, int answerBytes, double seconds,
                                QString *error) {
    std::lock_guard<std::mutex> lock(link->serialLock);
    try {
        serial->takeBuffered();
        serial->write(command);
        if (answerBytes == 0)
            return {};
        const QByteArray answer = serial->read(answerBytes, seconds);
        if (answer.size() == answerBytes)
            return answer;
        *error = QStringLiteral("received %1 of %2 bytes within %3 s")
                     .arg(answer.size())
                     .arg(answerBytes)
                     .arg(seconds);
    } catch (const SerialError &e) {
        *error = QString::fromStdString(e.what());
    }
    return {};
}

int NanoVNA_V2::readByteRegister(uint8_t address, bool *ok) {
    QString error;
    const QByteArray answer =
        transact(v2::readRegister(address, 1), 1, answerMarginSeconds_, &error);
    *ok = error.isEmpty();
    if (!*ok) {
        logger.exception(QStringLiteral("Exception while reading register 0x%1: %2")
                             .arg(address, 2, 16, QLatin1Char('0'))
                             .arg(error),
                         portContext(QStringLiteral("reading registers"), serial));
        return 0;
    }
    return uint8_t(answer[0]);
}

void NanoVNA_V2::readIdentity() {
    if (!serial->isOpen())
        return;
    bool ok = false;
    variant = readByteRegister(v2::DeviceVariant, &ok);
    if (ok)
        protocol = readByteRegister(v2::ProtocolVersion, &ok);
    if (ok)
        hardwareRevision = readByteRegister(v2::HardwareRevision, &ok);
    if (ok)
        firmwareMajor_ = readByteRegister(v2::FirmwareMajor, &ok);
    if (ok)
        firmwareMinor_ = readByteRegister(v2::FirmwareMinor, &ok);
    if (!ok) {
        version = Version(QString());
        return;
    }
    if (variant != 2)
        logger.warning(
            QStringLiteral("Unexpected device variant %1 (a V2-class device is 2)").arg(variant));
    if (protocol != 1)
        logger.warning(
            QStringLiteral("Unknown protocol version %1; reading it as version 1").arg(protocol));
    version = Version::getVersion(firmwareMajor_, firmwareMinor_, 0);
    capabilities_.board = name;
    capabilities_.firmwareVersion = version.toString();
    capabilities_.pointsPerScan = MaxSegmentPoints;
    features = QStringList{QStringLiteral("Binary register protocol %1").arg(protocol),
                           QStringLiteral("Hardware revision %1").arg(hardwareRevision),
                           QStringLiteral("Up to %1 points per segment").arg(MaxSegmentPoints),
                           QStringLiteral("No screenshots (the protocol has none)")};
}

QString NanoVNA_V2::readFirmware() {
    readIdentity();
    return QStringLiteral("Board: NanoVNA V2 (binary register protocol)\r\n"
                          "Variant: %1\r\nProtocol: %2\r\nHardware revision: %3\r\n"
                          "Firmware: %4.%5\r\n")
        .arg(variant)
        .arg(protocol)
        .arg(hardwareRevision)
        .arg(firmwareMajor_)
        .arg(firmwareMinor_);
}

QString NanoVNA_V2::readFromCommand(const QString &command) {
    logger.debug(QStringLiteral("No text command \"%1\" on the binary protocol").arg(command));
    return {};
}

void NanoVNA_V2::writeSerial(const QString &command) {
    logger.debug(QStringLiteral("No text command \"%1\" on the binary protocol").arg(command));
}

void NanoVNA_V2::flushSerialBuffers() {
    if (!link || !serial)
        return;
    std::lock_guard<std::mutex> lock(link->serialLock);
    try {
        serial->discardOutput();
        drainQuiet(*serial);
    } catch (const SerialError &e) {
        logger.exception(QStringLiteral("Exception while flushing serial buffers: %1")
                             .arg(QString::fromStdString(e.what())),
                         portContext(QStringLiteral("flushing"), serial));
    }
}

QStringList NanoVNA_V2::registerFrequencies() {
    QString error;
    const double seconds = answerMarginSeconds_;
    const QByteArray start = transact(v2::readRegister(v2::SweepStartHz, 8), 8, seconds, &error);
    const QByteArray step = error.isEmpty()
                                ? transact(v2::readRegister(v2::SweepStepHz, 8), 8, seconds, &error)
                                : QByteArray();
    const QByteArray points =
        error.isEmpty() ? transact(v2::readRegister(v2::SweepPoints, 2), 2, seconds, &error)
                        : QByteArray();
    if (!error.isEmpty()) {
        logger.exception(QStringLiteral("Exception while reading frequencies: %1").arg(error),
                         portContext(QStringLiteral("reading the sweep registers"), serial));
        return {};
    }
    const auto startHz = int64_t(v2::fromLittleEndian(start));
    const auto stepHz = int64_t(v2::fromLittleEndian(step));
    const int count = int(std::min<uint64_t>(v2::fromLittleEndian(points), MaxSegmentPoints));
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(qlonglong(startHz + i * stepHz));
    return out;
}

QStringList NanoVNA_V2::readFrequencies() {
    {
        std::lock_guard<std::mutex> lock(segmentLock_);
        if (segment_.state == Measured::Ok)
            return segment_.frequencies;
        if (segment_.state == Measured::Failed)
            return {};
    }
    return registerFrequencies();
}

QStringList NanoVNA_V2::readValues11() { return readValues(QStringLiteral("data 0")); }
QStringList NanoVNA_V2::readValues21() { return readValues(QStringLiteral("data 1")); }

QStringList NanoVNA_V2::readValues(const QString &command) {
    std::lock_guard<std::mutex> lock(segmentLock_);
    if (segment_.state != Measured::Ok)
        return {};
    if (command == QLatin1String("data 0"))
        return segment_.s11;
    if (command == QLatin1String("data 1"))
        return segment_.s21;
    return {};
}

bool NanoVNA_V2::measureOnce(int64_t startHz, int64_t stepHz, int points, SegmentReading &out,
                             QString *error) {
    try {
        std::lock_guard<std::mutex> lock(link->serialLock);
        serial->takeBuffered();
        // Device-side repeats stay off: averaging is the program's own.
        serial->write(v2::writeRegister(v2::ValuesPerFrequency, 1, 2) +
                      v2::writeRegister(v2::SweepStartHz, uint64_t(startHz), 8) +
                      v2::writeRegister(v2::SweepStepHz, uint64_t(stepHz), 8) +
                      v2::writeRegister(v2::SweepPoints, uint64_t(points), 2) +
                      v2::writeRegister(v2::ValuesFifo, 0, 1));
    } catch (const SerialError &e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
    std::vector<v2::Record> records;
    records.reserve(size_t(points));
    for (int remaining = points; remaining > 0;) {
        const int n = std::min(v2::MaxRecordsPerRead, remaining);
        // Each chunk is one exchange: the GUI thread's queries fit between chunks.
        const QByteArray bytes = transact(v2::readFifo(v2::ValuesFifo, n), n * v2::RecordBytes,
                                          n * SecondsPerPoint + answerMarginSeconds_, error);
        if (!error->isEmpty())
            return false;
        for (int i = 0; i < n; ++i) {
            const char *record = bytes.constData() + i * v2::RecordBytes;
            if (!v2::recordIntact(record)) {
                *error = QStringLiteral("a measured point with a wrong checksum");
                return false;
            }
            records.push_back(v2::parseRecord(record));
        }
        remaining -= n;
    }
    if (!v2::orderByIndex(records, points)) {
        *error = QStringLiteral("the measured points' frequency indices do not make one sweep");
        return false;
    }
    out = SegmentReading();
    out.frequenciesHz.reserve(records.size());
    out.s11.reserve(records.size());
    out.s21.reserve(records.size());
    for (const v2::Record &r : records) {
        if (r.fwd0 == std::complex<double>()) {
            *error = QStringLiteral("a measured point without forward signal");
            return false;
        }
        out.frequenciesHz.push_back(startHz + r.index * stepHz);
        out.s11.push_back(r.rev0 / r.fwd0);
        out.s21.push_back(r.rev1 / r.fwd0);
    }
    return true;
}

SegmentReading NanoVNA_V2::measure(int64_t startHz, int64_t stopHz, int points) {
    const int64_t stepHz = (stopHz - startHz) / (points - 1);
    SegmentReading measured;
    QString error;
    bool ok = false;
    if (!link || !serial || !serial->isOpen()) {
        error = QStringLiteral("the port is not open");
    } else if (!(ok = measureOnce(startHz, stepHz, points, measured, &error))) {
        logger.warning(QStringLiteral("Damaged segment %1 to %2 (%3); reading it again")
                           .arg(startHz)
                           .arg(stopHz)
                           .arg(error));
        error.clear();
        try {
            // The rest of a damaged or late answer must not be taken for the new one.
            std::lock_guard<std::mutex> lock(link->serialLock);
            drainQuiet(*serial);
        } catch (const SerialError &e) {
            error = QString::fromStdString(e.what());
        }
        if (error.isEmpty())
            ok = measureOnce(startHz, stepHz, points, measured, &error);
    }
    if (ok)
        return measured;
    logger.exception(QStringLiteral("Exception while reading the segment %1 to %2: %3")
                         .arg(startHz)
                         .arg(stopHz)
                         .arg(error),
                     portContext(QStringLiteral("reading measured points"), serial));
    return SegmentReading::failed(SegmentReading::Failure::NoReply, QStringLiteral("frequencies"),
                                  error);
}

SegmentReading NanoVNA_V2::readSegment(int64_t startHz, int64_t stopHz, int points) {
    SegmentReading reading = measure(startHz, stopHz, points);
    {
        std::lock_guard<std::mutex> lock(segmentLock_);
        segment_ = Segment();
    }
    if (reading.ok() && validateInput) {
        SegmentReading bad;
        if (!check_value_range(reading.s11, QStringLiteral("data 0"), bad) ||
            !check_value_range(reading.s21, QStringLiteral("data 1"), bad))
            return bad;
    }
    return reading;
}

void NanoVNA_V2::setSweep(int64_t startHz, int64_t stopHz) {
    const SegmentReading reading = measure(startHz, stopHz, segmentPoints());
    Segment measured;
    measured.state = reading.ok() ? Measured::Ok : Measured::Failed;
    for (size_t i = 0; reading.ok() && i < reading.frequenciesHz.size(); ++i) {
        measured.frequencies << QString::number(qlonglong(reading.frequenciesHz[i]));
        measured.s11 << valueLine(reading.s11[i]);
        measured.s21 << valueLine(reading.s21[i]);
    }
    std::lock_guard<std::mutex> lock(segmentLock_);
    segment_ = std::move(measured);
}

void NanoVNA_V2::resetSweep(int64_t startHz, int64_t stopHz) {
    {
        std::lock_guard<std::mutex> lock(segmentLock_);
        segment_ = Segment();
    }
    if (!link || !serial || !serial->isOpen()) {
        logger.warning(QStringLiteral("Writing without serial port being opened (sweep %1 %2)")
                           .arg(startHz)
                           .arg(stopHz));
        return;
    }
    const int points = DefaultSegmentPoints;
    QString error;
    transact(
        v2::writeRegister(v2::SweepStartHz, uint64_t(startHz), 8) +
            v2::writeRegister(v2::SweepStepHz, uint64_t((stopHz - startHz) / (points - 1)), 8) +
            v2::writeRegister(v2::SweepPoints, uint64_t(points), 2),
        0, 0, &error);
    if (!error.isEmpty())
        logger.exception(
            QStringLiteral("Exception while writing to serial port (sweep): %1").arg(error),
            portContext(QStringLiteral("resetting the sweep"), serial));
}
