// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <complex>
#include <cstdint>
#include <vector>

// The byte-level facts of the binary register protocol of V2-class analysers, shared by the
// driver and the simulator: command bytes, register addresses and the 32-byte FIFO record.
namespace v2 {

// Command opcodes.
constexpr char Nop = 0x00;
constexpr char Indicate = 0x0d;
constexpr char IndicateAnswer = '2';
constexpr char Read1 = 0x10, Read2 = 0x11, Read4 = 0x12, Read8 = 0x13;
constexpr char ReadFifo = 0x18;
constexpr char Write1 = 0x20, Write2 = 0x21, Write4 = 0x22, Write8 = 0x23;
constexpr char WriteFifo = 0x28;

// Register addresses.
constexpr uint8_t SweepStartHz = 0x00;
constexpr uint8_t SweepStepHz = 0x10;
constexpr uint8_t SweepPoints = 0x20;
constexpr uint8_t ValuesPerFrequency = 0x22;
constexpr uint8_t DataMode = 0x26;
constexpr uint8_t ValuesFifo = 0x30;
constexpr uint8_t Averaging = 0x40;
constexpr uint8_t TxPower = 0x42;
constexpr uint8_t DeviceId = 0xd0; // 12 bytes
constexpr uint8_t ScreenCapture = 0xee;
constexpr uint8_t DeviceVariant = 0xf0;
constexpr uint8_t ProtocolVersion = 0xf1;
constexpr uint8_t HardwareRevision = 0xf2;
constexpr uint8_t FirmwareMajor = 0xf3;
constexpr uint8_t FirmwareMinor = 0xf4;
constexpr int FirmwareMajorBootloader = 0xff;
constexpr int DeviceIdBytes = 12;
// What dataMode 2 does: the device leaves USB mode for its own screen and sweep.
constexpr int LeaveUsbMode = 2;

constexpr int RecordBytes = 32;
// The most records one FIFO read may ask for; 0 asks for the whole sweep (sweepPoints).
constexpr int MaxRecordsPerRead = 255;
constexpr int WholeSweep = 0;
// The run of no-ops that completes any half-received command before identification.
constexpr int NopRun = 8;

// One measured point as the device queues it.
struct Record {
    std::complex<double> fwd0, rev0, rev1;
    int index = 0;
};

// Checksum of newer firmware over bytes 0..30 of a record.
uint8_t checksum(const char *record);
// True when the record's byte 31 is its checksum, or bytes 26..31 are all zero (older
// firmware sends no checksum).
bool recordIntact(const char *record);
// The record's fields (no check).
Record parseRecord(const char *record);
// A record from integer readings; `withChecksum` false leaves byte 31 zero as older firmware.
QByteArray makeRecord(const int32_t fwd0[2], const int32_t rev0[2], const int32_t rev1[2],
                      uint16_t index, bool withChecksum);

// Little-endian bytes of a register value of `width` bytes.
QByteArray littleEndian(uint64_t value, int width);
// The value of up to 8 little-endian bytes.
uint64_t fromLittleEndian(const QByteArray &bytes);
// Command bytes: read a 1/2/4/8-byte register, write one, read `count` FIFO records (0: the
// whole sweep).
QByteArray readRegister(uint8_t address, int width);
QByteArray writeRegister(uint8_t address, uint64_t value, int width);
QByteArray readFifo(uint8_t address, int count);

// What is wrong with a record's frequency index as one sweep's records arrive in order: out of
// range, seen before, or not the one after `previous` (-1 before the first; a sweep read
// mid-way wraps around from points - 1 to 0). A gap means points were lost, as when the
// device's queue overflowed. `seen` (one flag a point) is updated.
enum class IndexFault { None, OutOfRange, Repeated, Gap };
IndexFault index_fault(int index, int previous, int points, std::vector<bool> &seen);

} // namespace v2
