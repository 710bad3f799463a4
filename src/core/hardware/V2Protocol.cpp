// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/V2Protocol.h"

#include <algorithm>

namespace v2 {

namespace {

// Joins the bytes as unsigned, from p[3] down to p[0], and converts to signed only at the end: ff
// ff ff ff gives -1.
int32_t int32At(const char *p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(p[i]);
    return int32_t(v);
}

void putInt32(char *p, int32_t value) {
    const auto v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        p[i] = char(uint8_t(v >> (8 * i)));
}

} // namespace

// Each step mixes the running value with its own shifted copy, so a byte's position counts as well
// as its value: a first byte of 0 turns 0x46 into 0xcb. Byte 31 is left out because it holds the
// result.
uint8_t checksum(const char *record) {
    uint8_t c = 0x46;
    for (int i = 0; i < RecordBytes - 1; ++i)
        c = uint8_t((c ^ uint8_t((c << 1) | 1)) ^ uint8_t(record[i]));
    return c;
}

bool recordIntact(const char *record) {
    if (uint8_t(record[31]) == checksum(record))
        return true;
    // A zero byte 31 alone is not enough here: one non-zero byte among 26..30 rejects the record.
    return std::all_of(record + 26, record + 32, [](char b) { return b == 0; });
}

Record parseRecord(const char *record) {
    Record r;
    r.fwd0 = {double(int32At(record)), double(int32At(record + 4))};
    r.rev0 = {double(int32At(record + 8)), double(int32At(record + 12))};
    r.rev1 = {double(int32At(record + 16)), double(int32At(record + 20))};
    // The casts stop a byte above 0x7f from sign-extending into the index; bytes 2c 01 give 300.
    r.index = int(uint8_t(record[24]) | uint8_t(record[25]) << 8);
    return r;
}

QByteArray makeRecord(const int32_t fwd0[2], const int32_t rev0[2], const int32_t rev1[2],
                      uint16_t index, bool withChecksum) {
    char p[RecordBytes] = {};
    const int32_t *fields[3] = {fwd0, rev0, rev1};
    for (int f = 0; f < 3; ++f) {
        putInt32(p + 8 * f, fields[f][0]);
        putInt32(p + 8 * f + 4, fields[f][1]);
    }
    p[24] = char(index & 0xff);
    p[25] = char(index >> 8);
    // Comes last, as the sum covers the fields and index stored above.
    if (withChecksum)
        p[31] = char(checksum(p));
    return QByteArray(p, RecordBytes);
}

QByteArray littleEndian(uint64_t value, int width) {
    char bytes[8] = {};
    // Keeps the loop inside `bytes` and the shift below 64. A value too big for its width loses
    // its high bytes: 0x12345 in 2 bytes becomes 45 23.
    width = std::clamp(width, 0, 8);
    for (int i = 0; i < width; ++i)
        bytes[i] = char(uint8_t(value >> (8 * i)));
    return QByteArray(bytes, width);
}

uint64_t fromLittleEndian(const QByteArray &bytes) {
    uint64_t v = 0;
    // Starts at the most significant byte; bytes past the eighth are ignored and an empty array
    // gives 0.
    for (int i = std::min(8, int(bytes.size())) - 1; i >= 0; --i)
        v = v << 8 | uint8_t(bytes[i]);
    return v;
}

namespace {
// 0 for 1 byte, 1 for 2, 2 for 4, 3 for 8.
char widthCode(int width) { return width >= 8 ? 3 : width >= 4 ? 2 : width >= 2 ? 1 : 0; }
} // namespace

QByteArray readRegister(uint8_t address, int width) {
    QByteArray out;
    // Relies on the four read opcodes being consecutive: width 4 adds 2 to 0x10, which is Read4.
    out += char(Read1 + widthCode(width));
    out += char(address);
    return out;
}

QByteArray writeRegister(uint8_t address, uint64_t value, int width) {
    QByteArray out;
    out += char(Write1 + widthCode(width));
    out += char(address);
    out += littleEndian(value, width);
    return out;
}

QByteArray readFifo(uint8_t address, int count) {
    QByteArray out;
    out += ReadFifo;
    out += char(address);
    // Unclamped, 256 would wrap to 0 and ask for the whole sweep; a negative count does become 0.
    out += char(uint8_t(std::clamp(count, 0, MaxRecordsPerRead)));
    return out;
}

IndexFault index_fault(int index, int previous, int points, std::vector<bool> &seen) {
    // Must precede the lookups in `seen`, which may be shorter than `points`.
    if (index < 0 || index >= points || size_t(index) >= seen.size())
        return IndexFault::OutOfRange;
    if (seen[size_t(index)])
        return IndexFault::Repeated;
    // Marked before the gap test, so a record that arrives after a gap still counts as seen.
    seen[size_t(index)] = true;
    // With 101 points, 0 after 100 is in order and 7 after 5 is a gap. A `previous` of -1 lets the
    // sweep begin at any index.
    if (previous >= 0 && index != (previous + 1) % points)
        return IndexFault::Gap;
    return IndexFault::None;
}

} // namespace v2
