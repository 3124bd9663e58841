#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTcpSocket>

#include <optional>

/// A blocking HTTP/1.1 client on one TCP connection, for tests that need to see exactly what the
/// emulator does on the wire: keep-alive, pipelining, malformed requests and dropped connections.
class RawHttpClient {
public:
    struct Reply {
        int status = 0;
        QHash<QByteArray, QByteArray> headers; ///< lower-case names
        QByteArray body;
    };

    /// Connects to HOST:PORT.
    bool connectTo(const QString &hostPort, int timeoutMs = 5000);
    /// Writes bytes as they are.
    void send(const QByteArray &bytes);
    enum class Body { ByLength, None };

    /// Reads one reply (framed by Content-Length, or without a body as a HEAD answer is);
    /// nullopt when the connection ends or time runs out first.
    std::optional<Reply> readReply(int timeoutMs = 5000, Body body = Body::ByLength);
    /// True once the server has closed the connection and no bytes are left unread.
    bool waitClosed(int timeoutMs = 5000);
    /// Bytes that arrived but are not part of any reply read so far.
    QByteArray pending() const { return m_buffer; }

    /// One GET on a fresh connection.
    static std::optional<Reply> get(const QString &hostPort, const QByteArray &target,
                                    int timeoutMs = 5000);

    /// The request bytes of a plain GET.
    static QByteArray request(const QByteArray &target, const QByteArray &extraHeaders = {});

private:
    bool fill(int timeoutMs);

    QTcpSocket m_socket;
    QByteArray m_buffer;
};
