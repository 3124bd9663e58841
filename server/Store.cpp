#include "Store.h"

#include "Checkpointer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// Times are stored as seconds since the epoch and shown in local time.
qint64 now() {
    return QDateTime::currentSecsSinceEpoch();
}

QDateTime fromStamp(const QVariant &stamp) {
    // A null or non-numeric stamp converts to 0, the epoch.
    return QDateTime::fromSecsSinceEpoch(stamp.toLongLong());
}

// A null QString binds as SQL NULL; the columns hold text, so absent values are stored empty.
QVariant text(const QString &value) {
    // A null QString becomes "" rather than SQL NULL. An empty but non-null QString is bound
    // unchanged.
    return value.isNull() ? QVariant(u""_s) : QVariant(value);
}

QString describe(const QSqlQuery &query) {
    return u"database: "_s + query.lastError().text();
}

// Installations are keyed by (yhy, vw2a). message.id is an INTEGER PRIMARY KEY, so it is the rowid
// that lastInsertId returns. The index serves per-installation listing in id order.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS installation ("
    " yhy TEXT NOT NULL, vw2a TEXT NOT NULL, rvg2c TEXT, cuvv TEXT, jdid TEXT, dc2a TEXT,"
    " at TEXT, address TEXT, vmove TEXT, tel TEXT, email TEXT,"
    " balance INTEGER NOT NULL, created INTEGER NOT NULL, updated INTEGER NOT NULL,"
    " PRIMARY KEY (yhy, vw2a))",
    "CREATE TABLE IF NOT EXISTS message ("
    " id INTEGER PRIMARY KEY, yhy TEXT NOT NULL, vw2a TEXT NOT NULL, rvg2c TEXT,"
    " dc2a TEXT, movetel TEXT, name TEXT, bf TEXT NOT NULL, text TEXT, sms_auto TEXT,"
    " sms_mv TEXT, sms_yu TEXT, parts INTEGER NOT NULL, created INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS message_by_installation ON message (yhy, vw2a, id)",
    "CREATE TABLE IF NOT EXISTS topup ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, yhy TEXT NOT NULL, vw2a TEXT NOT NULL,"
    " amount INTEGER NOT NULL, balance INTEGER NOT NULL, created INTEGER NOT NULL)",
};

} // namespace

struct Store::Private {
    std::unique_ptr<Checkpointer> checkpointer;
    // Unique per Store, built from its address in the constructor, so two stores never share a Qt
    // connection.
    QString connectionName;
    QString fileName;
    qint64 defaultBalance = 100;
    QSqlDatabase db;
    // Prepared once and reused: the send path runs thousands of times a second.
    std::optional<QSqlQuery> createInstallation;
    std::optional<QSqlQuery> takeBalance;
    std::optional<QSqlQuery> insertMessage;
    std::optional<QSqlQuery> readBalance;
    std::optional<QSqlQuery> upsertRegistration;
    // The send path's own transaction statements. BEGIN IMMEDIATE takes the write lock at once
    // instead of upgrading a read lock halfway through.
    std::optional<QSqlQuery> begin;
    std::optional<QSqlQuery> commit;
    std::optional<QSqlQuery> rollback;

    // Returns true only so it can end the chain of && in open.
    bool startCheckpointer() {
        checkpointer = std::make_unique<Checkpointer>(fileName);
        checkpointer->start();
        return true;
    }

    // finish releases the statement's result after a successful run, so the same prepared
    // BEGIN/COMMIT/ROLLBACK can run again. On failure the statement is left as it is, so its
    // lastError can be read.
    bool run(std::optional<QSqlQuery> &statement) {
        if (!statement->exec())
            return false; // keeps the error for the caller
        statement->finish();
        return true;
    }

    bool prepare(std::optional<QSqlQuery> &query, const QString &sql, QString *error) {
        // Each query is bound to this store's connection.
        query.emplace(db);
        if (!query->prepare(sql)) {
            if (error)
                *error = describe(*query);
            return false;
        }
        return true;
    }

