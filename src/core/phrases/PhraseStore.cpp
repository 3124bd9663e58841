/*
 * Keeps a phrase library in an SQLite file through Qt SQL: categories in table X1 and phrases in
 * table QM, whose X12C holds the category's VC. open() must succeed before any other method does
 * work. Methods that check m_open return nullopt or a Database outcome until then. Each change
 * runs checkName() or checkPhrase() first: empty, unencodable in the edition's code page, or a
 * duplicate (letter case ignored). Only then is SQL written. Database failures leave their text in
 * m_error, which failed() turns into an Outcome. Lists are read in key order, then re-sorted by
 * NameOrder.
 */
#include "PhraseStore.h"

#include "CodePage.h"
#include "NameOrder.h"
#include "Punctuation.h"
#include "Registry.h"
#include "SqlWrite.h"
#include "Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace phrases {
namespace {

// "VOKQ" in the file header: a phrase database of ours, not another program's file of that name.
constexpr qint64 kApplicationId = 0x564F4B51;
constexpr int kSchemaVersion = 1;

// AUTOINCREMENT: a key is never given out twice, so a deleted category's key cannot come back
// for a new one. NOCASE: names and texts compare and sort without regard to letter case.
const char *const kSchema[] = {
    "CREATE TABLE X1 (VC INTEGER PRIMARY KEY AUTOINCREMENT, X1AT TEXT NOT NULL COLLATE NOCASE)",
    ("CREATE TABLE QM (VC INTEGER PRIMARY KEY AUTOINCREMENT, X12C INTEGER NOT NULL,"
     " QM TEXT NOT NULL COLLATE NOCASE)"),
    "CREATE INDEX QM_X12C ON QM (X12C)",
};

// Names and texts pass through this both when stored and when read back, so rows written by other
// means still compare trimmed.
QString trimmed(const QString &s) {
    return text::trimBlanks(s);
}

// Sorts by text in the edition's order of names, then by key, so equal texts keep their order.
template <typename T> void sortByName(QList<T> &items, const NameOrder &order, QString T::*text) {
    // Pairs each item's collation key with its index, so only keys and indices are sorted and each
    // item is moved exactly once.
    std::vector<std::pair<QByteArray, qsizetype>> keys;
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keys.emplace_back(order.key(items.at(i).*text), i);
    // Stable, so items with equal keys keep their incoming order; the queries read rows ORDER BY
    // VC, so ties end up in key order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<T> sorted;
    sorted.reserve(items.size());
    // Moves items out of the caller's list by index; the list is then replaced whole, so its
    // moved-from entries are never seen.
    for (const auto &key : keys)
        sorted.append(std::move(items[key.second]));
    items = std::move(sorted);
}

} // namespace

QString unencodable(const QString &text, const QString &edition) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is a surrogate pair: test the pair together.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, length);
        i += length - 1;
        // The out.contains test reports each refused character once, in order of first appearance:
        // "xyx" with x and y refused gives "xy".
        if (!codepage::canEncode(one, edition) && !out.contains(one))
            out += one;
    }
    return out;
}

QString PhraseStore::defaultPath() {
    return vokaHome() + u"/rvwk/QM.db"_s;
}

// The connection name carries this object's address in hex, so two stores alive in one process
// never share a Qt connection.
PhraseStore::PhraseStore(QString edition, QString path)
    : m_edition(std::move(edition))
    , m_order(std::make_unique<NameOrder>(m_edition))
    , m_path(std::move(path))
    , m_connection(u"voka-phrases-%1"_s.arg(quintptr(this), 0, 16)) {}

PhraseStore::~PhraseStore() {
    closeConnection();
}

