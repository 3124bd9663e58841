#include "HttpChannel.h"

#include "HttpReplyParser.h"

#include <QHostInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A byte that cannot stand in a request line as it is: a control, a blank, DEL, or '#' (which
// would end the target).
bool unsafe(char ch) {
    const auto c = uchar(ch);
    return c <= 0x20 || c == 0x7F || c == '#';
}

// The request target: the path, with "/" before a bare query and the bytes that cannot stand
// in a request line percent-encoded. Null when the path can go on the wire as it is.
QByteArray escapedTarget(QByteArrayView path) {
    const bool slash = path.isEmpty() || path.startsWith('?');
    if (!slash && std::none_of(path.begin(), path.end(), unsafe))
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

// A socket for address, non-blocking, with the request's bytes sent without delay; -1 with errno
// when the system gives none.
int newSocket(const QHostAddress &address) {
    const int family = address.protocol() == QAbstractSocket::IPv6Protocol ? AF_INET6 : AF_INET;
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

// Starts connecting fd to address and port: 0 when connected or under way, else errno.
int startConnect(int fd, const QHostAddress &address, quint16 port) {
    sockaddr_storage storage{};
    socklen_t size = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        in6->sin6_scope_id = address.scopeId().toUInt();
        size = sizeof *in6;
    } else {
        auto *in4 = reinterpret_cast<sockaddr_in *>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(address.toIPv4Address());
        size = sizeof *in4;
    }
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&storage), size);
    } while (result < 0 && errno == EINTR);
    return result == 0 || errno == EINPROGRESS ? 0 : errno;
}

QString systemError(int error) {
    return qt_error_string(error);
}

} // namespace

// A kept-alive connection: its socket and the notices of its socket, which stay on for the
// connection's life (the reading one) or while the system has bytes of the request to take or
// the connection is being opened (the writing one).
struct HttpChannel::Connection {
    QByteArray host;
    quint16 port = 0;
    int fd = -1;
    QSocketNotifier *reader = nullptr;
    QSocketNotifier *writer = nullptr;
};

