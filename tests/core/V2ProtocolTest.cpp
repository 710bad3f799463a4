// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/V2Protocol.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Tests the V2 record and command encodings, and the check on record indices, against expected
// values written out here. sampleRecord builds one record with large, negative and extreme fields;
// the tests parse it back, damage copies of it and compare its last byte with a sum recomputed by
// checksumByRule. Commands are compared with literal bytes, and index sequences are fed in one by
// one with the state a caller carries between records.
QByteArray sampleRecord(uint16_t index, bool withChecksum) {
    const int32_t fwd0[2] = {1000000000, -5};
    const int32_t rev0[2] = {-123456789, 987654321};
    // The smallest int32 is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied.
    const int32_t rev1[2] = {42, -2147483647 - 1};
    return v2::makeRecord(fwd0, rev0, rev1, index, withChecksum);
}

// The checksum computed by hand from the rule: c = 0x46, then c = (c ^ ((c << 1) | 1)) ^ byte.
uint8_t checksumByRule(const QByteArray &record) {
    // The sum covers bytes 0 to 30, as byte 31 holds the sum itself. The mask drops what the shift
    // pushes past eight bits: a first byte of 0x00 turns 0x46 into 0x46 ^ 0x8d = 0xcb.
    unsigned c = 0x46;
    for (int i = 0; i < 31; ++i)
        c = ((c ^ ((c << 1) | 1)) ^ uint8_t(record[i])) & 0xff;
    return uint8_t(c);
}

} // namespace

TEST(V2Protocol, RecordFieldsRoundTrip) {
    // 513 is 0x0201, so its two bytes differ and a swapped order would show at offsets 24 and 25.
    const QByteArray bytes = sampleRecord(513, true);
    ASSERT_EQ(bytes.size(), v2::RecordBytes);
    const v2::Record r = v2::parseRecord(bytes.constData());
    EXPECT_EQ(r.fwd0, std::complex<double>(1e9, -5));
    EXPECT_EQ(r.rev0, std::complex<double>(-123456789, 987654321));
    EXPECT_EQ(r.rev1, std::complex<double>(42, -2147483648.0));
    EXPECT_EQ(r.index, 513);
    EXPECT_EQ(uint8_t(bytes[24]), 0x01); // little-endian index
    EXPECT_EQ(uint8_t(bytes[25]), 0x02);
}

TEST(V2Protocol, ChecksumAndOlderFirmware) {
    const QByteArray newer = sampleRecord(7, true);
    EXPECT_EQ(uint8_t(newer[31]), checksumByRule(newer));
    QByteArray older = sampleRecord(7, false);
    EXPECT_EQ(older[31], '\0');
    struct Case {
        const char *name;
        QByteArray record;
        bool intact;
    };
    QByteArray flipped = newer;
    // The stored sum in byte 31 stays as it was, so it no longer matches the data.
    flipped[3] = char(flipped[3] ^ 1);
    QByteArray reserved = older;
    reserved[28] = 1;
    QByteArray wrongSum = newer;
    wrongSum[31] = char(wrongSum[31] + 1);
    const Case cases[] = {
        {"newer firmware", newer, true},
        {"older firmware, all zeros at 26..31", older, true},
        {"a flipped data bit", flipped, false},
        {"reserved byte set without checksum", reserved, false},
        {"wrong checksum", wrongSum, false},
        {"flood bytes", QByteArray(32, 'A'), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(v2::recordIntact(c.record.constData()), c.intact) << c.name;
}

TEST(V2Protocol, CommandBytes) {
    EXPECT_EQ(v2::readRegister(v2::DeviceVariant, 1), QByteArray::fromHex("10f0"));
    EXPECT_EQ(v2::readRegister(v2::SweepPoints, 2), QByteArray::fromHex("1120"));
    EXPECT_EQ(v2::readRegister(v2::SweepStartHz, 8), QByteArray::fromHex("1300"));
    EXPECT_EQ(v2::writeRegister(v2::SweepStartHz, 1000000, 8),
              QByteArray::fromHex("230040420f0000000000"));
    EXPECT_EQ(v2::writeRegister(v2::SweepPoints, 1024, 2), QByteArray::fromHex("21200004"));
    EXPECT_EQ(v2::writeRegister(v2::ValuesFifo, 0, 1), QByteArray::fromHex("203000"));
    // The count takes one byte: 255 goes out as ff, 1000 is capped to ff too, and WholeSweep
    // becomes 00.
    EXPECT_EQ(v2::readFifo(v2::ValuesFifo, 255), QByteArray::fromHex("1830ff"));
    EXPECT_EQ(v2::readFifo(v2::ValuesFifo, 1000), QByteArray::fromHex("1830ff"));
    EXPECT_EQ(v2::readFifo(v2::ValuesFifo, v2::WholeSweep), QByteArray::fromHex("183000"));
    EXPECT_EQ(v2::fromLittleEndian(QByteArray::fromHex("40420f0000000000")), 1000000u);
}

// A sweep that started mid-way wraps around; anything but one record per index is refused.
TEST(V2Protocol, IndexFaults) {
    using F = v2::IndexFault;
    struct Case {
        const char *name;
        std::vector<int> indices;
        F fault; // of the last index
    };
    const Case cases[] = {
        {"in order", {0, 1, 2, 3, 4}, F::None}, {"wrapped", {3, 4, 0, 1, 2}, F::None},
        {"repeated", {0, 1, 1}, F::Repeated},   {"out of range", {0, 1, 5}, F::OutOfRange},
        {"negative", {-1}, F::OutOfRange},      {"the queue dropped points", {0, 1, 2, 4}, F::Gap},
        {"backwards", {2, 1}, F::Gap},
    };
    for (const Case &c : cases) {
        std::vector<bool> seen(5, false);
        // -1 means no record yet, which lets the wrapped case begin at 3 without a gap.
        int previous = -1;
        F last = F::None;
        for (size_t i = 0; i < c.indices.size(); ++i) {
            last = v2::index_fault(c.indices[i], previous, 5, seen);
            if (i + 1 < c.indices.size()) {
                ASSERT_EQ(last, F::None) << c.name << " at " << i;
            }
            previous = c.indices[i];
        }
        EXPECT_EQ(last, c.fault) << c.name;
    }
}
