/*
 * A loopback test server that speaks just enough HTTP to answer each request with bytes a test
 * chooses. Each accepted socket is kept in m_open, and its unfinished request head is held in a
 * "request" property until a blank line ends it. Then the target from the request line is logged
 * in m_targets and passed to m_handler, and the Answer's bytes are written as they are, closing
 * the socket if the Answer says so. Request bodies are never read, so any bytes after a head are
 * taken as the start of the next request. writeToAll and closeAll act on whatever sockets are open
 * at the time.
 */
#include "RawHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

RawHttpServer::RawHttpServer(QObject *parent)
    : QObject(parent) {
    // Until setHandler is called, every request gets a 200 reply whose body is "ok".
    m_handler = [](const QByteArray &) { return Answer{okReply("ok")}; };
    connect(&m_server, &QTcpServer::newConnection, this, &RawHttpServer::onNewConnection);
}

RawHttpServer::~RawHttpServer() {
    // The connections go with the listener; none of their signals may reach this object then.
    const QList<QTcpSocket *> sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        socket->disconnect(this);
}

bool RawHttpServer::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString RawHttpServer::address() const {
    // The host is fixed to match listen's LocalHost; serverPort() is 0 until listen succeeds.
    return u"127.0.0.1:"_s + QString::number(m_server.serverPort());
}

void RawHttpServer::writeToAll(const QByteArray &bytes) {
    for (QTcpSocket *socket : std::as_const(m_open)) {
        socket->write(bytes);
        socket->flush();
    }
}

void RawHttpServer::closeAll() {
    // Copied first, because disconnectFromHost can emit disconnected at once, and its handler
    // removes the socket from m_open while the loop is running.
    const QList<QTcpSocket *> open = m_open;
    for (QTcpSocket *socket : open)
        socket->disconnectFromHost();
}

QByteArray RawHttpServer::okReply(const QByteArray &body) {
    // Content-Length counts the body's bytes: okReply("ok") gives "Content-Length: 2".
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: keep-alive\r\n\r\n" + body;
}

void RawHttpServer::onNewConnection() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        m_open.append(socket);
        // Holds the bytes of a request head that has not yet been ended by a blank line, between
        // readyRead calls.
        socket->setProperty("request", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_open.removeOne(socket);
            socket->deleteLater();
        });
    }
}

void RawHttpServer::onReadyRead(QTcpSocket *socket) {
    // A head split across reads, such as "GET /a HTTP/1.1\r\nHo" then "st: x\r\n\r\n", is joined
    // here before the blank line is searched for.
    QByteArray pending = socket->property("request").toByteArray() + socket->readAll();
    qsizetype end;
    while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
        const QByteArray head = pending.left(end);
        pending.remove(0, end + 4);
        // The target is the second space-separated field of the first line; value(1) gives an
        // empty array when there is none, and that empty target is still logged and answered.
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray target = requestLine.value(1);
        m_targets.append(target);
        const Answer answer = m_handler(target);
        socket->write(answer.bytes);
        socket->flush();
        // Returning here skips saving pending, so bytes that followed the closing request are
        // dropped.
        if (answer.close) {
            socket->disconnectFromHost();
            return;
        }
    }
    socket->setProperty("request", pending);
}
