// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/remote/ScpiCommandSet.h"
#include "core/remote/ScpiErrorQueue.h"
#include "core/remote/ScpiLimits.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <deque>
#include <string>

class QTcpSocket;

// "127.0.0.1:40312" for a client's socket, an IPv4 client of a server on all networks too
// (not "::ffff:127.0.0.1:40312").
QString scpi_peer_text(const QTcpSocket &socket);

// One connected SCPI client: reads its lines (terminated by a line feed, a carriage return
// before it ignored), runs their commands in order through the command set, and writes each
// message's answers as one line (separated by ';'). A command that must wait for a sweep holds the
// commands after it; long answers are written as the client reads them. Any breach of the limits
// closes the client.
class ScpiSession : public QObject {
    Q_OBJECT
public:
    ScpiSession(QTcpSocket *socket, ScpiCommandSet &commands, const ScpiLimits &limits,
                QObject *parent = nullptr);
    ~ScpiSession() override;

    // "127.0.0.1:40312"
    QString peer() const { return peer_; }
    ScpiErrorQueue &errors() { return errors_; }
    // A command waits for the end of a sweep.
    bool isHeld() const { return held_; }
    // Runs what can run now (after a sweep ended, or output drained).
    void resume();
    // Closes the client, logging why (a warning unless it is the server's own end); `closed`
    // follows.
    void drop(const QString &why, bool warn = true);
    // Closes the client if its waiting output has not moved for stalledOutputMs.
    void checkStalled();

Q_SIGNALS:
    void held();
    void closed(ScpiSession *session);

private:
    void readInput();
    void process();
    // One line into commands; false (client closed) for binary junk.
    bool takeLine();
    // Writes more of the long answer under way; true when it is complete.
    bool pumpStream();
    void write(const QByteArray &bytes);
    void finished();

    QTcpSocket *socket_;
    ScpiCommandSet &commands_;
    const ScpiLimits limits_;
    QString peer_;
    ScpiErrorQueue errors_;
    QByteArray input_;
    QStringList lineCommands_;  // the commands of the line under way, not yet run
    ScpiCommandSet::Path path_; // the header path relative commands of the line continue
    ScpiReply stream_;          // the long answer under way
    size_t streamIndex_ = 0;
    std::string chunk_;
    QElapsedTimer lastOutputMove_;
    bool held_ = false;
    bool closing_ = false;
    bool ended_ = false;
    bool answeredInLine_ = false; // an answer of the program message under way was written
    bool processing_ = false;
};
