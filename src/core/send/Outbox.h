#pragma once

#include "Message.h"

#include <QDateTime>
#include <QList>
#include <QLockFile>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

/// The outbox journal, $VOKA_HOME/outbox.db: every batch with one row per message holding all
/// that its request needs, and the message's state. A message is committed as in flight before
/// its request is written and as sent once its reply came back, so after a crash each message is
/// sent, pending or in doubt, and nothing is sent twice without the user's word.
///
/// One connection, prepared statements, WAL with synchronous=NORMAL: a commit is in the
/// operating system's hands before the request it announces leaves, so the program may die at
/// any moment (kill -9 included) without a message sent twice or lost. Waiting for the disk at
/// every commit (synchronous=FULL) cost more than nine tenths of the send rate, so a power cut
/// or a system crash may lose the last commits: messages of those may then show as pending
/// though sent. The log is copied back into the file by the commit that makes it long (SQLite's
/// automatic checkpoint) and cut short when it starts again, so it never fills the disk.
class Outbox {
public:
    enum class State {
        Pending = 0,    ///< not tried yet
        InFlight = 1,   ///< its request is being written or awaited
        Sent = 2,       ///< the service answered it
        InDoubt = 3,    ///< was in flight when the program stopped: maybe sent
        HandedBack = 4, ///< given back to whoever made it (an unsent file, the recipient list)
    };
    static QString stateName(State state); ///< "pending", "in-flight", "sent", ...

    struct BatchSummary {
        qint64 id = 0;
        QDateTime created;
        send::Kind kind = send::Kind::Button;
        int pending = 0;
        int inDoubt = 0;
        int sent = 0;
        int total = 0;
    };

    struct Entry {
        int seq = 0; ///< position in the batch, from 0
        State state = State::Pending;
        send::OutgoingMessage message;
    };

    /// An unusable outbox file that was renamed so that a new one could be started.
    struct SetAside {
        QString path;          ///< where it was
        QString aside;         ///< where it is now
        QString why;           ///< damaged, foreign or of a newer version
        bool read = false;     ///< its unfinished messages could be read
        QString readError;     ///< why they could not
        int pending = 0;       ///< messages of its open batches never tried
        int inDoubt = 0;       ///< messages of its open batches in flight or in doubt
        int batches = 0;       ///< its open batches journalled again in the new outbox
        bool restored = false; ///< every one of them was
    };

    /// $VOKA_HOME/outbox.db
    static QString defaultPath();

    explicit Outbox(QString path = defaultPath());
    ~Outbox();
    Outbox(const Outbox &) = delete;
    Outbox &operator=(const Outbox &) = delete;

    /// Opens or creates the journal. A damaged or foreign file is moved aside (renamed with the
    /// date) and a fresh one made; setAside() and notice() then say so. The open batches of the
    /// old file, when they can be read, are journalled again in the new one, their pending
    /// messages pending and those in flight or in doubt in doubt, so that they are offered and
    /// named as before. Messages left in flight by a batch nobody is sending any more become in
    /// doubt. False with error() when no journal can be had at all (sending goes on without it).
    bool open();
    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }
    QString error() const { return m_error; }
    /// What happened to a damaged or foreign file; empty when nothing did.
    QString notice() const { return m_notice; }
    /// The file moved aside by open(), when one was.
    const std::optional<SetAside> &setAside() const { return m_setAside; }

    /// Makes message i of a batch; called once per message as it is written.
    using MessageAt = std::function<send::OutgoingMessage(std::size_t)>;

    /// Journals a new batch, every message pending; its id. A long batch is written in slices,
    /// each its own commit; it counts (unfinished(), resume) only once its last message is in.
    /// A connection belongs to the thread that opened it: a batch run on a worker thread has an
    /// Outbox of its own there (BatchRunner).
    std::optional<qint64> addBatch(send::Kind kind,
                                   const std::vector<send::OutgoingMessage> &messages);
    /// The same for count messages made by messageAt as their slice is written, so that a long
    /// batch is never held whole.
    /// When hold is given, the batch's lock (lockBatch()) is taken before the batch can be seen
    /// by another process and handed over in it.
    std::optional<qint64> addBatch(send::Kind kind, std::size_t count, const MessageAt &messageAt,
                                   std::unique_ptr<QLockFile> *hold = nullptr);

    /// One state change, committed.
    bool setState(qint64 batch, int seq, State state);
    /// seq sent and next in flight in one commit (next < 0: none).
    bool sentThenInFlight(qint64 batch, int seq, int next);
    /// Every pending message of the batch becomes handed back.
    bool handBackPending(qint64 batch);
    /// Closes the batch when no message is pending, in flight or in doubt.
    bool finishIfDone(qint64 batch);
    /// Closes the batch whatever its messages' states (the user's word). The caller holds the
    /// batch's lock (lockBatch()), so that no other process is sending it meanwhile.
    bool discard(qint64 batch);

    /// Batches with a message pending or in doubt, oldest first.
    QList<BatchSummary> unfinished();
    std::optional<BatchSummary> summary(qint64 batch);
    /// Every message of a batch in order; nullopt when there is no such batch.
    std::optional<QList<Entry>> entries(qint64 batch);

    /// Whether a batch is still open (not finished nor discarded).
    bool isUnfinished(qint64 batch);

    /// The lock a process holds while it sends a batch; null when another process holds it.
    /// A lock left by a process that died is stale and taken over.
    std::unique_ptr<QLockFile> lockBatch(qint64 batch) const;

    /// The folder of the copies of taken batch files ($VOKA_HOME/exchange-taken beside the
    /// default outbox).
    QString copiesDir() const;
    /// Ties the copy of a taken batch file to the journalled batch it became: it is renamed in
    /// copiesDir() and deleted once the batch is finished or discarded. The new path, or the old
    /// one when it could not be renamed.
    QString keepCopy(qint64 batch, const QString &copy);

private:
    bool openFile(bool *damaged);
    bool moveAside(const QString &why);
    bool prepareStatements();
    void closeConnection();
    bool exec(QSqlQuery &query);
    bool commit();
    // Write rows from `from` on for a slice of time; the index after the last row written
    // (`from` on failure).
    std::size_t insertRows(qint64 batch, std::size_t count, const MessageAt &messageAt,
                           std::size_t from);
    // One message row of a new batch.
    bool insertRow(qint64 batch, std::size_t seq, const send::OutgoingMessage &m);
    QString lockPath(qint64 batch) const;
    // Reads the open batches of a file moved aside and journals them again.
    void restoreFrom(SetAside *aside);
    // Deletes the copies of batch files whose batch is closed (batch < 0: of every closed one).
    void releaseCopies(qint64 batch);

    QString m_path;
    QString m_connection;
    QSqlDatabase m_db;
    bool m_open = false;
    QString m_error;
    QString m_notice;
    std::optional<SetAside> m_setAside;
    // Prepared once per connection, bound anew for each use.
    std::unique_ptr<QSqlQuery> m_setState;
    std::unique_ptr<QSqlQuery> m_sentThenInFlight;
    std::unique_ptr<QSqlQuery> m_insert;
    // The rows of a new batch go through SQLite itself, on the connection Qt's driver opened,
    // when the driver runs on the SQLite library this program links: binding ten values a row
    // through the driver made journalling a 100,000-message batch, which the user waits for
    // before the first message leaves, take a quarter of a second longer. Null otherwise (the
    // driver's m_insert serves); the handle is the driver's, never closed here.
    struct Finalize {
        void operator()(sqlite3_stmt *statement) const;
    };
    sqlite3 *m_handle = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalize> m_insertRow;
};
