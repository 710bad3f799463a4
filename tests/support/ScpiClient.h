// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A SCPI client for tests: a QTcpSocket on 127.0.0.1 driven with the event loop running, so a
// server in the same thread answers meanwhile.
#include "Wait.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

class ScpiClient {
public:
    explicit ScpiClient(quint16 port, qint64 readBufferBytes = 0) {
        if (readBufferBytes > 0)
            socket.setReadBufferSize(readBufferBytes);
        socket.connectToHost(QHostAddress::LocalHost, port);
        // Connected, or turned away at once.
        waitFor(
            [&] {
                const auto state = socket.state();
                return state == QAbstractSocket::ConnectedState ||
                       state == QAbstractSocket::UnconnectedState;
            },
            5000);
    }
    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes) {
        socket.write(bytes);
        socket.flush();
    }
    // The next answer line without its line feed; empty after `ms` without one.
    QByteArray line(qint64 ms = 30000) {
        if (!waitFor([&] { return socket.canReadLine(); }, ms))
            return {};
        QByteArray l = socket.readLine();
        l.chop(1);
        return l;
    }
    QByteArray query(const QByteArray &command, qint64 ms = 30000) {
        send(command + '\n');
        return line(ms);
    }
    // The server closed this connection within `ms`.
    bool closedByServer(qint64 ms = 5000) {
        return waitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }

    QTcpSocket socket;
};
