// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/V2Device.h"

#include "core/hardware/V2Protocol.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Loaded into the sweep registers at construction: 100 steps of 8999500 Hz above 50000 Hz end at
// 900000000 Hz.
constexpr int64_t kDefaultStartHz = 50000;
constexpr int64_t kDefaultStepHz = 8999500; // 101 points up to 900 MHz
constexpr int kFirmwareMajor = 1;
constexpr int kFirmwareMinor = 3;
constexpr int kBootloaderMajor = 0xff;
// The forward wave's reading in current firmware; the ratio is what counts.
constexpr double kForward = double(1 << 30);
// Register addresses beyond the sweep's.
constexpr uint8_t kDeviceId = 0xd0;
constexpr uint8_t kScreenCapture = 0xee;
constexpr uint8_t kAveraging = 0x40;
constexpr uint8_t kTxPower = 0x42;

// Bytes of the command at the start of `input`, or 0 when more must arrive first. Unknown
// opcodes take three bytes, as the firmware's command processor reads them.
int commandLength(const QByteArray &input) {
    if (input.isEmpty())
        return 0;
    // Write1 and ReadFifo also use this default: opcode, address, then one value or count byte.
    // next() relies on it when it reads the third byte of a ReadFifo.
    int length = 3;
    switch (input[0]) {
    case v2::Nop:
    case v2::Indicate:
        length = 1;
        break;
    case v2::Read1:
    case v2::Read2:
    case v2::Read4:
    case v2::Read8:
        length = 2;
        break;
    case v2::Write2:
        length = 4;
        break;
    case v2::Write4:
        length = 6;
        break;
    case v2::Write8:
        length = 10;
        break;
    case v2::WriteFifo:
        // The third byte is the payload size, so a size of 5 makes 8 bytes in all. Until that byte
        // arrives the length stays 3, which is more than the input holds, and the command waits.
        length = input.size() < 3 ? 3 : 3 + uint8_t(input[2]);
        break;
    default:
        break;
    }
    return input.size() >= length ? length : 0;
}

// The reading in counts of the forward wave, from the value rounded to nine decimals as the
// text shell writes it, so both protocols read the same device alike.
int32_t counts(double value) {
    const double rounded = QByteArray::number(value, 'f', 9).toDouble() * kForward;
    // Written as a negated "less than" so that NaN is caught too and becomes the maximum. A value
    // of 0.5 gives 536870912 counts; 2 or more no longer fits and saturates, as does -2 or less at
    // the other end.
    if (!(std::fabs(rounded) < double(std::numeric_limits<int32_t>::max())))
        return rounded < 0 ? std::numeric_limits<int32_t>::min()
                           : std::numeric_limits<int32_t>::max();
    return int32_t(std::llround(rounded));
}

QByteArray hex(uint8_t byte) { return QByteArray::number(byte, 16).rightJustified(2, '0'); }

// "WxH" as two sizes of at most 65535.
bool parseSize(const QString &text, int *w, int *h) {
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false, okH = false;
    if (parts.size() == 2) {
        *w = parts[0].toInt(&okW);
        *h = parts[1].toInt(&okH);
    }
    // Each size must fit the two bytes that answerScreen() sends for it; 0 is accepted.
    return okW && okH && *w >= 0 && *h >= 0 && *w <= 65535 && *h <= 65535;
}

} // namespace

V2Device::Board V2Device::boardFor(const QString &model) {
    // A model key matched by neither branch keeps the defaults of Board, revision 2.
    Board b;
    if (model == QLatin1String("v2plus4")) {
        b.revision = 4;
        b.maxPoints = 65536;
        b.electronicCal = false;
        b.screenWidth = 480;
        b.screenHeight = 320;
    } else if (model == QLatin1String("v2-bootloader")) {
        b.revision = 0;
        b.bootloader = true;
    }
    return b;
}

