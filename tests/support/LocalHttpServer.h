// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A tiny HTTP server on 127.0.0.1 for tests, served by the event loop of the thread it lives in.
// Each path has a prepared answer: a whole response, headers and then silence, or headers
// followed by an endless-looking stream (bounded by `streamBytes`). Unknown paths get a 404.
// Requests are read up to 16 KiB; the server only ever listens on the loopback address.
class LocalHttpServer : public QObject {
public:
    struct Response {
        QByteArray head;        // status line and headers, without the empty line
        QByteArray body;        // sent after the empty line
        bool stall = false;     // send the head, then nothing, keeping the connection open
        qint64 streamBytes = 0; // after the head, send this many bytes of filler
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    LocalHttpServer();
    ~LocalHttpServer() override;

    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:PORT/"
    QString baseUrl() const;

    void route(const QByteArray &path, const Response &response);
    // A whole answer with Content-Length and Connection: close.
    static Response answer(int status, const QByteArray &body,
                           const QByteArray &contentType = "application/json");

    QList<Request> requests() const { return requests_; }

private:
    void accept();
    void readRequest(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Response &response);

    QTcpServer server_;
    QHash<QByteArray, Response> routes_;
    QList<Request> requests_;
    QHash<QTcpSocket *, QByteArray> pending_;
};
