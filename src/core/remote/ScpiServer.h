// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/remote/ScpiCommandSet.h"
#include "core/remote/ScpiLimits.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

class QTcpServer;
class ScpiInstrument;
class ScpiSession;

// Remote control: a SCPI server on a TCP socket (the instruments' usual port 5025) that test
// scripts and instrument libraries (PyVISA's TCPIP::host::port::SOCKET) drive. It listens only
// on the address it is given (127.0.0.1 unless the user chose all networks), serves at most
// `limits.maxClients` clients and closes any client that goes beyond a limit. Used by the
// window and by vantrel-cli serve; runs on the thread that owns the instrument.
class ScpiServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 5025;

    explicit ScpiServer(ScpiInstrument &instrument, const ScpiLimits &limits = {},
                        QObject *parent = nullptr);
    ~ScpiServer() override;

    // Starts listening (closing what it served before); false with errorString() when the
    // address cannot be had (port taken, address not of this computer).
    bool listen(const QHostAddress &address, quint16 port);
    // Stops listening and closes every client.
    void close();
    bool isListening() const;
    QString errorString() const { return error_; }
    QHostAddress address() const;
    quint16 port() const;
    int clientCount() const { return sessions_.size(); }
    // "127.0.0.1:40312" for each client, in the order they came.
    QStringList clients() const;

Q_SIGNALS:
    void listeningChanged(bool listening);
    void clientsChanged(int count);

private:
    void accept();
    void sessionClosed(ScpiSession *session);
    void resumeHeld();
    void sweepFailed(const QString &message, bool fatal);
    void checkSessions();

    ScpiInstrument &instrument_;
    ScpiCommandSet commands_;
    const ScpiLimits limits_;
    QTcpServer *server_ = nullptr;
    QList<ScpiSession *> sessions_;
    QString error_;
    // While a command waits: looks whether the sweep has ended (a refused sweep ends without
    // the signal the instrument sends otherwise).
    QTimer heldPoll_;
    // Looks for clients whose output does not move.
    QTimer stallCheck_;
};
