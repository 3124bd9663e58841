#include "HttpChannel.h"

#include <QTcpSocket>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Splits "http://host:port/path" into its parts, as views into url; false when it is not an
// http URL. The path may be empty or start with "?".
bool splitUrl(QByteArrayView url, QByteArrayView &host, quint16 &port, QByteArrayView &path) {
    constexpr QByteArrayView scheme = "http://";
    if (url.size() < scheme.size() ||
        qstrnicmp(url.data(), scheme.size(), scheme.data(), scheme.size()) != 0)
        return false;
    const QByteArrayView rest = url.sliced(scheme.size());
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?')
        ++end;
    host = rest.first(end);
    path = rest.sliced(end);
    port = 80;
    const qsizetype colon = host.lastIndexOf(':');
    if (colon >= 0 && !host.contains(']')) {
        bool ok = false;
        const uint p = host.sliced(colon + 1).toUInt(&ok);
        if (!ok || p == 0 || p > 65535)
            return false;
        port = quint16(p);
        host = host.first(colon);
    }
    return true;
}

// Appends the path, with the bytes that cannot stand in a request line percent-encoded.
void appendTarget(QByteArray &out, QByteArrayView path) {
    const auto unsafe = [](char ch) {
        const auto c = uchar(ch);
        return c <= 0x20 || c == 0x7F || c == '#';
    };
    if (path.isEmpty() || path.startsWith('?'))
        out += '/';
    if (std::none_of(path.begin(), path.end(), unsafe)) {
        out += path;
        return;
    }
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
}

HttpReply failure(int number, const QString &text) {
    HttpReply r;
    r.errorNumber = number;
    r.error = text;
    return r;
}

} // namespace

// The parsing state of one reply. Every size read from the reply is checked against what is
// left of its limit before it is used, so no length, however large, can overflow a sum.
struct HttpChannel::Exchange {
    static constexpr qsizetype maxHeaderBytes = 64 * 1024; ///< status line and fields; trailers
    static constexpr qsizetype maxChunkLine = 4096;        ///< a chunk-size line and extensions

    enum class Stage { Header, Length, UntilClose, ChunkSize, ChunkData, Trailer, Done };

    Stage stage = Stage::Header;
    QByteArray buffer; ///< bytes received and not yet consumed
    int status = 0;
    QByteArray reason;
    qint64 contentLength = -1;
    bool chunked = false;
    bool closeAfter = false;
    qint64 chunkLeft = 0; ///< bytes of the current chunk's data, at most maxReplyBytes
    QByteArray body;
    QString error;
    int errorNumber = 0;

    bool complete() const { return stage == Stage::Done; }
    bool failed() const { return errorNumber != 0; }
    bool headerDone() const { return stage != Stage::Header; }

    void fail(int number, const QString &text) {
        errorNumber = number;
        error = text;
    }
    void damaged() { fail(BadReply, u"The server's reply is damaged."_s); }
    void tooLarge() { fail(TooLarge, u"The server's reply is larger than 1 MiB."_s); }

    // Reads what the connection holds straight into the buffer and consumes it; false when the
    // connection has ended (the server closed it, or it broke).
    bool readFrom(QTcpSocket *socket) {
        if (failed() || complete())
            return true;
        static constexpr qsizetype chunk = 16 * 1024;
        const qsizetype had = buffer.size();
        buffer.resize(had + chunk);
        const qint64 n = socket->read(buffer.data() + had, chunk);
        buffer.resize(had + (n > 0 ? n : 0));
        if (n > 0)
            consume();
        return n >= 0 && socket->state() == QAbstractSocket::ConnectedState;
    }

    // Consumes what has arrived: the reply completes, fails, or waits for more bytes.
    void consume() {
        bool progress = true;
        while (progress && !failed() && !complete())
            progress = step();
        // Bytes after a whole reply answer nothing that was asked: the connection is not reused.
        if (complete() && !buffer.isEmpty())
            closeAfter = true;
    }

