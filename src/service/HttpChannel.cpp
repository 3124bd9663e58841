#include "HttpChannel.h"

#include "HttpReplyParser.h"

#include <QTcpSocket>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

static_assert(HttpChannel::BadReply == int(HttpReplyParser::BadReply));
static_assert(HttpChannel::TooLarge == int(HttpReplyParser::TooLarge));
static_assert(HttpChannel::maxReplyBytes == HttpReplyParser::maxReplyBytes);

namespace {

// Splits "http://host:port/path" into its parts, as views into url; false when it is not an
// http URL. The path may be empty or start with "?".
bool splitUrl(QByteArrayView url, QByteArrayView &host, quint16 &port, QByteArrayView &path) {
    constexpr QByteArrayView scheme = "http://";
    if (url.size() < scheme.size())
        return false;
    for (qsizetype i = 0; i < scheme.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != scheme[i])
            return false;
    }
    const QByteArrayView rest = url.sliced(scheme.size());
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?')
        ++end;
    host = rest.first(end);
    path = rest.sliced(end);
    port = 80;
    const qsizetype colon = host.lastIndexOf(':');
    if (colon >= 0 && !host.contains(']')) {
        const QByteArrayView digits = host.sliced(colon + 1);
        bool ok = !digits.isEmpty() && digits.size() <= 5;
        uint p = 0;
        for (qsizetype i = 0; ok && i < digits.size(); ++i) {
            ok = digits[i] >= '0' && digits[i] <= '9';
            p = p * 10 + uint(digits[i] - '0');
        }
        if (!ok) // anything else toUInt reads as a number (blanks, a sign)
            p = digits.toUInt(&ok);
        if (!ok || p == 0 || p > 65535)
            return false;
        port = quint16(p);
        host = host.first(colon);
    }
    return true;
}

// The request target: the path, with "/" before a bare query and the bytes that cannot stand
// in a request line percent-encoded. Empty when the path can go on the wire as it is.
// Whether any byte of bytes is a control, a blank, DEL or '#': eight bytes at a time (a send
// request's target is a few hundred bytes long), each group with a hit looked at byte by byte.
bool anyUnsafe(QByteArrayView bytes) {
    const auto unsafe = [](char ch) {
        const auto c = uchar(ch);
        return c <= 0x20 || c == 0x7F || c == '#';
    };
    constexpr quint64 ones = 0x0101010101010101;
    constexpr quint64 highs = 0x8080808080808080;
    const auto zeroByte = [](quint64 v) { return ((v - ones) & ~v & highs) != 0; };
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 v;
        std::memcpy(&v, bytes.data() + i, sizeof v);
        // A byte below 0x21, or equal to 0x7F or '#' (each test may also flag a group without
        // a hit; the byte-by-byte look decides).
        const bool maybe = ((v - ones * 0x21) & ~v & highs) != 0 || zeroByte(v ^ (ones * 0x7F)) ||
                           zeroByte(v ^ (ones * '#'));
        if (maybe && std::any_of(bytes.begin() + i, bytes.begin() + i + 8, unsafe))
            return true;
    }
    return std::any_of(bytes.begin() + i, bytes.end(), unsafe);
}

