// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>

// A failure of the serial port itself: open, read, write or flush failed, or the device went away.
class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A small blocking serial port over POSIX termios (USB CDC ports and pseudo-terminals alike),
// opened at 115200 baud 8N1, raw, without flow control. Reads wait with poll(), so no thread
// other than the caller ever touches the port. Not thread-safe: callers hold serialLock, except
// for isOpen(), which may be asked from any thread.
class SerialPort {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr double DefaultTimeoutSeconds = 0.05;
    static constexpr int BaudRate = 115200;
    // The longest line readLine hands out: no line of the analyser's shell comes near it, and a
    // device that never ends its line cannot make us hold more.
    static constexpr int MaxLineBytes = 1 << 16;

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // Opens the device (closing any earlier one); throws SerialError with the system's reason,
    // and with accessHint() when the user may not open it.
    void open(const QString &name);
    // What a user who lacks the rights to an analyser's port can do about it.
    static QString accessHint();
    bool isOpen() const { return fd_.load() >= 0; }
    const QString &name() const { return name_; }
    void close();
    // From any thread, without serialLock: makes a wait in progress and every later use fail
    // at once, until the port is opened again. The owner still calls close().
    void interrupt();
    // From the owner, under serialLock: undoes interrupt(), so a last word can go out before
    // the port closes. True when the port was interrupted.
    bool resume();

    // From any thread, without serialLock and without reading: true when the device hung up
    // (a pulled USB cable, the other end of a pseudo-terminal gone).
    bool hungUp();

    // Read time-out in seconds: how long a read waits for the next byte.
    double timeout() const { return timeoutSeconds_; }
    void setTimeout(double seconds) { timeoutSeconds_ = seconds; }

    // Bytes up to and including the next LF, or whatever arrived before the read time-out passed
    // without more data (possibly nothing), or before `deadline`, or the first MaxLineBytes of
    // a longer line (its rest stays for the next read).
    QByteArray readLine(Clock::time_point deadline = Clock::time_point::max());
    // Whatever has arrived; when nothing has, waits until something comes or `deadline` passes
    // (then empty). Ignores the read time-out: the caller knows what it waits for.
    QByteArray readAvailable(Clock::time_point deadline);
    // Whatever has arrived, without waiting.
    QByteArray takeBuffered();
    // Puts bytes read too far back in front of what the next read hands out.
    void unread(const QByteArray &bytes) { pending_.prepend(bytes); }
    // Up to `count` bytes, waiting at most `timeLimitSeconds` in all.
    QByteArray read(int count, double timeLimitSeconds);
    // Writes every byte, waiting at most `timeLimitSeconds` for room in the output buffer.
    void write(const QByteArray &data, double timeLimitSeconds = 2.0);
    // Throw away what was received but not read / written but not sent. Prompts thrown away
    // are no longer owed.
    void discardInput();
    void discardOutput();

    // Bytes read from the device since it was opened (any thread may ask).
    quint64 bytesReceived() const { return received_.load(); }
    // The device's own failure text of the first failed read, write or flush since opening
    // ("read failed: Input/output error"); empty when none failed. Any thread.
    QString firstError() const;
    // Prompts the analyser still owes for commands whose replies nobody has read (a command
    // sent by VNA::writeSerial leaves one). Kept with the line, as it outlives any one driver;
    // reset when the port opens or closes.
    int owedPrompts() const { return owedPrompts_; }
    void setOwedPrompts(int count) { owedPrompts_ = std::max(0, count); }

private:
    int requireOpen() const;
    // Waits up to `waitSeconds` (never past `deadline`) for input and appends what came;
    // false when nothing came.
    bool fill(double waitSeconds, Clock::time_point deadline);
    [[noreturn]] void fail(const QString &what, int error) const;
    // Remembers the text as firstError (unless one is kept already) and throws it.
    [[noreturn]] void raise(const QString &text) const;

    std::atomic<int> fd_{-1};
    std::mutex fdLock_; // open, close and interrupt never overlap
    int wakeFd_ = -1;   // an eventfd that interrupt() makes readable, polled beside the device
    std::atomic<bool> interrupted_{false};
    QString name_;
    double timeoutSeconds_ = DefaultTimeoutSeconds;
    QByteArray pending_; // received, not yet handed out
    std::atomic<quint64> received_{0};
    mutable std::mutex errorLock_;
    mutable QString firstError_;
    int owedPrompts_ = 0;
};
