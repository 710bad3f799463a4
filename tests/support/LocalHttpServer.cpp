// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

namespace {
// A small HTTP server on the loopback address that answers from a table of prepared responses.
// Each connection has a buffer in pending_ that grows until the blank line after the headers
// arrives; the request is then recorded and its path looked up. Routes have to be set before the
// client asks for them, and everything runs on the event loop through socket signals.
constexpr int kMaxRequestBytes = 16 * 1024;
constexpr int kChunkBytes = 16 * 1024;

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

LocalHttpServer::LocalHttpServer() {
    connect(&server_, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
    // Port 0 lets the system pick a free port, so baseUrl has to ask for the real one.
    server_.listen(QHostAddress::LocalHost, 0);
}

LocalHttpServer::~LocalHttpServer() {
    server_.close();
    // abort() emits disconnected, whose handler removes the socket from pending_, so the loop
    // walks a copy of the keys.
    for (QTcpSocket *socket : pending_.keys())
        socket->abort();
}

QString LocalHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void LocalHttpServer::route(const QByteArray &path, const Response &response) {
    routes_.insert(path, response);
}

LocalHttpServer::Response LocalHttpServer::answer(int status, const QByteArray &body,
                                                  const QByteArray &contentType) {
    Response r;
    // The head stops without its final line end; respond adds that and the blank line.
    r.head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
             "\r\nContent-Type: " + contentType +
             "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close";
    r.body = body;
    return r;
}

void LocalHttpServer::accept() {
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        pending_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::readRequest(QTcpSocket *socket) {
    auto it = pending_.find(socket);
    if (it == pending_.end())
        return;
    // Reads at most one byte past the limit: with 10000 bytes held, up to 6385 more. That extra
    // byte is what shows a request is too long.
    it->append(socket->read(kMaxRequestBytes + 1 - it->size()));
    const int end = it->indexOf("\r\n\r\n");
    if (end < 0) {
        if (it->size() > kMaxRequestBytes)
            socket->abort();
        return;
    }
    const QList<QByteArray> lines = it->left(end).split('\n');
    it->clear();
    Request request;
    // "GET /a HTTP/1.1" gives "GET" and "/a"; missing parts come out empty, not out of range.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    requests_ << request;
    respond(socket, routes_.value(request.path, answer(404, "no such document", "text/plain")));
}

void LocalHttpServer::respond(QTcpSocket *socket, const Response &response) {
    socket->write(response.head + "\r\n\r\n");
    // A stalled answer sends its head and leaves the connection open without a body.
    if (response.stall)
        return;
    if (response.streamBytes <= 0) {
        socket->write(response.body);
        socket->disconnectFromHost();
        return;
    }
    // The filler goes out a chunk at a time as the client takes it, so an endless answer
    // costs the test bounded memory.
    auto left = std::make_shared<qint64>(response.streamBytes);
    const QByteArray chunk(kChunkBytes, 'x');
    auto sendMore = [socket, left, chunk] {
        if (*left <= 0) {
            socket->disconnectFromHost();
            return;
        }
        // With more than 32768 bytes still unsent, wait for the next bytesWritten to call this
        // again.
        if (socket->bytesToWrite() > 2 * kChunkBytes)
            return;
        // The last piece is cut to fit: 40000 bytes go out as 16384, 16384 and 7232.
        const qint64 n = std::min<qint64>(*left, chunk.size());
        socket->write(chunk.constData(), n);
        *left -= n;
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, sendMore);
    sendMore();
}