QByteArray V2Device::deviceId(int revision) {
    // Only the last byte depends on the revision: 0xa2 for revision 2, 0xa4 for revision 4.
    const char id[12] = {'\x36', '\x14', '\x06', '\x20', '\x57', '\x4e',
                         '\x39', '\x30', '\x11', '\x00', '\x3f', char(0xa0 + revision)};
    // The length is given because the id contains a zero byte, where a copy of a C string would
    // end.
    return QByteArray(id, 12);
}

uint16_t V2Device::screenPixel(int x, int y, int width, int height) {
    // The corners are tested in a fixed order, so on a screen one pixel wide or high the first
    // match wins.
    const bool right = x == width - 1, bottom = y == height - 1;
    if (x == 0 && y == 0)
        return 0xF800;
    if (right && y == 0)
        return 0x07E0;
    if (x == 0 && bottom)
        return 0x001F;
    if (right && bottom)
        return 0xFFFF;
    // Both coordinates enter the value, e.g. (1, 2) gives 239 ^ 256 = 495.
    return uint16_t((x * 37 + y * 101) ^ (y << 7));
}

// Fills the register bytes with their power-on values; registers not set here read as 0. The shell
// is held by reference and must outlive the device.
V2Device::V2Device(SimShell &shell, const SimConfig &config)
    : shell_(shell)
    , board_(boardFor(config.model))
    , checksums_(config.v2Checksums) {
    // Stores the low byte first, the order reg() reads back. The address wraps at 256, so an index
    // cannot leave the array.
    const auto put = [this](uint8_t address, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            registers_[uint8_t(address + i)] = uint8_t(value >> (8 * i));
    };
    put(v2::SweepStartHz, kDefaultStartHz, 8);
    put(v2::SweepStepHz, kDefaultStepHz, 8);
    put(v2::SweepPoints, 101, 2);
    put(v2::ValuesPerFrequency, 1, 2);
    put(v2::DeviceVariant, 2, 1);
    put(v2::ProtocolVersion, 1, 1);
    put(v2::HardwareRevision, uint64_t(board_.revision), 1);
    put(v2::FirmwareMajor, board_.bootloader ? kBootloaderMajor : kFirmwareMajor, 1);
    put(v2::FirmwareMinor, board_.bootloader ? 0 : kFirmwareMinor, 1);
    const QByteArray id = deviceId(board_.revision);
    for (int i = 0; i < id.size(); ++i)
        registers_[size_t(kDeviceId + i)] = uint8_t(id[i]);
}

bool V2Device::commandWaiting(const QByteArray &input) const { return commandLength(input) > 0; }

bool V2Device::addFault(const QString &fault, QString *error) {
    const int colon = fault.indexOf(QLatin1Char(':'));
    const QString head = (colon < 0 ? fault : fault.left(colon)).trimmed();
    // Handled before split_fault() because its argument is a size, "WxH", and not a count.
    if (head == QLatin1String("screen-size")) {
        if (parseSize(fault.mid(colon + 1).trimmed(), &screenWidthClaim_, &screenHeightClaim_))
            return true;
        if (error)
            *error = QStringLiteral("bad screen size: %1 (WxH)").arg(fault);
        return false;
    }
    FaultText parts;
    if (!split_fault(fault, &parts, error))
        return false;
    const QString &name = parts.name;
    const bool hasCount = parts.hasCount;
    const int count = parts.count;
    if (name == QLatin1String("stall")) {
        // Without a count each FIFO read stalls; "stall:3" silences the next three, and "stall:0"
        // ends a lasting stall.
        stallAlways_ = !hasCount;
        stall_ = count;
        return true;
    }
    if (name == QLatin1String("flood")) {
        // No count means endless. "flood:0" cancels a flood still waiting for an answer and raises
        // the flag that takeFloodStop() hands out once.
        flood_ = hasCount ? count : -1;
        floodStop_ = hasCount && count == 0;
        return true;
    }
    if (name == QLatin1String("bad-identity")) {
        // What a device that is not a V2 might answer: bytes that name nothing.
        const uint8_t nonsense[5] = {0x8d, 0x8d, 0x33, 0x6b, 0x90};
        // Overwrites the registers themselves, so the wrong identity stays until something else is
        // written there.
        for (int i = 0; i < 5; ++i)
            registers_[size_t(v2::DeviceVariant + i)] = nonsense[i];
        return true;
    }
    int *counted = nullptr;
    if (name == QLatin1String("drop-after"))
        counted = &dropAfter_;
    else if (name == QLatin1String("bad-checksum"))
        counted = &badChecksum_;
    else if (name == QLatin1String("bad-index"))
        counted = &badIndex_;
    else if (name == QLatin1String("repeat-index"))
        counted = &repeatIndex_;
    else if (name == QLatin1String("short-fifo"))
        counted = &shortFifo_;
    else if (name == QLatin1String("extra-fifo"))
        counted = &extraFifo_;
    else if (name == QLatin1String("lag"))
        counted = &lagMs_;
    else if (name == QLatin1String("short-screen"))
        counted = &shortScreen_;
    // These faults need a count; a known name without one ends in the error below. "drop-after:0"
    // makes dropNow() true at once.
    if (counted && hasCount) {
        *counted = count;
        return true;
    }
    if (error)
        *error = QStringLiteral("unknown fault for the v2 model: %1").arg(fault);
    return false;
}