    // Creates the installation with the default balance when it does not exist yet.
    bool ensureInstallation(const QString &yhy, const QString &vw2a, const QString &rvg2c,
                            const QString &dc2a, qint64 stamp) {
        QSqlQuery &q = *createInstallation;
        q.bindValue(0, text(yhy));
        q.bindValue(1, text(vw2a));
        q.bindValue(2, text(rvg2c));
        q.bindValue(3, text(dc2a));
        q.bindValue(4, defaultBalance);
        q.bindValue(5, stamp);
        q.bindValue(6, stamp);
        return q.exec();
    }

    // Takes parts from the balance when it covers them; the new balance, or nullopt when the
    // installation is unknown, the balance too small or the statement failed.
    std::optional<qint64> take(const QString &yhy, const QString &vw2a, int parts) {
        QSqlQuery &q = *takeBalance;
        // parts is bound twice, once as the amount subtracted and once as the guard. With balance
        // 5 and parts 3 the row becomes 2 and 2 is returned. With balance 2 no row matches and
        // nullopt comes back with no error.
        q.bindValue(0, parts);
        q.bindValue(1, text(yhy));
        q.bindValue(2, text(vw2a));
        q.bindValue(3, parts);
        if (!q.exec())
            return std::nullopt; // the error stays readable through lastError()
        // No row means an unknown installation or too little balance; the statement itself
        // succeeded.
        if (!q.next()) {
            q.finish();
            return std::nullopt;
        }
        const qint64 balance = q.value(0).toLongLong();
        q.finish();
        return balance;
    }

    std::optional<qint64> balanceOf(const QString &yhy, const QString &vw2a) {
        QSqlQuery &q = *readBalance;
        q.bindValue(0, text(yhy));
        q.bindValue(1, text(vw2a));
        // nullopt both when the query fails and when no row exists.
        if (!q.exec() || !q.next()) {
            q.finish();
            return std::nullopt;
        }
        const qint64 balance = q.value(0).toLongLong();
        q.finish();
        return balance;
    }
};

Store::Store()
    : d(std::make_unique<Private>()) {
    d->connectionName = u"voka-service-store-"_s + QString::number(quintptr(this), 16);
}

// The checkpointer is stopped first. Every query and the db handle are dropped before
// removeDatabase, so no object still uses the connection when it is removed.
Store::~Store() {
    d->checkpointer.reset();
    if (d->db.isValid()) {
        d->createInstallation.reset();
        d->takeBalance.reset();
        d->insertMessage.reset();
        d->readBalance.reset();
        d->upsertRegistration.reset();
        d->begin.reset();
        d->commit.reset();
        d->rollback.reset();
        d->db.close();
        d->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(d->connectionName);
    }
}

QString Store::fileName() const {
    return d->fileName;
}

qint64 Store::defaultBalance() const {
    return d->defaultBalance;
}

