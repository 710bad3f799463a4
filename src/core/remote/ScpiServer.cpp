// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/remote/ScpiServer.h"

#include "core/log/Logging.h"
#include "core/remote/ScpiInstrument.h"
#include "core/remote/ScpiSession.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace {
// Accepts TCP clients and gives each admitted one its own session, while a single command set over
// one instrument serves them all. A session reports back when a command has to wait, and the
// server then resumes it from the sweep's end signal or from a short poll. It also reports when it
// ends, which takes it off the list. A second timer looks for clients that do not read their
// answers.
const vlog::Logger logger("Vantrel.Remote");
} // namespace

ScpiServer::ScpiServer(ScpiInstrument &instrument, const ScpiLimits &limits, QObject *parent)
    : QObject(parent)
    , instrument_(instrument)
    , commands_(instrument)
    , limits_(limits) {
    connect(&instrument_, &ScpiInstrument::sweepEnded, this, &ScpiServer::resumeHeld);
    connect(&instrument_, &ScpiInstrument::sweepFailed, this, &ScpiServer::sweepFailed);
    heldPoll_.setInterval(50);
    connect(&heldPoll_, &QTimer::timeout, this, &ScpiServer::resumeHeld);
    // A quarter of the stall limit, kept between 10 ms and 1 s: 10000 ms gives 2500, cut to 1000,
    // while 200 ms gives 50.
    stallCheck_.setInterval(std::max(10, std::min(1000, limits_.stalledOutputMs / 4)));
    connect(&stallCheck_, &QTimer::timeout, this, &ScpiServer::checkSessions);
}

ScpiServer::~ScpiServer() { close(); }

bool ScpiServer::listen(const QHostAddress &address, quint16 port) {
    close();
    error_.clear();
    server_ = new QTcpServer(this);
    // The clients beyond the limit are turned away one by one; the backlog stays small.
    server_->setMaxPendingConnections(limits_.maxClients);
    connect(server_, &QTcpServer::newConnection, this, &ScpiServer::accept);
    if (!server_->listen(address, port)) {
        // Copied before the server object is deleted, since errorString() has to answer
        // afterwards.
        error_ = server_->errorString();
        logger.warning(QStringLiteral("SCPI server cannot listen on %1 port %2: %3")
                           .arg(address.toString())
                           .arg(port)
                           .arg(error_));
        delete server_;
        server_ = nullptr;
        Q_EMIT listeningChanged(false);
        return false;
    }
    logger.info(QStringLiteral("SCPI server listening on %1 port %2")
                    .arg(server_->serverAddress().toString())
                    .arg(server_->serverPort()));
    stallCheck_.start();
    Q_EMIT listeningChanged(true);
    return true;
}

void ScpiServer::close() {
    const bool was = server_ != nullptr;
    for (ScpiSession *s : sessions_) {
        // The signals are cut first: drop() emits closed, and sessionClosed() would then remove
        // entries from the list this loop walks.
        s->disconnect(this);
        s->drop(QStringLiteral("the server stops"), false);
        s->deleteLater();
    }
    const bool hadClients = !sessions_.isEmpty();
    sessions_.clear();
    if (server_) {
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
        logger.info(QStringLiteral("SCPI server stopped"));
    }
    heldPoll_.stop();
    stallCheck_.stop();
    if (hadClients)
        Q_EMIT clientsChanged(0);
    if (was)
        Q_EMIT listeningChanged(false);
}

bool ScpiServer::isListening() const { return server_ && server_->isListening(); }

QHostAddress ScpiServer::address() const {
    return server_ ? server_->serverAddress() : QHostAddress();
}

quint16 ScpiServer::port() const { return server_ ? server_->serverPort() : 0; }

QStringList ScpiServer::clients() const {
    QStringList peers;
    for (const ScpiSession *s : sessions_)
        peers << s->peer();
    return peers;
}

void ScpiServer::accept() {
    // One newConnection can stand for several waiting sockets. server_ is tested each time because
    // a slot on clientsChanged may call close().
    while (server_ && server_->hasPendingConnections()) {
        QTcpSocket *socket = server_->nextPendingConnection();
        if (sessions_.size() >= limits_.maxClients) {
            logger.warning(QStringLiteral("SCPI client %1 refused: %2 clients are connected")
                               .arg(scpi_peer_text(*socket))
                               .arg(sessions_.size()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *session = new ScpiSession(socket, commands_, limits_, this);
        connect(session, &ScpiSession::held, this, [this] { heldPoll_.start(); });
        connect(session, &ScpiSession::closed, this, &ScpiServer::sessionClosed);
        sessions_ << session;
        logger.info(QStringLiteral("SCPI client %1 connected").arg(session->peer()));
        Q_EMIT clientsChanged(sessions_.size());
    }
}

void ScpiServer::sessionClosed(ScpiSession *session) {
    // A session that is no longer listed has been counted out already, so it is not logged or
    // signalled twice.
    if (!sessions_.removeOne(session))
        return;
    logger.info(QStringLiteral("SCPI client %1 disconnected").arg(session->peer()));
    // closed is emitted from inside the session, whose functions are still on the stack, so
    // deletion has to wait for the event loop.
    session->deleteLater();
    Q_EMIT clientsChanged(sessions_.size());
}

void ScpiServer::resumeHeld() {
    bool stillHeld = false;
    // A session may close while it runs its commands: walk a copy.
    const QList<ScpiSession *> sessions = sessions_;
    for (ScpiSession *s : sessions) {
        if (!sessions_.contains(s) || !s->isHeld())
            continue;
        s->resume();
        // Read after resume(), because the session is held again when the sweep still runs or a
        // later command must wait for a new one.
        stillHeld = stillHeld || s->isHeld();
    }
    if (!stillHeld)
        heldPoll_.stop();
}

// Each connected client gets the error in its own queue, not just the one that started the sweep.
// A lost port is filed as -240, other failures as -200.
void ScpiServer::sweepFailed(const QString &message, bool fatal) {
    for (ScpiSession *s : qAsConst(sessions_))
        s->errors().push(fatal ? scpi_error::HardwareError : scpi_error::ExecutionError, message);
}

void ScpiServer::checkSessions() {
    // checkStalled() can drop a session, which takes it off sessions_ at once, so the loop walks a
    // copy.
    const QList<ScpiSession *> sessions = sessions_;
    for (ScpiSession *s : sessions)
        if (sessions_.contains(s))
            s->checkStalled();
}