QByteArray escapedTarget(QByteArrayView path) {
    const auto unsafe = [](char ch) {
        const auto c = uchar(ch);
        return c <= 0x20 || c == 0x7F || c == '#';
    };
    const bool slash = path.isEmpty() || path.startsWith('?');
    if (!slash && !anyUnsafe(path))
        return QByteArray();
    QByteArray out;
    out.reserve(path.size() + 1);
    if (slash)
        out += '/';
    for (const char ch : path) {
        if (unsafe(ch)) {
            static const char hex[] = "0123456789ABCDEF";
            const auto c = uchar(ch);
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// "GET target HTTP/1.1" and the fields, in one buffer of the exact size.
QByteArray requestBytes(QByteArrayView target, QByteArrayView host) {
    const QByteArrayView parts[] = {"GET ", target, " HTTP/1.1\r\nHost: ", host,
                                    "\r\nAccept: */*\r\nConnection: keep-alive\r\n\r\n"};
    qsizetype size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    QByteArray out(size, Qt::Uninitialized);
    char *at = out.data();
    for (const QByteArrayView part : parts) {
        std::memcpy(at, part.data(), size_t(part.size()));
        at += part.size();
    }
    return out;
}

HttpReply failure(int number, const QString &text) {
    HttpReply r;
    r.errorNumber = number;
    r.error = text;
    return r;
}

// VOKA_REQUEST_TIMEOUT_MS shortens every request's time-outs to at most that many
// milliseconds, so that tests of a server that never answers finish quickly.
HttpTimeouts capped(HttpTimeouts timeouts) {
    static const int limit = [] {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("VOKA_REQUEST_TIMEOUT_MS", &ok);
        return ok && ms > 0 ? ms : 0;
    }();
    if (limit > 0) {
        timeouts.connectMs = std::min(timeouts.connectMs, limit);
        timeouts.totalMs = std::min(timeouts.totalMs, limit);
    }
    return timeouts;
}

} // namespace

HttpChannel::HttpChannel(QObject *parent)
    : QObject(parent) {
    // The total timer is left running after a request: a batch's next request, whose deadline
    // is later, only re-arms it when it fires early (see armTotal).
    m_total.setSingleShot(true);
    m_total.setTimerType(Qt::PreciseTimer);
    connect(&m_total, &QTimer::timeout, this, [this] {
        if (!m_exchange)
            return;
        if (!m_deadline.hasExpired()) {
            armTotal();
            return;
        }
        m_timedOut = true;
        m_done = true;
    });
    m_connecting.setSingleShot(true);
    connect(&m_connecting, &QTimer::timeout, this, [this] {
        m_connectTimedOut = true;
        m_done = true;
    });
}

HttpChannel::~HttpChannel() = default;

HttpReply HttpChannel::get(const QByteArray &url, Timeouts timeouts) {
    if (m_busy)
        return failure(Busy, u"Another request of this window is still running."_s);
    const QByteArray trimmed = url.trimmed();
    QByteArrayView host;
    quint16 port = 80;
    QByteArrayView path;
    if (!splitUrl(trimmed, host, port, path))
        return failure(BadUrl, u"The address is not a web address: %1"_s.arg(
                                   QString::fromLatin1(url.left(200))));
    if (host.isEmpty())
        return failure(NoHost, u"The address names no server."_s);

    const QByteArray escaped = escapedTarget(path);
    const QByteArray request = requestBytes(escaped.isNull() ? path : escaped, host);
    m_busy = true;
    // A request is never sent twice: a server that took it and then dropped the connection may
    // have acted on it (a message sent), so the failure is reported instead.
    HttpReply reply = attempt(host, port, request, capped(timeouts));
    m_busy = false;
    return reply;
}

void HttpChannel::armTotal() {
    m_armedFor = m_deadline;
    m_total.start(int(qMax<qint64>(m_deadline.remainingTime(), 0)));
}

QTcpSocket *HttpChannel::openSocket(QByteArrayView host, quint16 port) {
    if (m_sockets.size() >= 8) {
        const QList<Connection> all = m_sockets;
        for (const Connection &c : all)
            dropSocket(c.socket);
    }
    auto *socket = new QTcpSocket(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Connected once for the socket's life: during a request they drive it, between requests
    // they notice the server closing the connection or writing to it unasked.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onClosed(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { onClosed(socket); });
    connect(socket, &QTcpSocket::connected, this, [this, socket] { onConnected(socket); });
    m_sockets.append({host.toByteArray(), port, socket});
    ++m_connectionsOpened;
    return socket;
}

void HttpChannel::dropSocket(QTcpSocket *socket) {
    m_sockets.removeIf([socket](const Connection &c) { return c.socket == socket; });
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void HttpChannel::onReadyRead(QTcpSocket *socket) {
    if (socket != m_socket || !m_exchange) {
        // Nothing was asked on this connection: whatever it brings cannot be a reply.
        dropSocket(socket);
        return;
    }
    const bool open =
        m_exchange->readFrom(socket) >= 0 && socket->state() == QAbstractSocket::ConnectedState;
    if (!open || m_exchange->complete() || m_exchange->failed())
        m_done = true;
}

void HttpChannel::onClosed(QTcpSocket *socket) {
    if (socket != m_socket || !m_exchange) {
        dropSocket(socket);
        return;
    }
    m_done = true;
}

void HttpChannel::onConnected(QTcpSocket *socket) {
    if (socket != m_socket || !m_exchange)
        return;
    m_connecting.stop();
    writeRequest();
}

void HttpChannel::writeRequest() {
    // The socket is unbuffered: the request goes to the system at once, not on the event loop's
    // next pass (only a part the system cannot take yet waits for the socket to be writable).
    m_written = true;
    m_socket->write(*m_request);
}

HttpReply HttpChannel::attempt(QByteArrayView host, quint16 port, const QByteArray &request,
                               Timeouts timeouts) {
    // One kept-alive connection per server: a batch that alternates between the web server and
    // the send host does not reconnect each time. An idle connection that the server closed or
    // wrote to was dropped when its signal arrived (onReadyRead, onClosed).
    QTcpSocket *socket = nullptr;
    for (const Connection &c : std::as_const(m_sockets)) {
        if (c.port == port && c.host == host) {
            socket = c.socket;
            break;
        }
    }
    const bool reuse = socket && socket->state() == QAbstractSocket::ConnectedState;
    if (!reuse) {
        if (socket)
            dropSocket(socket);
        socket = openSocket(host, port);
    }

    HttpReplyParser exchange;
    m_socket = socket;
    m_exchange = &exchange;
    m_request = &request;
    m_done = false;
    m_timedOut = false;
    m_connectTimedOut = false;
    m_written = false;

    m_deadline = QDeadlineTimer(timeouts.totalMs, Qt::PreciseTimer);
    if (!m_total.isActive() || m_deadline < m_armedFor)
        armTotal();
    if (reuse) {
        writeRequest();
    } else {
        m_connecting.start(timeouts.connectMs);
        // Unbuffered: a request is written straight to the system and a reply read straight
        // into the exchange, with no copy and no notifier switched on and off per request.
        socket->connectToHost(QString::fromLatin1(host), port,
                              QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    while (!m_done)
        m_loop.processEvents(QEventLoop::WaitForMoreEvents);
    m_connecting.stop();

    if (m_socket && !exchange.complete() && !exchange.failed()) {
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            exchange.readFrom(m_socket);
        // The server closed without a length: the body ends with the connection.
        if (m_socket->state() != QAbstractSocket::ConnectedState && !m_timedOut)
            exchange.closedByServer();
    }
    const QPointer<QTcpSocket> used = m_socket;
    m_socket = nullptr;
    m_exchange = nullptr;
    m_request = nullptr;

    if (!exchange.complete()) {
        HttpReply r;
        if (exchange.failed()) {
            r = failure(exchange.errorNumber, exchange.error);
        } else if (m_connectTimedOut) {
            r = failure(TimedOut, u"The server %1 did not accept the connection in time."_s.arg(
                                      QString::fromLatin1(host)));
        } else if (m_timedOut) {
            r = failure(TimedOut,
                        u"The server %1 did not answer in time."_s.arg(QString::fromLatin1(host)));
        } else if (used && used->error() != QAbstractSocket::UnknownSocketError &&
                   used->error() != QAbstractSocket::RemoteHostClosedError) {
            r = failure(CannotConnect, u"The server %1 cannot be reached: %2"_s.arg(
                                           QString::fromLatin1(host), used->errorString()));
        } else {
            r = failure(ConnectionAborted,
                        u"The server closed the connection without answering."_s);
        }
        if (used)
            dropSocket(used);
        r.written = m_written;
        return r;
    }

    if (exchange.closeAfter && used)
        dropSocket(used);
    HttpReply r;
    r.written = true;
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