bool Store::open(const QString &folder, qint64 defaultBalance, QString *error) {
    // Stored first, so it is set even if opening fails later.
    d->defaultBalance = defaultBalance;
    const QDir dir(folder);
    if (!dir.exists()) {
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = folder + u": cannot create the folder"_s;
            return false;
        }
        // Owner-only rights are set only on a folder created here; an existing folder keeps its
        // own.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    d->fileName = dir.absoluteFilePath(u"service.db"_s);
    // An existing file is opened as it is; only a new one is created here.
    if (!QFileInfo::exists(d->fileName)) {
        // Made here with owner-only access before SQLite opens it; SQLite gives its journal
        // files the same mode.
        QFile file(d->fileName);
        if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (error)
                *error = d->fileName + u": "_s + file.errorString();
            return false;
        }
    }

    d->db = QSqlDatabase::addDatabase(u"QSQLITE"_s, d->connectionName);
    d->db.setDatabaseName(d->fileName);
    if (!d->db.open()) {
        if (error)
            *error = d->fileName + u": "_s + d->db.lastError().text();
        return false;
    }
    QSqlQuery setup(d->db);
    // Small pages: a send changes three pages (balance, message, index), and every changed page
    // goes through the log whole, so 1 KiB pages write a quarter of what the default would.
    // Takes effect only when the file is new.
    if (!setup.exec(u"PRAGMA page_size=1024"_s)) {
        if (error)
            *error = d->fileName + u": "_s + setup.lastError().text();
        return false;
    }
    // Checkpoints run on the checkpointer's thread; the writer's own automatic checkpoint is
    // only a backstop that bounds the log when sends come faster than that thread keeps up.
    const char *const pragmas[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                                   "PRAGMA busy_timeout=5000", "PRAGMA wal_autocheckpoint=10000",
                                   "PRAGMA journal_size_limit=8388608"};
    for (const char *sql : pragmas) {
        if (!setup.exec(QString::fromLatin1(sql))) {
            if (error)
                *error = d->fileName + u": "_s + setup.lastError().text();
            return false;
        }
    }
    // Every statement uses IF NOT EXISTS, so reopening an existing file keeps its data.
    for (const char *sql : kSchema) {
        if (!setup.exec(QString::fromLatin1(sql))) {
            if (error)
                *error = d->fileName + u": "_s + setup.lastError().text();
            return false;
        }
    }
    setup.finish();

    // The chain stops at the first statement that fails to prepare, with its error reported. The
    // checkpointer starts only after every statement is ready. The upsert's conflict branch leaves
    // balance and created alone, so registering again keeps both.
    return d->prepare(d->createInstallation,
                      u"INSERT OR IGNORE INTO installation (yhy, vw2a, rvg2c, dc2a, balance, "
                      "created, updated) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                      error) &&
           d->prepare(d->takeBalance,
                      u"UPDATE installation SET balance = balance - ? "
                      "WHERE yhy = ? AND vw2a = ? AND balance >= ? RETURNING balance"_s,
                      error) &&
           d->prepare(d->insertMessage,
                      u"INSERT INTO message (yhy, vw2a, rvg2c, dc2a, movetel, name, bf, text, "
                      "sms_auto, sms_mv, sms_yu, parts, created) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                      error) &&
           d->prepare(d->readBalance,
                      u"SELECT balance FROM installation WHERE yhy = ? AND vw2a = ?"_s, error) &&
           d->prepare(d->upsertRegistration,
                      u"INSERT INTO installation (yhy, vw2a, rvg2c, cuvv, jdid, dc2a, at, "
                      "address, vmove, tel, email, balance, created, updated) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                      "ON CONFLICT (yhy, vw2a) DO UPDATE SET rvg2c = excluded.rvg2c, "
                      "cuvv = excluded.cuvv, jdid = excluded.jdid, dc2a = excluded.dc2a, "
                      "at = excluded.at, address = excluded.address, vmove = excluded.vmove, "
                      "tel = excluded.tel, email = excluded.email, "
                      "updated = excluded.updated"_s,
                      error) &&
           d->prepare(d->begin, u"BEGIN IMMEDIATE"_s, error) &&
           d->prepare(d->commit, u"COMMIT"_s, error) &&
           d->prepare(d->rollback, u"ROLLBACK"_s, error) && d->startCheckpointer();
}

std::optional<qint64> Store::registerInstallation(const Registration &r, QString *error) {
    const qint64 stamp = now();
    QSqlQuery &q = *d->upsertRegistration;
    // These eleven values fill placeholders 0–10 in column order; balance, created and updated
    // follow at 11–13.
    const QString *values[] = {&r.yhy, &r.vw2a,    &r.rvg2c, &r.cuvv, &r.jdid, &r.dc2a,
                               &r.at,  &r.address, &r.vmove, &r.tel,  &r.email};
    int index = 0;
    for (const QString *value : values)
        q.bindValue(index++, text(*value));
    q.bindValue(index++, d->defaultBalance);
    q.bindValue(index++, stamp);
    q.bindValue(index++, stamp);
    // Runs outside any transaction, as a single statement.
    if (!q.exec()) {
        if (error)
            *error = describe(q);
        return std::nullopt;
    }
    d->checkpointer->written();
    // Read after the upsert, so a new installation reports the default balance and an existing one
    // reports its stored balance.
    const std::optional<qint64> balance = d->balanceOf(r.yhy, r.vw2a);
    if (!balance && error)
        *error = describe(*d->readBalance);
    return balance;
}

Store::SendResult Store::send(const Outgoing &m) {
    SendResult result;
    // If BEGIN fails, the result comes back with only its error text set.
    if (!d->run(d->begin)) {
        result.error = describe(*d->begin);
        return result;
    }
    // Rolls back, records the reason and returns the result as it stands.
    const auto rollback = [&](const QString &why) {
        d->run(d->rollback);
        result.error = why;
        return result;
    };

    const qint64 stamp = now();
    // The usual case, a known installation with enough balance, takes one statement here.
    std::optional<qint64> balance = d->take(m.yhy, m.vw2a, m.parts);
    // A failed statement leaves lastError valid, which tells a real error apart from "no row
    // updated".
    if (!balance && d->takeBalance->lastError().isValid())
        return rollback(describe(*d->takeBalance));
    if (!balance) {
        if (!d->ensureInstallation(m.yhy, m.vw2a, m.rvg2c, m.dc2a, stamp))
            return rollback(describe(*d->createInstallation));
        // Charges again only when the installation was just created. A known installation with too
        // little balance is not retried. For example, a new installation with default balance 100
        // and parts 2 ends at 98.
        if (d->createInstallation->numRowsAffected() == 1)
            balance = d->take(m.yhy, m.vw2a, m.parts);
    }
    if (!balance) {
        // Read inside the transaction, before the rollback. With default balance 1 and parts 3,
        // the just-created row shows 1, and the rollback then removes that row as well.
        const std::optional<qint64> current = d->balanceOf(m.yhy, m.vw2a);
        // An empty reason: NoBalance is an outcome, not an error.
        rollback(QString());
        result.status = SendResult::Status::NoBalance;
        result.balance = current.value_or(0);
        return result;
    }

    QSqlQuery &insert = *d->insertMessage;
    // Eleven text values, then parts and created fill the thirteen placeholders.
    const QString *values[] = {&m.yhy, &m.vw2a, &m.rvg2c,   &m.dc2a,  &m.movetel, &m.name,
                               &m.bf,  &m.text, &m.smsAuto, &m.smsMv, &m.smsYu};
    int index = 0;
    for (const QString *value : values)
        insert.bindValue(index++, text(*value));
    insert.bindValue(index++, m.parts);
    insert.bindValue(index++, stamp);
    if (!insert.exec())
        return rollback(describe(insert));
    // Taken before COMMIT, while the insert is the connection's latest.
    const qint64 id = insert.lastInsertId().toLongLong();
    if (!d->run(d->commit))
        return rollback(describe(*d->commit));
    d->checkpointer->written();
    result.status = SendResult::Status::Stored;
    result.id = id;
    result.balance = *balance;
    return result;
}

// Returns nullopt both when the query fails (error set) and when nothing is found (error
// untouched); callers tell the two apart by error.
std::optional<Store::Installation> Store::installation(const QString &yhy, const QString &vw2a,
                                                       QString *error) {
    QSqlQuery q(d->db);
    q.prepare(u"SELECT rvg2c, cuvv, jdid, dc2a, at, address, vmove, tel, email, balance, "
              "created, updated FROM installation WHERE yhy = ? AND vw2a = ?"_s);
    q.addBindValue(text(yhy));
    q.addBindValue(text(vw2a));
    if (!q.exec()) {
        if (error)
            *error = describe(q);
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    Installation found;
    Registration &r = found.registration;
    r.yhy = yhy;
    r.vw2a = vw2a;
    // Matches SELECT columns 0–8; balance, created and updated are columns 9–11.
    QString *values[] = {&r.rvg2c,   &r.cuvv,  &r.jdid, &r.dc2a, &r.at,
                         &r.address, &r.vmove, &r.tel,  &r.email};
    int index = 0;
    for (QString *value : values)
        *value = q.value(index++).toString();
    found.balance = q.value(index++).toLongLong();
    found.created = fromStamp(q.value(index++));
    found.updated = fromStamp(q.value(index++));
    return found;
}

std::optional<qint64> Store::topUp(const QString &yhy, const QString &vw2a, qint64 amount,
                                   QString *error) {
    const auto fail = [&](const QString &why) -> std::optional<qint64> {
        d->db.rollback();
        if (error)
            *error = why;
        return std::nullopt;
    };
    // As a writer from the start, so that it waits for a send in another connection.
    if (!d->run(d->begin)) {
        if (error)
            *error = describe(*d->begin);
        return std::nullopt;
    }
    const qint64 stamp = now();
    // An unknown installation is first created with the default balance and empty rvg2c and dc2a,
    // then the amount is added. Default 100 plus 50 gives 150.
    if (!d->ensureInstallation(yhy, vw2a, QString(), QString(), stamp))
        return fail(describe(*d->createInstallation));
    QSqlQuery add(d->db);
    add.prepare(u"UPDATE installation SET balance = balance + ?, updated = ? "
                "WHERE yhy = ? AND vw2a = ?"_s);
    add.addBindValue(amount);
    add.addBindValue(stamp);
    add.addBindValue(text(yhy));
    add.addBindValue(text(vw2a));
    if (!add.exec())
        return fail(describe(add));
    // Read within the same transaction, so the top-up record holds exactly the balance this top-up
    // produced.
    const std::optional<qint64> balance = d->balanceOf(yhy, vw2a);
    if (!balance)
        return fail(describe(*d->readBalance));
    QSqlQuery record(d->db);
    record.prepare(
        u"INSERT INTO topup (yhy, vw2a, amount, balance, created) VALUES (?, ?, ?, ?, ?)"_s);
    record.addBindValue(text(yhy));
    record.addBindValue(text(vw2a));
    record.addBindValue(amount);
    record.addBindValue(*balance);
    record.addBindValue(stamp);
    if (!record.exec())
        return fail(describe(record));
    if (!d->db.commit())
        return fail(u"database: "_s + d->db.lastError().text());
    d->checkpointer->written();
    return balance;
}

QList<Store::Message> Store::messages(const QString &yhy, const QString &vw2a, bool scheduled,
                                      int offset, int limit, QString *error) {
    QList<Message> list;
    QSqlQuery q(d->db);
    // scheduled selects messages with a non-empty bf. Rows come newest first by id: offset 20 with
    // limit 10 gives the 21st to 30th newest.
    q.prepare(scheduled ? u"SELECT id, created, movetel, name, bf, text, parts FROM message "
                          "WHERE yhy = ? AND vw2a = ? AND bf <> '' "
                          "ORDER BY id DESC LIMIT ? OFFSET ?"_s
                        : u"SELECT id, created, movetel, name, bf, text, parts FROM message "
                          "WHERE yhy = ? AND vw2a = ? AND bf = '' "
                          "ORDER BY id DESC LIMIT ? OFFSET ?"_s);
    q.addBindValue(text(yhy));
    q.addBindValue(text(vw2a));
    q.addBindValue(limit);
    q.addBindValue(offset);
    if (!q.exec()) {
        if (error)
            *error = describe(q);
        // On failure the list is empty, just as when there are no messages; only error tells them
        // apart.
        return list;
    }
    while (q.next()) {
        Message m;
        m.id = q.value(0).toLongLong();
        m.created = fromStamp(q.value(1));
        m.movetel = q.value(2).toString();
        m.name = q.value(3).toString();
        m.bf = q.value(4).toString();
        m.text = q.value(5).toString();
        m.parts = q.value(6).toInt();
        list.append(m);
    }
    return list;
}

qint64 Store::messageCount(const QString &yhy, const QString &vw2a, bool scheduled,
                           QString *error) {
    QSqlQuery q(d->db);
    q.prepare(scheduled ? u"SELECT count(*) FROM message WHERE yhy = ? AND vw2a = ? AND bf <> ''"_s
                        : u"SELECT count(*) FROM message WHERE yhy = ? AND vw2a = ? AND bf = ''"_s);
    q.addBindValue(text(yhy));
    q.addBindValue(text(vw2a));
    if (!q.exec() || !q.next()) {
        if (error)
            *error = describe(q);
        // 0 on failure as well, so error is the only sign that the count could not be read.
        return 0;
    }
    return q.value(0).toLongLong();
}
