// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/remote/ScpiSession.h"

#include "core/log/Logging.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {
// Carries one client's conversation: bytes are checked and gathered, cut into lines, split into
// commands, and run in order, with answers written back as they arise. process() is the single
// loop behind all of this; new input, sent output and resume() each enter it, and it leaves when
// input runs out, output piles up or a command must wait. What is unfinished stays in the members,
// so the next entry carries on from there. Every ending goes through finished(), which gives up
// the socket and emits closed once.
const vlog::Logger logger("Vantrel.Remote");
// Points written per piece of a long answer.
constexpr size_t kPointsPerChunk = 2048;

// The cast matters where char is signed: byte 0xE9 would be -23 there, but as 233 it is caught by
// the upper bound. Line feed and carriage return count as junk here, and the caller exempts them.
bool isJunk(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u >= 0x7f;
}
} // namespace

QString scpi_peer_text(const QTcpSocket &socket) {
    QHostAddress address = socket.peerAddress();
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    if (v4)
        address = QHostAddress(ipv4);
    return QStringLiteral("%1:%2").arg(address.toString()).arg(socket.peerPort());
}

ScpiSession::ScpiSession(QTcpSocket *socket, ScpiCommandSet &commands, const ScpiLimits &limits,
                         QObject *parent)
    : QObject(parent)
    , socket_(socket)
    , commands_(commands)
    , limits_(limits) {
    socket_->setParent(this);
    peer_ = scpi_peer_text(*socket_);
    lastOutputMove_.start();
    connect(socket_, &QTcpSocket::readyRead, this, &ScpiSession::readInput);
    // Sent output proves that the client reads, so the stall clock restarts, and process() goes on
    // with whatever stopped at the high-water mark.
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        lastOutputMove_.start();
        process();
    });
    connect(socket_, &QTcpSocket::disconnected, this, &ScpiSession::finished);
}

ScpiSession::~ScpiSession() = default;

void ScpiSession::drop(const QString &why, bool warn) {
    if (closing_)
        return;
    const QString line = QStringLiteral("Closing SCPI client %1: %2").arg(peer_, why);
    if (warn)
        logger.warning(line);
    else
        logger.info(line);
    closing_ = true;
    input_.clear();
    lineCommands_.clear();
    stream_ = {};
    finished();
}

void ScpiSession::finished() {
    if (ended_)
        return;
    ended_ = true;
    closing_ = true;
    // socket_ is cleared and its signals are cut before abort(), so that the disconnect cannot
    // come back here and callers up the stack see that the socket is gone.
    QTcpSocket *socket = socket_;
    socket_ = nullptr;
    if (socket) {
        socket->disconnect(this);
        socket->abort();
    }
    Q_EMIT closed(this);
}

void ScpiSession::checkStalled() {
    // With nothing to send the clock keeps restarting, so a client that is merely idle is not
    // closed.
    if (!socket_ || socket_->bytesToWrite() == 0) {
        lastOutputMove_.start();
        return;
    }
    if (lastOutputMove_.elapsed() >= limits_.stalledOutputMs)
        drop(QStringLiteral("it read none of its answers for %1 s")
                 .arg(limits_.stalledOutputMs / 1000.0));
}

