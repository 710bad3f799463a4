// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/SimConfig.h"
#include "sim/SimShell.h"
#include "sim/V2Device.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <deque>

// Serves a SimShell on a pseudo-terminal: reads command lines ended by "\r", writes the
// replies (respecting their delays), applies lines from the control FIFO before each command,
// and logs every command line received. With a V2Device it speaks that binary protocol instead
// of the shell. Single-threaded around one poll loop.
class PtyServer {
public:
    PtyServer(SimShell &shell, const SimConfig &config, V2Device *v2 = nullptr);
    ~PtyServer();
    PtyServer(const PtyServer &) = delete;
    PtyServer &operator=(const PtyServer &) = delete;

    // Opens the terminal, the symlink, the control FIFO and the log. False with `error` set.
    bool open(QString *error);
    QString slavePath() const { return slavePath_; }
    // Serves until SIGTERM/SIGINT or a dropped line; returns the exit code.
    int run();

private:
    struct Chunk {
        QByteArray bytes;
        int64_t notBeforeMs = 0; // steady clock time before which nothing of it is written
        int64_t flood = 0;       // bytes still to flood instead of `bytes`; -1: endless
    };

    void readControl();
    // Control lines, then the end of a flood they asked for.
    void applyControl();
    void readTerminal();
    void answerPending();
    void answerBinary();
    bool dropNow() const { return v2_ ? v2_->dropNow() : shell_.dropNow(); }
    // A real board's line discipline: echoes and edits what has come; true with the line
    // when it is complete.
    bool takeBoardLine(QByteArray *line);
    // True when a whole command waits in the input.
    bool commandWaiting() const;
    void writeOutput();
    void logCommand(const QByteArray &line);
    int pollTimeoutMs(int64_t nowMs) const;
    // Bytes the line may carry now at --link-bytes-per-s (unlimited without it), and the
    // milliseconds until it may carry more.
    int64_t linkAllowance(int64_t nowUs);
    int linkWaitMs(int64_t nowUs) const;
    // Closes master and slave, as when the cable is pulled.
    void hangUp();
    void cleanUp();

    SimShell &shell_;
    SimConfig config_;
    V2Device *v2_ = nullptr;
    int master_ = -1;
    int slave_ = -1;
    int controlRead_ = -1;
    int controlKeep_ = -1; // our own writer, so the FIFO never reports end of file
    QString slavePath_;
    bool linkMade_ = false;
    bool fifoMade_ = false;
    QFile log_;
    QByteArray input_;
    QByteArray lineBuffer_; // a real board's line being typed
    bool flushInput_ = false;
    QByteArray controlInput_;
    std::deque<Chunk> output_;
    int64_t linkFreeAtUs_ = 0; // when the paced line has sent everything written so far
    bool dropping_ = false;
    int64_t dropDeadlineMs_ = 0;
    int64_t dropHardDeadlineMs_ = 0; // close by then even if the client never reads
};
