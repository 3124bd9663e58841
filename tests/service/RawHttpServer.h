#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

/// A loopback HTTP server that answers each request with the exact bytes a test gives, for
/// replies the emulator never makes: damaged lengths and chunks, oversized or cut-off bodies,
/// stray bytes on an idle connection. It runs on the test's thread and is served while the
/// client waits for its reply.
class RawHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        QByteArray bytes;   ///< written as they are
        bool close = false; ///< the server closes the connection after writing them
    };
    /// The answer for a request target.
    using Handler = std::function<Answer(const QByteArray &target)>;

    explicit RawHttpServer(QObject *parent = nullptr);
    ~RawHttpServer() override;

    /// Listens on 127.0.0.1 at a free port; false when it cannot.
    bool listen();
    /// HOST:PORT of the listener.
    QString address() const;

    /// Every request is answered by handler; by default a 200 reply with the body "ok".
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    /// The request targets received, in order, and the connections accepted.
    QList<QByteArray> targets() const { return m_targets; }
    int connections() const { return m_connections; }

    /// Writes bytes on every open connection, unasked.
    void writeToAll(const QByteArray &bytes);
    /// Closes every open connection.
    void closeAll();

    /// A 200 reply with a Content-Length.
    static QByteArray okReply(const QByteArray &body);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    Handler m_handler;
    QList<QTcpSocket *> m_open;
    QList<QByteArray> m_targets;
    int m_connections = 0;
};
