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

} // namespace sqlwrite
