#include "sim/V2Device.h"

#include "core/hardware/V2Protocol.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kDefaultStartHz = 50000;
constexpr int64_t kDefaultStepHz = 8999500; // 101 points up to 900 MHz
constexpr int kHardwareRevision = 2;
constexpr int kFirmwareMajor = 1;
constexpr int kFirmwareMinor = 0;
// The forward wave's reading: 1e9 counts, so a reflection reads to nine decimals, as the text
// shell writes it.
constexpr double kForward = 1e9;

// Bytes of a command that starts with `op`, or 0 when more must arrive first.
int commandLength(const QByteArray &input) {
    if (input.isEmpty())
        return 0;
    int length = 1;
    switch (input[0]) {
    case v2::Read1:
    case v2::Read2:
    case v2::Read4:
    case v2::Read8:
        length = 2;
        break;
    case v2::ReadFifo:
    case v2::Write1:
        length = 3;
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
        length = input.size() < 3 ? 3 : 3 + uint8_t(input[2]);
        break;
    default:
        break;
    }
    return input.size() >= length ? length : 0;
}

// The reading in counts of 1e-9 of the forward wave, rounded as nine decimals are.
int32_t counts(double value) {
    const double rounded = QByteArray::number(value, 'f', 9).toDouble() * kForward;
    if (!(std::fabs(rounded) < double(std::numeric_limits<int32_t>::max())))
        return rounded < 0 ? std::numeric_limits<int32_t>::min()
                           : std::numeric_limits<int32_t>::max();
    return int32_t(std::llround(rounded));
}

QByteArray hex(uint8_t byte) { return QByteArray::number(byte, 16).rightJustified(2, '0'); }

} // namespace

V2Device::V2Device(SimShell &shell, const SimConfig &config)
    : shell_(shell)
    , checksums_(config.v2Checksums) {
    registers_[v2::SweepStartHz] = kDefaultStartHz;
    registers_[v2::SweepStepHz] = kDefaultStepHz;
    registers_[v2::SweepPoints] = 101;
    registers_[v2::ValuesPerFrequency] = 1;
    registers_[v2::DeviceVariant] = 2;
    registers_[v2::ProtocolVersion] = 1;
    registers_[v2::HardwareRevision] = kHardwareRevision;
    registers_[v2::FirmwareMajor] = kFirmwareMajor;
    registers_[v2::FirmwareMinor] = kFirmwareMinor;
}

bool V2Device::commandWaiting(const QByteArray &input) const { return commandLength(input) > 0; }