bool V2Device::ownsControl(const QString &line) const {
    return line.trimmed().startsWith(QLatin1String("fault"));
}

bool V2Device::control(const QString &line, QString *error) {
    // "fault stall 1" and "fault stall:1" alike.
    QString fault = line.trimmed().mid(5).trimmed();
    // Only the first space becomes a colon, so "fault screen-size 320x240" reaches addFault() as
    // "screen-size:320x240". A fault without an argument passes unchanged.
    const int space = fault.indexOf(QLatin1Char(' '));
    if (space >= 0)
        fault = fault.left(space) + QLatin1Char(':') + fault.mid(space + 1).trimmed();
    return addFault(fault, error);
}

uint64_t V2Device::reg(uint8_t address, int width) const {
    uint64_t v = 0;
    // Goes from the highest address down, since the low byte is stored first: bytes 0x65, 0x00
    // read as 101.
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | registers_[uint8_t(address + i)];
    return v;
}

int V2Device::sweepPoints() const {
    // A u16 count of 0 stands for 65536, the most the Plus4 sweeps.
    const int raw = int(reg(v2::SweepPoints, 2));
    // A count of 2000 on a board limited to 1024 sweeps 1024 points; the register itself keeps
    // 2000.
    return std::min(raw == 0 ? 65536 : raw, board_.maxPoints);
}

// At least 1, because record() divides by it.
int V2Device::repeats() const { return std::max(1, int(reg(v2::ValuesPerFrequency, 2))); }

// A record is complete at the end of its interval, hence sequence + 1. With 1 ms a point, 101
// points, one value each and a slow first pass, that pass lasts 181.8 ms and record 101, the first
// of the second pass, is due 182.8 ms after the start.
double V2Device::measuredAtMs(int64_t sequence) const {
    const double normal = pointMs();
    if (!slowPass_)
        return sweepStartMs_ + double(sequence + 1) * normal;
    const double slow = normal * kFirstPassFactor;
    const int64_t slowRecords = int64_t(sweepPoints()) * repeats();
    if (sequence < slowRecords)
        return sweepStartMs_ + double(sequence + 1) * slow;
    return sweepStartMs_ + double(slowRecords) * slow + double(sequence + 1 - slowRecords) * normal;
}

// The inverse of measuredAtMs(), giving a count of finished records. At the same pace of 1 ms, 20
// ms after a slow start gives 11 records (20 / 1.8), and 200 ms gives 101 + 18 = 119.
int64_t V2Device::measuredBy(double ms) const {
    const double normal = pointMs();
    const double elapsed = ms - sweepStartMs_;
    if (elapsed <= 0 || normal <= 0)
        return 0;
    if (!slowPass_)
        return int64_t(std::floor(elapsed / normal));
    const double slow = normal * kFirstPassFactor;
    const int64_t slowRecords = int64_t(sweepPoints()) * repeats();
    if (elapsed < double(slowRecords) * slow)
        return int64_t(std::floor(elapsed / slow));
    return slowRecords + int64_t(std::floor((elapsed - double(slowRecords) * slow) / normal));
}

