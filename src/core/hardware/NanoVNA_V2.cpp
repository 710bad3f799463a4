// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/NanoVNA_V2.h"

#include "core/hardware/NanoVNA.h"
#include "core/hardware/SegmentText.h"
#include "core/hardware/SerialLink.h"
#include "core/hardware/SerialPort.h"
#include "core/hardware/V2Protocol.h"
#include "core/log/Logging.h"

#include <algorithm>
#include <utility>

namespace {

const vlog::Logger logger(QStringLiteral("Vantrel.Hardware"));

using Clock = std::chrono::steady_clock;

// Turns a relative wait into a deadline on the steady clock, so changes to the system time cannot
// stretch or cut a wait. Fractions are kept: `after(0.05)` is 50 ms from now.
Clock::time_point after(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Throws away what arrives until the line has been quiet for 50 ms; throws when it never is
// (a device that floods the line).
void drainQuiet(SerialPort &port) {
    // What the port has already buffered goes first, so the loop below deals only with bytes that
    // arrive from here on.
    port.takeBuffered();
    const auto limit = after(VNA::FlushQuietSeconds);
    for (;;) {
        // Each wait ends after 50 ms or at the overall limit, whichever comes first. A device that
        // sends a byte every 20 ms restarts the 50 ms each time but cannot move the limit.
        const auto quiet = std::min(limit, Clock::now() + std::chrono::milliseconds(50));
        if (port.readAvailable(quiet).isEmpty())
            return;
        // Tested only after bytes came in: an empty read returns as quiet even when it ends right
        // at the limit.
        if (Clock::now() >= limit)
            throw SerialError("the line does not fall quiet");
    }
}

// `port` may be null; the log text then names the port "(none)".
QString portContext(const QString &what, const SerialPort *port) {
    return QStringLiteral("while %1 on port %2")
        .arg(what, port ? port->name() : QStringLiteral("(none)"));
}

// Joins two bytes, least significant first: 0x40 0x01 gives 320. The casts to `uint8_t` matter
// because `char` may be signed, and a byte such as 0xF0 would otherwise spread its sign over the
// high bits. `at + 1` must lie within `bytes`.
int u16At(const QByteArray &bytes, int at) {
    return int(uint8_t(bytes[at])) | int(uint8_t(bytes[at + 1])) << 8;
}

// Reads up to `count` bytes, waiting at most `quietSeconds` for each next piece: a long answer
// that keeps arriving is never cut short by a fixed total.
QByteArray readFollowing(SerialPort &port, int count, double quietSeconds) {
    // The result can be longer than `count`, since the last piece is appended whole.
    // `captureScreen` relies on this to notice surplus bytes, so do not trim it here.
    QByteArray out = port.takeBuffered();
    while (out.size() < count) {
        // The deadline is set anew for each piece, so only a gap of `quietSeconds` ends the read
        // early, and the caller then gets a short result.
        const QByteArray piece = port.readAvailable(after(quietSeconds));
        if (piece.isEmpty())
            break;
        out += piece;
    }
    return out;
}

// There is no default branch, so a compiler can point out a new fault that has no text. `None`
// gives an empty text, which `SweepRecords` would take for "no damage"; call this only for a real
// fault.
const char *damageText(v2::IndexFault fault) {
    switch (fault) {
    case v2::IndexFault::OutOfRange:
        return "a frequency index out of range";
    case v2::IndexFault::Repeated:
        return "a frequency index repeated";
    case v2::IndexFault::Gap:
        return "a gap in the frequency indices: points were lost";
    case v2::IndexFault::None:
        break;
    }
    return "";
}

// Why a sweep's records stopped coming.
QString silenceReason(bool midRecord, int taken, int points, double quiet) {
    // A broken record is tested before the count, so 10 stray bytes with `taken` at 0 read as a
    // stop in point 1, not as no answer at all. The point is `taken + 1` because an unfinished
    // record has not been counted yet.
    if (midRecord)
        return QStringLiteral("the analyser stopped in the middle of measured point %1 of %2")
            .arg(taken + 1)
            .arg(points);
    if (taken == 0)
        return QStringLiteral("no measured point came within %1 s").arg(quiet);
    return QStringLiteral("the analyser stopped answering after %1 of %2 measured points")
        .arg(taken)
        .arg(points);
}

// The records of one sweep in the order they come: each checked, the sound ones placed at their
// frequency index in `out`. After the first damage the rest are only counted.
class SweepRecords {
public:
    SweepRecords(SegmentReading &out, int64_t startHz, int64_t stepHz, int points)
        : out_(out)
        , startHz_(startHz)
        , stepHz_(stepHz)
        , points_(points)
        , seen_(size_t(points), false) {
        // All arrays get their full size up front because records are stored by their own index,
        // not appended.
        out.frequenciesHz.resize(size_t(points));
        out.s11.resize(size_t(points));
        out.s21.resize(size_t(points));
    }

    int taken() const { return taken_; }
    const QString &damage() const { return damage_; }
    // The point the damage is in, counted from 0.
    int damagedAt() const { return damagedAt_; }

    void take(const char *bytes) {
        // The count goes up for damaged records too. The read loop in `measureOnce` ends on this
        // count, so leaving them out would make it wait for records that never come.
        const int at = taken_++;
        if (!damage_.isEmpty())
            return;
        // The checksum comes before the fields are parsed, so a corrupted index is reported as a
        // checksum fault and not as a gap or a repeat.
        if (!v2::recordIntact(bytes))
            return damaged(QStringLiteral("a checksum did not match"), at);
        const v2::Record r = v2::parseRecord(bytes);
        // This must come before the index is used below, since an index outside 0 to `points_ - 1`
        // would write past the arrays.
        const v2::IndexFault fault = v2::index_fault(r.index, previous_, points_, seen_);
        if (fault != v2::IndexFault::None)
            return damaged(QLatin1String(damageText(fault)), at);
        // Both ratios below divide by `fwd0`, so an exact zero would give infinities or NaN
        // instead of readings.
        if (r.fwd0 == std::complex<double>())
            return damaged(QStringLiteral("a measured point without forward signal"), at);
        previous_ = r.index;
        const auto i = size_t(r.index);
        // The frequency follows from the index alone: with a start of 50000000 Hz and a step of
        // 1000 Hz, index 3 lies at 50003000 Hz.
        out_.frequenciesHz[i] = startHz_ + int64_t(r.index) * stepHz_;
        // Both results are complex ratios to the same forward reading, so a level or phase common
        // to the three values cancels out.
        out_.s11[i] = r.rev0 / r.fwd0;
        out_.s21[i] = r.rev1 / r.fwd0;
    }

    // Bytes after the last record, which nobody asked for.
    void extra(int bytes) {
        // Surplus bytes count only when no record was damaged before them, so the first cause
        // stays the one reported. They are put down to the last point, having no point of their
        // own.
        if (damage_.isEmpty() && bytes > 0)
            damaged(QStringLiteral("%1 bytes more than asked").arg(bytes), points_ - 1);
    }

private:
    // Overwrites whatever was noted before. Callers first make sure that `damage_` is empty, which
    // is what keeps the first damage.
    void damaged(const QString &why, int at) {
        damage_ = why;
        damagedAt_ = at;
    }

    // Held by reference: the reading must outlive this object, and it is filled in place, even
    // when a later record turns out damaged.
    SegmentReading &out_;
    const int64_t startHz_, stepHz_;
    const int points_;
    std::vector<bool> seen_;
    // Index of the last sound record; -1 means that none has come yet.
    int previous_ = -1;
    int taken_ = 0;
    QString damage_;
    int damagedAt_ = -1;
};

} // namespace

NanoVNA_V2::NanoVNA_V2(SerialLink &link)
    : VNA(link) {
    // Identification runs inside the constructor, so the port must already be open. With a closed
    // port the object still exists, but `isValid()` stays false.
    name = QStringLiteral("NanoVNA-V2");
    readIdentity();
}

bool NanoVNA_V2::answersIndicate(SerialLink &link) {
    std::lock_guard<std::mutex> lock(link.serialLock);
    SerialPort &serial = link.serial;
    try {
        // Leftover bytes would otherwise be read as the answer. A line that never falls quiet
        // throws here, and the catch below turns that into "not a V2".
        drainQuiet(serial);
        // The run of no-operation bytes lets a device left in the middle of a command finish it,
        // so that the indication is read as a command of its own.
        serial.write(QByteArray(v2::NopRun, v2::Nop) + v2::Indicate);
        QByteArray answer = serial.readAvailable(after(IndicateWaitSeconds));
        if (answer.isEmpty() || answer[0] != v2::IndicateAnswer)
            return false;
        // A lone "2": a text shell would go on with its prompt.
        answer += serial.readAvailable(Clock::now() + std::chrono::milliseconds(50));
        // Bytes that came along in the first piece count as well, so an answer with anything after
        // its first byte is refused, however it was split.
        return answer.size() == 1;
    } catch (const SerialError &e) {
        // The text shell's identification that follows reports the port's failure.
        logger.debug(QStringLiteral("No answer to the indication: %1")
                         .arg(QString::fromStdString(e.what())));
        return false;
    }
}

// Starts from the defaults of `Board` (1024 points, 50 kHz to 3 GHz) and changes only what
// differs, so an unknown revision gets the cautious point limit. The lower frequency limit also
// depends on the firmware and is adjusted in `readIdentity`.
NanoVNA_V2::Board NanoVNA_V2::boardOf(int revision) {
    Board b;
    b.revision = revision;
    switch (revision) {
    case 0:
        b.name = QStringLiteral("V2_0");
        break;
    case 1:
        b.name = QStringLiteral("V2_1");
        break;
    case 2:
        b.name = QStringLiteral("V2_2 (S-A-A-2)");
        break;
    case 3:
        b.name = QStringLiteral("V2 Plus");
        break;
    case 4:
        b.name = QStringLiteral("V2 Plus4");
        b.maxPoints = Plus4SegmentPoints;
        b.maxHz = 4400000000;
        break;
    default:
        // Later boards speak the same protocol; their own limits are not known here.
        b.name = QStringLiteral("V2-class board (hardware revision %1)").arg(revision);
        break;
    }
    return b;
}

QString NanoVNA_V2::serialText(const QByteArray &id) {
    // Each byte gives exactly two digits in the order received, and leading zeros are kept: 0x0A
    // becomes "0A".
    return QString::fromLatin1(id.toHex().toUpper());
}

ScreenPicture NanoVNA_V2::imageFromRgb565(const QByteArray &raw, int width, int height) {
    // The text shell sends the same pixels most significant byte first.
    QByteArray swapped = raw;
    // `data()` detaches the copy, so the caller's `raw` keeps its byte order.
    char *bytes = swapped.data();
    // Pure red, 0xF800, arrives as 00 F8 and becomes F8 00. The bound `i + 1` leaves a lone last
    // byte where it is instead of reading past the end.
    for (int i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return NanoVNA::imageFromRgb565(swapped, width, height);
}

// `error` is written only on failure, so callers pass in an empty string and test that afterwards.
// An empty result alone proves nothing, because a command without an answer returns empty too.
QByteArray NanoVNA_V2::transact(const QByteArray &command, int answerBytes, double seconds,
                                QString *error) {
    // The mutex is not recursive: a caller that already holds `serialLock` would deadlock here.
    std::lock_guard<std::mutex> lock(link->serialLock);
    try {
        // Late bytes of an earlier exchange would shift this answer, and every register in it
        // would be read from the wrong place.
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

void NanoVNA_V2::readIdentity() {
    // Set back before anything is read, so each early return below leaves a state that `isValid()`
    // refuses until the device has proved itself.
    identity = Identity::Silent;
    version = Version(QString());
    features.clear();
    if (!serial->isOpen())
        return;
    QString error;
    // One read spans variant, protocol, revision and the firmware's two numbers.
    const QByteArray id =
        transact(v2::readRegister(v2::DeviceVariant, 8), 8, answerMarginSeconds_, &error);
    if (!error.isEmpty()) {
        logger.exception(
            QStringLiteral("Exception while reading the identity registers: %1").arg(error),
            portContext(QStringLiteral("reading registers"), serial));
        return;
    }
    // The order is that of the registers. `uint8_t` keeps values from 128 up positive: 0xFF must
    // read as 255, not as -1.
    variant = uint8_t(id[0]);
    protocol = uint8_t(id[1]);
    hardwareRevision = uint8_t(id[2]);
    firmwareMajor = uint8_t(id[3]);
    firmwareMinor = uint8_t(id[4]);
    if (variant != 2 || protocol != 1) {
        identity = Identity::NotV2;
        logger.warning(QStringLiteral("Not a V2-class device: variant %1, protocol %2 (a V2 "
                                      "reads variant 2, protocol 1)")
                           .arg(variant)
                           .arg(protocol));
        return;
    }
    // Tested only once variant and protocol have matched, because the firmware number of some
    // other device means nothing here. A bootloader answers registers but does not measure, so no
    // board or capabilities are filled in.
    if (firmwareMajor == v2::FirmwareMajorBootloader) {
        identity = Identity::Bootloader;
        logger.warning(QStringLiteral("The V2-class device is in bootloader mode"));
        return;
    }
    // Set before the device ID is read: a board without a readable ID still measures and only
    // lacks its serial number.
    identity = Identity::Measuring;
    board = boardOf(hardwareRevision);
    // Firmware since mid-2020 (1.x) measures down to 10 kHz.
    if (firmwareMajor >= 1)
        board.minHz = 10000;
    // The 12 bytes are fetched as 8 and then 4. The second read is skipped if the first failed,
    // and the serial number is either all 24 digits or empty, never half.
    const QByteArray low =
        transact(v2::readRegister(v2::DeviceId, 8), 8, answerMarginSeconds_, &error);
    const QByteArray high = error.isEmpty() ? transact(v2::readRegister(v2::DeviceId + 8, 4), 4,
                                                       answerMarginSeconds_, &error)
                                            : QByteArray();
    serialNumber = error.isEmpty() ? serialText(low + high) : QString();
    if (!error.isEmpty())
        logger.warning(QStringLiteral("No device ID: %1").arg(error));
    version = Version::getVersion(firmwareMajor, firmwareMinor, 0);
    // Built afresh rather than patched, so nothing set before this identification survives in it.
    capabilities_ = Capabilities();
    capabilities_.board = board.name;
    capabilities_.firmwareLine = QStringLiteral("V2 %1.x").arg(firmwareMajor);
    capabilities_.firmwareVersion = QStringLiteral("%1.%2").arg(firmwareMajor).arg(firmwareMinor);
    capabilities_.serialNumber = serialNumber;
    capabilities_.pointsPerScan = board.maxPoints;
    capabilities_.screen = board.revision == 4 ? QSize(480, 320) : QSize(320, 240);
    capabilities_.capture = true;
    capabilities_.binaryScan = true;
    capabilities_.power = true;
    capabilities_.minHz = board.minHz;
    capabilities_.maxHz = board.maxHz;
    capabilities_.maxArgumentHz = 0; // frequencies go into 64-bit registers
    // The board and serial number have rows of their own in the device settings.
    features = QStringList{QStringLiteral("Binary register protocol %1").arg(protocol),
                           QStringLiteral("Hardware revision %1").arg(hardwareRevision),
                           QStringLiteral("Up to %1 points per segment").arg(board.maxPoints),
                           QStringLiteral("Screenshots")};
}

QString NanoVNA_V2::readFirmware() {
    // What identification read: the capabilities stay as they were built, whoever asks.
    if (identity == Identity::Silent)
        return {};
    // A bootloader or a foreign device also gets this text, with "(none)" where identification
    // stopped before filling in a name or serial number.
    return QStringLiteral("Board: NanoVNA %1\r\nHardware revision: %2\r\nFirmware: %3.%4\r\n"
                          "Serial number: %5\r\nVariant: %6\r\nProtocol: %7\r\n")
        .arg(board.name.isEmpty() ? QStringLiteral("(none)") : board.name)
        .arg(hardwareRevision)
        .arg(firmwareMajor)
        .arg(firmwareMinor)
        .arg(serialNumber.isEmpty() ? QStringLiteral("(none)") : serialNumber)
        .arg(variant)
        .arg(protocol);
}

QString NanoVNA_V2::getCalibration() {
    return serial->isOpen()
               ? QStringLiteral("Not reported (the board corrects its readings itself)")
               : QStringLiteral("Not connected.");
}

QString NanoVNA_V2::readFromCommand(const QString &command) {
    // The port is not touched: the letters of a text command would be taken as opcodes by the
    // binary protocol.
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
        // Output goes first, so that a command still waiting to be sent does not reach the device
        // and start a new answer during the drain. Errors are logged and not passed on.
        serial->discardOutput();
        drainQuiet(*serial);
    } catch (const SerialError &e) {
        logger.exception(QStringLiteral("Exception while flushing serial buffers: %1")
                             .arg(QString::fromStdString(e.what())),
                         portContext(QStringLiteral("flushing"), serial));
    }
}

QStringList NanoVNA_V2::readFrequencies() {
    QString error;
    const double seconds = answerMarginSeconds_;
    const QByteArray start = transact(v2::readRegister(v2::SweepStartHz, 8), 8, seconds, &error);
    // Each read runs only if the one before it succeeded, so `error` keeps the first cause and the
    // sizes decoded below are always complete.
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
    const int raw = int(v2::fromLittleEndian(points));
    // A count of 0 is the u16 form of 65536.
    const int count = std::min(raw == 0 ? Plus4SegmentPoints : raw, board.maxPoints);
    // The device's range as the text shell gives its own: 101 points from first to last.
    const int64_t spanHz = int64_t(count - 1) * stepHz;
    QStringList out;
    // Multiplying before dividing keeps rounding from adding up, and the last value lands exactly
    // on the end of the span. With 201 points of 10000 Hz from 1000000 Hz the span is 2000000 Hz,
    // giving values 20000 Hz apart up to 3000000 Hz.
    for (int i = 0; i < DefaultSegmentPoints; ++i)
        out << QString::number(qlonglong(startHz + spanHz * i / (DefaultSegmentPoints - 1)));
    return out;
}

// Only stores the value; the next `sweepWrites` sends it. Out-of-range requests are clamped, so
// 300 becomes 255 and fits the one-byte register.
void NanoVNA_V2::setDeviceAveraging(int count) {
    deviceAveraging_ = std::clamp(count, 0, MaxDeviceAveraging);
}
void NanoVNA_V2::setOutputPower(int level) { outputPower_ = std::clamp(level, -1, MaxOutputPower); }

// This bounds the silence before the next piece, not the whole sweep. Averaging slows every point:
// with the default margin of 2 s it gives 2.025 s at averaging 0 or 1, and 3 s at averaging 40.
double NanoVNA_V2::quietSeconds() const {
    return answerMarginSeconds_ + WorstSecondsPerPoint * std::max(1, deviceAveraging_.load());
}

// Only builds the bytes and leaves `written_` alone; `noteSweepWritten` records them once the
// write has gone through. The caller holds `serialLock`. A sweep of 65536 points goes out as 0,
// the form its 16-bit register has for that count.
QByteArray NanoVNA_V2::sweepWrites(int64_t startHz, int64_t stepHz, int points) {
    QByteArray out;
    // Device-side repeats stay off: they come as separate records, not averaged.
    if (written_.repeats != 1u)
        out += v2::writeRegister(v2::ValuesPerFrequency, 1, 2);
    // Each setting is read once, because another thread may change it between the test and the
    // write.
    const int averaging = deviceAveraging_, power = outputPower_;
    if (averaging > 0 && averaging != written_.averaging)
        out += v2::writeRegister(v2::Averaging, uint64_t(averaging), 1);
    if (power >= 0 && power != written_.power)
        out += v2::writeRegister(v2::TxPower, uint64_t(power), 1);
    // Each write of these restarts the sweep with a slow first pass: only what changed.
    if (written_.points != uint64_t(points))
        out += v2::writeRegister(v2::SweepPoints, uint64_t(points) & 0xffff, 2);
    // An empty optional differs from every number, so the first sweep, or one after `written_` was
    // reset, writes all these registers. A following segment of equal width and point count writes
    // just its start.
    if (written_.stepHz != uint64_t(stepHz))
        out += v2::writeRegister(v2::SweepStepHz, uint64_t(stepHz), 8);
    if (written_.startHz != uint64_t(startHz))
        out += v2::writeRegister(v2::SweepStartHz, uint64_t(startHz), 8);
    return out;
}

// Holds `serialLock` from the first write to the last record, so no other exchange can land inside
// the stream. The caller must not hold the lock.
SegmentReading NanoVNA_V2::measureOnce(int64_t startHz, int64_t stepHz, int points) {
    using Failure = SegmentReading::Failure;
    const QString part = QStringLiteral("records");
    SegmentReading out;
    std::lock_guard<std::mutex> lock(link->serialLock);
    // Bytes of a record that is not complete yet, carried over from one piece to the next.
    QByteArray pending;
    SweepRecords records(out, startHz, stepHz, points);
    try {
        serial->takeBuffered();
        const QByteArray writes = sweepWrites(startHz, stepHz, points);
        // The FIFO cleared of older points, then the whole sweep in one command.
        serial->write(writes + v2::writeRegister(v2::ValuesFifo, 0, 1) +
                      v2::readFifo(v2::ValuesFifo, v2::WholeSweep));
        // Reached only when the write did not throw. Noting the values earlier would let a retry
        // skip registers the device never got.
        noteSweepWritten(startHz, stepHz, points);
        const double quiet = quietSeconds();
        while (records.taken() < points) {
            const QByteArray piece = serial->readAvailable(after(quiet));
            if (piece.isEmpty())
                return SegmentReading::failed(
                    Failure::NoReply, part,
                    silenceReason(!pending.isEmpty(), records.taken(), points, quiet));
            // Pieces do not follow record boundaries. After two and a half records, two are taken
            // and the half stays in front of the next piece. The inner loop stops at `points`, so
            // surplus bytes remain here to be counted after the sweep.
            pending += piece;
            int at = 0;
            // Every record is read to the end even after damage: the device sends them anyway.
            for (; records.taken() < points && pending.size() - at >= v2::RecordBytes;
                 at += v2::RecordBytes)
                records.take(pending.constData() + at);
            pending.remove(0, at);
        }
        // What is already there beyond the sweep was not asked for.
        pending += serial->takeBuffered();
        records.extra(pending.size());
    } catch (const SerialError &e) {
        written_ = Written(); // what the device holds is not known now
        return SegmentReading::failed(Failure::NoReply, part, QString::fromStdString(e.what()));
    }
    if (!records.damage().isEmpty()) {
        // A fresh reading is returned in place of `out`, whose arrays may be filled only in part.
        SegmentReading damaged = SegmentReading::failed(Failure::Damaged, part, records.damage());
        damaged.badEntries = records.damagedAt() + 1; // the point it is in, counted from 1
        return damaged;
    }
    return out;
}

// Must run under `serialLock`, straight after the write. Averaging 0 and power -1 sent nothing, so
// the values noted earlier stand: the device still has them.
void NanoVNA_V2::noteSweepWritten(int64_t startHz, int64_t stepHz, int points) {
    written_.repeats = 1;
    written_.points = uint64_t(points);
    written_.stepHz = uint64_t(stepHz);
    written_.startHz = uint64_t(startHz);
    if (deviceAveraging_ > 0)
        written_.averaging = deviceAveraging_;
    if (outputPower_ >= 0)
        written_.power = outputPower_;
}

SegmentReading NanoVNA_V2::readSegment(int64_t startHz, int64_t stopHz, int points) {
    using Failure = SegmentReading::Failure;
    if (points < 2 || !link || !serial || !serial->isOpen() || !isValid())
        return SegmentReading::failed(Failure::NoReply, QStringLiteral("records"),
                                      QStringLiteral("the port is not open"));
    // The guard above ensures at least two points, so the divisor is never 0. Whole hertz may
    // leave the last point short of `stopHz`: 1000000 to 2000000 Hz in 1024 points gives a step of
    // 977 Hz and ends at 1999471 Hz. The reported frequencies use this same step, so they match
    // what was measured.
    const int64_t stepHz = (stopHz - startHz) / (points - 1);
    // Only damage needs its position added; the reasons for silence already name the points that
    // came.
    const auto where = [points](const SegmentReading &r) {
        return r.failure == Failure::Damaged ? QStringLiteral("%1, at measured point %2 of %3")
                                                   .arg(r.reason)
                                                   .arg(r.badEntries)
                                                   .arg(points)
                                             : r.reason;
    };
    SegmentReading reading = measureOnce(startHz, stepHz, points);
    if (!reading.ok()) {
        logger.warning(QStringLiteral("Segment %1 to %2 not read (%3); reading it again")
                           .arg(startHz)
                           .arg(stopHz)
                           .arg(where(reading)));
        // Kept before `reading` is overwritten, since the verdict below depends on both tries.
        const bool damagedBefore = reading.failure == Failure::Damaged;
        // The lock for draining ends with the try block. It has to, because `measureOnce` takes
        // the same mutex again.
        QString drainError;
        try {
            // The rest of a damaged or late answer must not be taken for the new one.
            std::lock_guard<std::mutex> lock(link->serialLock);
            drainQuiet(*serial);
        } catch (const SerialError &e) {
            drainError = QString::fromStdString(e.what());
        }
        // If the line does not fall quiet there is no second try: its records would be mixed with
        // the remains of the first.
        reading =
            drainError.isEmpty()
                ? measureOnce(startHz, stepHz, points)
                : SegmentReading::failed(Failure::NoReply, QStringLiteral("records"), drainError);
        // Only damage in both tries is final. Silence then damage is reported as NoReply, and
        // damage then silence is NoReply already.
        if (reading.failure == Failure::Damaged && damagedBefore) {
            reading.reason =
                QStringLiteral("The analyser sent damaged readings (%1) twice: the "
                               "segment %2 Hz to %3 Hz, at measured point %4 of %5.")
                    .arg(reading.reason, QString::number(startHz), QString::number(stopHz))
                    .arg(reading.badEntries)
                    .arg(points);
            reading.final = true;
        }
    }
    if (!reading.ok()) {
        logger.exception(QStringLiteral("Exception while reading the segment %1 to %2: %3")
                             .arg(startHz)
                             .arg(stopHz)
                             .arg(reading.final ? reading.reason : where(reading)),
                         portContext(QStringLiteral("reading measured points"), serial));
        // Damaged after silence: the answer was never whole, as a line that stopped answering.
        if (reading.failure == Failure::Damaged && !reading.final)
            reading.failure = Failure::NoReply;
        return reading;
    }
    // Runs only on a complete reading. The first array that fails the check ends it, and `bad`
    // goes to the caller in place of the reading.
    if (validateInput) {
        SegmentReading bad;
        if (!check_value_range(reading.s11, QStringLiteral("data 0"), bad) ||
            !check_value_range(reading.s21, QStringLiteral("data 1"), bad))
            return bad;
    }
    return reading;
}

void NanoVNA_V2::leave() {
    if (!link || !serial)
        return;
    std::lock_guard<std::mutex> lock(link->serialLock);
    // A line that is gone takes no last word.
    if (!serial->isOpen() || identity != Identity::Measuring || serial->hungUp())
        return;
    // An interrupted port is opened up again for this one write; the result remembers whether it
    // was, so the state can be restored whether or not the write succeeds.
    const bool interrupted = serial->resume();
    try {
        serial->write(v2::writeRegister(v2::DataMode, v2::LeaveUsbMode, 1), 0.5);
        logger.info(QStringLiteral("The analyser left its USB mode"));
    } catch (const SerialError &e) {
        logger.warning(QStringLiteral("Could not end the analyser's USB mode: %1")
                           .arg(QString::fromStdString(e.what())));
    }
    // Whoever waits for the line after us must still find it interrupted.
    if (interrupted)
        serial->interrupt();
    // The board goes back to its own sweep and may change the registers, so the next segment must
    // write them all again.
    written_ = Written();
}

// `damaged` may be null. It separates wrong bytes (a partial or impossible header, or surplus
// bytes) from missing ones: no answer, a picture cut short or a port error leave it false. In all
// these cases the picture returned is null.
ScreenPicture NanoVNA_V2::captureScreen(bool *damaged) {
    if (damaged)
        *damaged = false;
    logger.debug(QStringLiteral("Capturing screenshot..."));
    if (!serial->isOpen())
        return {};
    QByteArray raw;
    QString failure;
    bool junk = false;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(link->serialLock);
        try {
            serial->takeBuffered();
            serial->write(v2::writeRegister(v2::ScreenCapture, 0, 1));
            const QByteArray header = serial->read(5, answerMarginSeconds_);
            // The header is width, height and bits per pixel: 40 01 F0 00 10 is 320 x 240 at 16
            // bits. A short header leaves all three at 0 and is caught first below.
            const int bits = header.size() >= 5 ? uint8_t(header[4]) : 0;
            if (header.size() >= 5) {
                width = u16At(header, 0);
                height = u16At(header, 2);
            }
            if (header.size() < 5) {
                junk = !header.isEmpty();
                failure = QStringLiteral("a screen header of %1 of 5 bytes").arg(header.size());
            } else if (bits != 16 || width < 1 || height < 1 || width > MaxScreenWidth ||
                       height > MaxScreenHeight) {
                junk = true;
                failure = QStringLiteral("a screen of %1 x %2 pixels at %3 bits (at most %4 x %5 "
                                         "at 16 bits is a screen)")
                              .arg(width)
                              .arg(height)
                              .arg(bits)
                              .arg(MaxScreenWidth)
                              .arg(MaxScreenHeight);
                // The device may still be sending pixels for the header just refused. This has a
                // handler of its own so that a failing drain does not replace the reason already
                // noted.
                try {
                    drainQuiet(*serial);
                } catch (const SerialError &) {
                    // The next exchange throws away what is still coming.
                }
            } else {
                // The limits checked above keep this small: at most 800 x 480 x 2 = 768000 bytes.
                // A 320 x 240 screen takes 153600.
                const int bytes = width * height * 2;
                raw = readFollowing(*serial, bytes, answerMarginSeconds_);
                if (raw.size() < bytes) {
                    failure = QStringLiteral("received %1 of %2 bytes of the screen")
                                  .arg(raw.size())
                                  .arg(bytes);
                } else if (raw.size() > bytes || !serial->readAvailable(after(0.05)).isEmpty()) {
                    // Surplus shows either in the last piece or within the 50 ms after it. A
                    // picture that is too long may be shifted, so none of it is used.
                    junk = true;
                    failure = QStringLiteral("more bytes than the screen holds");
                }
            }
        } catch (const SerialError &e) {
            failure = QString::fromStdString(e.what());
        }
    }
    if (!failure.isEmpty()) {
        if (damaged)
            *damaged = junk;
        logger.exception(QStringLiteral("Exception while capturing screenshot: %1").arg(failure),
                         portContext(QStringLiteral("capturing the screen"), serial));
        return {};
    }
    // Decoded after the lock is released, so that converting the pixels does not hold up other
    // users of the port.
    ScreenPicture image = imageFromRgb565(raw, width, height);
    logger.debug(QStringLiteral("Captured screenshot"));
    return image;
}