void ScpiSession::readInput() {
    if (!socket_)
        return;
    // Read everything, so a flood is seen even while the commands wait.
    while (socket_ && socket_->bytesAvailable() > 0) {
        // One byte above the limit is enough for a single read to show that the limit is passed.
        const QByteArray bytes = socket_->read(limits_.maxPendingInputBytes + 1);
        // Junk is refused as it comes, not once its line ends (it may never end).
        for (const char c : bytes)
            if (isJunk(c) && c != '\n' && c != '\r') {
                drop(QStringLiteral("bytes that are not SCPI text (0x%1)")
                         .arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')));
                return;
            }
        input_ += bytes;
        if (input_.size() > limits_.maxPendingInputBytes) {
            drop(QStringLiteral("more than %1 bytes of commands waiting")
                     .arg(limits_.maxPendingInputBytes));
            return;
        }
    }
    process();
}

void ScpiSession::resume() {
    held_ = false;
    process();
}

void ScpiSession::process() {
    // Answers written below can re-enter through bytesWritten; the loop carries on instead.
    if (processing_)
        return;
    processing_ = true;
    while (socket_ && !closing_) {
        // A long answer has to be finished before the next command runs, or later answers would
        // land in the middle of it.
        if (stream_.points && !pumpStream())
            break;
        if (socket_->bytesToWrite() > limits_.outputHighWaterBytes)
            break;
        if (lineCommands_.isEmpty()) {
            // The answers of one program message form one line, separated by ';'.
            if (answeredInLine_) {
                answeredInLine_ = false;
                write("\n");
                continue;
            }
            if (!takeLine())
                break;
            continue;
        }
        ScpiCommand command;
        ScpiCommandSet::Prepared prepared;
        if (!scpi_parse_command(lineCommands_.front(), &command)) {
            prepared.error = scpi_error::SyntaxError;
        } else {
            const ScpiCommandSet::Path pathBefore = path_;
            prepared = commands_.prepare(command, &path_);
            if (commands_.mustWait(prepared)) {
                // Prepared again when it runs: the path stays the one it continues.
                path_ = pathBefore;
                // The command stays at the front of lineCommands_, so resume() meets it again and
                // nothing behind it overtakes it.
                held_ = true;
                Q_EMIT held();
                break;
            }
        }
        lineCommands_.removeFirst();
        // A failed command only leaves an entry in the queue; the rest of its line still runs.
        if (prepared.error != 0) {
            errors_.push(prepared.error);
            continue;
        }
        ScpiReply reply = commands_.execute(prepared, errors_);
        if (!reply.hasLine && !reply.points)
            continue;
        if (answeredInLine_)
            write(";");
        answeredInLine_ = true;
        if (reply.hasLine)
            write(reply.line);
        if (reply.points) {
            stream_ = std::move(reply);
            streamIndex_ = 0;
        }
    }
    processing_ = false;
}

bool ScpiSession::takeLine() {
    const int end = input_.indexOf('\n');
    if (end < 0) {
        // Without this test an endless line could grow up to the larger limit on pending input.
        if (input_.size() > limits_.maxLineBytes)
            drop(QStringLiteral("a line longer than %1 bytes").arg(limits_.maxLineBytes));
        return false;
    }
    if (end > limits_.maxLineBytes) {
        drop(QStringLiteral("a line longer than %1 bytes").arg(limits_.maxLineBytes));
        return false;
    }
    QByteArray line = input_.left(end);
    input_.remove(0, end + 1);
    // Lines may end in CR LF or LF alone, so one carriage return at the end is dropped and any
    // other closes the client.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.contains('\r')) {
        drop(QStringLiteral("a carriage return inside a line"));
        return false;
    }
    lineCommands_ = scpi_split_message(QString::fromLatin1(line));
    // Each message starts at the root of the tree; relative headers do not reach back into the
    // line before.
    path_ = {};
    return true;
}

// Returns true once the whole list is written, false when output is full or the socket is gone.
// streamIndex_ keeps the place between calls: 5000 points go out as 0 to 2047, 2048 to 4095 and
// 4096 to 4999.
bool ScpiSession::pumpStream() {
    const DatapointList &points = *stream_.points;
    const bool values = stream_.stream == ScpiReply::Stream::Values;
    while (streamIndex_ < points.size()) {
        if (socket_->bytesToWrite() > limits_.outputHighWaterBytes)
            return false;
        chunk_.clear();
        const size_t end = std::min(points.size(), streamIndex_ + kPointsPerChunk);
        for (size_t i = streamIndex_; i < end; ++i) {
            // Tests the index in the whole list, not in the piece, so pieces join with a comma and
            // the answer does not begin with one.
            if (i > 0)
                chunk_ += ',';
            if (values) {
                scpi_append_number(chunk_, points[i].re);
                chunk_ += ',';
                scpi_append_number(chunk_, points[i].im);
            } else {
                chunk_ += std::to_string(points[i].freq);
            }
        }
        streamIndex_ = end;
        write(QByteArray::fromRawData(chunk_.data(), int(chunk_.size())));
        if (!socket_)
            return false;
    }
    stream_ = {};
    return true;
}

void ScpiSession::write(const QByteArray &bytes) {
    if (!socket_)
        return;
    // The stall time counts from when output starts to wait, not from the last answer sent, which
    // may be long ago.
    if (socket_->bytesToWrite() == 0)
        lastOutputMove_.start();
    socket_->write(bytes);
}
