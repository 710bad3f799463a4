#pragma once

#include <QByteArray>
#include <QString>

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

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // Opens the device (closing any earlier one); throws SerialError with the system's reason.
    void open(const QString &name);
    bool isOpen() const { return fd_.load() >= 0; }
    const QString &name() const { return name_; }
    void close();
    // From any thread, without serialLock: makes the exchange in progress and every later use
    // fail within one read time-out (the device is swapped for /dev/null under the same
    // descriptor, so no other file can take its number). The owner still calls close().
    void interrupt();

    // Read time-out in seconds: how long a read waits for the next byte.
    double timeout() const { return timeoutSeconds_; }
    void setTimeout(double seconds) { timeoutSeconds_ = seconds; }

    // Bytes up to and including the next LF, or whatever arrived before the read time-out passed
    // without more data (possibly nothing), or before `deadline`.
    QByteArray readLine(Clock::time_point deadline = Clock::time_point::max());
    // Up to `count` bytes, waiting at most `timeLimitSeconds` in all.
    QByteArray read(int count, double timeLimitSeconds);
    // Writes every byte, waiting at most `timeLimitSeconds` for room in the output buffer.
    void write(const QByteArray &data, double timeLimitSeconds = 2.0);
    // Throw away what was received but not read / written but not sent.
    void discardInput();
    void discardOutput();

    // Bytes read from the device since it was opened (any thread may ask).
    quint64 bytesReceived() const { return received_.load(); }
    // The device's own failure text of the last failed read, write or flush since opening
    // ("read failed: [Errno 5] Input/output error"); empty when none failed. Any thread.
    QString lastError() const;

private:
    int requireOpen() const;
    // Waits up to `waitSeconds` (never past `deadline`) for input and appends what came;
    // false when nothing came.
    bool fill(double waitSeconds, Clock::time_point deadline);
    [[noreturn]] void fail(const QString &what, int error) const;
    // Remembers the text as lastError and throws it.
    [[noreturn]] void raise(const QString &text) const;

    std::atomic<int> fd_{-1};
    std::mutex fdLock_; // open, close and interrupt never overlap
    QString name_;
    double timeoutSeconds_ = DefaultTimeoutSeconds;
    QByteArray pending_; // received, not yet handed out
    std::atomic<quint64> received_{0};
    mutable std::mutex errorLock_;
    mutable QString lastError_;
};
