#include "Outbox.h"

#include "Clock.h"
#include "Registry.h"
#include "SqlWrite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A write transaction, started as a writer so that it waits while another program writes.
bool beginWrite(QSqlDatabase &db, QString *error) {
    const QSqlError e = sqlwrite::begin(db);
    if (!e.isValid())
        return true;
    *error = u"outbox: "_s + e.text();
    return false;
}

// "VOKO" in the file header: a database of ours, not some other program's file of that name.
constexpr qint64 kApplicationId = 0x564F4B4F;
constexpr int kSchemaVersion = 1;
// Closed batches are kept this long for a look back, then dropped.
constexpr int kKeepClosedDays = 30;

const char *const kSchema[] = {
    "CREATE TABLE batch ("
    " id INTEGER PRIMARY KEY, created TEXT NOT NULL, kind INTEGER NOT NULL,"
    " closed TEXT, discarded INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE message ("
    " batch INTEGER NOT NULL, seq INTEGER NOT NULL, kind INTEGER NOT NULL,"
    " number TEXT NOT NULL, name TEXT NOT NULL, text TEXT NOT NULL, schedule TEXT NOT NULL,"
    " sms_auto TEXT NOT NULL, sms_mv TEXT NOT NULL, sms_yu TEXT NOT NULL,"
    " state INTEGER NOT NULL, PRIMARY KEY (batch, seq)) WITHOUT ROWID",
};

// A message sent and the next in flight, one statement. The two rows are found through the
// range between them: with "seq IN (...)" alone as the key SQLite first gathers the rows in a
// temporary table, which cost a fifth of the commit. Bound: seq, batch, the lower and the higher
// seq of the two, seq, the next.
const QString kSentThenInFlight = u"UPDATE message SET state = CASE seq WHEN ? THEN 2 ELSE 1 END"
                                  " WHERE batch = ? AND seq BETWEEN ? AND ? AND seq IN (?, ?)"_s;

// One message's state. Bound: the state, the batch, the seq.
const QString kSetState = u"UPDATE message SET state = ? WHERE batch = ? AND seq = ?"_s;

