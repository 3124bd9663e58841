#pragma once

#include "HttpMessage.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>

class QTcpServer;

/// A small single-threaded HTTP/1.1 server. Connections stay open for any number of requests
/// unless the client asks otherwise; requests on one connection are answered strictly in order.
/// A malformed request is answered with 400 and its connection closed.
class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    explicit HttpServer(Handler handler, QObject *parent = nullptr);
    ~HttpServer() override;

    /// Starts one more listener. Port 0 takes a free port. On failure returns false with the
    /// reason in error.
    bool listen(const QHostAddress &address, quint16 port, QString *error);

    /// Closes a connection that sends nothing for this long (default 30 s); set before listening.
    void setIdleTimeout(int milliseconds);

    /// Connections the system may queue on a listener before they are accepted.
    static constexpr int kListenBacklog = 1024;
    /// How long a listener waits before accepting again after an accept failed (no descriptors).
    static constexpr int kAcceptRetryMs = 100;

    /// HOST:PORT of every listener, with the real port, in the order they were started.
    QStringList listeners() const;

private:
    void acceptConnections(QTcpServer *server, const QString &listener);

    Handler m_handler;
    int m_idleTimeoutMs = 30000;
    QList<QPair<QTcpServer *, QString>> m_servers;
};
