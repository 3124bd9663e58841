/*
 * Starts SQLite write transactions: begin runs BEGIN IMMEDIATE on an open connection, and
 * Transaction wraps it so that leaving scope uncommitted rolls back.
 */
#include "SqlWrite.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace sqlwrite {

QSqlError begin(QSqlDatabase &db) {
    if (!db.isOpen())
        return QSqlError(u"the database is not open"_s, {}, QSqlError::ConnectionError);
    QSqlQuery q(db);
    if (q.exec(u"BEGIN IMMEDIATE"_s))
        return {};
    return q.lastError();
}

Transaction::Transaction(QSqlDatabase &db)
    : m_db(db)
    , m_error(begin(db)) {
    // m_open follows whether BEGIN succeeded, so the destructor rolls back only a transaction this
    // object started.
    m_open = !m_error.isValid();
}

Transaction::~Transaction() {
    if (m_open)
        m_db.rollback();
}

QSqlError Transaction::commit() {
    if (!m_open)
        return m_error.isValid()
                   ? m_error
                   : QSqlError(u"no transaction is open"_s, {}, QSqlError::TransactionError);
    if (m_db.commit()) {
        m_open = false;
        return {};
    }
    // A commit refused (another program holding a lock) leaves the transaction open.
    const QSqlError e = m_db.lastError();
    // Rolling back releases the refused transaction, so the destructor finds nothing left open.
    m_db.rollback();
    m_open = false;
    return e;
}

} // namespace sqlwrite