QString stamp(const QDateTime &t) {
    return t.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// The write-ahead log is copied back into the file once it holds this many pages (about 1 MiB),
// and cut to that size when it starts again from its beginning.
constexpr int kCheckpointFrames = 256;
constexpr qint64 kLogSizeLimit = qint64(kCheckpointFrames) * (4096 + 24);

// A long batch's rows are written in slices of about this long, each its own commit, so that the
// log between two copies back stays short.
constexpr qint64 kSliceMs = 6;

// A text for a NOT NULL column: a null string is bound as an empty text.
QString notNull(const QString &text) {
    return text.isNull() ? u""_s : text;
}

// The handle of a connection, when Qt's driver runs on the very SQLite library linked here (the
// same build, hence the one library of the process): only then may its functions be called on it.
sqlite3 *sharedHandle(const QSqlDatabase &db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    QSqlQuery q(db);
    if (!q.exec(u"SELECT sqlite_source_id()"_s) || !q.next() ||
        q.value(0).toString() != QLatin1StringView(sqlite3_sourceid()))
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Binds a text without copying it; a null string is bound as an empty text (the columns are
// NOT NULL).
int bindText(sqlite3_stmt *statement, int index, const QString &text) {
    static const char16_t empty = 0;
    const void *data = text.isEmpty() ? static_cast<const void *>(&empty)
                                      : static_cast<const void *>(text.constData());
    return sqlite3_bind_text16(statement, index, data, int(text.size() * 2), SQLITE_STATIC);
}

const QString kInsertRow = u"INSERT INTO message (batch, seq, kind, number, name, text, schedule,"
                           " sms_auto, sms_mv, sms_yu, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?,"
                           " ?, 0)"_s;

} // namespace

QString Outbox::stateName(State state) {
    switch (state) {
    case State::Pending:
        return u"pending"_s;
    case State::InFlight:
        return u"in-flight"_s;
    case State::Sent:
        return u"sent"_s;
    case State::InDoubt:
        return u"in-doubt"_s;
    case State::HandedBack:
        return u"handed-back"_s;
    }
    return u"unknown"_s;
}

QString Outbox::defaultPath() {
    return vokaHome() + u"/outbox.db"_s;
}

Outbox::Outbox(QString path)
    : m_path(std::move(path))
    , m_connection(u"voka-outbox-%1"_s.arg(quintptr(this), 0, 16)) {}

Outbox::~Outbox() {
    closeConnection();
}

void Outbox::Finalize::operator()(sqlite3_stmt *statement) const {
    sqlite3_finalize(statement);
}

void Outbox::closeConnection() {
    m_insertRow.reset();
    m_handle = nullptr;
    m_setState.reset();
    m_sentThenInFlight.reset();
    m_insert.reset();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

bool Outbox::exec(QSqlQuery &query) {
    if (query.exec())
        return true;
    m_error = u"outbox: "_s + query.lastError().text();
    return false;
}

bool Outbox::open() {
    m_error.clear();
    m_notice.clear();
    m_setAside.reset();
    bool damaged = false;
    if (!openFile(&damaged)) {
        if (!damaged)
            return false;
        const QString why = m_error;
        if (!moveAside(why))
            return false;
        if (!openFile(&damaged))
            return false;
        m_open = true;
        restoreFrom(&*m_setAside);
    }
    m_open = true;
    auto fail = [this] {
        m_open = false;
        return false;
    };

    // Messages left in flight by a batch that no process is sending any more: the service may
    // or may not have taken them.
    QList<qint64> stale;
    {
        QSqlQuery q(m_db);
        q.prepare(u"SELECT DISTINCT m.batch FROM message m JOIN batch b ON b.id = m.batch"
                  " WHERE m.state = 1 AND b.closed IS NULL"_s);
        if (!exec(q))
            return fail();
        while (q.next())
            stale << q.value(0).toLongLong();
    }
    for (const qint64 batch : stale) {
        const std::unique_ptr<QLockFile> lock = lockBatch(batch);
        if (!lock)
            continue; // another process is sending it right now
        QSqlQuery q(m_db);
        q.prepare(u"UPDATE message SET state = 3 WHERE batch = ? AND state = 1"_s);
        q.addBindValue(batch);
        if (!exec(q))
            return fail();
    }
    // Copies of batch files whose batch was finished by a process that stopped before it
    // deleted them.
    releaseCopies(-1);
    {
        QSqlQuery q(m_db);
        const QString before = stamp(clock_::now().addDays(-kKeepClosedDays));
        if (!beginWrite(m_db, &m_error))
            return fail();
        q.prepare(u"DELETE FROM message WHERE batch IN"
                  " (SELECT id FROM batch WHERE closed IS NOT NULL AND closed < ?)"_s);
        q.addBindValue(before);
        bool ok = exec(q);
        q.prepare(u"DELETE FROM batch WHERE closed IS NOT NULL AND closed < ?"_s);
        q.addBindValue(before);
        ok = ok && exec(q);
        if (!ok || !commit()) {
            m_db.rollback();
            return fail();
        }
    }
    return true;
}

void Outbox::restoreFrom(SetAside *aside) {
    // The open batches of the old file with their messages not sent, read as they stand; a file
    // that gives an error anywhere gives nothing, so that no half-read batch is offered.
    struct OldBatch {
        send::Kind kind = send::Kind::Button;
        std::vector<send::OutgoingMessage> messages;
        std::vector<int> inDoubt; // positions in messages
    };
    std::vector<OldBatch> batches;
    const QString connection = m_connection + u"-aside"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(aside->aside);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!db.open()) {
            aside->readError = db.lastError().text();
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(u"SELECT m.batch, b.kind, m.state, m.kind, m.number, m.name, m.text,"
                        " m.schedule, m.sms_auto, m.sms_mv, m.sms_yu FROM message m"
                        " JOIN batch b ON b.id = m.batch WHERE b.closed IS NULL"
                        " AND m.state IN (0, 1, 3) ORDER BY m.batch, m.seq"_s)) {
                aside->readError = q.lastError().text();
            } else {
                qint64 last = -1;
                while (q.next()) {
                    if (batches.empty() || q.value(0).toLongLong() != last) {
                        last = q.value(0).toLongLong();
                        batches.emplace_back();
                        batches.back().kind = send::Kind(q.value(1).toInt());
                    }
                    OldBatch &batch = batches.back();
                    send::OutgoingMessage m;
                    m.kind = send::Kind(q.value(3).toInt());
                    m.number = q.value(4).toString();
                    m.name = q.value(5).toString();
                    m.text = q.value(6).toString();
                    m.schedule = q.value(7).toString();
                    m.characterSet = {q.value(8).toString(), q.value(9).toString(),
                                      q.value(10).toString()};
                    if (q.value(2).toInt() != int(State::Pending))
                        batch.inDoubt.push_back(int(batch.messages.size()));
                    batch.messages.push_back(std::move(m));
                }
                if (q.lastError().isValid()) {
                    aside->readError = q.lastError().text();
                    batches.clear();
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!aside->readError.isEmpty()) {
        m_notice += u" Its messages could not be read ("_s + aside->readError + u")."_s;
        return;
    }
    aside->read = true;
    for (const OldBatch &batch : batches) {
        aside->inDoubt += int(batch.inDoubt.size());
        aside->pending += int(batch.messages.size() - batch.inDoubt.size());
    }
    // Journalled again as they were: what was never tried is pending (offered to send), what
    // may have gone out is in doubt (named, never sent again on its own).
    bool restored = true;
    for (const OldBatch &batch : batches) {
        const std::optional<qint64> id = addBatch(batch.kind, batch.messages);
        restored = restored && id;
        if (!id)
            break;
        for (const int seq : batch.inDoubt)
            restored = restored && setState(*id, seq, State::InDoubt);
        ++aside->batches;
    }
    aside->restored = restored;
    if (aside->pending + aside->inDoubt == 0)
        m_notice += u" It held no unfinished messages."_s;
    else if (restored)
        m_notice += u" It held %1 unfinished messages (%2 pending, %3 in doubt); they are in the"
                    " new outbox (voka-cli outbox)."_s.arg(aside->pending + aside->inDoubt)
                        .arg(aside->pending)
                        .arg(aside->inDoubt);
    else
        m_notice += u" It held %1 unfinished messages (%2 pending, %3 in doubt), which could not"
                    " all be put in the new outbox (%4)."_s.arg(aside->pending + aside->inDoubt)
                        .arg(aside->pending)
                        .arg(aside->inDoubt)
                        .arg(m_error);
}

bool Outbox::openFile(bool *damaged) {
    *damaged = false;
    closeConnection();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!QFileInfo::exists(m_path)) {
        // Made here with mode 0600, so the journal's data is never readable by others; SQLite
        // gives its -wal and -shm files the same mode.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_CREAT | O_WRONLY, 0600);
        if (fd < 0) {
            m_error = u"outbox: cannot create "_s + m_path;
            return false;
        }
        ::close(fd);
    }
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    m_db.setDatabaseName(m_path);
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!m_db.open()) {
        m_error = u"outbox: "_s + m_db.lastError().text();
        return false;
    }

    QSqlQuery q(m_db);
    auto pragma = [&](const QString &statement, QVariant *value) {
        if (!q.exec(statement)) {
            m_error = u"outbox: "_s + q.lastError().text();
            return false;
        }
        if (value)
            *value = q.next() ? q.value(0) : QVariant();
        return true;
    };
    QVariant applicationId, version, tables, check;
    // A file that is not a database at all fails on its first read.
    if (!pragma(u"PRAGMA application_id"_s, &applicationId) ||
        !pragma(u"PRAGMA user_version"_s, &version) ||
        !pragma(u"SELECT count(*) FROM sqlite_master"_s, &tables)) {
        *damaged = true;
        return false;
    }
    const bool fresh =
        applicationId.toLongLong() == 0 && version.toInt() == 0 && tables.toInt() == 0;
    if (!fresh) {
        if (applicationId.toLongLong() != kApplicationId || version.toInt() != kSchemaVersion) {
            m_error = u"not an outbox of this program (or of a newer version)"_s;
            *damaged = true;
            return false;
        }
        if (!pragma(u"PRAGMA quick_check"_s, &check) || check.toString() != u"ok") {
            m_error = u"damaged"_s;
            *damaged = true;
            return false;
        }
    }
    if (!pragma(u"PRAGMA journal_mode=WAL"_s, nullptr) ||
        !pragma(u"PRAGMA synchronous=NORMAL"_s, nullptr) ||
        !pragma(u"PRAGMA wal_autocheckpoint=%1"_s.arg(kCheckpointFrames), nullptr) ||
        !pragma(u"PRAGMA journal_size_limit=%1"_s.arg(kLogSizeLimit), nullptr))
        return false;
    if (fresh) {
        if (!beginWrite(m_db, &m_error))
            return false;
        bool ok = true;
        for (const char *statement : kSchema)
            ok = ok && pragma(QString::fromLatin1(statement), nullptr);
        ok = ok && pragma(u"PRAGMA application_id=%1"_s.arg(kApplicationId), nullptr) &&
             pragma(u"PRAGMA user_version=%1"_s.arg(kSchemaVersion), nullptr);
        if (!ok || !commit()) {
            m_db.rollback();
            return false;
        }
    }
    return prepareStatements();
}

bool Outbox::moveAside(const QString &why) {
    closeConnection();
    const QString aside = m_path + u".damaged-"_s + clock_::now().toString(u"yyyyMMdd-HHmmss"_s);
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s}) {
        if (QFileInfo::exists(m_path + suffix))
            QFile::rename(m_path + suffix, aside + suffix);
    }
    if (!QFile::rename(m_path, aside)) {
        m_error =
            u"outbox: "_s + m_path + u" is unusable ("_s + why + u") and cannot be moved aside"_s;
        return false;
    }
    m_notice = u"The outbox "_s + m_path + u" was unusable ("_s + why + u"); it was moved to "_s +
               aside + u" and a new one started."_s;
    m_setAside = SetAside{m_path, aside, why};
    // The new outbox numbers its batches from 1 again: copies of batch files tied to the old
    // file's batches are set apart, so that they are never taken for copies of new ones.
    QDir copies(copiesDir());
    for (const QString &file : copies.entryList({u"batch-*"_s}, QDir::Files))
        copies.rename(file, u"kept-"_s + file);
    return true;
}

