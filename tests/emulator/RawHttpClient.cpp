/*
 * Drives one blocking TCP connection by hand. send writes raw bytes, and readReply pulls bytes
 * into a shared buffer until one reply's head and Content-Length body are complete. It then
 * removes exactly that reply, so pipelined replies stay buffered for the next call. waitClosed
 * drains what is left until the peer closes.
 */
#include "RawHttpClient.h"

#include <QDeadlineTimer>

bool RawHttpClient::connectTo(const QString &hostPort, int timeoutMs) {
    // Splits at the last colon, so "localhost:8080" gives host "localhost" and port 8080.
    const qsizetype colon = hostPort.lastIndexOf(u':');
    m_socket.connectToHost(hostPort.first(colon), hostPort.sliced(colon + 1).toUShort());
    return m_socket.waitForConnected(timeoutMs);
}

void RawHttpClient::send(const QByteArray &bytes) {
    m_socket.write(bytes);
    m_socket.waitForBytesWritten(5000);
}

bool RawHttpClient::fill(int timeoutMs) {
    // Waits only when the socket holds nothing unread. A timeout or a closed connection returns
    // false, which ends the callers' loops.
    if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(timeoutMs))
        return false;
    m_buffer.append(m_socket.readAll());
    return true;
}

std::optional<RawHttpClient::Reply> RawHttpClient::readReply(int timeoutMs, Body body) {
    // One deadline covers both head and body, so timeoutMs bounds the whole reply.
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype headEnd = -1;
    while ((headEnd = m_buffer.indexOf("\r\n\r\n")) < 0) {
        if (!fill(int(deadline.remainingTime())))
            return std::nullopt;
    }
    Reply reply;
    const QList<QByteArray> lines = m_buffer.first(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    reply.status = statusLine.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            reply.headers.insert(lines[i].first(colon).trimmed().toLower(),
                                 lines[i].sliced(colon + 1).trimmed());
    }
    // Body::None forces length zero whatever Content-Length says. A missing header also gives
    // zero.
    const qsizetype length =
        body == Body::None ? 0 : reply.headers.value("content-length").toLongLong();
    // Example: a head ending at index 40 puts the body at 44, and Content-Length 5 makes the total
    // 49.
    const qsizetype total = headEnd + 4 + length;
    while (m_buffer.size() < total) {
        if (!fill(int(deadline.remainingTime())))
            return std::nullopt;
    }
    reply.body = m_buffer.sliced(headEnd + 4, length);
    // Bytes after this reply stay for the next readReply or for pending().
    m_buffer.remove(0, total);
    return reply;
}

bool RawHttpClient::waitClosed(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (m_socket.waitForReadyRead(int(deadline.remainingTime())))
            m_buffer.append(m_socket.readAll());
    }
    m_buffer.append(m_socket.readAll());
    return m_socket.state() != QAbstractSocket::ConnectedState;
}

std::optional<RawHttpClient::Reply> RawHttpClient::get(const QString &hostPort,
                                                       const QByteArray &target, int timeoutMs) {
    RawHttpClient client;
    if (!client.connectTo(hostPort, timeoutMs))
        return std::nullopt;
    client.send(request(target));
    return client.readReply(timeoutMs);
}

QByteArray RawHttpClient::request(const QByteArray &target, const QByteArray &extraHeaders) {
    return "GET " + target + " HTTP/1.1\r\nHost: test\r\n" + extraHeaders + "\r\n";
}