void PhraseStore::closeConnection() {
    // m_db is reset before removeDatabase() because Qt expects no QSqlDatabase still referring to
    // a connection it removes.
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

bool PhraseStore::open() {
    m_error.clear();
    m_open = openFile();
    if (!m_open)
        closeConnection();
    return m_open;
}

// Opening a path again first drops any earlier connection. On failure open() closes this one too,
// so a half-opened file never stays open.
bool PhraseStore::openFile() {
    closeConnection();
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        m_error = u"cannot make the folder "_s + info.absolutePath();
        return false;
    }
    if (!info.exists()) {
        // Made here with mode 0600; SQLite gives its -wal and -shm files the same mode.
        const int fd =
            ::open(QFile::encodeName(m_path).constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0) {
            m_error = u"cannot create the file"_s;
            return false;
        }
        ::close(fd);
    }
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    m_db.setDatabaseName(m_path);
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        return false;
    }
    QSqlQuery q(m_db);
    const auto read = [&](const QString &statement, QVariant *value) {
        if (!q.exec(statement)) {
            m_error = q.lastError().text();
            return false;
        }
        if (value)
            *value = q.next() ? q.value(0) : QVariant();
        return true;
    };
    QVariant applicationId, version, tables, check;
    // A file that is not a database at all fails on its first read.
    if (!read(u"PRAGMA application_id"_s, &applicationId) ||
        !read(u"PRAGMA user_version"_s, &version) ||
        !read(u"SELECT count(*) FROM sqlite_master"_s, &tables))
        return false;
    // A database with no application id, no user version and no tables is taken as new, and only
    // then is the schema written. An empty file created just above counts as new.
    const bool fresh =
        applicationId.toLongLong() == 0 && version.toInt() == 0 && tables.toInt() == 0;
    if (!fresh) {
        if (applicationId.toLongLong() != kApplicationId) {
            m_error = u"not a phrase database of this program"_s;
            return false;
        }
        if (version.toInt() > kSchemaVersion) {
            m_error = u"made by a newer version of the program"_s;
            return false;
        }
        // Only files that already hold data get the integrity check. Anything but the single row
        // "ok" is refused, with SQLite's first message in the error.
        if (!read(u"PRAGMA quick_check"_s, &check))
            return false;
        if (check.toString() != u"ok") {
            m_error = u"damaged: "_s + check.toString();
            return false;
        }
    }
    // WAL is set for old and new files alike, before the schema is written.
    if (!read(u"PRAGMA journal_mode=WAL"_s, nullptr))
        return false;
    if (!fresh)
        return true;
    sqlwrite::Transaction tx(m_db);
    if (!tx.began()) {
        m_error = tx.error().text();
        return false;
    }
    bool ok = true;
    for (const char *statement : kSchema)
        ok = ok && read(QString::fromLatin1(statement), nullptr);
    // The application id and version are set in the same transaction as the tables, so a file
    // whose schema failed to commit still counts as new next time.
    ok = ok && read(u"PRAGMA application_id=%1"_s.arg(kApplicationId), nullptr) &&
         read(u"PRAGMA user_version=%1"_s.arg(kSchemaVersion), nullptr);
    // When a step failed, read() has already filled m_error; the database's last error is used
    // only if it did not.
    const QSqlError e = ok ? tx.commit() : m_db.lastError();
    if (!ok || e.isValid()) {
        if (m_error.isEmpty())
            m_error = e.text();
        return false;
    }
    return true;
}

Outcome PhraseStore::failed() {
    return {Refusal::Database, m_error};
}

std::optional<QList<Category>> PhraseStore::categories() {
    if (!m_open)
        return std::nullopt;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Ordered by key, so sortByName() leaves categories of equal collation key in key order.
    if (!q.exec(u"SELECT VC, X1AT FROM X1 ORDER BY VC"_s)) {
        m_error = q.lastError().text();
        return std::nullopt;
    }
    QList<Category> out;
    while (q.next())
        out.append({q.value(0).toLongLong(), trimmed(q.value(1).toString())});
    sortByName(out, *m_order, &Category::name);
    return out;
}

