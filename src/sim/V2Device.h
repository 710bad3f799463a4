// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/SimConfig.h"
#include "sim/SimShell.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

// A V2-class analyser's binary register protocol without any I/O: turns command bytes into
// timed answers, as the boards' firmware does. It measures the shell's device under test (with
// --raw and --noise as the shell does) continuously, point after point, at --scan-ms per 101
// points, and queues each point as a 32-byte record in a queue of 127 that drops the newest
// points when the host does not read. Registers are one byte array.
class V2Device {
public:
    // Bytes to send, not before `atMs` (steady clock); `flood` bytes of noise first, -1: endless.
    struct Answer {
        QByteArray bytes;
        int64_t atMs = 0;
        int64_t flood = 0;
    };
    // What tells the boards apart.
    struct Board {
        int revision = 2;          // register 0xf2
        int maxPoints = 1024;      // the sweep's cap (USB_POINTS_MAX)
        bool electronicCal = true; // a slow first pass after the sweep registers change
        int screenWidth = 320;
        int screenHeight = 240;
        bool bootloader = false; // firmware major 0xff, FIFO reads unanswered
    };
    static constexpr int kQueueRecords = 127;
    // The first pass after a write of 0x00, 0x10 or 0x20 takes this much longer a point.
    static constexpr double kFirstPassFactor = 1.8;

    // The board of a --model key ("v2", "v2plus4", "v2-bootloader").
    static Board boardFor(const QString &model);
    // The 96-bit unique ID (registers 0xd0..0xdb) of a board revision.
    static QByteArray deviceId(int revision);
    // The pixel at (x, y) of the screen the device sends: a fixed pattern with red, green, blue
    // and white corners, so a reader can check its decoding pixel for pixel.
    static uint16_t screenPixel(int x, int y, int width, int height);

    V2Device(SimShell &shell, const SimConfig &config);

    // True when `input` begins with a whole command.
    bool commandWaiting(const QByteArray &input) const;
    // Takes the first whole command off `input` and appends its answers; `drop` is set when
    // the line is to close after them. `logLine` receives a readable form of the command
    // (empty for a no-op). False when `input` holds no whole command.
    bool next(QByteArray &input, int64_t nowMs, std::vector<Answer> &answers, bool *drop,
              QByteArray *logLine);
    // A fault as given to --fault (see the help text).
    bool addFault(const QString &fault, QString *error);
    // True for a control line this model answers itself ("fault stall 1").
    bool ownsControl(const QString &line) const;
    bool control(const QString &line, QString *error);
    bool dropNow() const { return dropAfter_ == 0; }
    bool takeFloodStop() {
        const bool stop = floodStop_;
        floodStop_ = false;
        return stop;
    }

private:
    void answerFifo(uint8_t address, int count, int64_t nowMs, std::vector<Answer> &answers);
    void answerScreen(int64_t nowMs, std::vector<Answer> &answers);
    // Stores the bytes at `address` onwards and runs that register's action once.
    void write(uint8_t address, const QByteArray &value, int64_t nowMs, QByteArray *logLine);
    uint64_t reg(uint8_t address, int width) const;
    // The sweep's points (the raw register capped at the board's maximum) and records a
    // frequency (valuesPerFrequency, 0 as 1).
    int sweepPoints() const;
    int repeats() const;
    // Milliseconds per point at the usual pace.
    double pointMs() const { return shell_.scanMs() / 101.0; }
    // When the record `sequence` of the current sweep is measured, and how many are by `ms`.
    double measuredAtMs(int64_t sequence) const;
    int64_t measuredBy(double ms) const;
    void enterUsbMode(int64_t nowMs, QByteArray *logLine);
    void restart(int64_t nowMs, bool firstPass);
    // Queues what was measured up to `ms`, dropping the newest points once the queue is full.
    void advance(double ms);
    QByteArray record(int64_t sequence);

    SimShell &shell_;
    Board board_;
    bool checksums_;
    std::array<uint8_t, 256> registers_{};
    bool usbMode_ = false;
    double sweepStartMs_ = 0;
    bool slowPass_ = false;
    int64_t nextSequence_ = 0; // the next point to measure, counted from the sweep's restart
    std::deque<QByteArray> queue_;
    // Faults.
    int dropAfter_ = -1;
    int badChecksum_ = 0;
    int stall_ = 0;
    bool stallAlways_ = false;
    int64_t flood_ = 0;
    bool floodStop_ = false;
    int badIndex_ = 0;
    int repeatIndex_ = 0;
    int shortFifo_ = 0;
    int extraFifo_ = 0;
    int lagMs_ = 0;
    int shortScreen_ = 0;
    int screenWidthClaim_ = -1, screenHeightClaim_ = -1;
};
