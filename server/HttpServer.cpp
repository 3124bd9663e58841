#include "HttpServer.h"

#include "HttpRequestParser.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK"_ba;
    case 303:
        return "See Other"_ba;
    case 400:
        return "Bad Request"_ba;
    case 404:
        return "Not Found"_ba;
    case 405:
        return "Method Not Allowed"_ba;
    case 413:
        return "Content Too Large"_ba;
    case 500:
        return "Internal Server Error"_ba;
    case 505:
        return "HTTP Version Not Supported"_ba;
    default:
        return "Unknown"_ba;
    }
}

QString hostPort(const QHostAddress &address, quint16 port) {
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return u'[' + address.toString() + u"]:" + QString::number(port);
    return address.toString() + u':' + QString::number(port);
}

// One accepted connection: gathers bytes, parses request heads, hands each request to the
// handler and writes the answers in order. It owns its socket and deletes itself when the
// socket is gone.
class HttpConnection : public QObject {
public:
    HttpConnection(QTcpSocket *socket, const HttpServer::Handler &handler, QString listener,
                   int idleTimeoutMs)
        : m_socket(socket)
        , m_handler(handler)
        , m_listener(std::move(listener)) {
        m_socket->setParent(this);
        // A connection that sends nothing for a while is closed, so idle clients cannot hold
        // every file descriptor the process may open. A delayed answer is not idleness.
        m_idle.setSingleShot(true);
        m_idle.setInterval(idleTimeoutMs);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            if (m_waiting) {
                m_idle.start();
                return;
            }
            m_closing = true;
            m_socket->abort();
            deleteLater();
        });
        m_idle.start();
        // Answers are small and the client waits for each: no Nagle delay.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
        connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                deleteLater();
        });
    }