// Starts the sequence over at `nowMs`. The queue is left alone, so records of the earlier sweep
// stay at its front until they are read or a write to the FIFO register clears them.
void V2Device::restart(int64_t nowMs, bool firstPass) {
    sweepStartMs_ = double(nowMs);
    nextSequence_ = 0;
    slowPass_ = firstPass && board_.electronicCal;
}

void V2Device::enterUsbMode(int64_t nowMs, QByteArray *logLine) {
    // Only the first register write or FIFO read gets past this, until a write of 2 to the data
    // mode register leaves USB mode again.
    if (usbMode_ || board_.bootloader)
        return;
    usbMode_ = true;
    *logLine += "\nusb mode on";
    // The main loop sets up the USB sweep once more.
    restart(nowMs, true);
}

void V2Device::advance(double ms) {
    if (pointMs() <= 0)
        return; // an endlessly fast device measures as the host reads
    const int64_t measured = measuredBy(ms);
    // Does nothing when a FIFO read has already taken records due later than `ms`, as
    // nextSequence_ is then ahead of the clock.
    while (nextSequence_ < measured) {
        if (int(queue_.size()) >= kQueueRecords) {
            // Skipping to the present keeps the sequence tied to time: with 127 records queued and
            // 300 measured, the next one taken is 300, and the host sees a jump in the index. It
            // also bounds the work after a long pause.
            nextSequence_ = measured; // the newest points are lost
            return;
        }
        queue_.push_back(record(nextSequence_++));
    }
}

void V2Device::write(uint8_t address, const QByteArray &value, int64_t nowMs, QByteArray *logLine) {
    // Must come before the bytes are stored: points due by now are measured with the old sweep
    // settings.
    advance(double(nowMs));
    for (int i = 0; i < value.size(); ++i)
        registers_[uint8_t(address + i)] = uint8_t(value[i]);
    enterUsbMode(nowMs, logLine);
    // Chosen by the address the write starts at. Bytes that run on into later registers are stored
    // without triggering their actions.
    switch (address) {
    case v2::SweepStartHz:
    case v2::SweepStepHz:
    case v2::SweepPoints:
        restart(nowMs, true);
        break;
    case v2::ValuesPerFrequency:
        // A new number of values per frequency restarts the sweep at the usual pace, without the
        // slow pass.
        restart(nowMs, false);
        break;
    case v2::ValuesFifo:
        // Drops the queued points; the sweep goes on.
        queue_.clear();
        break;
    case v2::DataMode:
        if (registers_[v2::DataMode] == 2) {
            usbMode_ = false;
            *logLine += "\nusb mode off";
        }
        break;
    case kAveraging:
        *logLine += "\naveraging " + QByteArray::number(registers_[kAveraging]);
        break;
    case kTxPower:
        *logLine += "\npower " + QByteArray::number(registers_[kTxPower]);
        break;
    default:
        break;
    }
}

QByteArray V2Device::record(int64_t sequence) {
    const int points = sweepPoints();
    // Each frequency is repeated before the next: with 2 repeats and 3 points, sequences 0 to 7
    // give indexes 0, 0, 1, 1, 2, 2, 0, 0.
    const auto index = uint16_t((sequence / repeats()) % points);
    const double hz = double(reg(v2::SweepStartHz, 8) + index * reg(v2::SweepStepHz, 8));
    const std::complex<double> s11 = shell_.reading(hz, 0);
    const std::complex<double> s21 = shell_.reading(hz, 1);
    // The forward wave is a constant, so the reflected and transmitted counts divided by it give
    // S11 and S21.
    const int32_t fwd0[2] = {int32_t(kForward), 0};
    const int32_t rev0[2] = {counts(s11.real()), counts(s11.imag())};
    const int32_t rev1[2] = {counts(s21.real()), counts(s21.imag())};
    return v2::makeRecord(fwd0, rev0, rev1, index, checksums_);
}

