// The write transaction that the stores wrap every change in: what it leaves in a real SQLite file
// when committed, when left uncommitted, when another program holds the lock, and when the commit
// itself is refused.

#include "SqlWrite.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class SqlWriteTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void endOfScope_data();
    void endOfScope();
    void beginRefusedWhileAnotherWrites();
    void refusedCommitRollsBack();

private:
    QSqlDatabase connect(const QString &name, const QString &journalMode);
    int rows(QSqlDatabase &db);

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_connections;
};

namespace {

bool isBusy(const QSqlError &e) {
    return (e.nativeErrorCode().toInt() & 0xff) == 5; // SQLITE_BUSY
}

} // namespace

void SqlWriteTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SqlWriteTest::cleanup() {
    for (const QString &name : std::as_const(m_connections)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    m_connections.clear();
    m_dir.reset();
}

// A connection that gives up at once on a lock, so a refusal shows without waiting.
QSqlDatabase SqlWriteTest::connect(const QString &name, const QString &journalMode) {
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
    m_connections.append(name);
    db.setDatabaseName(m_dir->filePath(u"book.db"_s));
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
    if (!db.open())
        return db;
    QSqlQuery q(db);
    q.exec(u"PRAGMA journal_mode="_s + journalMode);
    q.exec(u"CREATE TABLE IF NOT EXISTS T (V INTEGER)"_s);
    return db;
}

int SqlWriteTest::rows(QSqlDatabase &db) {
    QSqlQuery q(db);
    if (!q.exec(u"SELECT COUNT(*) FROM T"_s) || !q.next())
        return -1;
    return q.value(0).toInt();
}

void SqlWriteTest::endOfScope_data() {
    QTest::addColumn<bool>("commit");
    QTest::addColumn<int>("kept");
    QTest::newRow("committed") << true << 2;
    QTest::newRow("refused after the writes") << false << 0;
}

void SqlWriteTest::endOfScope() {
    QFETCH(bool, commit);
    QFETCH(int, kept);
    QSqlDatabase db = connect(u"a"_s, u"WAL"_s);
    QVERIFY(db.isOpen());
    {
        sqlwrite::Transaction tx(db);
        QVERIFY(tx.began());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"INSERT INTO T VALUES (1)"_s));
        QVERIFY(q.exec(u"INSERT INTO T VALUES (2)"_s));
        if (commit)
            QVERIFY(!tx.commit().isValid());
    }
    QCOMPARE(rows(db), kept);
    // Nothing is left open: the next change begins.
    sqlwrite::Transaction next(db);
    QVERIFY2(next.began(), qPrintable(next.error().text()));
}

void SqlWriteTest::beginRefusedWhileAnotherWrites() {
    QSqlDatabase a = connect(u"a"_s, u"WAL"_s);
    QSqlDatabase b = connect(u"b"_s, u"WAL"_s);
    QVERIFY(a.isOpen() && b.isOpen());
    {
        sqlwrite::Transaction other(b);
        QVERIFY(other.began());
        sqlwrite::Transaction tx(a);
        QVERIFY(!tx.began());
        QVERIFY2(isBusy(tx.error()), qPrintable(tx.error().text()));
        QVERIFY(tx.commit().isValid());
    }
    // Once the other program is done, the next change begins.
    sqlwrite::Transaction tx(a);
    QVERIFY(tx.began());
}

// In a rollback journal the commit needs every reader gone; a reader that stays makes the commit
// fail, and the change must then be undone rather than left open.
void SqlWriteTest::refusedCommitRollsBack() {
    QSqlDatabase a = connect(u"a"_s, u"DELETE"_s);
    QSqlDatabase b = connect(u"b"_s, u"DELETE"_s);
    QVERIFY(a.isOpen() && b.isOpen());
    QSqlQuery reader(b);
    QVERIFY(reader.exec(u"BEGIN"_s));
    QVERIFY(reader.exec(u"SELECT COUNT(*) FROM T"_s) && reader.next());
    {
        sqlwrite::Transaction tx(a);
        QVERIFY(tx.began());
        QSqlQuery q(a);
        QVERIFY(q.exec(u"INSERT INTO T VALUES (1)"_s));
        const QSqlError e = tx.commit();
        QCOMPARE(e.type(), QSqlError::TransactionError);
    }
    reader.finish();
    QVERIFY(reader.exec(u"COMMIT"_s));
    QCOMPARE(rows(a), 0);
    sqlwrite::Transaction tx(a);
    QVERIFY2(tx.began(), qPrintable(tx.error().text()));
}

QTEST_GUILESS_MAIN(SqlWriteTest)
#include "SqlWriteTest.moc"
