// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/PtyServer.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

QString errno_text() { return QString::fromLocal8Bit(std::strerror(errno)); }

// How long a dropped line waits for the client to take the last reply before closing.
constexpr int64_t kDropGraceMs = 500;
constexpr int64_t kDropSettleMs = 50;
// Bytes of unanswered input kept, and the longest command line taken.
constexpr int kMaxInput = 1 << 20;
constexpr int kMaxLine = 4096;

// What a flood sends: printable ASCII without any line end or prompt, written a block at a
// time so an endless flood costs no memory.
const QByteArray &flood_block() {
    static const QByteArray block = [] {
        QByteArray b(1 << 16, 'x');
        for (int i = 0; i < b.size(); ++i)
            b[i] = char('A' + i % 26);
        return b;
    }();
    return block;
}

} // namespace

PtyServer::PtyServer(SimShell &shell, const SimConfig &config, V2Device *v2)
    : shell_(shell)
    , config_(config)
    , v2_(v2) {}

PtyServer::~PtyServer() { cleanUp(); }

bool PtyServer::open(QString *error) {
    auto fail = [error](const QString &message) {
        *error = message;
        return false;
    };
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        return fail(QStringLiteral("cannot open a pseudo-terminal: %1").arg(errno_text()));
    const char *name = ptsname(master_);
    if (!name)
        return fail(QStringLiteral("no pseudo-terminal name: %1").arg(errno_text()));
    slavePath_ = QString::fromLocal8Bit(name);
    // Holding the slave open keeps the master readable while clients come and go.
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        return fail(QStringLiteral("cannot open %1: %2").arg(slavePath_, errno_text()));
    termios tio{};
    if (tcgetattr(slave_, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B115200);
        cfsetospeed(&tio, B115200);
        tcsetattr(slave_, TCSANOW, &tio);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    if (!config_.linkPath.isEmpty()) {
        const QByteArray link = QFile::encodeName(config_.linkPath);
        struct stat st {};
        if (lstat(link.constData(), &st) == 0) {
            // Replace a stale link of an earlier run, never a real file.
            if (!S_ISLNK(st.st_mode))
                return fail(QStringLiteral("%1 exists and is not a symlink").arg(config_.linkPath));
            ::unlink(link.constData());
        }
        if (::symlink(name, link.constData()) != 0)
            return fail(QStringLiteral("cannot link %1: %2").arg(config_.linkPath, errno_text()));
        linkMade_ = true;
    }

    if (!config_.controlPath.isEmpty()) {
        const QByteArray fifo = QFile::encodeName(config_.controlPath);
        if (::mkfifo(fifo.constData(), 0600) != 0)
            return fail(
                QStringLiteral("cannot create FIFO %1: %2").arg(config_.controlPath, errno_text()));
        fifoMade_ = true;
        controlRead_ = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        controlKeep_ = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (controlRead_ < 0 || controlKeep_ < 0)
            return fail(
                QStringLiteral("cannot open FIFO %1: %2").arg(config_.controlPath, errno_text()));
    }

    if (!config_.logPath.isEmpty()) {
        log_.setFileName(config_.logPath);
        // Append to files; devices and pipes (/dev/null, a FIFO) cannot seek to their end.
        QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
        const QFileInfo info(config_.logPath);
        if (!info.exists() || info.isFile())
            mode |= QIODevice::Append;
        if (!log_.open(mode))
            return fail(
                QStringLiteral("cannot open log %1: %2").arg(config_.logPath, log_.errorString()));
    }
    return true;
}

void PtyServer::cleanUp() {
    hangUp();
    for (int *fd : {&controlRead_, &controlKeep_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (linkMade_) {
        // Remove the link only while it still points at our terminal.
        const QByteArray link = QFile::encodeName(config_.linkPath);
        if (QFileInfo(config_.linkPath).symLinkTarget() == slavePath_)
            ::unlink(link.constData());
        linkMade_ = false;
    }
    if (fifoMade_) {
        ::unlink(QFile::encodeName(config_.controlPath).constData());
        fifoMade_ = false;
    }
}

void PtyServer::hangUp() {
    for (int *fd : {&master_, &slave_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void PtyServer::logCommand(const QByteArray &line) {
    if (line.trimmed().isEmpty())
        return;
    if (log_.isOpen()) {
        log_.write(line + '\n');
    } else {
        std::fprintf(stderr, "> %s\n", line.constData());
        std::fflush(stderr);
    }
}

void PtyServer::readControl() {
    if (controlRead_ < 0)
        return;
    char buffer[1024];
    ssize_t n;
    while ((n = ::read(controlRead_, buffer, sizeof buffer)) > 0)
        controlInput_.append(buffer, int(n));
    int end;
    while ((end = controlInput_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(controlInput_.left(end)).trimmed();
        controlInput_.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        QString error;
        const bool ok = v2_ && v2_->ownsControl(line) ? v2_->control(line, &error)
                                                      : shell_.control(line, &error);
        if (!ok)
            std::fprintf(stderr, "vantrel-sim: control: %s\n", qPrintable(error));
    }
}

void PtyServer::applyControl() {
    readControl();
    const bool stopV2 = v2_ && v2_->takeFloodStop();
    if (!shell_.takeFloodStop() && !stopV2)
        return;
    for (Chunk &chunk : output_)
        chunk.flood = 0;
}

void PtyServer::readTerminal() {
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            // A full input buffer drops what comes on, as a serial line would.
            input_.append(buffer, int(std::min<ssize_t>(n, kMaxInput - input_.size())));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: all taken
    }
}

bool PtyServer::commandWaiting() const {
    if (v2_)
        return v2_->commandWaiting(input_);
    return shell_.echoesBytes() ? !input_.isEmpty() : input_.contains('\r');
}

bool PtyServer::takeBoardLine(QByteArray *line) {
    const bool fPublic = shell_.board()->profile().fPublic();
    QByteArray echo;
    bool complete = false;
    int i = 0;
    for (; i < input_.size() && !complete; ++i) {
        const auto c = static_cast<unsigned char>(input_[i]);
        if (c == '\r' || (fPublic && c == '\n')) {
            echo += "\r\n";
            complete = true;
        } else if (c == 0x08 || c == 0x7F) {
            if (!lineBuffer_.isEmpty()) {
                lineBuffer_.chop(1);
                echo += "\b \b";
            }
        } else if (c >= 0x20 && (!fPublic || c <= 0x7D) && lineBuffer_.size() < kMaxLine) {
            lineBuffer_ += char(c);
            echo += char(c);
        }
    }
    input_.remove(0, i);
    if (!echo.isEmpty())
        output_.push_back({echo, now_ms()});
    if (!complete)
        return false;
    *line = lineBuffer_;
    lineBuffer_.clear();
    // The F public firmware empties its input queue once a command has run.
    flushInput_ = fPublic;
    return true;
}

void PtyServer::answerBinary() {
    // One command at a time, as on the shell: the next waits until the answer is out.
    while (!dropping_ && output_.empty() && v2_->commandWaiting(input_)) {
        applyControl();
        if (v2_->dropNow()) {
            dropping_ = true;
            dropDeadlineMs_ = dropHardDeadlineMs_ = now_ms();
            return;
        }
        std::vector<V2Device::Answer> answers;
        bool drop = false;
        QByteArray logLine;
        const int64_t now = now_ms();
        v2_->next(input_, now, answers, &drop, &logLine);
        logCommand(logLine);
        for (V2Device::Answer &answer : answers)
            output_.push_back({std::move(answer.bytes), answer.atMs, answer.flood});
        if (drop) {
            dropping_ = true;
            dropDeadlineMs_ = 0; // set once the answer is written
            const int64_t last = output_.empty() ? now : output_.back().notBeforeMs;
            dropHardDeadlineMs_ = last + 4 * kDropGraceMs;
        }
    }
}

void PtyServer::answerPending() {
    if (v2_) {
        answerBinary();
        return;
    }
    // Like the real shell, one command at a time: the next waits until the reply is out.
    while (!dropping_ && output_.empty()) {
        QByteArray line;
        if (shell_.echoesBytes()) {
            // A real board echoes what it takes as it comes, and the line when it ends.
            if (!takeBoardLine(&line))
                return;
        } else {
            const int end = input_.indexOf('\r');
            if (end < 0) {
                if (input_.size() > kMaxLine)
                    input_.clear(); // no shell line is that long: noise on the line
                return;
            }
            line = input_.left(end);
            input_.remove(0, end + 1);
            line.replace('\n', QByteArray());
            // The shell ignores NUL bytes (a binary protocol's no-ops).
            line.replace('\0', QByteArray());
        }
        // Control lines written before this command must count for it.
        applyControl();
        if (dropNow()) {
            dropping_ = true;
            dropDeadlineMs_ = dropHardDeadlineMs_ = now_ms();
            return;
        }
        logCommand(line);
        const ShellReply reply = shell_.handle(line);
        const int64_t now = now_ms();
        output_.push_back({reply.echo, now});
        if (reply.floodBytes != 0)
            output_.push_back({QByteArray(), now, reply.floodBytes});
        output_.push_back({reply.body, now + reply.delayMs});
        if (reply.drop) {
            dropping_ = true;
            dropDeadlineMs_ = 0; // set once the reply is written
            dropHardDeadlineMs_ = now + reply.delayMs + 4 * kDropGraceMs;
        }
    }
}

// The most a paced line sends at once: a USB packet, or two milliseconds' worth, so a poll
// loop waking every millisecond keeps the rate.
int64_t burst_bytes(int64_t bytesPerS) { return std::max<int64_t>(64, bytesPerS / 500); }

int64_t PtyServer::linkAllowance(int64_t nowUs) {
    const int64_t rate = config_.linkBytesPerS;
    if (rate <= 0)
        return std::numeric_limits<int64_t>::max();
    const int64_t burstUs = burst_bytes(rate) * 1000000 / rate;
    linkFreeAtUs_ = std::max(linkFreeAtUs_, nowUs - burstUs);
    return (nowUs - linkFreeAtUs_) * rate / 1000000;
}

int PtyServer::linkWaitMs(int64_t nowUs) const {
    const int64_t rate = config_.linkBytesPerS;
    if (rate <= 0)
        return 0;
    const int64_t readyUs = linkFreeAtUs_ + burst_bytes(rate) * 1000000 / rate;
    return int(std::max<int64_t>(1, (readyUs - nowUs + 999) / 1000));
}

void PtyServer::writeOutput() {
    const int64_t now = now_ms();
    while (!output_.empty() && output_.front().notBeforeMs <= now) {
        Chunk &chunk = output_.front();
        const bool flooding = chunk.flood != 0;
        if (!flooding && chunk.bytes.isEmpty()) {
            output_.pop_front();
            continue;
        }
        const QByteArray &source = flooding ? flood_block() : chunk.bytes;
        int64_t size = source.size();
        if (chunk.flood > 0)
            size = std::min(size, chunk.flood);
        const int64_t nowUs = now_us();
        const int64_t allowed = std::min<int64_t>(size, linkAllowance(nowUs));
        if (allowed <= 0)
            return; // the line is busy; poll wakes us when it can carry more
        const ssize_t n = ::write(master_, source.constData(), size_t(allowed));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: the client has not read enough yet
        }
        if (config_.linkBytesPerS > 0)
            linkFreeAtUs_ += int64_t(n) * 1000000 / config_.linkBytesPerS;
        if (!flooding)
            chunk.bytes.remove(0, int(n));
        else if (chunk.flood > 0)
            chunk.flood -= n;
    }
    if (output_.empty() && flushInput_) {
        input_.clear();
        flushInput_ = false;
    }
    if (dropping_ && output_.empty() && dropDeadlineMs_ == 0)
        dropDeadlineMs_ = now + kDropGraceMs;
}

int PtyServer::pollTimeoutMs(int64_t nowMs) const {
    if (dropping_)
        return 10; // watch the client drain its input
    if (output_.empty())
        return -1; // input wakes us
    if (output_.front().notBeforeMs <= nowMs)
        // Room for the due output wakes us, or the paced line's next packet.
        return config_.linkBytesPerS > 0 ? linkWaitMs(now_us()) : -1;
    return int(output_.front().notBeforeMs - nowMs);
}

int PtyServer::run() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Signals are only let in while waiting in ppoll, so none is missed between checks.
    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGINT);

    if (dropNow()) {
        dropping_ = true;
        dropDeadlineMs_ = dropHardDeadlineMs_ = now_ms();
    }
    while (!g_stop) {
        if (dropping_) {
            int unread = 0;
            ioctl(slave_, FIONREAD, &unread);
            const int64_t now = now_ms();
            // The terminal hands written bytes on asynchronously: let them settle first.
            const bool written = output_.empty() && dropDeadlineMs_ > 0;
            const bool taken =
                written &&
                ((unread == 0 && now >= dropDeadlineMs_ - kDropGraceMs + kDropSettleMs) ||
                 now >= dropDeadlineMs_);
            if (taken || now >= dropHardDeadlineMs_) {
                std::fprintf(stderr, "vantrel-sim: line dropped\n");
                cleanUp();
                return 0;
            }
        }
        pollfd fds[2] = {{master_, POLLIN, 0}, {controlRead_, POLLIN, 0}};
        const int64_t now = now_ms();
        // Asking for room while the paced line is busy would only spin.
        if (!output_.empty() && output_.front().notBeforeMs <= now && linkAllowance(now_us()) > 0)
            fds[0].events |= POLLOUT;
        const int timeout = pollTimeoutMs(now);
        timespec ts{timeout / 1000, (timeout % 1000) * 1000000L};
        const int ready =
            ppoll(fds, controlRead_ >= 0 ? 2 : 1, timeout < 0 ? nullptr : &ts, &waiting);
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "vantrel-sim: poll failed: %s\n", std::strerror(errno));
            break;
        }
        if (controlRead_ >= 0 && (fds[1].revents & POLLIN))
            applyControl();
        if (!dropping_ && dropNow()) {
            dropping_ = true;
            dropDeadlineMs_ = dropHardDeadlineMs_ = now_ms();
        }
        if (fds[0].revents & POLLIN)
            readTerminal();
        // Answer queued commands one after another for as long as their replies go out.
        do {
            answerPending();
            writeOutput();
        } while (output_.empty() && !dropping_ && commandWaiting());
    }
    cleanUp();
    return 0;
}
