#include "HttpChannel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Splits "http://host:port/target" into its parts; false when it is not an http URL.
bool splitUrl(const QByteArray &url, QByteArray &host, quint16 &port, QByteArray &target) {
    static const QByteArray scheme = "http://";
    if (url.size() < scheme.size() || url.left(scheme.size()).toLower() != scheme)
        return false;
    const QByteArray rest = url.mid(scheme.size());
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?')
        ++end;
    QByteArray authority = rest.left(end);
    target = rest.mid(end);
    if (target.isEmpty() || target.startsWith('?'))
        target.prepend('/');
    port = 80;
    const qsizetype colon = authority.lastIndexOf(':');
    if (colon >= 0 && !authority.contains(']')) {
        bool ok = false;
        const uint p = authority.mid(colon + 1).toUInt(&ok);
        if (!ok || p == 0 || p > 65535)
            return false;
        port = quint16(p);
        authority.truncate(colon);
    }
    host = authority;
    return true;
}

// Bytes that cannot stand in a request line are sent percent-encoded.
QByteArray safeTarget(const QByteArray &target) {
    QByteArray out;
    out.reserve(target.size());
    for (const char ch : target) {
        const auto c = uchar(ch);
        if (c <= 0x20 || c == 0x7F || c == '#') {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

HttpReply failure(int number, const QString &text) {
    HttpReply r;
    r.errorNumber = number;
    r.error = text;
    return r;
}

} // namespace

// The parsing state of one reply.
struct HttpChannel::Exchange {
    QByteArray buffer;
    bool headerDone = false;
    int status = 0;
    QByteArray reason;
    qint64 contentLength = -1;
    bool chunked = false;
    bool closeAfter = false;
    QByteArray body;
    bool complete = false;
    QString error;
    int errorNumber = 0;

    void fail(int number, const QString &text) {
        errorNumber = number;
        error = text;
    }

    // Consumes what has arrived; sets complete or an error.
    void feed(const QByteArray &data) {
        buffer += data;
        if (!headerDone) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (buffer.size() > 64 * 1024)
                    fail(BadReply, u"The server's reply header is too long."_s);
                return;
            }
            if (!parseHeader(buffer.left(end)))
                return;
            buffer.remove(0, end + 4);
            headerDone = true;
        }
        if (chunked) {
            readChunks();
        } else if (contentLength >= 0) {
            if (contentLength > maxReplyBytes) {
                fail(TooLarge, u"The server's reply is larger than 1 MiB."_s);
                return;
            }
            if (buffer.size() >= contentLength) {
                body = buffer.left(contentLength);
                buffer.remove(0, contentLength);
                complete = true;
            }
        } else if (buffer.size() > maxReplyBytes) {
            fail(TooLarge, u"The server's reply is larger than 1 MiB."_s);
        }
    }

    bool parseHeader(const QByteArray &head) {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
        if (statusLine.size() < 2 || !statusLine[0].startsWith("HTTP/1.")) {
            fail(BadReply, u"The server did not answer in HTTP."_s);
            return false;
        }
        bool ok = false;
        status = statusLine[1].toInt(&ok);
        if (!ok) {
            fail(BadReply, u"The server's reply has no status."_s);
            return false;
        }
        reason = statusLine.mid(2).join(' ');
        closeAfter = statusLine[0] == "HTTP/1.0";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed().toLower();
            if (name == "content-length")
                contentLength = value.toLongLong(&ok);
            else if (name == "transfer-encoding" && value.contains("chunked"))
                chunked = true;
            else if (name == "connection")
                closeAfter = value.contains("close")        ? true
                             : value.contains("keep-alive") ? false
                                                            : closeAfter;
        }
        if (status == 204 || status == 304 || (status >= 100 && status < 200))
            contentLength = 0;
        return true;
    }

    void readChunks() {
        while (true) {
            const qsizetype lineEnd = buffer.indexOf("\r\n");
            if (lineEnd < 0)
                return;
            bool ok = false;
            const qint64 size =
                buffer.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                fail(BadReply, u"The server's reply is cut off or damaged."_s);
                return;
            }
            if (size == 0) {
                complete = true; // trailers, if any, are not needed
                return;
            }
            if (body.size() + size > maxReplyBytes) {
                fail(TooLarge, u"The server's reply is larger than 1 MiB."_s);
                return;
            }
            if (buffer.size() < lineEnd + 2 + size + 2)
                return;
            body += buffer.mid(lineEnd + 2, size);
            buffer.remove(0, lineEnd + 2 + size + 2);
        }
    }
};

HttpChannel::HttpChannel(QObject *parent)
    : QObject(parent) {}

HttpChannel::~HttpChannel() = default;