HttpChannel::HttpChannel(QObject *parent)
    : QObject(parent) {
    // The total timer is armed only when a request waits in the event loop and then left
    // running: a batch's next request, whose deadline is later, only re-arms it when it fires
    // early.
    m_total.setSingleShot(true);
    m_total.setTimerType(Qt::PreciseTimer);
    connect(&m_total, &QTimer::timeout, this, [this] {
        if (!m_exchange)
            return;
        if (!m_deadline.hasExpired()) {
            m_armedFor = m_deadline;
            m_total.start(int(qMax<qint64>(m_deadline.remainingTime(), 0)));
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

HttpChannel::~HttpChannel() {
    while (!m_connections.empty())
        drop(m_connections.back().get());
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
}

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

void HttpChannel::abort() {
    if (!m_exchange)
        return;
    m_aborted = true;
    m_done = true;
}

HttpChannel::Connection *HttpChannel::open(QByteArrayView host, quint16 port) {
    if (m_connections.size() >= 8) {
        while (!m_connections.empty())
            drop(m_connections.back().get());
    }
    auto connection = std::make_unique<Connection>();
    connection->host = host.toByteArray();
    connection->port = port;
    m_connections.push_back(std::move(connection));
    ++m_connectionsOpened;
    return m_connections.back().get();
}

void HttpChannel::drop(Connection *connection) {
    if (connection->fd >= 0) {
        // Off before the socket closes: the number may soon name another socket. A notice may
        // be on its way to the notifier itself, so it goes once that has been handled.
        for (QSocketNotifier *notifier : {connection->reader, connection->writer}) {
            if (notifier) {
                notifier->setEnabled(false);
                notifier->disconnect(this);
                notifier->deleteLater();
            }
        }
        ::close(connection->fd);
    }
    if (connection == m_current)
        m_current = nullptr;
    std::erase_if(m_connections, [connection](const std::unique_ptr<Connection> &c) {
        return c.get() == connection;
    });
}

// The addresses of the running request's host, then its connection opened to the first that
// answers; an address given as such needs no lookup.
void HttpChannel::lookUp() {
    QByteArrayView host = m_current->host;
    if (host.size() > 2 && host.startsWith('[') && host.endsWith(']'))
        host = host.sliced(1, host.size() - 2);
    QHostAddress literal;
    if (literal.setAddress(QString::fromLatin1(host))) {
        m_addresses = {literal};
        connectNext();
        return;
    }
    m_lookupId = QHostInfo::lookupHost(
        QString::fromLatin1(host), this, [this, attempt = m_attempts](const QHostInfo &info) {
            // An answer that comes after its request has ended belongs to no request.
            if (attempt != m_attempts || !m_current || !m_exchange)
                return;
            m_lookupId = -1;
            m_addresses = info.addresses();
            if (info.error() != QHostInfo::NoError || m_addresses.isEmpty()) {
                m_error = EHOSTUNREACH;
                m_errorText = info.errorString();
                m_done = true;
                return;
            }
            connectNext();
        });
}

// Tries the next address of the host; with none left, the request fails with the last error.
void HttpChannel::connectNext() {
    Connection *c = m_current;
    while (!m_addresses.isEmpty()) {
        const QHostAddress address = m_addresses.takeFirst();
        const int fd = newSocket(address);
        if (fd < 0) {
            m_error = errno;
            continue;
        }
        const int error = startConnect(fd, address, c->port);
        if (error != 0) {
            m_error = error;
            ::close(fd);
            continue;
        }
        c->fd = fd;
        c->reader = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        c->writer = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
        connect(c->reader, &QSocketNotifier::activated, this, [this, c] { onReadable(c); });
        connect(c->writer, &QSocketNotifier::activated, this, [this, c] { onWritable(c); });
        // The writing notice says when the connection is open (or failed).
        c->reader->setEnabled(false);
        return;
    }
    if (m_error == 0)
        m_error = EHOSTUNREACH;
    m_done = true;
}

void HttpChannel::onWritable(Connection *connection) {
    if (connection != m_current || !m_exchange) {
        connection->writer->setEnabled(false);
        return;
    }
    if (!m_connected) {
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(connection->fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0)
            error = errno;
        if (error != 0) {
            // This address refused: the next one, on a socket of its own.
            connection->writer->setEnabled(false);
            connection->writer->deleteLater();
            connection->reader->deleteLater();
            connection->writer = connection->reader = nullptr;
            ::close(connection->fd);
            connection->fd = -1;
            m_error = error;
            connectNext();
            return;
        }
        m_connected = true;
        m_connecting.stop();
        connection->reader->setEnabled(true);
    }
    writeRequest();
}

// Hands the system what it takes of the request at once; the rest, if any, when the socket is
// writable again.
void HttpChannel::writeRequest() {
    Connection *c = m_current;
    while (m_sent < m_request->size()) {
        const ssize_t n = ::send(c->fd, m_request->constData() + m_sent,
                                 size_t(m_request->size() - m_sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            c->writer->setEnabled(true);
            return;
        }
        m_error = n < 0 ? errno : EPIPE;
        m_done = true;
        return;
    }
    if (c->writer->isEnabled())
        c->writer->setEnabled(false);
}

void HttpChannel::onReadable(Connection *connection) {
    if (connection != m_current || !m_exchange) {
        // Nothing was asked on this connection: whatever it brings cannot be a reply, and a
        // close ends it.
        drop(connection);
        return;
    }
    readReply();
}

// Reads what the running request's connection holds into the reply, without waiting.
void HttpChannel::readReply() {
    for (;;) {
        const ssize_t n = ::recv(m_current->fd, m_read, sizeof m_read, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (!take(n) || size_t(n) < sizeof m_read)
            return;
    }
}

// One read's result: bytes of the reply, the server's close or a failure. False once the
// request is done or nothing more is there to read.
bool HttpChannel::take(qint64 n) {
    if (n > 0) {
        m_exchange->feed(QByteArrayView(m_read, n));
        m_done = m_exchange->complete() || m_exchange->failed();
        return !m_done;
    }
    if (n == 0) {
        // The server closed the connection: a body without a length ends here.
        m_exchange->closedByServer();
        m_error = -1;
        m_done = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        m_error = errno;
        m_done = true;
    }
    return false;
}

HttpReply HttpChannel::attempt(QByteArrayView host, quint16 port, const QByteArray &request,
                               Timeouts timeouts) {
    // One kept-alive connection per server: a batch that alternates between the web server and
    // the send host does not reconnect each time. An idle connection that the server closed or
    // wrote to was dropped when its notice arrived (onReadable).
    Connection *c = nullptr;
    for (const std::unique_ptr<Connection> &k : m_connections) {
        if (k->port == port && k->host == host) {
            c = k.get();
            break;
        }
    }
    const bool reuse = c != nullptr;
    if (!reuse)
        c = open(host, port);

    HttpReplyParser exchange;
    m_current = c;
    m_exchange = &exchange;
    m_request = &request;
    m_sent = 0;
    m_done = false;
    m_timedOut = false;
    m_aborted = false;
    m_connectTimedOut = false;
    m_error = 0;
    m_errorText.clear();
    ++m_attempts;
    m_connected = reuse;
    m_addresses.clear();

    m_deadline = QDeadlineTimer(timeouts.totalMs, Qt::PreciseTimer);
    if (reuse) {
        writeRequest();
    } else {
        m_connecting.start(timeouts.connectMs);
        lookUp();
    }
    if (!m_done) {
        if (!m_total.isActive() || m_deadline < m_armedFor) {
            m_armedFor = m_deadline;
            m_total.start(int(qMax<qint64>(m_deadline.remainingTime(), 0)));
        }
        while (!m_done)
            m_loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_connecting.stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }

    Connection *used = m_current;
    m_current = nullptr;
    m_exchange = nullptr;
    m_request = nullptr;
    const bool written = m_sent > 0;

    if (!exchange.complete()) {
        HttpReply r;
        if (m_aborted) {
            r = failure(Cancelled, u"The request was stopped."_s);
        } else if (exchange.failed()) {
            r = failure(exchange.errorNumber, exchange.error);
        } else if (m_connectTimedOut) {
            r = failure(TimedOut, u"The server %1 did not accept the connection in time."_s.arg(
                                      QString::fromLatin1(host)));
        } else if (m_timedOut) {
            r = failure(TimedOut,
                        u"The server %1 did not answer in time."_s.arg(QString::fromLatin1(host)));
        } else if (!m_connected && m_error > 0) {
            r = failure(CannotConnect,
                        u"The server %1 cannot be reached: %2"_s.arg(
                            QString::fromLatin1(host),
                            m_errorText.isEmpty() ? systemError(m_error) : m_errorText));
        } else {
            r = failure(ConnectionAborted,
                        u"The server closed the connection without answering."_s);
        }
        if (used)
            drop(used);
        r.written = written;
        return r;
    }

    // m_error < 0: the server closed the connection, which ended the body.
    if ((exchange.closeAfter || m_error != 0) && used)
        drop(used);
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
    r.body = std::move(exchange.body);
    return r;
}
