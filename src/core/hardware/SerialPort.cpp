// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/SerialPort.h"

#include "core/hardware/PromptCounter.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = SerialPort::Clock;

// Milliseconds for poll(): the smaller of `waitSeconds` and the time left before `deadline`,
// rounded up so a short wait still waits.
int pollMillis(double waitSeconds, Clock::time_point deadline) {
    // A negative timeout would make poll() wait without end, so a negative wait counts as zero.
    auto wait = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(0.0, waitSeconds)));
    const auto now = Clock::now();
    // Clock::time_point::max() stands for no deadline; one already past leaves a wait of zero.
    if (deadline != Clock::time_point::max())
        wait = std::min(wait, std::max(Clock::duration::zero(), deadline - now));
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    // 1 microsecond becomes 1 ms and 1001 become 2 ms. Rounding down would turn the last fraction
    // of a millisecond into a busy loop.
    return int((micros + 999) / 1000);
}

} // namespace

// close() leaves the wake descriptor alone, so that it serves again after the next open(); it goes
// only here.
SerialPort::~SerialPort() {
    close();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

// Works on a local descriptor until the line is set up and stores it in fd_ as the last step. A
// failure before that throws and leaves the port closed.
void SerialPort::open(const QString &name) {
    close();
    const QByteArray path = name.toLocal8Bit();
    // O_NONBLOCK makes reads and writes return at once, so all waiting is done in poll() with a
    // time limit. O_NOCTTY keeps the device from becoming the process's controlling terminal.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            raise(QStringLiteral("could not open port %1: %2. %3")
                      .arg(name, QString::fromLocal8Bit(std::strerror(error)), accessHint()));
        fail(QStringLiteral("could not open port %1").arg(name), error);
    }

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        // The error is saved first because ::close() may change errno. The descriptor has to be
        // closed here, as fail() throws and fd_ does not know it yet.
        const int error = errno;
        ::close(fd);
        fail(QStringLiteral("could not configure port %1").arg(name), error);
    }
    ::cfmakeraw(&tio);
    // Eight data bits, no parity, one stop bit and no hardware flow control; CLOCAL ignores the
    // modem lines.
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // cfmakeraw() clears IXON only. With the others off too, the XON and XOFF byte values in
    // binary replies are plain data.
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int error = errno;
        ::close(fd);
        fail(QStringLiteral("could not configure port %1").arg(name), error);
    }
    pending_.clear();
    owedPrompts_ = 0;
    name_ = name;
    received_ = 0;
    {
        std::lock_guard<std::mutex> lock(errorLock_);
        // The first error is forgotten here and not in close(), so it can still be asked for after
        // the port has been closed.
        firstError_.clear();
    }
    std::lock_guard<std::mutex> lock(fdLock_);
    if (wakeFd_ < 0)
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Each read takes the event counter and resets it to zero; the next finds nothing and ends the
    // loop. This and the flag are cleared before fd_ is set, so an interrupt of the previous
    // connection does not stop the new one.
    uint64_t stale = 0;
    while (wakeFd_ >= 0 && ::read(wakeFd_, &stale, sizeof stale) > 0) {
    }
    interrupted_ = false;
    fd_.store(fd);
}

QString SerialPort::accessHint() {
    return QStringLiteral("This user may not use the port: install Vantrel's package (its udev "
                          "rule gives the logged-in user the analyser's port), or join the "
                          "dialout group (sudo usermod -aG dialout $USER) and log in again.");
}

void SerialPort::close() {
    {
        std::lock_guard<std::mutex> lock(fdLock_);
        // Swapped out and closed under fdLock_, so interrupt() and hungUp(), which take the same
        // lock, cannot use a descriptor number that has been closed and perhaps given out again.
        const int fd = fd_.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }
    pending_.clear();
    owedPrompts_ = 0;
}

// Wakes a fill() that is waiting in poll() and makes later calls throw through requireOpen() until
// resume() or a new open(). With no port open it does nothing, and nothing is remembered.
void SerialPort::interrupt() {
    std::lock_guard<std::mutex> lock(fdLock_);
    if (fd_.load() < 0 || wakeFd_ < 0)
        return;
    // Set before the write, so whoever wakes from poll() finds the flag already there.
    interrupted_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

// Empties the wake counter along with the flag; left readable, it would end each later poll() at
// once. Returns whether an interrupt was pending.
bool SerialPort::resume() {
    std::lock_guard<std::mutex> lock(fdLock_);
    uint64_t stale = 0;
    while (wakeFd_ >= 0 && ::read(wakeFd_, &stale, sizeof stale) > 0) {
    }
    return interrupted_.exchange(false);
}

bool SerialPort::hungUp() {
    std::lock_guard<std::mutex> lock(fdLock_);
    const int fd = fd_.load();
    if (fd < 0)
        return false;
    // No events asked for: hang-up and errors are reported all the same, nothing is read.
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// These two errors are thrown directly and not through raise(), so they do not take the place of
// the first error.
int SerialPort::requireOpen() const {
    const int fd = fd_.load();
    if (fd < 0)
        throw SerialError("Attempting to use a port that is not open");
    if (interrupted_)
        throw SerialError("the port was interrupted");
    return fd;
}

void SerialPort::fail(const QString &what, int error) const {
    raise(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error))));
}

void SerialPort::raise(const QString &text) const {
    {
        std::lock_guard<std::mutex> lock(errorLock_);
        // The first failure is the cause; what fails after it (the write of a clean-up
        // command on the dead line) only follows from it.
        if (firstError_.isEmpty())
            firstError_ = text;
    }
    throw SerialError(text.toStdString());
}

