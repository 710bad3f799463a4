// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/BoardShell.h"

#include "sim/RleScreen.h"
#include "sim/Screen.h"
#include "sim/SimConfig.h"
#include "sim/SimShell.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Answers one line of a board's command shell with the bytes its firmware would print, shaped by
// the profile's line, version and feature flags. answer() splits the line and picks a handler;
// control() changes settings from outside that command set. The range, point count and last
// readings are shared state: scan and sweep set the range and measure at once, while data and
// capture print what was last measured and measure first only when the stored count does not
// match. Handlers ask SimShell for readings and for pending faults while they build a reply, so
// the order of those calls matters.
const QByteArray kEol = QByteArrayLiteral("\r\n");
// Zero-based index of the one point that the value, frequency and line faults spoil. In a 101
// point sweep it is the middle one; a sweep of 50 points or fewer has no such index, so those
// faults leave no mark on its reply.
constexpr int kFaultPoint = 50;

// The firmware's reading of a number argument: the leading decimal digits, in 32 bits, so a
// larger number wraps and "1M" reads as 1.
uint32_t firmwareUnsigned(const QByteArray &text) {
    // Unsigned arithmetic makes the wrap well defined: "4300000000" comes out as 5032704, which is
    // 4300000000 less 2^32. Empty text, a sign or a word gives 0, and callers that refuse 0 rely
    // on that to reject such arguments.
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        v = v * 10u + uint32_t(c - '0');
    }
    return v;
}