HttpReply HttpChannel::get(const QByteArray &url, Timeouts timeouts) {
    if (m_busy)
        return failure(Busy, u"Another request of this window is still running."_s);
    QByteArray host;
    quint16 port = 80;
    QByteArray target;
    if (!splitUrl(url.trimmed(), host, port, target))
        return failure(BadUrl, u"The address is not a web address: %1"_s.arg(
                                   QString::fromLatin1(url.left(200))));
    if (host.isEmpty())
        return failure(NoHost, u"The address names no server."_s);

    const QByteArray request = "GET " + safeTarget(target) + " HTTP/1.1\r\nHost: " + host +
                               "\r\nAccept: */*\r\nConnection: keep-alive\r\n\r\n";
    m_busy = true;
    // A request is never sent twice: a server that took it and then dropped the connection may
    // have acted on it (a message sent), so the failure is reported instead.
    HttpReply reply = attempt(host, port, request, timeouts);
    m_busy = false;
    return reply;
}

HttpReply HttpChannel::attempt(const QByteArray &host, quint16 port, const QByteArray &request,
                               Timeouts timeouts) {
    // One kept-alive connection per server: a batch that alternates between the web server and
    // the send host does not reconnect each time.
    const QByteArray key = host + ':' + QByteArray::number(port);
    m_socket = m_sockets.value(key);
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        // Notices a kept-alive connection that the server closed while it stood idle.
        m_socket->waitForReadyRead(0);
    }
    // Bytes that arrived on an idle connection answer nothing we asked: start afresh.
    const bool reuse = m_socket && m_socket->state() == QAbstractSocket::ConnectedState &&
                       m_socket->bytesAvailable() == 0;
    if (!reuse) {
        m_sockets.remove(key);
        delete m_socket;
        if (m_sockets.size() >= 8) {
            qDeleteAll(m_sockets);
            m_sockets.clear();
        }
        m_socket = new QTcpSocket(this);
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_sockets.insert(key, m_socket);
        ++m_connectionsOpened;
    }
    QPointer<QTcpSocket> socket = m_socket;
    Exchange exchange;
    QEventLoop loop;
    bool timedOut = false;
    bool connectTimedOut = false;

    QTimer total;
    total.setSingleShot(true);
    connect(&total, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QTimer connecting;
    connecting.setSingleShot(true);
    connect(&connecting, &QTimer::timeout, &loop, [&] {
        connectTimedOut = true;
        loop.quit();
    });

    auto onData = [&] {
        exchange.feed(socket->readAll());
        if (exchange.complete || !exchange.error.isEmpty())
            loop.quit();
    };
    const auto readConn = connect(socket, &QTcpSocket::readyRead, &loop, onData);
    const auto errorConn = connect(socket, &QTcpSocket::errorOccurred, &loop, [&] { loop.quit(); });
    const auto disconnectConn =
        connect(socket, &QTcpSocket::disconnected, &loop, [&] { loop.quit(); });
    const auto connectedConn = connect(socket, &QTcpSocket::connected, &loop, [&] {
        connecting.stop();
        socket->write(request);
    });

    total.start(timeouts.totalMs);
    if (reuse) {
        socket->write(request);
    } else {
        connecting.start(timeouts.connectMs);
        socket->connectToHost(QString::fromLatin1(host), port);
    }
    loop.exec();

    if (socket) {
        disconnect(readConn);
        disconnect(errorConn);
        disconnect(disconnectConn);
        disconnect(connectedConn);
        if (!exchange.complete && exchange.error.isEmpty() && socket->bytesAvailable() > 0)
            exchange.feed(socket->readAll());
    }

    auto dropConnection = [this, &key] {
        if (m_socket) {
            m_socket->abort();
            m_socket->deleteLater();
            m_sockets.remove(key);
            m_socket = nullptr;
        }
    };

    if (!exchange.complete && exchange.error.isEmpty()) {
        // The server closed without a length: the body ends with the connection.
        if (exchange.headerDone && !exchange.chunked && exchange.contentLength < 0 && socket &&
            socket->state() != QAbstractSocket::ConnectedState && !timedOut) {
            exchange.body = exchange.buffer;
            exchange.complete = true;
        }
    }
    if (!exchange.complete) {
        HttpReply r;
        if (!exchange.error.isEmpty()) {
            r = failure(exchange.errorNumber, exchange.error);
        } else if (connectTimedOut) {
            r = failure(TimedOut, u"The server %1 did not accept the connection in time."_s.arg(
                                      QString::fromLatin1(host)));
        } else if (timedOut) {
            r = failure(TimedOut,
                        u"The server %1 did not answer in time."_s.arg(QString::fromLatin1(host)));
        } else if (socket && socket->error() != QAbstractSocket::UnknownSocketError &&
                   socket->error() != QAbstractSocket::RemoteHostClosedError) {
            r = failure(CannotConnect, u"The server %1 cannot be reached: %2"_s.arg(
                                           QString::fromLatin1(host), socket->errorString()));
        } else {
            r = failure(ConnectionAborted,
                        u"The server closed the connection without answering."_s);
        }
        dropConnection();
        return r;
    }

    if (exchange.closeAfter)
        dropConnection();
    HttpReply r;
    r.status = exchange.status;
    if (exchange.status < 200 || exchange.status > 299) {
        r.errorNumber = exchange.status;
        r.error = u"The server answered %1 %2."_s.arg(exchange.status)
                      .arg(QString::fromLatin1(exchange.reason));
        return r;
    }
    r.ok = true;
    r.body = exchange.body;
    return r;
}