bool V2Device::addFault(const QString &fault, QString *error) {
    FaultText parts;
    if (!split_fault(fault, &parts, error))
        return false;
    const QString &name = parts.name;
    const bool hasCount = parts.hasCount;
    const int count = parts.count;
    if (name == QLatin1String("stall")) {
        stallAlways_ = !hasCount;
        stall_ = count;
        return true;
    }
    if (name == QLatin1String("flood")) {
        flood_ = hasCount ? count : -1;
        floodStop_ = hasCount && count == 0;
        return true;
    }
    if (name == QLatin1String("drop-after") && hasCount) {
        dropAfter_ = count;
        return true;
    }
    if (name == QLatin1String("bad-checksum") && hasCount) {
        badChecksum_ = count;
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
    const int space = fault.indexOf(QLatin1Char(' '));
    if (space >= 0)
        fault = fault.left(space) + QLatin1Char(':') + fault.mid(space + 1).trimmed();
    return addFault(fault, error);
}

void V2Device::restart(int64_t nowMs) {
    sweepStartMs_ = nowMs;
    nextSequence_ = 0;
}

void V2Device::clearFifo(int64_t nowMs) {
    // Points finished before now are gone; the one being measured is the first queued.
    const double ms = pointMs();
    if (ms > 0)
        nextSequence_ =
            std::max(nextSequence_, int64_t(std::floor(double(nowMs - sweepStartMs_) / ms)));
}

void V2Device::write(uint8_t address, const QByteArray &value, int64_t nowMs) {
    if (address == v2::ValuesFifo) {
        clearFifo(nowMs);
        return;
    }
    uint64_t v = v2::fromLittleEndian(value);
    if (address == v2::SweepPoints)
        v = std::clamp<uint64_t>(v, 1, kMaxPoints); // the firmware's cap
    if (address == v2::ValuesPerFrequency)
        v = std::clamp<uint64_t>(v, 1, 255);
    registers_[address] = v;
    if (address == v2::SweepStartHz || address == v2::SweepStepHz || address == v2::SweepPoints)
        restart(nowMs);
}

QByteArray V2Device::record(int64_t sequence) {
    const int64_t points = int64_t(reg(v2::SweepPoints));
    const int64_t repeats = int64_t(reg(v2::ValuesPerFrequency));
    const auto index = uint16_t((sequence / repeats) % points);
    const double hz = double(reg(v2::SweepStartHz) + index * reg(v2::SweepStepHz));
    const std::complex<double> s11 = shell_.reading(hz, 0);
    const std::complex<double> s21 = shell_.reading(hz, 1);
    const int32_t fwd0[2] = {int32_t(kForward), 0};
    const int32_t rev0[2] = {counts(s11.real()), counts(s11.imag())};
    const int32_t rev1[2] = {counts(s21.real()), counts(s21.imag())};
    return v2::makeRecord(fwd0, rev0, rev1, index, checksums_);
}

void V2Device::answerFifo(int count, int64_t nowMs, std::vector<Answer> &answers) {
    if (stallAlways_ || stall_ > 0) {
        if (stall_ > 0)
            --stall_;
        return; // the records never come
    }
    const int damaged = badChecksum_ > 0 ? count / 2 : -1;
    if (badChecksum_ > 0)
        --badChecksum_;
    const double ms = pointMs();
    for (int i = 0; i < count; ++i) {
        const int64_t sequence = nextSequence_++;
        QByteArray bytes = record(sequence);
        if (i == damaged) {
            bytes[30] = char(bytes[30] ^ 0x5a); // neither the checksum nor older firmware's zeros
        }
        const int64_t at =
            std::max(nowMs, sweepStartMs_ + int64_t(std::ceil(double(sequence + 1) * ms)));
        if (!answers.empty() && answers.back().atMs == at && answers.back().flood == 0)
            answers.back().bytes += bytes;
        else
            answers.push_back({bytes, at, 0});
    }
}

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
    const size_t before = answers.size();
    bool answered = false;
    if (op == v2::Indicate) {
        *logLine = "indicate";
        answers.push_back({QByteArray(1, v2::IndicateAnswer), nowMs, 0});
        answered = true;
    } else if (op >= v2::Read1 && op <= v2::Read8) {
        const int width = 1 << (op - v2::Read1);
        *logLine = "read" + QByteArray::number(width) + ' ' + hex(address);
        answers.push_back({v2::littleEndian(reg(address), width), nowMs, 0});
        answered = true;
    } else if (op == v2::ReadFifo) {
        const int count = std::max(1, int(uint8_t(command[2])));
        *logLine = "fifo " + hex(address) + ' ' + QByteArray::number(count);
        answerFifo(count, nowMs, answers);
        answered = true;
    } else if (op >= v2::Write1 && op <= v2::Write8) {
        const QByteArray value = command.mid(2);
        *logLine = "write" + QByteArray::number(value.size()) + ' ' + hex(address) + ' ' +
                   QByteArray::number(qulonglong(v2::fromLittleEndian(value)));
        write(address, value, nowMs);
    } else if (op == v2::WriteFifo) {
        *logLine = "fifo-write " + hex(address);
        if (address == v2::ValuesFifo)
            clearFifo(nowMs);
    } else if (op != v2::Nop) {
        *logLine = "unknown " + hex(uint8_t(op));
    }
    if (!answered)
        return true;
    if (flood_ != 0) {
        answers.insert(answers.begin() + long(before), Answer{QByteArray(), nowMs, flood_});
        flood_ = 0;
    }
    if (dropAfter_ > 0 && --dropAfter_ == 0)
        *drop = true;
    return true;
}
