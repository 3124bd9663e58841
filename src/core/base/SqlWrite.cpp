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

} // namespace sqlwrite
