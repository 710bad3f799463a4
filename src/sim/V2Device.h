#pragma once

#include "sim/SimConfig.h"
#include "sim/SimShell.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>
#include <vector>

// A V2-class analyser's binary register protocol without any I/O: turns command bytes into
// timed answers. It measures the shell's device under test (with --raw and --noise as the
// shell does) continuously, point after point, at --scan-ms per 101 points, and queues each
// point as a 32-byte record for the FIFO.
class V2Device {
public:
    // Bytes to send, not before `atMs` (steady clock); `flood` bytes of noise first, -1: endless.
    struct Answer {
        QByteArray bytes;
        int64_t atMs = 0;
        int64_t flood = 0;
    };
    static constexpr int kMaxPoints = 1024;

    V2Device(SimShell &shell, const SimConfig &config);

    // True when `input` begins with a whole command.
    bool commandWaiting(const QByteArray &input) const;
    // Takes the first whole command off `input` and appends its answers; `drop` is set when
    // the line is to close after them. `logLine` receives a readable form of the command
    // (empty for a no-op). False when `input` holds no whole command.
    bool next(QByteArray &input, int64_t nowMs, std::vector<Answer> &answers, bool *drop,
              QByteArray *logLine);
    // A fault as given to --fault: drop-after:N, bad-checksum:N, stall[:N], flood[:N].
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
    // Answers an indication, a register read or a FIFO read.
    void answerFifo(int count, int64_t nowMs, std::vector<Answer> &answers);
    void write(uint8_t address, const QByteArray &value, int64_t nowMs);
    uint64_t reg(uint8_t address) const { return registers_.value(address, 0); }
    // Milliseconds per point.
    double pointMs() const { return shell_.scanMs() / 101.0; }
    void restart(int64_t nowMs);
    void clearFifo(int64_t nowMs);
    QByteArray record(int64_t sequence);

    SimShell &shell_;
    bool checksums_;
    QMap<uint8_t, uint64_t> registers_;
    int64_t sweepStartMs_ = 0;
    int64_t nextSequence_ = 0; // the next point to queue, counted from the sweep's restart
    int dropAfter_ = -1;
    int badChecksum_ = 0;
    int stall_ = 0;
    bool stallAlways_ = false;
    int64_t flood_ = 0;
    bool floodStop_ = false;
};