bool Outbox::prepareStatements() {
    m_setState = std::make_unique<QSqlQuery>(m_db);
    m_sentThenInFlight = std::make_unique<QSqlQuery>(m_db);
    m_insert = std::make_unique<QSqlQuery>(m_db);
    if (!m_setState->prepare(kSetState) || !m_sentThenInFlight->prepare(kSentThenInFlight) ||
        !m_insert->prepare(kInsertRow)) {
        m_error = u"outbox: "_s + m_db.lastError().text();
        return false;
    }
    m_handle = sharedHandle(m_db);
    if (!m_handle)
        return true;
    sqlite3_stmt *statement = nullptr;
    const int prepared = sqlite3_prepare_v3(m_handle, kInsertRow.toUtf8().constData(), -1,
                                            SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    m_insertRow.reset(statement);
    if (prepared != SQLITE_OK) {
        m_error = u"outbox: "_s + QString::fromUtf8(sqlite3_errmsg(m_handle));
        return false;
    }
    return true;
}

bool Outbox::commit() {
    if (m_db.commit())
        return true;
    m_error = u"outbox: "_s + m_db.lastError().text();
    return false;
}

std::optional<qint64> Outbox::addBatch(send::Kind kind,
                                       const std::vector<send::OutgoingMessage> &messages) {
    return addBatch(kind, messages.size(), [&messages](std::size_t i) { return messages[i]; });
}

std::optional<qint64> Outbox::addBatch(send::Kind kind, std::size_t count,
                                       const MessageAt &messageAt,
                                       std::unique_ptr<QLockFile> *hold) {
    if (!m_open)
        return std::nullopt;
    // A long batch is written in slices, each its own commit, so that no commit writes so much
    // at once. Until its last row is in, the batch stands as closed and discarded: a crash
    // part-way leaves nothing to resume, and the rows go with the other closed batches in time.
    const QString now = stamp(clock_::now());
    QSqlQuery q(m_db);
    q.prepare(u"INSERT INTO batch (created, kind, closed, discarded) VALUES (?, ?, ?, 1)"_s);
    q.addBindValue(now);
    q.addBindValue(int(kind));
    q.addBindValue(now);
    if (!exec(q))
        return std::nullopt;
    const qint64 id = q.lastInsertId().toLongLong();
    bool ok = true;
    if (hold) {
        // Taken while the batch still stands as closed: no other process ever sees it open and
        // free to send.
        *hold = lockBatch(id);
        if (!*hold) {
            m_error = u"outbox: the lock of batch %1 is held by another process"_s.arg(id);
            ok = false;
        }
    }
    for (std::size_t from = 0; ok && from < count;) {
        if (!beginWrite(m_db, &m_error)) {
            ok = false;
            break;
        }
        const std::size_t to = insertRows(id, count, messageAt, from);
        ok = to > from && commit();
        if (!ok) {
            m_db.rollback();
            break;
        }
        from = to;
    }
    if (ok) {
        q.prepare(u"UPDATE batch SET closed = NULL, discarded = 0 WHERE id = ?"_s);
        q.addBindValue(id);
        ok = exec(q);
    }
    if (!ok) {
        if (hold)
            hold->reset();
        const QString error = m_error;
        q.prepare(u"DELETE FROM message WHERE batch = ?"_s);
        q.addBindValue(id);
        exec(q);
        q.prepare(u"DELETE FROM batch WHERE id = ?"_s);
        q.addBindValue(id);
        exec(q);
        m_error = error;
        return std::nullopt;
    }
    return id;
}

std::size_t Outbox::insertRows(qint64 batch, std::size_t count, const MessageAt &messageAt,
                               std::size_t from) {
    QElapsedTimer slice;
    slice.start();
    std::size_t i = from;
    while (i < count) {
        if (!insertRow(batch, i, messageAt(i)))
            return from;
        ++i;
        if (i % 64 == 0 && slice.elapsed() >= kSliceMs)
            break;
    }
    return i;
}

bool Outbox::insertRow(qint64 batch, std::size_t seq, const send::OutgoingMessage &m) {
    if (!m_insertRow) {
        m_insert->bindValue(0, batch);
        m_insert->bindValue(1, qint64(seq));
        m_insert->bindValue(2, int(m.kind));
        m_insert->bindValue(3, notNull(m.number));
        m_insert->bindValue(4, notNull(m.name));
        m_insert->bindValue(5, notNull(m.text));
        m_insert->bindValue(6, notNull(m.schedule));
        m_insert->bindValue(7, notNull(m.characterSet.smsAuto));
        m_insert->bindValue(8, notNull(m.characterSet.smsMv));
        m_insert->bindValue(9, notNull(m.characterSet.smsYu));
        return exec(*m_insert);
    }
    sqlite3_stmt *const row = m_insertRow.get();
    sqlite3_bind_int64(row, 1, batch);
    sqlite3_bind_int64(row, 2, qint64(seq));
    sqlite3_bind_int(row, 3, int(m.kind));
    bindText(row, 4, m.number);
    bindText(row, 5, m.name);
    bindText(row, 6, m.text);
    bindText(row, 7, m.schedule);
    bindText(row, 8, m.characterSet.smsAuto);
    bindText(row, 9, m.characterSet.smsMv);
    bindText(row, 10, m.characterSet.smsYu);
    const int result = sqlite3_step(row);
    sqlite3_reset(row);
    // The texts were bound without a copy: none may outlive this row.
    sqlite3_clear_bindings(row);
    if (result == SQLITE_DONE)
        return true;
    m_error = u"outbox: "_s + QString::fromUtf8(sqlite3_errmsg(m_handle));
    return false;
}

bool Outbox::setState(qint64 batch, int seq, State state) {
    if (!m_open)
        return false;
    m_setState->bindValue(0, int(state));
    m_setState->bindValue(1, batch);
    m_setState->bindValue(2, seq);
    return exec(*m_setState);
}

bool Outbox::sentThenInFlight(qint64 batch, int seq, int next) {
    if (next < 0)
        return setState(batch, seq, State::Sent);
    if (!m_open)
        return false;
    // One statement, so one commit and no transaction of its own to open and close.
    const int values[] = {seq, std::min(seq, next), std::max(seq, next), seq, next};
    m_sentThenInFlight->bindValue(0, values[0]);
    m_sentThenInFlight->bindValue(1, batch);
    for (int i = 1; i < 5; ++i)
        m_sentThenInFlight->bindValue(i + 1, values[i]);
    return exec(*m_sentThenInFlight);
}

bool Outbox::handBackPending(qint64 batch) {
    if (!m_open)
        return false;
    QSqlQuery q(m_db);
    q.prepare(u"UPDATE message SET state = 4 WHERE batch = ? AND state = 0"_s);
    q.addBindValue(batch);
    return exec(q) && finishIfDone(batch);
}

bool Outbox::finishIfDone(qint64 batch) {
    if (!m_open)
        return false;
    QSqlQuery q(m_db);
    q.prepare(u"UPDATE batch SET closed = ? WHERE id = ? AND closed IS NULL AND NOT EXISTS"
              " (SELECT 1 FROM message WHERE batch = ? AND state IN (0, 1, 3))"_s);
    q.addBindValue(stamp(clock_::now()));
    q.addBindValue(batch);
    q.addBindValue(batch);
    if (!exec(q))
        return false;
    if (q.numRowsAffected() == 1)
        releaseCopies(batch);
    return true;
}

bool Outbox::discard(qint64 batch) {
    if (!m_open)
        return false;
    QSqlQuery q(m_db);
    q.prepare(u"UPDATE batch SET closed = ?, discarded = 1 WHERE id = ? AND closed IS NULL"_s);
    q.addBindValue(stamp(clock_::now()));
    q.addBindValue(batch);
    if (!exec(q) || q.numRowsAffected() != 1)
        return false;
    releaseCopies(batch);
    return true;
}

namespace {

const QString kSummarySelect =
    u"SELECT b.id, b.created, b.kind, SUM(m.state = 0), SUM(m.state = 3), SUM(m.state = 2),"
    " COUNT(m.seq) FROM batch b LEFT JOIN message m ON m.batch = b.id "_s;

Outbox::BatchSummary summaryFrom(const QSqlQuery &q) {
    Outbox::BatchSummary s;
    s.id = q.value(0).toLongLong();
    s.created = QDateTime::fromString(q.value(1).toString(), u"yyyy-MM-dd HH:mm:ss"_s);
    s.kind = send::Kind(q.value(2).toInt());
    s.pending = q.value(3).toInt();
    s.inDoubt = q.value(4).toInt();
    s.sent = q.value(5).toInt();
    s.total = q.value(6).toInt();
    return s;
}

} // namespace

QList<Outbox::BatchSummary> Outbox::unfinished() {
    QList<BatchSummary> list;
    if (!m_open)
        return list;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(kSummarySelect +
              u"WHERE b.closed IS NULL GROUP BY b.id HAVING SUM(m.state IN (0, 1, 3)) > 0"
              " ORDER BY b.id"_s);
    if (!exec(q))
        return list;
    while (q.next())
        list << summaryFrom(q);
    return list;
}

std::optional<Outbox::BatchSummary> Outbox::summary(qint64 batch) {
    if (!m_open)
        return std::nullopt;
    QSqlQuery q(m_db);
    q.prepare(kSummarySelect + u"WHERE b.id = ? GROUP BY b.id"_s);
    q.addBindValue(batch);
    if (!exec(q) || !q.next())
        return std::nullopt;
    return summaryFrom(q);
}

bool Outbox::isUnfinished(qint64 batch) {
    if (!m_open)
        return false;
    QSqlQuery q(m_db);
    q.prepare(u"SELECT 1 FROM batch WHERE id = ? AND closed IS NULL"_s);
    q.addBindValue(batch);
    return exec(q) && q.next();
}

std::optional<QList<Outbox::Entry>> Outbox::entries(qint64 batch) {
    if (!m_open)
        return std::nullopt;
    {
        QSqlQuery exists(m_db);
        exists.prepare(u"SELECT 1 FROM batch WHERE id = ?"_s);
        exists.addBindValue(batch);
        if (!exec(exists) || !exists.next())
            return std::nullopt;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT seq, state, kind, number, name, text, schedule, sms_auto, sms_mv, sms_yu"
              " FROM message WHERE batch = ? ORDER BY seq"_s);
    q.addBindValue(batch);
    if (!exec(q))
        return std::nullopt;
    QList<Entry> list;
    while (q.next()) {
        Entry e;
        e.seq = q.value(0).toInt();
        e.state = State(q.value(1).toInt());
        e.message.kind = send::Kind(q.value(2).toInt());
        e.message.number = q.value(3).toString();
        e.message.name = q.value(4).toString();
        e.message.text = q.value(5).toString();
        e.message.schedule = q.value(6).toString();
        e.message.characterSet = {q.value(7).toString(), q.value(8).toString(),
                                  q.value(9).toString()};
        list << e;
    }
    return list;
}

QString Outbox::lockPath(qint64 batch) const {
    return m_path + u".batch-"_s + QString::number(batch) + u".lock"_s;
}

std::unique_ptr<QLockFile> Outbox::lockBatch(qint64 batch) const {
    auto lock = std::make_unique<QLockFile>(lockPath(batch));
    // A lock left by a process that died is taken over (QLockFile checks its process).
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

QString Outbox::copiesDir() const {
    return QFileInfo(m_path).absolutePath() + u"/exchange-taken"_s;
}

QString Outbox::keepCopy(qint64 batch, const QString &copy) {
    const QString kept = copiesDir() + u"/batch-%1-"_s.arg(batch) + QFileInfo(copy).fileName();
    if (!QDir().mkpath(copiesDir()) || !QFile::rename(copy, kept))
        return copy;
    return kept;
}

void Outbox::releaseCopies(qint64 batch) {
    const QDir dir(copiesDir());
    const QString prefix = batch >= 0 ? u"batch-%1-"_s.arg(batch) : u"batch-"_s;
    const QStringList files = dir.entryList({prefix + u'*'}, QDir::Files);
    if (files.isEmpty() || !m_open)
        return;
    QSqlQuery q(m_db);
    q.prepare(u"SELECT 1 FROM batch WHERE id = ? AND closed IS NOT NULL"_s);
    for (const QString &file : files) {
        bool isId = false;
        const qint64 id = file.section(u'-', 1, 1).toLongLong(&isId);
        if (!isId)
            continue;
        // Only once the journal shows the batch closed: until then the copy may be the last
        // place some of its rows are kept.
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            continue;
        q.finish();
        QFile::remove(dir.filePath(file));
    }
}
