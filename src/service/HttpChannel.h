#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class QTcpSocket;

/// The result of one GET: the reply body, or an error that says why there is none.
struct HttpReply {
    bool ok = false;
    int status = 0;      ///< HTTP status when one arrived
    QByteArray body;     ///< reply body (for ok replies)
    int errorNumber = 0; ///< HttpChannel::Error, or the HTTP status
    QString error;       ///< what went wrong, for the user
};

/// How long a request may take.
struct HttpTimeouts {
    int connectMs = 5000; ///< to open the connection
    int totalMs = 30000;  ///< for the whole request
};

/// The request channel of a window: one HTTP/1.1 GET at a time, the connection to a host kept
/// alive between requests. A request waits for its reply in a local event loop, so windows keep
/// painting; the caller keeps its own actions blocked meanwhile (see BusyGuard).
///
/// The URL's bytes go on the wire as given: "http://" host [":" port] target. Callers build them
/// with the escaping rules of the service (see Url.h); only bytes that would break the request
/// line (controls, blanks) are percent-encoded here.
class HttpChannel : public QObject {
    Q_OBJECT
public:
    using Timeouts = HttpTimeouts;
    static constexpr Timeouts probeTimeouts{2000, 4000};
    static constexpr qint64 maxReplyBytes = 1024 * 1024;

    /// Error numbers of failed requests, in the range users know from other programs' network
    /// messages; an HTTP error status is reported with the status itself.
    enum Error {
        TimedOut = 12002,
        BadUrl = 12005,
        NoHost = 12007,
        CannotConnect = 12029,
        ConnectionAborted = 12030,
        BadReply = 12152,
        TooLarge = 12153,
        Busy = 12154,
    };

    explicit HttpChannel(QObject *parent = nullptr);
    ~HttpChannel() override;

    /// GET url and wait for the reply or the failure.
    HttpReply get(const QByteArray &url, Timeouts timeouts = HttpTimeouts());

    /// Whether a request is running (a nested call is refused with Busy).
    bool busy() const { return m_busy; }

    /// Number of TCP connections opened so far (keep-alive shows as one per server).
    int connectionsOpened() const { return m_connectionsOpened; }

private:
    struct Exchange;
    HttpReply attempt(const QByteArray &host, quint16 port, const QByteArray &request,
                      Timeouts timeouts);

    QHash<QByteArray, QTcpSocket *> m_sockets; ///< kept-alive connections by "host:port"
    QTcpSocket *m_socket = nullptr;            ///< the connection of the running request
    bool m_busy = false;
    int m_connectionsOpened = 0;
};