    // The body that ends with the connection, once the server has closed it.
    void closedByServer() {
        if (stage == Stage::UntilClose && !failed()) {
            body = buffer;
            buffer.clear();
            stage = Stage::Done;
        }
    }

private:
    // One step of the reply; false when more bytes are needed.
    bool step() {
        switch (stage) {
        case Stage::Header: {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0 || end > maxHeaderBytes) {
                if (end > maxHeaderBytes || buffer.size() > maxHeaderBytes)
                    fail(BadReply, u"The server's reply header is too long."_s);
                return false;
            }
            parseHeader(QByteArrayView(buffer).first(end));
            buffer.remove(0, end + 4);
            return true;
        }
        case Stage::Length:
            if (buffer.size() < contentLength)
                return false;
            if (buffer.size() == contentLength) {
                // The read buffer becomes the body, given back the room it read into.
                body = std::move(buffer);
                buffer = QByteArray();
                body.squeeze();
            } else {
                body = buffer.left(contentLength);
                buffer.remove(0, contentLength);
            }
            stage = Stage::Done;
            return true;
        case Stage::UntilClose:
            if (buffer.size() > maxReplyBytes)
                tooLarge();
            return false;
        case Stage::ChunkSize:
            return readChunkSize();
        case Stage::ChunkData:
            if (buffer.size() - 2 < chunkLeft)
                return false;
            if (buffer[chunkLeft] != '\r' || buffer[chunkLeft + 1] != '\n') {
                damaged();
                return false;
            }
            body.append(buffer.constData(), chunkLeft);
            buffer.remove(0, chunkLeft + 2);
            stage = Stage::ChunkSize;
            return true;
        case Stage::Trailer: {
            // Trailer fields are not needed; the reply ends with an empty line.
            if (buffer.size() < 2)
                return false;
            qsizetype end = 0;
            if (!buffer.startsWith("\r\n")) {
                end = buffer.indexOf("\r\n\r\n");
                if (end < 0 || end > maxHeaderBytes) {
                    if (end > maxHeaderBytes || buffer.size() > maxHeaderBytes)
                        damaged();
                    return false;
                }
                end += 2;
            }
            buffer.remove(0, end + 2);
            stage = Stage::Done;
            return true;
        }
        case Stage::Done:
            return false;
        }
        return false;
    }

    static bool isBlank(char c) { return c == ' ' || c == '\t'; }

    static QByteArrayView trimBlanks(QByteArrayView s) {
        qsizetype begin = 0;
        qsizetype end = s.size();
        while (begin < end && isBlank(s[begin]))
            ++begin;
        while (end > begin && isBlank(s[end - 1]))
            --end;
        return s.sliced(begin, end - begin);
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // A length of decimal digits only; a value over maxReplyBytes reads as maxReplyBytes + 1,
    // however many digits it has. -1 when it is not a length.
    static qint64 parseLength(QByteArrayView value) {
        if (value.isEmpty())
            return -1;
        qint64 n = 0;
        for (const char c : value) {
            if (c < '0' || c > '9')
                return -1;
            n = n * 10 + (c - '0');
            if (n > maxReplyBytes)
                n = maxReplyBytes + 1;
        }
        return n;
    }

    static bool sameNoCase(QByteArrayView a, QByteArrayView b) {
        return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
    }

    static bool containsNoCase(QByteArrayView text, QByteArrayView word) {
        for (qsizetype i = 0; i + word.size() <= text.size(); ++i) {
            if (sameNoCase(text.sliced(i, word.size()), word))
                return true;
        }
        return false;
    }

    // The status line and the fields that frame the body, read in place.
    void parseHeader(QByteArrayView head) {
        qsizetype lineEnd = head.indexOf('\n');
        if (lineEnd < 0)
            lineEnd = head.size();
        const QByteArrayView statusLine = head.first(lineEnd).trimmed();
        const qsizetype space = statusLine.indexOf(' ');
        const QByteArrayView version = statusLine.first(space < 0 ? 0 : space);
        if (space < 0 || version.size() != 8 || !version.startsWith("HTTP/1.")) {
            fail(BadReply, u"The server did not answer in HTTP."_s);
            return;
        }
        const QByteArrayView afterVersion = statusLine.sliced(space + 1);
        const qsizetype codeEnd = afterVersion.indexOf(' ');
        const QByteArrayView code = codeEnd < 0 ? afterVersion : afterVersion.first(codeEnd);
        if (code.size() != 3 || code[0] < '1' || code[0] > '5' || parseLength(code) < 0) {
            fail(BadReply, u"The server's reply has no status."_s);
            return;
        }
        status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
        reason = codeEnd < 0 ? QByteArray() : afterVersion.sliced(codeEnd + 1).toByteArray();
        closeAfter = version == "HTTP/1.0";

        for (qsizetype begin = lineEnd + 1; begin < head.size();) {
            qsizetype end = head.indexOf('\n', begin);
            if (end < 0)
                end = head.size();
            const QByteArrayView line = head.sliced(begin, end - begin).trimmed();
            begin = end + 1;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArrayView name = line.first(colon).trimmed();
            const QByteArrayView value = trimBlanks(line.sliced(colon + 1));
            if (sameNoCase(name, "content-length")) {
                const qint64 length = parseLength(value);
                if (length < 0 || (contentLength >= 0 && length != contentLength)) {
                    damaged();
                    return;
                }
                contentLength = length;
            } else if (sameNoCase(name, "transfer-encoding")) {
                // Only chunked framing is understood; a compressed body could not be read.
                if (!sameNoCase(value, "chunked")) {
                    damaged();
                    return;
                }
                chunked = true;
            } else if (sameNoCase(name, "connection")) {
                closeAfter = containsNoCase(value, "close")        ? true
                             : containsNoCase(value, "keep-alive") ? false
                                                                   : closeAfter;
            }
        }
        if (status == 204 || status == 304 || status < 200) {
            stage = Stage::Length;
            contentLength = 0;
        } else if (chunked) {
            stage = Stage::ChunkSize;
        } else if (contentLength > maxReplyBytes) {
            tooLarge();
        } else if (contentLength >= 0) {
            stage = Stage::Length;
        } else {
            stage = Stage::UntilClose;
        }
    }

    // chunk-size = 1*HEXDIG, then optional extensions after ";".
    bool readChunkSize() {
        const qsizetype lineEnd = buffer.indexOf("\r\n");
        if (lineEnd < 0 || lineEnd > maxChunkLine) {
            if (lineEnd > maxChunkLine || buffer.size() > maxChunkLine)
                damaged();
            return false;
        }
        qsizetype i = 0;
        qint64 size = 0;
        for (int digit; i < lineEnd && (digit = hexValue(buffer[i])) >= 0; ++i) {
            size = size * 16 + digit;
            if (size > maxReplyBytes)
                size = maxReplyBytes + 1;
        }
        qsizetype rest = i;
        while (rest < lineEnd && isBlank(buffer[rest]))
            ++rest;
        if (i == 0 || (rest < lineEnd && buffer[rest] != ';')) {
            damaged();
            return false;
        }
        if (size > maxReplyBytes - body.size()) {
            tooLarge();
            return false;
        }
        buffer.remove(0, lineEnd + 2);
        if (size == 0) {
            stage = Stage::Trailer;
        } else {
            chunkLeft = size;
            stage = Stage::ChunkData;
        }
        return true;
    }
};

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

    QByteArray request;
    request.reserve(path.size() + host.size() + 80);
    request += "GET ";
    appendTarget(request, path);
    request += " HTTP/1.1\r\nHost: ";
    request += host;
    request += "\r\nAccept: */*\r\nConnection: keep-alive\r\n\r\n";
    m_busy = true;
    // A request is never sent twice: a server that took it and then dropped the connection may
    // have acted on it (a message sent), so the failure is reported instead.
    HttpReply reply = attempt(host, port, request, timeouts);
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
    const bool open = m_exchange->readFrom(socket);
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

    Exchange exchange;
    m_socket = socket;
    m_exchange = &exchange;
    m_request = &request;
    m_done = false;
    m_timedOut = false;
    m_connectTimedOut = false;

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
        return r;
    }

    if (exchange.closeAfter && used)
        dropSocket(used);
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