QString SerialPort::firstError() const {
    std::lock_guard<std::mutex> lock(errorLock_);
    return firstError_;
}

// Appends at most 4096 bytes to pending_ and returns true as soon as some came, false when the
// wait or the deadline ran out; anything else throws. A retry starts `waitSeconds` afresh, but the
// deadline still holds.
bool SerialPort::fill(double waitSeconds, Clock::time_point deadline) {
    const int fd = requireOpen();
    for (;;) {
        if (Clock::now() >= deadline)
            return false;
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const pollfd &p = fds[0];
        const int ready = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, pollMillis(waitSeconds, deadline));
        // Looked at before the results of poll(), so an interrupt wins over data that arrived with
        // it.
        if (interrupted_)
            throw SerialError("the port was interrupted");
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("read failed"), errno);
        }
        if (ready == 0)
            return false;
        if (p.revents & POLLNVAL)
            raise(QStringLiteral("read failed: port closed"));
        char buffer[4096];
        // Tried even when poll() reports a hang-up, so bytes that came before it are still
        // delivered.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            pending_.append(buffer, int(n));
            received_ += quint64(n);
            return true;
        }
        if (n == 0)
            raise(QStringLiteral("read failed: device disconnected (end of input)"));
        if (errno == EINTR)
            continue;
        // Nothing to read and no hang-up: the wake-up was for nothing, so wait again. With a
        // hang-up the same errno means the device is gone.
        if (errno == EAGAIN && !(p.revents & (POLLHUP | POLLERR)))
            continue;
        if (errno == EAGAIN)
            raise(QStringLiteral("read failed: device disconnected"));
        fail(QStringLiteral("read failed"), errno);
    }
}

// Returns a line with its LF. When the time runs out it returns what has come so far, perhaps
// nothing, and the missing LF tells the caller so.
QByteArray SerialPort::readLine(Clock::time_point deadline) {
    requireOpen();
    int searchFrom = 0;
    for (;;) {
        const int lf = pending_.indexOf('\n', searchFrom);
        if (lf >= 0 || pending_.size() >= MaxLineBytes) {
            // An LF at index 9 gives a line of 10 bytes. A line longer than MaxLineBytes is handed
            // out in pieces of that size, the rest staying in pending_.
            const int size = lf >= 0 ? std::min(lf + 1, MaxLineBytes) : MaxLineBytes;
            QByteArray line = pending_.left(size);
            pending_.remove(0, size);
            return line;
        }
        // Bytes already searched hold no LF, so the next search starts at the new ones.
        searchFrom = pending_.size();
        // timeoutSeconds_ limits the silence between two pieces, the deadline the whole line.
        if (!fill(timeoutSeconds_, deadline)) {
            QByteArray line;
            line.swap(pending_);
            return line;
        }
    }
}

// Waits only when nothing is buffered, and then for one fill() at most; the result is empty when
// that brings nothing.
QByteArray SerialPort::readAvailable(Clock::time_point deadline) {
    requireOpen();
    if (pending_.isEmpty()) {
        const double left = deadline == Clock::time_point::max()
                                ? 3600.0
                                : std::chrono::duration<double>(deadline - Clock::now()).count();
        fill(left, deadline);
    }
    QByteArray out;
    out.swap(pending_);
    return out;
}

QByteArray SerialPort::takeBuffered() {
    requireOpen();
    // A device that never stops talking cannot keep us here: one poll per 4 kB, capped.
    constexpr int cap = 1 << 20;
    // Waits zero seconds, so it stops at the first moment without input. The last fill() may take
    // the total past the cap by up to 4095 bytes.
    while (pending_.size() < cap && fill(0.0, Clock::time_point::max())) {
    }
    QByteArray out;
    out.swap(pending_);
    return out;
}

// Returns fewer than `count` bytes when the time runs out; bytes beyond `count` stay buffered for
// the next read.
QByteArray SerialPort::read(int count, double timeLimitSeconds) {
    requireOpen();
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeLimitSeconds));
    while (pending_.size() < count && fill(timeLimitSeconds, deadline)) {
    }
    QByteArray out = pending_.left(count);
    pending_.remove(0, out.size());
    return out;
}

// The time limit covers the whole of `data`, however many partial writes it takes.
void SerialPort::write(const QByteArray &data, double timeLimitSeconds) {
    const int fd = requireOpen();
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeLimitSeconds));
    int done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            fail(QStringLiteral("write failed"), errno);
        // The output buffer is full: wait until it has room. Once the deadline is past, the wait
        // is zero, and a line still not ready ends in the timeout error.
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, pollMillis(timeLimitSeconds, deadline));
        if (ready < 0 && errno != EINTR)
            fail(QStringLiteral("write failed"), errno);
        if (ready == 0)
            raise(QStringLiteral("Write timeout"));
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            raise(QStringLiteral("write failed: device disconnected"));
    }
}

void SerialPort::discardInput() {
    const int fd = requireOpen();
    // The input is read out and not just flushed, so that the prompts in it can be taken off the
    // owed ones: with 2 owed and one "ch> " discarded, 1 remains.
    setOwedPrompts(owedPrompts_ - PromptCounter().feed(takeBuffered()));
    if (::tcflush(fd, TCIFLUSH) != 0)
        fail(QStringLiteral("could not discard input"), errno);
}

void SerialPort::discardOutput() {
    const int fd = requireOpen();
    // Drops the bytes that were written but not yet sent.
    if (::tcflush(fd, TCOFLUSH) != 0)
        fail(QStringLiteral("could not discard output"), errno);
}