std::optional<qint64> PhraseStore::findCategory(const QString &name) {
    if (!m_open)
        return std::nullopt;
    QSqlQuery q(m_db);
    // The comparison uses the column's NOCASE collation, so "Work" finds a category stored as
    // "work".
    q.prepare(u"SELECT VC FROM X1 WHERE X1AT = ? ORDER BY X1AT, VC LIMIT 1"_s);
    q.addBindValue(trimmed(name));
    if (!q.exec()) {
        m_error = q.lastError().text();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

std::optional<QList<Phrase>> PhraseStore::phrasesOf(qint64 category) {
    if (!m_open)
        return std::nullopt;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT VC, X12C, QM FROM QM WHERE X12C = ? ORDER BY VC"_s);
    q.addBindValue(category);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return std::nullopt;
    }
    QList<Phrase> out;
    while (q.next())
        out.append(
            {q.value(0).toLongLong(), q.value(1).toLongLong(), trimmed(q.value(2).toString())});
    sortByName(out, *m_order, &Phrase::text);
    return out;
}

// Both statements bind text and then a key to exclude. The add methods pass 0, which matches no
// AUTOINCREMENT key, so every row counts.
std::optional<bool> PhraseStore::exists(const QString &statement, const QString &text,
                                        qint64 except) {
    QSqlQuery q(m_db);
    q.prepare(statement);
    q.addBindValue(text);
    q.addBindValue(except);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return std::nullopt;
    }
    return q.next();
}

// Checks run in this order: open, empty, encodable, then duplicate. A name with bad characters is
// therefore refused as NotInCodePage before the database is asked.
Outcome PhraseStore::checkName(const QString &name, qint64 except) {
    if (!m_open)
        return failed();
    if (name.isEmpty())
        return {Refusal::EmptyName, {}};
    if (const QString bad = unencodable(name, m_edition); !bad.isEmpty())
        return {Refusal::NotInCodePage, bad};
    const auto found =
        exists(u"SELECT 1 FROM X1 WHERE X1AT = ? AND VC <> ? LIMIT 1"_s, name, except);
    if (!found)
        return failed();
    if (*found)
        return {Refusal::NameExists, {}};
    return {};
}

Outcome PhraseStore::checkPhrase(const QString &text, qint64 except) {
    if (!m_open)
        return failed();
    if (text.isEmpty())
        return {Refusal::EmptyPhrase, {}};
    if (const QString bad = unencodable(text, m_edition); !bad.isEmpty())
        return {Refusal::NotInCodePage, bad};
    // The test spans every category, those of other categories included.
    const auto found = exists(u"SELECT 1 FROM QM WHERE QM = ? AND VC <> ? LIMIT 1"_s, text, except);
    if (!found)
        return failed();
    if (*found)
        return {Refusal::PhraseExists, {}};
    return {};
}

std::optional<qint64> PhraseStore::insertCategory(const QString &name) {
    QSqlQuery q(m_db);
    q.prepare(u"INSERT INTO X1 (X1AT) VALUES (?)"_s);
    q.addBindValue(name);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return std::nullopt;
    }
    return q.lastInsertId().toLongLong();
}

Outcome PhraseStore::addCategory(const QString &name) {
    // Trimmed before checking, so "  x " and "x" are the same name for the duplicate test.
    const QString n = trimmed(name);
    if (Outcome check = checkName(n, 0); !check.ok())
        return check;
    if (!insertCategory(n))
        return failed();
    return {};
}

Outcome PhraseStore::renameCategory(qint64 key, const QString &name) {
    const QString n = trimmed(name);
    if (Outcome check = checkName(n, key); !check.ok())
        return check;
    QSqlQuery q(m_db);
    q.prepare(u"UPDATE X1 SET X1AT = ? WHERE VC = ?"_s);
    q.addBindValue(n);
    q.addBindValue(key);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return failed();
    }
    // No row changed means the key is gone. Renaming to the current name still changes one row,
    // because checkName() excluded this key.
    if (q.numRowsAffected() == 0)
        return {Refusal::NoSuchCategory, {}};
    return {};
}

Outcome PhraseStore::deleteCategory(qint64 key) {
    if (!m_open)
        return failed();
    sqlwrite::Transaction tx(m_db);
    if (!tx.began()) {
        m_error = tx.error().text();
        return failed();
    }
    // The phrases go with their category: left behind they would be invisible, yet still found
    // by the duplicate test, and their texts could never be added again.
    QSqlQuery q(m_db);
    // Phrases are removed before the category, within one transaction.
    bool ok = q.prepare(u"DELETE FROM QM WHERE X12C = ?"_s);
    q.addBindValue(key);
    ok = ok && q.exec();
    int removed = 0;
    if (ok) {
        ok = q.prepare(u"DELETE FROM X1 WHERE VC = ?"_s);
        q.addBindValue(key);
        ok = ok && q.exec();
        removed = ok ? q.numRowsAffected() : 0;
    }
    // When the category row was not there, the transaction is not committed and NoSuchCategory is
    // returned.
    if (!ok || removed == 0) {
        if (!ok)
            m_error = q.lastError().text();
        return ok ? Outcome{Refusal::NoSuchCategory, {}} : failed();
    }
    if (const QSqlError e = tx.commit(); e.isValid()) {
        m_error = e.text();
        return failed();
    }
    return {};
}