// Low byte first, whatever the byte order of the host; bits above the sixteenth are dropped.
void put16(QByteArray &out, unsigned v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// Low byte first as well, so 0x01020304 goes out as 04 03 02 01.
void put32(QByteArray &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// Narrows to single precision and sends the bit pattern itself. The memcpy reads those bits
// without breaking the aliasing rules, which a pointer cast would do.
void putFloat(QByteArray &out, double v) {
    const float f = float(v);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    put32(out, bits);
}

} // namespace

// The shell is held by reference and must outlive this object. A scan time that was not given is
// stored as -1, since 0 is a valid request for no delay; measuringMs() tests the sign to tell them
// apart.
BoardShell::BoardShell(BoardProfile profile, const SimConfig &config, SimShell &shell)
    : profile_(std::move(profile))
    , shell_(shell)
    , comma_(config.separator == QLatin1String("comma"))
    , deviceCal_(config.deviceCal)
    , scanMs_(config.scanMsGiven ? config.scanMs : -1) {
    // Must come before points_ is set below, because community boards start at their maximum. The
    // other lines start at 101 points whatever the maximum is.
    if (config.points > 0)
        profile_.maxPoints = config.points;
    // A negative setting keeps the profile's own value. Otherwise 0 turns the binary scan off and
    // 1 turns it on, but on for community firmware only.
    if (config.scanBin >= 0)
        profile_.scanBin = profile_.community() && config.scanBin == 1;
    // The starting range is the profile's limits narrowed to 50 kHz to 900 MHz: a board with
    // limits of 600 Hz and 2.7 GHz still starts at 50000 and 900000000. Both results fit the 32
    // bits they are cast to.
    startHz_ = uint32_t(std::max<int64_t>(profile_.minHz, 50000));
    stopHz_ = uint32_t(std::min<int64_t>(profile_.maxHz, 900000000));
    points_ = profile_.community() ? profile_.maxPoints : 101;
    bandwidthIndex_ = profile_.defaultBandwidth;
    if (!profile_.bandwidthsHz.empty())
        bandwidthHz_ = profile_.bandwidthsHz[size_t(bandwidthIndex_)];
}

// Prints a sign, the whole part, the separator and a fixed number of fraction digits. For example
// -0.25 with 6 decimals has whole part 0 and scaled fraction 250000, giving "-0.250000". A scale
// exists for 6 decimals and for 9, so decimals has to be one of those two.
QByteArray BoardShell::firmwareNumber(double value, int decimals, bool comma) {
    if (std::isnan(value))
        return "nan";
    // Infinity is tested after narrowing, so a double too large for single precision also prints
    // as "inf" and never reaches the integer casts.
    const float f = float(value);
    if (std::isinf(f))
        return f < 0 ? "-inf" : "inf";
    const float a = std::fabs(f);
    // 4294967040 is the largest float below 2^32. Without this cap a larger value would make the
    // cast to 32 bits undefined.
    const uint32_t whole = uint32_t(std::min(a, 4294967040.0f));
    const float scale = decimals == 6 ? 1e6f : 1e9f;
    // The fraction scaled in single precision, as the firmware's printf does it.
    const float scaled = (a - float(whole)) * scale;
    uint32_t fraction = uint32_t(scaled);
    // Keeps the fraction below one whole unit, so that it cannot grow a digit more than the field
    // has.
    if (fraction >= uint32_t(scale))
        fraction = uint32_t(scale) - 1;
    // Leading zeros carry the place value: 0.05 with 6 decimals scales to 50000 and must print as
    // "050000", or it would read as 0.5.
    QByteArray digits = QByteArray::number(fraction).rightJustified(decimals, '0');
    return (f < 0 ? "-" : "") + QByteArray::number(whole) + (comma ? ',' : '.') + digits;
}

// Expects startHz no higher than stopHz, since the span is unsigned. With fewer than two points
// the result is the start frequency alone, which also keeps points - 1 from being a zero divisor.
std::vector<uint32_t> BoardShell::spread(uint32_t startHz, uint32_t stopHz, int points) {
    std::vector<uint32_t> out(size_t(std::max(points, 1)), startHz);
    if (points < 2)
        return out;
    const uint64_t span = uint64_t(stopHz) - startHz;
    // The whole step is applied to each point and the remainder is shared out in proportion. From
    // 0 to 10 in 4 points the step is 3 and the rest 1, giving 0, 3, 6 and 10. The products are
    // taken in 64 bits because they can exceed 32.
    const uint64_t step = span / uint64_t(points - 1);
    const uint64_t rest = span % uint64_t(points - 1);
    for (int i = 0; i < points; ++i)
        out[size_t(i)] = uint32_t(startHz + step * uint64_t(i) + rest * uint64_t(i) / (points - 1));
    return out;
}

int BoardShell::measuringMs(int points) const {
    if (profile_.bandwidthsHz.empty()) {
        // Boards without a bandwidth setting measure at about 1 kHz.
        return scanMs_ >= 0 ? scanMs_ * points / 101 : 2 * points;
    }
    // At 1000 Hz this is 2 ms a point, so 101 points take 202 ms, the same as on a board without
    // the setting.
    const double perPoint = 2.0 / bandwidthHz_; // s: two IF periods' worth of samples
    if (scanMs_ >= 0) {
        // A given scan time holds for 101 points at the default bandwidth and grows as the filter
        // narrows. With 500 ms given and a default of 1000 Hz, the same scan at 100 Hz takes 5000
        // ms.
        const int atDefault = profile_.bandwidthsHz[size_t(profile_.defaultBandwidth)];
        return int(std::lround(double(scanMs_) * points / 101.0 * atDefault / bandwidthHz_));
    }
    return int(std::lround(perPoint * points * 1000.0));
}

QByteArray BoardShell::number(double v) const {
    return firmwareNumber(v, profile_.decimals, comma_);
}

QByteArray BoardShell::infoText() const {
    const BoardProfile &p = profile_;
    if (p.fPublic())
        return "info?" + kEol;
    // Has to be tested before the general Original case below, which would also match these boards
    // and print the later layout.
    if (p.before07())
        return "Kernel:       4.0.0" + kEol +
               "Compiler:     GCC 7.2.1 20170904 (release) [ARM/embedded-7-branch revision "
               "255204]" +
               kEol + "Architecture: ARMv6-M" + kEol + "Core Variant: Cortex-M0" + kEol +
               "Port Info:    Preemption through NMI" + kEol + "Platform:     " + p.platform +
               kEol + "Board:        " + p.board + kEol + "Build time:   Sep 29 2019 - 09:40:20" +
               kEol;
    if (p.line == BoardProfile::Line::Original)
        return p.board + kEol + "2016-2019 Copyright @edy555" + kEol +
               "Licensed under GPL. See: https://github.com/ttrftech/NanoVNA" + kEol +
               "Version: " + p.version + kEol + "Build Time: Jan  1 2020 - 00:00:00" + kEol +
               "Kernel: 4.0.0" + kEol + "Compiler: GCC 8.3.1 20190703 (release)" + kEol +
               "Architecture: ARMv6-M Core Variant: Cortex-M0" + kEol +
               "Port Info: Advanced kernel mode" + kEol + "Platform: " + p.platform + kEol;
    QByteArray version = "Version: " + p.version;
    if (p.pointsInVersion) {
        // The 480 pixel width stands for the F303 build here and again in the architecture line
        // below, so a new profile with that width gets both texts.
        const bool f303 = p.width == 480;
        version +=
            " [p:" + QByteArray::number(p.maxPoints) + ", IF:12k, ADC:" + (f303 ? "384k" : "192k") +
            ", Lcd:" + QByteArray::number(p.width) + 'x' + QByteArray::number(p.height) + ']';
    }
    return "Board: " + p.board + kEol + "2019-2024 Copyright @DiSlord (based on @edy555 source)" +
           kEol + "Licensed under GPL." + kEol + "  https://github.com/DiSlord/NanoVNA-D" + kEol +
           version + kEol + "Build Time: Jan  1 2024 - 00:00:00" + kEol +
           (p.width == 480 ? "Architecture: ARMv7E-M Core Variant: Cortex-M4F"
                           : "Architecture: ARMv6-M Core Variant: Cortex-M0") +
           kEol + "Platform: " + p.platform + kEol;
}

QByteArray BoardShell::helpText() const {
    const BoardProfile &p = profile_;
    // This line prints each command with its help on a line of its own; the other two print one
    // "Commands:" line.
    if (p.fPublic()) {
        QByteArray out;
        const char *commands[][2] = {
            {"help", "Lists all the registered commands"},
            {"frequencies", "frequencies: the frequency of each point"},
            {"data", "data [0|1]: the values of each point"},
            {"scan", "scan {start(Hz)} {stop(Hz)} [points]"},
            {"sweep", "sweep {start(Hz)} {stop(Hz)} [points]"},
            {"pause", "pause: stop sweeping"},
            {"resume", "resume: sweep again"},
            {"cal", "cal [load|open|short|thru|isoln|done|reset|on|off]"},
            {"save", "save {id}"},
            {"recall", "recall {id}"},
            {"vbat", "vbat: the battery voltage"},
        };
        for (const auto &c : commands)
            out += QByteArray(c[0]) + ":" + kEol + ' ' + c[1] + kEol + kEol;
        return out;
    }
    if (p.line == BoardProfile::Line::Original)
        return QByteArray("Commands: help exit info echo systime threads reset freq offset time "
                          "dac saveconfig clearconfig data dump frequencies port stat sweep "
                          "test touchcal touchtest pause resume cal save recall trace marker "
                          "edelay") +
               (p.capture ? " capture" : "") + " vbat" +
               (p.fullInfo ? " transform threshold" : "") + " version scan" + kEol;
    // The optional names follow the profile's flags, after the constructor has applied its
    // override, so scan_bin is listed exactly when answer() accepts it.
    return QByteArray("Commands: scan") + (p.scanBin ? " scan_bin" : "") +
           " data frequencies freq sweep power bandwidth saveconfig clearconfig touchcal "
           "touchtest pause resume cal save recall trace marker edelay s21offset" +
           (p.capture ? " capture" : "") +
           " vbat tcxo reset smooth vbat_offset transform threshold help info version color "
           "measure" +
           kEol;
}

QByteArray BoardShell::unknown(const QByteArray &verb) const {
    if (profile_.fPublic())
        return "Command not recognised." + kEol;
    // Firmware before 0.7 puts a space between the echoed verb and the question mark; later
    // firmware does not.
    return verb + (profile_.before07() ? " ?" : "?") + kEol;
}

// Refills all four arrays together, so they keep one entry per point of the current range. Callers
// must set the range and the point count first.
void BoardShell::measure() {
    const std::vector<uint32_t> f = spread(startHz_, stopHz_, points_);
    s11_.clear();
    s21_.clear();
    raw11_.clear();
    raw21_.clear();
    for (uint32_t hz : f) {
        raw11_.push_back(shell_.reading(double(hz), 0, false));
        raw21_.push_back(shell_.reading(double(hz), 1, false));
        // With the device calibration off, the corrected entry is a copy of the raw reading just
        // taken, so both sets hold the same numbers.
        s11_.push_back(deviceCal_ ? shell_.reading(double(hz), 0, true) : raw11_.back());
        s21_.push_back(deviceCal_ ? shell_.reading(double(hz), 1, true) : raw21_.back());
    }
}

// Checks everything before it changes any state, so a refused scan leaves the range and the last
// readings as they were. The same code serves both forms of the command; binary only forces a bit
// in the mask.
QByteArray BoardShell::scan(const QList<QByteArray> &args, int *delayMs, bool binary) {
    const BoardProfile &p = profile_;
    const int maxArgs = p.scanMask ? 4 : 3;
    const QByteArray usage = p.scanMask
                                 ? "usage: scan {start(Hz)} {stop(Hz)} [points] [outmask]" + kEol
                                 : "usage: scan {start(Hz)} {stop(Hz)} [points]" + kEol;
    // The first entry is the verb itself and is not counted.
    const int argc = args.size() - 1;
    if (argc < 2 || argc > maxArgs)
        return usage;
    // Asked for after the argument count is accepted, so a usage reply does not use the fault up,
    // but before the numbers are read.
    const QByteArray fault = shell_.takeRangeFault("scan");
    if (!fault.isEmpty())
        return fault;
    const uint32_t start = firmwareUnsigned(args[1]);
    const uint32_t stop = firmwareUnsigned(args[2]);
    if (start == 0 || stop == 0 || start > stop)
        return "frequency range is invalid" + kEol;
    // A scan without a point count keeps the one in force from the last scan or sweep.
    int points = points_;
    if (argc >= 3) {
        const uint32_t n = firmwareUnsigned(args[3]);
        if (n == 0 || n > uint32_t(p.maxPoints))
            return "sweep points exceeds range " + QByteArray::number(p.maxPoints) + kEol;
        points = int(n);
    }
    uint32_t mask = argc >= 4 ? firmwareUnsigned(args[4]) : 0;
    if (binary)
        mask |= 0x80;
    // Original 0.x knows frequency, S11 and S21 only; the F public firmware no mask at all.
    if (!p.community())
        mask &= 0x07;
    // Without the binary form its bit is dropped, so a mask of 0x87 acts as 0x07 and the reply is
    // text.
    if (!p.scanBin)
        mask &= 0x7F;
    // The scanned range stays in force: sweep, frequencies, data and capture then refer to it.
    // This holds for a mask of 0 too, which measures and takes its time but prints nothing.
    startHz_ = start;
    stopHz_ = stop;
    points_ = points;
    measure();
    *delayMs = measuringMs(points);
    // Bit 0x08 picks the readings without the device's own calibration. The reply holds pointers
    // into the member arrays, so measure() must not run again until it has been formatted.
    const bool raw = (mask & 0x08) != 0;
    ScanReply reply;
    reply.mask = mask;
    reply.points = points;
    reply.s11 = raw ? &raw11_ : &s11_;
    reply.s21 = raw ? &raw21_ : &s21_;
    reply.frequencies = spread(start, stop, points);
    // The short circuit matters: the value fault is asked for only when the mask prints S11 or
    // S21.
    reply.badValues = (mask & 0x06) && shell_.takeBadValues();
    // A binary frequency has no digits to get wrong.
    reply.badFreq = (mask & 0x81) == 0x01 && shell_.takeBadFreq();
    const bool cut = shell_.takeShortScan();
    QByteArray out;
    if (mask & 0x80) {
        out = binaryScan(reply);
    } else if (mask & 0x07) {
        // The replacement lines are text, so they are asked for only when a text reply is being
        // made.
        const QByteArray dataLine = shell_.takeDataLine();
        const QByteArray freqLine = shell_.takeFreqLine();
        out = textScan(reply, dataLine, freqLine);
    }
    // Cuts by bytes, not by lines, so the reply can end inside a number or a binary record.
    if (cut)
        out.truncate(out.size() / 2);
    return out;
}

// A 4 byte header of mask and point count comes first, then fixed-size records with no separators.
// Mask 0x87 gives 4 + 8 + 8 bytes a point, so 101 points make 2024 bytes with the header. The
// value fault replaces S11 only.
QByteArray BoardShell::binaryScan(const ScanReply &reply) {
    const uint32_t mask = reply.mask;
    const auto &v11 = *reply.s11;
    const auto &v21 = *reply.s21;
    QByteArray out;
    put16(out, mask & 0xFFFF);
    put16(out, unsigned(reply.points));
    for (int i = 0; i < reply.points; ++i) {
        const bool hit = i == kFaultPoint;
        if (mask & 0x01)
            put32(out, reply.frequencies[size_t(i)]);
        if (mask & 0x02) {
            putFloat(out, hit && reply.badValues ? 9.6 : v11[size_t(i)].real());
            putFloat(out, hit && reply.badValues ? 0.1 : v11[size_t(i)].imag());
        }
        if (mask & 0x04) {
            putFloat(out, v21[size_t(i)].real());
            putFloat(out, v21[size_t(i)].imag());
        }
    }
    return out;
}

// Every field ends in a space, the last one included, so a line closes with a space before its
// line end.
QByteArray BoardShell::textScan(const ScanReply &reply, const QByteArray &dataLine,
                                const QByteArray &freqLine) const {
    const uint32_t mask = reply.mask;
    const auto &v11 = *reply.s11;
    const auto &v21 = *reply.s21;
    QByteArray out;
    for (int i = 0; i < reply.points; ++i) {
        const bool hit = i == kFaultPoint;
        QByteArray line;
        if (mask & 0x01) {
            QByteArray text = QByteArray::number(reply.frequencies[size_t(i)]);
            if (hit && reply.badFreq)
                text.back() = 'O';
            // Comes after the digit fault, so a full replacement wins when both are set.
            if (hit && !freqLine.isEmpty())
                text = freqLine;
            line += text + ' ';
        }
        // The replacement stands for the S11 pair only and wins over the bad values; S21 still
        // follows it when the mask asks for it.
        if (hit && !dataLine.isEmpty() && (mask & 0x02)) {
            line += dataLine + ' ';
        } else if (mask & 0x02) {
            line += hit && reply.badValues
                        ? QByteArray("9.6 0.1 ")
                        : number(v11[size_t(i)].real()) + ' ' + number(v11[size_t(i)].imag()) + ' ';
        }
        if (mask & 0x04)
            line += number(v21[size_t(i)].real()) + ' ' + number(v21[size_t(i)].imag()) + ' ';
        out += line + kEol;
    }
    return out;
}

// Without arguments it reports the range. With only a start it keeps the present stop, and the
// pair must still be in order. A refusal returns before any member is changed.
QByteArray BoardShell::sweep(const QList<QByteArray> &args) {
    if (args.size() == 1)
        return QByteArray::number(startHz_) + ' ' + QByteArray::number(stopHz_) + ' ' +
               QByteArray::number(points_) + kEol;
    const QByteArray fault = shell_.takeRangeFault("sweep");
    if (!fault.isEmpty())
        return fault;
    const uint32_t start = firmwareUnsigned(args[1]);
    const uint32_t stop = args.size() > 2 ? firmwareUnsigned(args[2]) : stopHz_;
    if (start == 0 || stop == 0 || start > stop)
        return "frequency range is invalid" + kEol;
    // Original 0.8 and older take the range only.
    if (args.size() > 3 && profile_.community()) {
        const uint32_t n = firmwareUnsigned(args[3]);
        if (n == 0 || n > uint32_t(profile_.maxPoints))
            return "sweep points exceeds range " + QByteArray::number(profile_.maxPoints) + kEol;
        points_ = int(n);
    }
    startHz_ = start;
    stopHz_ = stop;
    // Measures right away, so that a following data command matches the new range and count.
    measure();
    return {};
}

// Works the list out from the range in force and needs no readings, so it is right even before the
// first measurement.
QByteArray BoardShell::frequencies() {
    const bool bad = shell_.takeBadFreq();
    const QByteArray line = shell_.takeFreqLine();
    QByteArray out;
    const std::vector<uint32_t> f = spread(startHz_, stopHz_, points_);
    for (size_t i = 0; i < f.size(); ++i) {
        QByteArray text = QByteArray::number(f[i]);
        if (bad && i == kFaultPoint)
            text.back() = 'O';
        if (i == kFaultPoint && !line.isEmpty())
            text = line;
        out += text + kEol;
    }
    return out;
}

QByteArray BoardShell::data(const QList<QByteArray> &args) {
    const uint32_t array = args.size() > 1 ? firmwareUnsigned(args[1]) : 0;
    // The first character is checked as well because a word reads as 0 and would otherwise pass
    // for array 0.
    if (array > 6 ||
        (args.size() > 1 && (args[1].isEmpty() || args[1][0] < '0' || args[1][0] > '9')))
        return profile_.community() ? "usage: data [array]" + kEol : "usage: data [0-6]" + kEol;
    // True before the first measurement, when the array is empty and the count is at least 1.
    // Otherwise the stored readings are printed again without a new measurement.
    if (s11_.size() != size_t(points_))
        measure();
    QByteArray out;
    // Arrays 2 to 6 are constant over the sweep: array 3 is 0.03 and -0.003 at each point. They
    // return before the faults are asked for.
    if (array >= 2) {
        // The device's own calibration arrays: small error terms.
        for (int i = 0; i < points_; ++i)
            out += number(0.01 * double(array)) + ' ' + number(-0.001 * double(array)) + kEol;
        return out;
    }
    const auto &values = array == 0 ? s11_ : s21_;
    const bool bad = shell_.takeBadValues();
    const QByteArray line = shell_.takeDataLine();
    for (size_t i = 0; i < values.size(); ++i) {
        if (i == kFaultPoint && !line.isEmpty())
            out += line + kEol;
        else if (bad && i == kFaultPoint)
            out += "9.6 0.1" + kEol;
        else
            out += number(values[i].real()) + ' ' + number(values[i].imag()) + kEol;
    }
    return out;
}

// Takes a table index, or a frequency followed by "hz"; without arguments it reports the present
// choice. The table must not be empty, as the chosen entry is read from it in each accepted case.
QByteArray BoardShell::bandwidth(const QList<QByteArray> &args) {
    const std::vector<int> &table = profile_.bandwidthsHz;
    if (args.size() == 2) {
        // In a six entry table, index 9 becomes 5, the last entry.
        bandwidthIndex_ = std::min<int>(int(firmwareUnsigned(args[1])), int(table.size()) - 1);
    } else if (args.size() == 3 && args[2] == "hz") {
        const double want = double(firmwareUnsigned(args[1]));
        int best = 0;
        // Picks the nearest entry. With 2000, 1000, 333 and lower, a request for 500 is 500 away
        // from 1000 and 167 away from 333, so index 2 wins. The strict comparison keeps the
        // earlier entry on a tie: 1500 gives 2000.
        for (int i = 1; i < int(table.size()); ++i)
            if (std::fabs(table[size_t(i)] - want) < std::fabs(table[size_t(best)] - want))
                best = i;
        bandwidthIndex_ = best;
    } else if (args.size() != 1) {
        return "usage: bandwidth {0-" + QByteArray::number(int(table.size()) - 1) + "}|{Hz} hz" +
               kEol;
    }
    bandwidthHz_ = table[size_t(bandwidthIndex_)];
    return "bandwidth " + QByteArray::number(bandwidthIndex_) + " (" +
           QByteArray::number(bandwidthHz_) + "Hz)" + kEol;
}

QByteArray BoardShell::power(const QList<QByteArray> &args) {
    const QByteArray usage = "usage: power {0-3}|{255 - auto}" + kEol;
    if (args.size() == 1)
        return usage + "power: " + QByteArray::number(power_) + kEol;
    const uint32_t n = firmwareUnsigned(args[1]);
    if (args.size() != 2 || (n > 3 && n != 255))
        return usage;
    // The setting is only stored and reported back; the readings and the measuring time do not
    // depend on it.
    power_ = int(n);
    return {};
}

// Draws the last readings, measuring first if there are none for the present count, and sends the
// picture at the profile's screen size.
QByteArray BoardShell::capture(const QList<QByteArray> &args) {
    if (s11_.size() != size_t(points_))
        measure();
    auto toList = [this](const std::vector<std::complex<double>> &v) {
        DatapointList out;
        const std::vector<uint32_t> f = spread(startHz_, stopHz_, points_);
        for (size_t i = 0; i < v.size() && i < f.size(); ++i)
            out.emplace_back(int64_t(f[i]), v[i].real(), v[i].imag());
        return out;
    };
    const std::vector<uint16_t> pixels =
        screen::render_pixels(toList(s11_), toList(s21_), profile_.width, profile_.height);
    // On community firmware the mere presence of an argument selects the compressed form; its
    // value is not looked at.
    QByteArray out = profile_.community() && args.size() > 1
                         ? screen::encode_rle(pixels, profile_.width, profile_.height)
                         : screen::rgb565_bytes(pixels);
    if (shell_.takeShortCapture())
        out.truncate(out.size() / 2);
    return out;
}

QByteArray BoardShell::cal() const {
    // The calibration flags; "cal'ed" when the device applies its calibration.
    return QByteArrayLiteral("load open short thru isoln Es Er Et ") +
           (deviceCal_ ? "cal'ed " : "") + kEol;
}

// The delay is cleared first because only a scan sets it; any other command replies without
// measuring time.
QByteArray BoardShell::answer(const QByteArray &line, int *delayMs) {
    *delayMs = 0;
    const QByteArray command = line.trimmed();
    if (command.isEmpty())
        return {};
    // Collapsing runs of blanks keeps empty entries out of the list, so doubled spaces do not
    // shift the arguments.
    const QList<QByteArray> args = command.simplified().split(' ');
    const QByteArray &verb = args.first();
    const BoardProfile &p = profile_;
    if (verb == "info")
        return infoText();
    if (verb == "help")
        return helpText();
    if (verb == "version")
        return p.fPublic() ? "version?" + kEol : p.version + kEol;
    if (verb == "frequencies")
        return frequencies();
    if (verb == "data")
        return data(args);
    if (verb == "scan")
        return scan(args, delayMs, false);
    // When a profile lacks a command, its test fails and the line falls through to unknown(), just
    // as a misspelt verb does.
    if (verb == "scan_bin" && p.scanBin)
        return scan(args, delayMs, true);
    if (verb == "sweep")
        return sweep(args);
    if (verb == "pause" || verb == "resume")
        return {};
    if (verb == "cal")
        return cal();
    if (verb == "capture" && p.capture)
        return capture(args);
    if (verb == "bandwidth" && p.bandwidth)
        return bandwidth(args);
    if (verb == "power" && p.bandwidth)
        return power(args);
    return unknown(verb);
}

// The return value and known together give three results: accepted, known verb with a bad
// argument, and not a verb of this class. known must point to a bool, while error may be null.
bool BoardShell::control(const QString &verb, const QString &arg, QString *error, bool *known) {
    *known = true;
    auto onOff = [&](bool &flag) {
        if (arg != QLatin1String("on") && arg != QLatin1String("off")) {
            if (error)
                *error = QStringLiteral("%1 takes on or off: %2").arg(verb, arg);
            return false;
        }
        flag = arg == QLatin1String("on");
        return true;
    };
    if (verb == QLatin1String("separator")) {
        if (arg != QLatin1String("comma") && arg != QLatin1String("dot")) {
            if (error)
                *error = QStringLiteral("separator takes comma or dot: %1").arg(arg);
            return false;
        }
        comma_ = arg == QLatin1String("comma");
        return true;
    }
    // cal() shows the new flag at once, but the readings already stored stay as they are until the
    // next measure().
    if (verb == QLatin1String("device-cal"))
        return onOff(deviceCal_);
    *known = false;
    return false;
}
