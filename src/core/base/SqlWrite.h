#pragma once

#include <QSqlError>

class QSqlDatabase;

namespace sqlwrite {

/// Starts a transaction that will write: BEGIN IMMEDIATE takes the write lock at once, waiting
/// up to the connection's busy time-out while another program writes. A plain BEGIN starts as a
/// reader, and a reader that then writes after another program's commit is refused at once
/// ("database is locked") instead of waiting. An invalid error on success; the transaction is
/// ended with QSqlDatabase::commit() or rollback() as usual.
QSqlError begin(QSqlDatabase &db);

/// A write transaction for the span of one change: begun (as begin() does) when made, rolled
/// back when it goes out of scope uncommitted, so every early return of a refusal or a failure
/// leaves the database as it was.
class Transaction {
public:
    explicit Transaction(QSqlDatabase &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    /// Whether the transaction began; error() says why not.
    bool began() const { return !m_error.isValid(); }
    /// Why the transaction did not begin (invalid when it did).
    QSqlError error() const { return m_error; }
    /// Commits. On failure the transaction is rolled back and the commit's error returned; an
    /// invalid error on success.
    QSqlError commit();

private:
    QSqlDatabase &m_db;
    QSqlError m_error;
    bool m_open = false;
};

} // namespace sqlwrite