private:
    void onReadyRead() {
        m_idle.start();
        if (m_closing) {
            m_socket->readAll();
            return;
        }
        m_buffer.append(m_socket->readAll());
        process();
    }

    void process() {
        while (!m_waiting && !m_closing) {
            const HttpRequestParser::Result parsed = HttpRequestParser::parse(m_buffer);
            switch (parsed.status) {
            case HttpRequestParser::Status::Incomplete:
                return;
            case HttpRequestParser::Status::Bad:
                fail(400, "bad request\n"_ba);
                return;
            case HttpRequestParser::Status::VersionNotSupported:
                fail(505, "HTTP version not supported\n"_ba);
                return;
            case HttpRequestParser::Status::BodyTooLarge:
                fail(413, "request body too large\n"_ba);
                return;
            case HttpRequestParser::Status::Complete:
                break;
            }
            const qsizetype total = parsed.headSize + qsizetype(parsed.bodySize);
            if (m_buffer.size() < total)
                return; // the rest of the body is still on its way
            m_buffer.remove(0, total);

            HttpRequest request = parsed.request;
            request.listener = m_listener;
            HttpReply reply;
            if (request.method == "GET" || request.method == "HEAD") {
                reply = m_handler(request);
            } else {
                reply = HttpReply::text(405, "text/plain; charset=us-ascii"_ba,
                                        "method not allowed\n"_ba);
                reply.headers.append({"Allow"_ba, "GET, HEAD"_ba});
            }
            dispatch(request, reply);
        }
    }

    void dispatch(const HttpRequest &request, const HttpReply &reply) {
        switch (reply.action) {
        case HttpReply::Action::Reset:
            reset();
            return;
        case HttpReply::Action::Close:
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        case HttpReply::Action::Garbage:
            // Nothing here is HTTP; the connection stays open, taking no further request, until
            // the client gives up or it stands idle too long.
            m_closing = true;
            m_socket->write("\x16\x03\x01\x00\xff\xfe garbage \x7f\x80\r\n\r\n"_ba);
            m_socket->flush();
            return;
        case HttpReply::Action::Answer:
        case HttpReply::Action::Cut:
        case HttpReply::Action::Hang:
            break;
        }
        if (reply.delayMs > 0) {
            // Only this connection waits; later requests on it stay queued behind the answer.
            m_waiting = true;
            QTimer::singleShot(reply.delayMs, this, [this, request, reply] {
                m_waiting = false;
                write(request, reply);
                process();
            });
            return;
        }
        write(request, reply);
    }

    void write(const HttpRequest &request, const HttpReply &reply) {
        const bool keepAlive = request.keepAlive;
        QByteArray out;
        out.reserve(160 + reply.body.size());
        out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) +
               "\r\nContent-Type: " + reply.contentType +
               "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        if (!keepAlive)
            out += "Connection: close\r\n";
        else if (request.minorVersion == 0)
            out += "Connection: keep-alive\r\n";
        for (const auto &header : reply.headers)
            out += header.first + ": " + header.second + "\r\n";
        out += "\r\n";
        const qsizetype headSize = out.size();
        if (request.method != "HEAD")
            out += reply.body;
        switch (reply.action) {
        case HttpReply::Action::Cut:
            m_socket->write(out.first(headSize + (out.size() - headSize) / 2));
            m_socket->flush();
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        case HttpReply::Action::Hang:
            // The body never comes; later requests on this connection wait behind it for good.
            m_waiting = true;
            m_socket->write(out.first(headSize));
            m_socket->flush();
            return;
        default:
            break;
        }
        if (reply.trickleMs > 0) {
            m_waiting = true;
            trickle(out, reply.trickleMs, keepAlive);
            return;
        }
        // Head and body go out in one write so that the client never waits on half an answer.
        m_socket->write(out);
        m_socket->flush();
        if (!keepAlive) {
            m_closing = true;
            m_socket->disconnectFromHost();
        }
    }

    // Writes the rest of an answer one byte every intervalMs, then takes the next request.
    void trickle(QByteArray rest, int intervalMs, bool keepAlive) {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        m_socket->write(rest.first(1));
        m_socket->flush();
        rest.remove(0, 1);
        if (!rest.isEmpty()) {
            QTimer::singleShot(intervalMs, this, [this, rest, intervalMs, keepAlive] {
                trickle(rest, intervalMs, keepAlive);
            });
            return;
        }
        m_waiting = false;
        if (!keepAlive) {
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        }
        process();
    }

    void fail(int status, const QByteArray &body) {
        HttpRequest request;
        request.keepAlive = false;
        write(request, HttpReply::text(status, "text/plain; charset=us-ascii"_ba, body));
        m_buffer.clear();
    }

    // Drops the connection with a TCP reset: a zero linger time makes the close send RST
    // instead of FIN, which is how a refused or crashed server looks to the client.
    void reset() {
        m_closing = true;
        const qintptr fd = m_socket->socketDescriptor();
        if (fd != -1) {
            linger option{};
            option.l_onoff = 1;
            option.l_linger = 0;
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&option),
                         sizeof(option));
        }
        m_socket->abort();
        deleteLater();
    }

    QTcpSocket *m_socket;
    const HttpServer::Handler &m_handler;
    QString m_listener;
    QByteArray m_buffer;
    QTimer m_idle;
    bool m_waiting = false;
    bool m_closing = false;
};

} // namespace

HttpServer::HttpServer(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const QHostAddress &address, quint16 port, QString *error) {
    auto *server = new QTcpServer(this);
    // Room for a burst of clients connecting at once (the default queue holds 50).
    server->setListenBacklogSize(kListenBacklog);
    if (!server->listen(address, port)) {
        if (error)
            *error = hostPort(address, port) + u": "_s + server->errorString();
        delete server;
        return false;
    }
    const QString listener = hostPort(server->serverAddress(), server->serverPort());
    m_servers.append({server, listener});
    connect(server, &QTcpServer::newConnection, this,
            [this, server, listener] { acceptConnections(server, listener); });
    // An accept that fails for want of descriptors pauses the listener; it tries again after a
    // pause instead of spinning on the same error, and meanwhile the queue holds new clients.
    connect(server, &QTcpServer::acceptError, this, [server](QAbstractSocket::SocketError) {
        server->pauseAccepting();
        QTimer::singleShot(kAcceptRetryMs, server, [server] { server->resumeAccepting(); });
    });
    return true;
}

void HttpServer::setIdleTimeout(int milliseconds) {
    m_idleTimeoutMs = milliseconds;
}

QStringList HttpServer::listeners() const {
    QStringList list;
    for (const auto &entry : m_servers)
        list.append(entry.second);
    return list;
}

void HttpServer::acceptConnections(QTcpServer *server, const QString &listener) {
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        auto *connection = new HttpConnection(socket, m_handler, listener, m_idleTimeoutMs);
        // Connections live under the server so that they end with it.
        connection->setParent(this);
    }
}
