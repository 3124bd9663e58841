#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

struct HttpReplyParser;

/// The result of one GET: the reply body, or an error that says why there is none.
struct HttpReply {
    bool ok = false;
    int status = 0;      ///< HTTP status when one arrived
    QByteArray body;     ///< reply body (for ok replies)
    int errorNumber = 0; ///< HttpChannel::Error, or the HTTP status
    QString error;       ///< what went wrong, for the user
    /// The request was written (at least in part) to a connection, so the server may have
    /// acted on it even though no good reply came back.
    bool written = false;
};

/// How long a request may take.
struct HttpTimeouts {
    int connectMs = 5000; ///< to open the connection
    int totalMs = 30000;  ///< for the whole request
};

/// A request channel: one HTTP/1.1 GET at a time, the connection to a host kept alive between
/// requests. A request waits for its reply in a local event loop of the channel's thread, so on
/// a window's thread windows keep painting (the caller keeps its own actions blocked meanwhile,
/// see BusyGuard); a batch runs on a worker thread with a channel of its own (BatchRunner). A
/// channel belongs to the thread that made it. A kept-alive connection that the server closes,
/// or that receives bytes while it stands idle, is dropped and never used again.
///
/// Replies are read strictly: a damaged status line, length or chunk fails the request with
/// BadReply as soon as it arrives, a body over maxReplyBytes with TooLarge.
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
        Cancelled = 12017,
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

    /// Ends the running request at once with Cancelled (its connection is dropped); does
    /// nothing between requests. Call it in the channel's thread, for example through a queued
    /// call while get() waits.
    void abort();

    /// Whether a request is running (a nested call is refused with Busy).
    bool busy() const { return m_busy; }

    /// Number of TCP connections opened so far (keep-alive shows as one per server).
    int connectionsOpened() const { return m_connectionsOpened; }

private:
    struct Connection;

    HttpReply attempt(QByteArrayView host, quint16 port, const QByteArray &request,
                      Timeouts timeouts);
    Connection *open(QByteArrayView host, quint16 port);
    void drop(Connection *connection);
    void lookUp();
    void connectNext();
    void onWritable(Connection *connection);
    void onReadable(Connection *connection);
    void writeRequest();
    void readReply();
    void finish(int error);
    bool take(qint64 n);

    std::vector<std::unique_ptr<Connection>> m_connections; ///< kept-alive, one per server
    bool m_busy = false;
    int m_connectionsOpened = 0;

    // The running request; none between requests, when every notice about a connection is news
    // about an idle one.
    Connection *m_current = nullptr;
    HttpReplyParser *m_exchange = nullptr;
    const QByteArray *m_request = nullptr;
    qsizetype m_sent = 0; ///< bytes of the running request the system has taken
    bool m_done = false;
    bool m_timedOut = false;
    bool m_aborted = false;
    bool m_connectTimedOut = false;
    int m_error = 0;          ///< errno of a failed connection; -1 closed by the server; 0 none
    QString m_errorText;      ///< why the host could not be looked up
    quint64 m_attempts = 0;   ///< requests begun, so that a late lookup answer is known as such
    bool m_connected = false; ///< the running request's connection is open
    QList<QHostAddress> m_addresses; ///< left to try for a new connection
    int m_lookupId = -1;             ///< running host lookup; -1 none

    QEventLoop m_loop;         ///< waits for the running request
    QDeadlineTimer m_deadline; ///< when the running request has taken too long
    QTimer m_total;            ///< fires at m_armedFor, at the latest at the deadline
    QDeadlineTimer m_armedFor; ///< the deadline m_total was last started for
    QTimer m_connecting;       ///< opening the connection
    char m_read[16 * 1024];    ///< every read of a reply lands here first
};