Outcome PhraseStore::addPhrase(qint64 category, const QString &text) {
    const QString t = trimmed(text);
    if (Outcome check = checkPhrase(t, 0); !check.ok())
        return check;
    QSqlQuery q(m_db);
    // Inserting through a SELECT on X1 writes nothing when the category key is gone, which the row
    // count below reports as NoSuchCategory.
    q.prepare(u"INSERT INTO QM (X12C, QM) SELECT VC, ? FROM X1 WHERE VC = ?"_s);
    q.addBindValue(t);
    q.addBindValue(category);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return failed();
    }
    if (q.numRowsAffected() == 0)
        return {Refusal::NoSuchCategory, {}};
    return {};
}

Outcome PhraseStore::addTypedPhraseTo(const QString &categoryName, const QString &text) {
    return addPhraseTo(punctuation::apply(categoryName, m_edition),
                       punctuation::apply(text, m_edition));
}

Outcome PhraseStore::addPhraseTo(const QString &categoryName, const QString &text) {
    const QString name = trimmed(categoryName);
    const QString t = trimmed(text);
    if (!m_open)
        return failed();
    if (name.isEmpty())
        return {Refusal::EmptyName, {}};
    if (const QString bad = unencodable(name, m_edition); !bad.isEmpty())
        return {Refusal::NotInCodePage, bad};
    if (Outcome check = checkPhrase(t, 0); !check.ok())
        return check;
    sqlwrite::Transaction tx(m_db);
    if (!tx.began()) {
        m_error = tx.error().text();
        return failed();
    }
    // Cleared so that a nullopt from findCategory() with no error means "no such name" and not a
    // failed query.
    m_error.clear();
    std::optional<qint64> category = findCategory(name);
    if (!category && !m_error.isEmpty())
        return failed();
    // The category is created inside the same transaction as the phrase, which is only committed
    // after both succeed.
    if (!category)
        category = insertCategory(name);
    bool ok = category.has_value();
    if (ok) {
        QSqlQuery q(m_db);
        q.prepare(u"INSERT INTO QM (X12C, QM) VALUES (?, ?)"_s);
        q.addBindValue(*category);
        q.addBindValue(t);
        ok = q.exec();
        if (!ok)
            m_error = q.lastError().text();
    }
    if (!ok)
        return failed();
    if (const QSqlError e = tx.commit(); e.isValid()) {
        m_error = e.text();
        return failed();
    }
    return {};
}

Outcome PhraseStore::changePhrase(qint64 key, qint64 category, const QString &text) {
    const QString t = trimmed(text);
    if (Outcome check = checkPhrase(t, key); !check.ok())
        return check;
    QSqlQuery q(m_db);
    // The EXISTS guard leaves the row untouched if the target category is gone. That case, like a
    // missing phrase, changes no row and is reported as NoSuchPhrase.
    q.prepare(u"UPDATE QM SET X12C = (SELECT VC FROM X1 WHERE VC = ?), QM = ?"
              " WHERE VC = ? AND EXISTS (SELECT 1 FROM X1 WHERE VC = ?)"_s);
    q.addBindValue(category);
    q.addBindValue(t);
    q.addBindValue(key);
    q.addBindValue(category);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return failed();
    }
    if (q.numRowsAffected() == 0)
        return {Refusal::NoSuchPhrase, {}};
    return {};
}

Outcome PhraseStore::deletePhrase(qint64 key) {
    if (!m_open)
        return failed();
    QSqlQuery q(m_db);
    q.prepare(u"DELETE FROM QM WHERE VC = ?"_s);
    q.addBindValue(key);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return failed();
    }
    if (q.numRowsAffected() == 0)
        return {Refusal::NoSuchPhrase, {}};
    return {};
}

} // namespace phrases