void V2Device::answerFifo(uint8_t address, int count, int64_t nowMs, std::vector<Answer> &answers) {
    if (address != v2::ValuesFifo || board_.bootloader)
        return;
    if (stallAlways_ || stall_ > 0) {
        if (stall_ > 0)
            --stall_;
        return; // the records never come
    }
    // A count of 0 asks for as many records as the raw points register says, not capped at the
    // board's maximum; past that maximum the indexes start over.
    const int total =
        count == 0 ? int(reg(v2::SweepPoints, 2) == 0 ? 65536 : reg(v2::SweepPoints, 2)) : count;
    // A host that was busy for `lag` ms lets the queue fill up first.
    const int64_t startMs = nowMs + std::exchange(lagMs_, 0);
    advance(double(startMs));
    // Each of these faults is used up once per read, however many records it asks for, and hits
    // only the middle record.
    const bool damaged = badChecksum_ > 0, badIndex = badIndex_ > 0, repeated = repeatIndex_ > 0;
    badChecksum_ = std::max(0, badChecksum_ - 1);
    badIndex_ = std::max(0, badIndex_ - 1);
    repeatIndex_ = std::max(0, repeatIndex_ - 1);
    // Record 50 of 101. A read of a single record hits record 0, which has no predecessor whose
    // index could be repeated.
    const int faulty = total / 2;
    QByteArray previous;
    for (int i = 0; i < total; ++i) {
        QByteArray bytes;
        int64_t at = startMs;
        // Queued records are already measured and go out at once. The rest are made on the spot
        // and stamped with the time they fall due, rounded up so that none leaves before it is
        // measured.
        if (!queue_.empty()) {
            bytes = queue_.front();
            queue_.pop_front();
        } else {
            if (pointMs() > 0)
                at = std::max(startMs, int64_t(std::ceil(measuredAtMs(nextSequence_))));
            bytes = record(nextSequence_++);
        }
        if (i == faulty && damaged)
            bytes[30] = char(bytes[30] ^ 0x5a); // neither the checksum nor older firmware's zeros
        // Bytes 24 and 25 hold the record's frequency index.
        if (i == faulty && repeated && !previous.isEmpty()) {
            bytes[24] = previous[24];
            bytes[25] = previous[25];
        }
        if (i == faulty && badIndex) {
            bytes[24] = char(0xff);
            bytes[25] = char(0xff);
        }
        // The checksum in byte 31 is renewed after the index was changed, so the index is the only
        // thing wrong with the record.
        if ((i == faulty && (repeated || badIndex)) && checksums_)
            bytes[31] = char(v2::checksum(bytes.constData()));
        previous = bytes;
        // Records due in the same millisecond share one answer; a later due time starts a new one.
        if (!answers.empty() && answers.back().atMs == at && answers.back().flood == 0)
            answers.back().bytes += bytes;
        else
            answers.push_back({bytes, at, 0});
    }
    if (shortFifo_ > 0 && !answers.empty()) {
        --shortFifo_;
        answers.back().bytes.chop(v2::RecordBytes / 2); // stops in the middle of a record
    }
    if (extraFifo_ > 0 && !answers.empty()) {
        --extraFifo_;
        answers.back().bytes += QByteArray(5, '\x5a');
    }
}

void V2Device::answerScreen(int64_t nowMs, std::vector<Answer> &answers) {
    // The claimed size changes only the header. The pixels sent are always those of the board's
    // real screen.
    const int w = board_.screenWidth, h = board_.screenHeight;
    const int claimedW = screenWidthClaim_ >= 0 ? screenWidthClaim_ : w;
    const int claimedH = screenHeightClaim_ >= 0 ? screenHeightClaim_ : h;
    QByteArray bytes = v2::littleEndian(uint64_t(claimedW), 2) +
                       v2::littleEndian(uint64_t(claimedH), 2) + QByteArray(1, char(16));
    // For 320x240 this is 5 header bytes and 153600 pixel bytes.
    bytes.reserve(bytes.size() + w * h * 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bytes += v2::littleEndian(screenPixel(x, y, w, h), 2);
    if (shortScreen_ > 0) {
        --shortScreen_;
        // Of 153605 bytes 51201 are cut, leaving 102404.
        bytes.chop(bytes.size() / 3);
    }
    answers.push_back({bytes, nowMs, 0});
}

// Handles one command per call: the caller repeats it until it returns false, and an incomplete
// command stays in `input` for more bytes. Reads answer from the registers, writes go through
// write(), and FIFO reads and screen captures append their own timed answers. `logLine` and `drop`
// must not be null.
bool V2Device::next(QByteArray &input, int64_t nowMs, std::vector<Answer> &answers, bool *drop,
                    QByteArray *logLine) {
    const int length = commandLength(input);
    if (length == 0)
        return false;
    const QByteArray command = input.left(length);
    input.remove(0, length);
    logLine->clear();
    const char op = command[0];
    const auto address = length > 1 ? uint8_t(command[1]) : uint8_t(0);
    // Remembers where this command's answers begin, since `answers` may already hold those of
    // earlier commands.
    const size_t before = answers.size();
    bool answered = false;
    if (op == v2::Indicate) {
        *logLine = "indicate";
        answers.push_back({QByteArray(1, v2::IndicateAnswer), nowMs, 0});
        answered = true;
    } else if (op >= v2::Read1 && op <= v2::Read8) {
        // Relies on the four read opcodes being consecutive: the distance from Read1 is the power
        // of two, so Read4 gives 1 << 2 = 4 bytes.
        const int width = 1 << (op - v2::Read1);
        *logLine = "read" + QByteArray::number(width) + ' ' + hex(address);
        answers.push_back({v2::littleEndian(reg(address, width), width), nowMs, 0});
        answered = true;
    } else if (op == v2::ReadFifo) {
        const int count = int(uint8_t(command[2]));
        *logLine = "fifo " + hex(address) + ' ' + QByteArray::number(count);
        // Must precede answerFifo(): on a first read the sweep starts now, and the records' due
        // times count from here.
        enterUsbMode(nowMs, logLine);
        answerFifo(address, count, nowMs, answers);
        // Counts as answered even when a stall or a bootloader sends nothing, so the flood and
        // drop faults still apply.
        answered = true;
    } else if (op >= v2::Write1 && op <= v2::Write8) {
        const QByteArray value = command.mid(2);
        *logLine = "write" + QByteArray::number(value.size()) + ' ' + hex(address) + ' ' +
                   QByteArray::number(qulonglong(v2::fromLittleEndian(value)));
        write(address, value, nowMs, logLine);
        // The register is stored like any other first; the write itself then triggers the picture.
        if (address == kScreenCapture && !board_.bootloader) {
            answerScreen(nowMs, answers);
            answered = true;
        }
    } else if (op == v2::WriteFifo) {
        *logLine = "fifo-write " + hex(address); // the application firmware ignores it
    } else if (op != v2::Nop) {
        *logLine = "unknown " + hex(uint8_t(op));
    }
    // Commands without a reply, such as plain register writes, use up neither a flood nor the drop
    // count.
    if (!answered)
        return true;
    if (flood_ != 0) {
        // Inserted ahead of this command's own answers, so the noise goes out before them.
        answers.insert(answers.begin() + long(before), Answer{QByteArray(), nowMs, flood_});
        flood_ = 0;
    }
    // With "drop-after:3" the third answered command sets `drop`, after its answers are appended;
    // the count then rests at 0 and dropNow() holds.
    if (dropAfter_ > 0 && --dropAfter_ == 0)
        *drop = true;
    return true;
}
