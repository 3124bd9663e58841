/*
 * Keeps the address book in one SQLite file: contacts in DC, groups in FY, memberships in FYF, and
 * in VOKA_META the name-order id that made the stored keys and folds. open() checks the file
 * header, then either creates the schema or refreshes stale keys when it can write. A read-only
 * open instead sets m_staleKeys and sorts and compares in memory. Each change runs in one
 * sqlwrite::Transaction and checks its input through prepare() or prepareGroupName(). It returns a
 * Change whose refusal refusalText() or messageKey() turns into words for the traditional or
 * simplified edition.
 */
#include "ContactStore.h"

#include "NameOrder.h"
#include "Punctuation.h"
#include "Registry.h"
#include "SharedValues.h"
#include "SqlWrite.h"
#include "Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using contacts::Change;
using contacts::Contact;
using contacts::Field;
using contacts::Group;
using contacts::Refusal;

namespace {

// "VOKC" in the file header: an address book of ours, not some other program's file.
constexpr qint64 kApplicationId = 0x564F4B43;
// Stored as user_version. A fresh book gets this value, and inspect() refuses any file with a
// higher one.
constexpr int kSchemaVersion = 1;
// How long a statement waits for another program's lock before it gives up.
constexpr int kBusyTimeoutMs = 2000;

// NAMEKEY and FYATKEY are the collation keys of the names (NameOrder); NAMEFOLD and FYATFOLD the
// case-folded names that duplicate checks compare. A membership names existing rows only: the
// store removes memberships together with their contact or group.
const char *const kSchema[] = {
    ("CREATE TABLE DC ("
     " VC INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, TEL TEXT NOT NULL, GB TEXT,"
     " [ADD] TEXT NOT NULL, email TEXT NOT NULL, PS TEXT NOT NULL,"
     " NAMEKEY BLOB NOT NULL, NAMEFOLD TEXT NOT NULL)"),
    "CREATE INDEX DC_ORDER ON DC (NAMEKEY, VC)",
    "CREATE INDEX DC_SAME ON DC (NAMEFOLD, TEL)",
    ("CREATE TABLE FY ("
     " VC INTEGER PRIMARY KEY AUTOINCREMENT, FYAT TEXT NOT NULL,"
     " FYATKEY BLOB NOT NULL, FYATFOLD TEXT NOT NULL UNIQUE)"),
    "CREATE INDEX FY_ORDER ON FY (FYATKEY, VC)",
    ("CREATE TABLE FYF (FYVC INTEGER NOT NULL, DCVC INTEGER NOT NULL, PRIMARY KEY (FYVC, DCVC))"
     " WITHOUT ROWID"),
    "CREATE INDEX FYF_DCVC ON FYF (DCVC, FYVC)",
    "CREATE TABLE VOKA_META (K TEXT PRIMARY KEY, V TEXT NOT NULL) WITHOUT ROWID",
};

// Every contact query selects these seven columns first, so readContact() reads them by index 0 to
// 6. splitByGroup() appends its membership flag as index 7.
const QString kContactColumns = u"d.VC, d.NAME, d.TEL, d.GB, d.[ADD], d.email, d.PS"_s;
// Equal name keys fall back to VC, so contacts with the same name list in the order they were
// added.
const QString kContactOrder = u" ORDER BY d.NAMEKEY, d.VC"_s;

// SQLite's result codes for a lock held elsewhere.
bool isLockError(const QSqlError &error) {
    const int code = error.nativeErrorCode().toInt();
    // Extended result codes keep the primary code in the low byte, so an extended busy code such
    // as 517 still counts as a lock.
    return (code & 0xff) == 5 || (code & 0xff) == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

QVariant textValue(const QString &s) {
    // A null QString is bound as empty text because the text columns are NOT NULL.
    return s.isNull() ? QVariant(u""_s) : QVariant(s);
}

QVariant dateValue(const QDate &d) {
    // An invalid date binds a typed null, so a contact without a birthday has GB NULL, which
    // birthdaysBetween() skips.
    return d.isValid() ? QVariant(d.toString(Qt::ISODate))
                       : QVariant(QMetaType(QMetaType::QString));
}

// The columns of kContactColumns, in that order.
Contact readContact(const QSqlQuery &query) {
    Contact c;
    c.vc = query.value(0).toLongLong();
    c.name = query.value(1).toString();
    c.tel = query.value(2).toString();
    const QVariant gb = query.value(3);
    if (!gb.isNull())
        c.birthday = QDate::fromString(gb.toString(), Qt::ISODate);
    c.address = query.value(4).toString();
    c.email = query.value(5).toString();
    c.note = query.value(6).toString();
    return c;
}

// The form in which names compare for duplicates and searches: letter case and the way the
// punctuation was typed make no difference.
QString fold(const QString &name) {
    // Trimming comes first, so "  Ann " and "ann" fold to the same text.
    return punctuation::plain(text::trimBlanks(name)).toCaseFolded();
}

QString say(const QString &edition, const QString &traditional, const QString &simplified) {
    // Any edition other than "GB2" gets the traditional text.
    return edition == u"GB2" ? simplified : traditional;
}

Contact trimmed(const Contact &c) {
    // Only the blank character is trimmed. vc and birthday are copied unchanged.
    Contact t = c;
    t.name = text::trimBlanks(c.name);
    t.tel = text::trimBlanks(c.tel);
    t.address = text::trimBlanks(c.address);
    t.email = text::trimBlanks(c.email);
    t.note = text::trimBlanks(c.note);
    return t;
}

} // namespace

namespace contacts {

bool isBookNumber(const QString &tel) {
    // An empty number passes, so a contact may have no phone. A space or dash fails.
    return std::all_of(tel.cbegin(), tel.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'+'; });
}

QString bookNumber(const QString &written) {
    // Keeps only digits and plus signs: "+886 2-1234" becomes "+88621234", which isBookNumber()
    // accepts.
    QString tel;
    for (const QChar c : written) {
        if ((c >= u'0' && c <= u'9') || c == u'+')
            tel += c;
    }
    return tel;
}

QString bookName(const QString &name, const QString &edition) {
    return punctuation::apply(text::trimBlanks(name), edition);
}

int messageKey(Refusal refusal) {
    // The refusals keyed here have no case in refusalText(), whose default gives empty text. The
    // refusals worded there return 0 from this function, so a caller needs both.
    switch (refusal) {
    case Refusal::EmptyName:
        return 39;
    case Refusal::DuplicateContact:
        return 40;
    case Refusal::EmptyGroupName:
        return 36;
    case Refusal::GroupExists:
        return 37;
    case Refusal::GroupNameTaken:
        return 38;
    default:
        return 0;
    }
}

} // namespace contacts

QString ContactStore::defaultPath() {
    return vokaHome() + u"/rvwk/rvwk.db"_s;
}

QString ContactStore::problemText() const {
    const QString &e = m_edition;
    QString text;
    switch (m_problem) {
    case Problem::None:
        return {};
    case Problem::NotADatabase:
        text = say(
            e, u"通訊錄檔案無法讀取（不是通訊錄資料庫或已損壞），檔案保持原樣，未做任何更動："_s,
            u"通讯录文件无法读取（不是通讯录数据库或已损坏），文件保持原样，未做任何改动："_s);
        break;
    case Problem::Foreign:
        text = say(e, u"這個檔案不是本程式的通訊錄，檔案保持原樣，未做任何更動："_s,
                   u"这个文件不是本程序的通讯录，文件保持原样，未做任何改动："_s);
        break;
    case Problem::NewerVersion:
        text = say(e, u"通訊錄檔案由較新版本的程式寫入，請用新版程式開啟。檔案保持原樣："_s,
                   u"通讯录文件由较新版本的程序写入，请用新版程序打开。文件保持原样："_s);
        break;
    case Problem::Locked:
        text = say(e, u"通訊錄檔案正由其他程式使用中，請稍後再試："_s,
                   u"通讯录文件正被其他程序使用，请稍后再试："_s);
        break;
    case Problem::CannotCreate:
        text = say(e, u"無法建立通訊錄檔案："_s, u"无法创建通讯录文件："_s);
        break;
    case Problem::NotWritable:
        text = say(e, u"通訊錄檔案無法寫入，現在只能檢視，不能修改："_s,
                   u"通讯录文件无法写入，现在只能查看，不能修改："_s);
        break;
    }
    // Every problem text ends with a line break and the book's path. Problem::None returns before
    // this point with no text at all.
    return text + u'\n' + m_path;
}

QString ContactStore::refusalText(const Change &change) const {
    const QString &e = m_edition;
    switch (change.refusal) {
    case Refusal::TooLong: {
        QString what;
        int limit = 0;
        switch (change.field) {
        case Field::Name:
            what = say(e, u"姓名"_s, u"姓名"_s);
            limit = contacts::limits::name;
            break;
        case Field::Tel:
            what = say(e, u"行動電話號碼"_s, u"手机号码"_s);
            limit = contacts::limits::tel;
            break;
        case Field::Address:
            what = say(e, u"地址"_s, u"地址"_s);
            limit = contacts::limits::address;
            break;
        case Field::Email:
            what = u"Email"_s;
            limit = contacts::limits::email;
            break;
        case Field::Note:
            what = say(e, u"備註"_s, u"备注"_s);
            limit = contacts::limits::note;
            break;
        // Any other field falls here. Field::GroupName from prepareGroupName() is the one that
        // does.
        default:
            what = say(e, u"群組名稱"_s, u"群组名称"_s);
            limit = contacts::limits::groupName;
            break;
        }
        // The field's word fills %1 and its character limit fills %2.
        return say(e, u"%1最多 %2 個字"_s, u"%1最多 %2 个字"_s).arg(what).arg(limit);
    }
    case Refusal::BadNumber:
        return say(e, u"行動電話號碼只能有數字 0 到 9 與「+」"_s,
                   u"手机号码只能有数字 0 到 9 与“+”"_s);
    case Refusal::BirthdayOutOfRange:
        return say(e, u"生日必須在 %1 到 %2 之間"_s, u"生日必须在 %1 到 %2 之间"_s)
            .arg(contacts::firstBirthday.toString(u"yyyy/MM/dd"_s),
                 contacts::lastBirthday.toString(u"yyyy/MM/dd"_s));
    case Refusal::UnknownContact:
        return say(e, u"這位聯絡人已不在通訊錄中"_s, u"这位联系人已不在通讯录中"_s);
    case Refusal::UnknownGroup:
        return say(e, u"這個群組已不在通訊錄中"_s, u"这个群组已不在通讯录中"_s);
    case Refusal::ReadOnly:
        return say(e, u"通訊錄檔案無法寫入，現在只能檢視，不能修改："_s,
                   u"通讯录文件无法写入，现在只能查看，不能修改："_s) +
               u'\n' + m_path;
    case Refusal::Failed:
        // m_error holds the SQLite text left by exec(), began() or commit(). When the file was
        // locked, it starts with the path.
        return say(e, u"通訊錄無法儲存：\n"_s, u"通讯录无法保存：\n"_s) + m_error;
    default:
        return {};
    }
}

QString ContactStore::readErrorText() const {
    return say(m_edition, u"通訊錄無法讀取："_s, u"通讯录无法读取："_s) + m_error;
}

QString ContactStore::orderId() const {
    // Names compare in their plain punctuation since this was added to the id: a book last
    // written without it has its folds made again too.
    return m_order->id() + u";plain-punctuation"_s;
}

// An empty edition takes the shared one. The connection name carries this object's address in hex,
// so several stores in one process keep separate Qt connections.
ContactStore::ContactStore(QString path, QString edition)
    : m_path(std::move(path))
    , m_edition(edition.isEmpty() ? shared().gEdition : std::move(edition))
    , m_connection(u"voka-contacts-%1"_s.arg(quintptr(this), 0, 16))
    , m_order(std::make_unique<NameOrder>(m_edition)) {}

ContactStore::~ContactStore() {
    close();
}

void ContactStore::close() {
    if (m_db.isValid()) {
        m_db.close();
        // m_db is reset before removeDatabase because Qt warns about removing a connection that a
        // QSqlDatabase still refers to.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
    // -1 means no data_version has been seen yet, so the first changedElsewhere() after an open
    // only records one.
    m_dataVersion = -1;
}

QByteArray ContactStore::nameKey(const QString &name) const {
    return m_order->key(name);
}

bool ContactStore::openConnection(bool readOnly) {
    // Closing first releases the connection of an earlier open, whose name addDatabase would
    // otherwise reuse.
    close();
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    m_db.setDatabaseName(m_path);
    // With this option SQLite retries a locked file for up to kBusyTimeoutMs before a statement
    // fails with a busy error.
    QString options = u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kBusyTimeoutMs);
    if (readOnly)
        options += u";QSQLITE_OPEN_READONLY"_s;
    m_db.setConnectOptions(options);
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        return false;
    }
    return true;
}

ContactStore::OpenResult ContactStore::refuse(Problem problem, const QString &why) {
    // The connection is closed so that a refused store keeps nothing open. Callers read problem()
    // and error().
    close();
    m_problem = problem;
    m_error = why;
    return OpenResult::Unavailable;
}

// Reads the header values. False when the file cannot be read as a database (the problem set).
bool ContactStore::inspect(bool *fresh) {
    QSqlQuery q(m_db);
    auto read = [&](const QString &statement, QVariant *value) {
        // A statement that returns no row leaves an invalid QVariant, which reads as 0 in the
        // checks below.
        if (!q.exec(statement))
            return false;
        *value = q.next() ? q.value(0) : QVariant();
        return true;
    };
    QVariant applicationId, version, tables;
    if (!read(u"PRAGMA application_id"_s, &applicationId) ||
        !read(u"PRAGMA user_version"_s, &version) ||
        !read(u"SELECT count(*) FROM sqlite_master"_s, &tables)) {
        const QSqlError e = q.lastError();
        if (isLockError(e))
            refuse(Problem::Locked, m_path + u" is locked by another program"_s);
        else
            refuse(Problem::NotADatabase,
                   m_path + u" is not an address book database or is damaged ("_s + e.text() +
                       u")"_s);
        return false;
    }
    *fresh = applicationId.toLongLong() == 0 && version.toInt() == 0 && tables.toInt() == 0;
    if (*fresh)
        return true;
    // Checked only on a non-fresh file. Another program's database with tables but id 0 is refused
    // here as Foreign.
    if (applicationId.toLongLong() != kApplicationId) {
        refuse(Problem::Foreign, m_path + u" is a database of another program"_s);
        return false;
    }
    // Equal or lower versions pass.
    if (version.toInt() > kSchemaVersion) {
        refuse(Problem::NewerVersion,
               m_path + u" was written by a newer version of this program"_s);
        return false;
    }
    return true;
}

ContactStore::OpenResult ContactStore::open(Access access) {
    m_error.clear();
    // Earlier state is cleared because the same store may be opened more than once.
    m_problem = Problem::None;
    m_readOnly = false;
    m_staleKeys = false;
    const QFileInfo file(m_path);
    if (!file.exists() && access == Access::ReadOnly) {
        // A reader of a book that does not exist yet sees it empty: made first, then read.
        ContactStore maker(m_path, m_edition);
        if (maker.open() == OpenResult::Unavailable)
            return refuse(maker.problem(), maker.error());
    }
    if (!file.exists()) {
        const QString folder = file.absolutePath();
        // Owner-only permissions are set only on a folder this call creates. An existing folder
        // keeps its own.
        if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Made here with mode 0600, so nobody else can read the book; SQLite gives its -wal and
        // -shm files the same mode. O_EXCL: a file that appeared meanwhile is not truncated.
        const int fd =
            ::open(QFile::encodeName(m_path).constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            return refuse(Problem::CannotCreate, u"cannot create "_s + m_path);
        ::close(fd);
    }
    // SQLite writes beside the file too (journal, -wal, -shm), so the folder must take files.
    const bool fileWritable = file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
    // Example: asking for ReadWrite on a file the user cannot write gives writable false. The
    // read-only branch below then opens the book, keeps Problem::NotWritable for the caller and
    // returns ReadOnly, not Unavailable.
    const bool writable = access == Access::ReadWrite && fileWritable;
    // A reader still connects for writing where it may: the last connection to close folds the
    // log back into the book and removes its -wal and -shm files, which a read-only connection
    // cannot do. The store itself refuses every change of a read-only open.
    if (!openConnection(!fileWritable))
        return refuse(Problem::NotADatabase, m_path + u": "_s + m_error);
    bool fresh = false;
    // inspect() has already set the problem and closed the connection when it fails.
    if (!inspect(&fresh))
        return OpenResult::Unavailable;
    if (!writable) {
        // An empty file cannot get its schema without writing, so it is refused instead of shown
        // as an empty book.
        if (fresh)
            return refuse(Problem::NotWritable, m_path + u" is empty and cannot be written"_s);
        m_readOnly = true;
        // Keys of another edition (or folds of an older rule) cannot be made again without
        // writing: this reader sorts and compares in memory instead.
        QSqlQuery meta(m_db);
        // A meta row that cannot be read, for example because VOKA_META is missing, also counts as
        // stale.
        m_staleKeys = !meta.exec(u"SELECT V FROM VOKA_META WHERE K = 'name_order'"_s) ||
                      !meta.next() || meta.value(0).toString() != orderId();
        if (access == Access::ReadWrite) {
            m_problem = Problem::NotWritable;
            m_error = m_path + u" cannot be written; the address book is open read-only"_s;
        }
        m_open = true;
        return OpenResult::ReadOnly;
    }
    QSqlQuery q(m_db);
    // Switching to WAL needs a write lock, so a busy file here is reported as Locked, not as a
    // damaged one.
    if (!q.exec(u"PRAGMA journal_mode=WAL"_s)) {
        if (isLockError(q.lastError()))
            return refuse(Problem::Locked, m_path + u" is locked by another program"_s);
        return refuse(Problem::NotADatabase, m_path + u": "_s + q.lastError().text());
    }
    q.finish();
    if (fresh && !createSchema()) {
        const Problem p = isLockError(m_db.lastError()) ? Problem::Locked : Problem::CannotCreate;
        return refuse(p, m_path + u": cannot write the new address book ("_s + m_error + u")"_s);
    }
    m_open = true;
    // A failed refresh closes the store again through refuse() and reports it as Locked, whatever
    // the SQLite error was.
    if (!refreshNameKeys()) {
        const QString why = m_error;
        return refuse(Problem::Locked, m_path + u": cannot be written ("_s + why + u")"_s);
    }
    return OpenResult::ReadWrite;
}

bool ContactStore::createSchema() {
    sqlwrite::Transaction tx(m_db);
    if (!tx.began()) {
        m_error = tx.error().text();
        return false;
    }
    QSqlQuery q(m_db);
    bool ok = true;
    for (const char *statement : kSchema)
        ok = ok && q.exec(QString::fromLatin1(statement));
    ok = ok && q.exec(u"PRAGMA application_id=%1"_s.arg(kApplicationId)) &&
         q.exec(u"PRAGMA user_version=%1"_s.arg(kSchemaVersion));
    if (ok) {
        // The meta row records orderId(), so the refreshNameKeys() that open() runs next finds the
        // keys current and writes nothing.
        q.prepare(u"INSERT INTO VOKA_META (K, V) VALUES ('name_order', ?)"_s);
        q.addBindValue(orderId());
        ok = q.exec();
    }
    if (!ok) {
        m_error = q.lastError().text();
        return false;
    }
    if (const QSqlError e = tx.commit(); e.isValid()) {
        m_error = e.text();
        return false;
    }
    return true;
}

// The keys were made for another edition or collator version, or the folds by an older rule:
// make them again, in one go.
bool ContactStore::refreshNameKeys() {
    QSqlQuery q(m_db);
    q.prepare(u"SELECT V FROM VOKA_META WHERE K = 'name_order'"_s);
    if (!exec(q))
        return false;
    // When the ids match, no transaction is begun, so opening a book whose keys are current writes
    // nothing.
    if (q.next() && q.value(0).toString() == orderId())
        return true;
    // Releases the read statement before the transaction begins.
    q.finish();
    sqlwrite::Transaction tx(m_db);
    if (!began(tx))
        return false;
    struct Row {
        qint64 vc;
        QString name;
    };
    bool ok = true;
    // DC is done first, then FY. Each table is read completely into rows before any update, so no
    // update runs while a read is still stepping through the same table.
    for (const bool groups : {false, true}) {
        const QString table = groups ? u"FY"_s : u"DC"_s;
        QList<Row> rows;
        QSqlQuery read(m_db);
        read.setForwardOnly(true);
        ok = ok && read.exec(u"SELECT VC, %1 FROM %2"_s.arg(groups ? u"FYAT"_s : u"NAME"_s, table));
        while (ok && read.next())
            rows.append({read.value(0).toLongLong(), read.value(1).toString()});
        QSqlQuery key(m_db);
        QSqlQuery folded(m_db);
        // Only the table and column names are put into the text. The values go in as bound
        // parameters.
        ok = ok && key.prepare(u"UPDATE %1 SET %2 = ? WHERE VC = ?"_s.arg(
                       table, groups ? u"FYATKEY"_s : u"NAMEKEY"_s));
        // Two groups of an older book may fold alike: the later keeps its old fold (OR IGNORE),
        // so both stay, as distinct as they were.
        ok = ok && folded.prepare(u"UPDATE OR IGNORE %1 SET %2 = ? WHERE VC = ?"_s.arg(
                       table, groups ? u"FYATFOLD"_s : u"NAMEFOLD"_s));
        for (const Row &r : std::as_const(rows)) {
            if (!ok)
                break;
            // The values are bound again for every row, and exec() runs the same prepared update
            // with them.
            key.addBindValue(nameKey(r.name));
            key.addBindValue(r.vc);
            folded.addBindValue(fold(r.name));
            folded.addBindValue(r.vc);
            ok = exec(key) && exec(folded);
        }
    }
    QSqlQuery meta(m_db);
    // INSERT OR REPLACE also covers a book whose meta row is missing.
    ok = ok && meta.prepare(u"INSERT OR REPLACE INTO VOKA_META (K, V) VALUES ('name_order', ?)"_s);
    meta.addBindValue(orderId());
    ok = ok && exec(meta);
    if (!ok)
        return false;
    // The new id is stored in the same transaction as the keys, so a failed commit leaves the old
    // id and the refresh is tried again at the next open.
    return commit(tx).ok();
}

bool ContactStore::exec(QSqlQuery &query) {
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    // Locks are reworded with the path so that refusalText() and readErrorText() name the file
    // that was busy.
    if (isLockError(query.lastError()))
        m_error = m_path + u" is locked by another program ("_s + m_error + u")"_s;
    return false;
}

bool ContactStore::changedElsewhere() {
    if (!m_open)
        return false;
    // data_version moves with every commit of another connection, never with this one's own.
    QSqlQuery q(m_db);
    if (!q.exec(u"PRAGMA data_version"_s) || !q.next())
        return false;
    const qint64 version = q.value(0).toLongLong();
    // Example: after an open, the first call sees version 7 with -1 stored and reports false. A
    // later call that sees 8 reports true.
    const bool changed = m_dataVersion >= 0 && version != m_dataVersion;
    m_dataVersion = version;
    return changed;
}

bool ContactStore::began(const sqlwrite::Transaction &tx) {
    if (tx.began())
        return true;
    const QSqlError e = tx.error();
    m_error = e.text();
    if (isLockError(e))
        m_error = m_path + u" is locked by another program ("_s + m_error + u")"_s;
    return false;
}

Change ContactStore::commit(sqlwrite::Transaction &tx) {
    const QSqlError e = tx.commit();
    if (!e.isValid())
        return {};
    m_error = e.text();
    if (isLockError(e))
        m_error = m_path + u" is locked by another program ("_s + m_error + u")"_s;
    return {Refusal::Failed};
}

qint64 ContactStore::single(const QString &statement, const QVariantList &values) {
    // Returns 0 for a closed store, for a failed query (m_error is set then) and for a query with
    // no row.
    if (!m_open)
        return 0;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(statement);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!exec(q) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// ---------------------------------------------------------------------------------------------
// Reading

qint64 ContactStore::contactTotal() {
    return single(u"SELECT count(*) FROM DC"_s);
}

qint64 ContactStore::groupedTotal() {
    // DISTINCT counts a contact that is in several groups only once, which keeps ungroupedTotal()
    // from going below the true count.
    return single(u"SELECT count(*) FROM (SELECT DISTINCT DCVC FROM FYF)"_s);
}

qint64 ContactStore::ungroupedTotal() {
    return contactTotal() - groupedTotal();
}

QList<Contact> ContactStore::listContacts(QSqlQuery &query) {
    QList<Contact> list;
    if (!exec(query))
        return list;
    while (query.next())
        list.append(readContact(query));
    // With stale keys the SQL order follows another edition's keys, so the list is sorted again in
    // memory with this edition's keys.
    if (m_staleKeys)
        sortContacts(&list);
    return list;
}

// The edition's order of names (ties by key), for a reader whose stored keys are of another.
void ContactStore::sortContacts(QList<Contact> *list) const {
    // Each contact's key is made once and paired with its index, not made again in every
    // comparison. Ties fall back to vc, as in the SQL order.
    std::vector<std::pair<QByteArray, qsizetype>> keys;
    keys.reserve(size_t(list->size()));
    for (qsizetype i = 0; i < list->size(); ++i)
        keys.emplace_back(nameKey(list->at(i).name), i);
    std::sort(keys.begin(), keys.end(), [list](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return list->at(a.second).vc < list->at(b.second).vc;
    });
    QList<Contact> sorted;
    sorted.reserve(list->size());
    for (const auto &k : keys)
        sorted.append(std::move((*list)[k.second]));
    *list = std::move(sorted);
}

void ContactStore::sortGroups(QList<Group> *list) const {
    // Gives the same order as ORDER BY FYATKEY, VC, but with keys made by this edition.
    std::stable_sort(list->begin(), list->end(), [this](const Group &a, const Group &b) {
        const QByteArray ka = nameKey(a.name), kb = nameKey(b.name);
        return ka != kb ? ka < kb : a.vc < b.vc;
    });
}

QList<Contact> ContactStore::allContacts() {
    if (!m_open)
        return {};
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT "_s + kContactColumns + u" FROM DC d"_s + kContactOrder);
    return listContacts(q);
}

QList<Contact> ContactStore::groupMembers(qint64 group) {
    if (!m_open)
        return {};
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT "_s + kContactColumns +
              u" FROM FYF f JOIN DC d ON d.VC = f.DCVC WHERE f.FYVC = ?"_s + kContactOrder);
    q.addBindValue(group);
    return listContacts(q);
}

QList<Contact> ContactStore::ungroupedContacts() {
    if (!m_open)
        return {};
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT "_s + kContactColumns +
              u" FROM DC d WHERE NOT EXISTS (SELECT 1 FROM FYF f WHERE f.DCVC = d.VC)"_s +
              kContactOrder);
    return listContacts(q);
}

void ContactStore::splitByGroup(qint64 group, QList<Contact> *outside, QList<Contact> *inside) {
    outside->clear();
    inside->clear();
    if (!m_open)
        return;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT "_s + kContactColumns +
              u", EXISTS (SELECT 1 FROM FYF f WHERE f.FYVC = ? AND f.DCVC = d.VC) FROM DC d"_s +
              kContactOrder);
    q.addBindValue(group);
    if (!exec(q))
        return;
    while (q.next()) {
        Contact c = readContact(q);
        (q.value(7).toBool() ? inside : outside)->append(std::move(c));
    }
    if (m_staleKeys) {
        sortContacts(inside);
        sortContacts(outside);
    }
}

std::optional<Contact> ContactStore::contact(qint64 vc) {
    if (!m_open)
        return std::nullopt;
    QSqlQuery q(m_db);
    q.prepare(u"SELECT "_s + kContactColumns + u" FROM DC d WHERE d.VC = ?"_s);
    q.addBindValue(vc);
    // Goes through listContacts(), so a failed query sets m_error while a missing row leaves it
    // alone. updateContact() uses that difference.
    const QList<Contact> found = listContacts(q);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QList<Contact> ContactStore::findContacts(const QString &name, const QString &tel) {
    if (!m_open)
        return {};
    if (m_staleKeys) {
        QList<Contact> found = allContacts();
        found.removeIf([&](const Contact &c) {
            // Stored folds may follow an older rule, so each name is folded again here. The number
            // is compared exactly after trimming, as the SQL branch does.
            return fold(c.name) != fold(name) || c.tel != text::trimBlanks(tel);
        });
        return found;
    }
    QSqlQuery q(m_db);
    q.prepare(u"SELECT "_s + kContactColumns + u" FROM DC d WHERE d.NAMEFOLD = ? AND d.TEL = ?"_s +
              kContactOrder);
    q.addBindValue(fold(name));
    q.addBindValue(textValue(text::trimBlanks(tel)));
    return listContacts(q);
}

QList<Group> ContactStore::groups() {
    QList<Group> list;
    if (!m_open)
        return list;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT g.VC, g.FYAT, (SELECT count(*) FROM FYF f WHERE f.FYVC = g.VC)"
              " FROM FY g ORDER BY g.FYATKEY, g.VC"_s);
    if (!exec(q))
        return list;
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong()});
    if (m_staleKeys)
        sortGroups(&list);
    return list;
}

std::optional<Group> ContactStore::findGroup(const QString &name) {
    if (!m_open)
        return std::nullopt;
    if (m_staleKeys) {
        for (const Group &g : groups()) {
            if (fold(g.name) == fold(name))
                return g;
        }
        return std::nullopt;
    }
    QSqlQuery q(m_db);
    q.prepare(u"SELECT g.VC, g.FYAT, (SELECT count(*) FROM FYF f WHERE f.FYVC = g.VC)"
              " FROM FY g WHERE g.FYATFOLD = ?"_s);
    q.addBindValue(fold(name));
    if (!exec(q) || !q.next())
        return std::nullopt;
    return Group{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong()};
}

QList<qint64> ContactStore::groupsOf(qint64 contact) {
    QList<qint64> keys;
    if (!m_open)
        return keys;
    QSqlQuery q(m_db);
    q.prepare(u"SELECT FYVC FROM FYF WHERE DCVC = ? ORDER BY FYVC"_s);
    q.addBindValue(contact);
    if (!exec(q))
        return keys;
    while (q.next())
        keys.append(q.value(0).toLongLong());
    return keys;
}

QList<Contact> ContactStore::pickGroups(const QList<qint64> &keys) {
    if (!m_open || keys.isEmpty())
        return {};
    if (keys.contains(0))
        return allContacts(); // the row of all contacts makes every other mark irrelevant
    // The group keys travel as one bound JSON array, however many groups are marked.
    QStringList groups;
    for (const qint64 key : keys) {
        // Keys 0 and -1 stand for rows of the list, not for groups. Only positive keys go into the
        // array, so {3, -1, 7} binds "[3,7]" plus the clause for contacts in no group.
        if (key > 0)
            groups.append(QString::number(key));
    }
    // The members come from the membership index; only the row of contacts in no group needs
    // a pass over every contact.
    QString where = u"d.VC IN (SELECT f.DCVC FROM FYF f"
                    " WHERE f.FYVC IN (SELECT value FROM json_each(?)))"_s;
    if (keys.contains(-1))
        where += u" OR NOT EXISTS (SELECT 1 FROM FYF f WHERE f.DCVC = d.VC)"_s;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT "_s + kContactColumns + u" FROM DC d WHERE "_s + where + kContactOrder);
    // An empty array "[]" matches nothing, which leaves only the clause for contacts in no group
    // when -1 was marked.
    q.addBindValue(QString(u'[' + groups.join(u',') + u']'));
    return listContacts(q);
}

QList<Contact> ContactStore::findByName(const QString &part) {
    const QString wanted = text::trimBlanks(part);
    // trimmed() also rejects a search made only of tabs or line breaks, which trimBlanks() keeps.
    if (!m_open || wanted.trimmed().isEmpty())
        return {};
    if (m_staleKeys) {
        QList<Contact> found = allContacts();
        // Each name is folded again here, since stored folds may follow an older rule.
        found.removeIf([&](const Contact &c) { return !fold(c.name).contains(fold(wanted)); });
        return found;
    }
    // A plain substring of the case-folded name: instr() has no wildcards to escape and no
    // limit on the length of what it looks for, unlike a LIKE pattern.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Every name is read anyway: the few found are sorted afterwards rather than every row
    // visited in the order index (the unary plus keeps the planner off that index).
    q.prepare(u"SELECT "_s + kContactColumns +
              u" FROM DC d WHERE instr(d.NAMEFOLD, ?) > 0 ORDER BY +d.NAMEKEY, +d.VC"_s);
    q.addBindValue(fold(wanted));
    return listContacts(q);
}

QList<Contact> ContactStore::birthdaysBetween(const QDate &from, const QDate &to) {
    if (!m_open || !from.isValid() || !to.isValid() || from > to)
        return {};
    // Birthdays are stored as YYYY-MM-DD; only MM-DD counts. The range is cut into its part in
    // each calendar year; a range over three years or more holds a whole year, so every
    // birthday. In a year without 29 February that birthday is read as 28 February.
    struct Span {
        QString first, last, leapDay;
    };
    QList<Span> spans;
    // Example: 2023-12-20 to 2024-01-10 gives two spans: 12-20 to 12-31 with leap day 02-28 for
    // 2023, and 01-01 to 01-10 with 02-29 for 2024.
    const int years = to.year() - from.year() + 1;
    for (int year = from.year(); years <= 2 && year <= to.year(); ++year) {
        const QDate first = year == from.year() ? from : QDate(year, 1, 1);
        const QDate last = year == to.year() ? to : QDate(year, 12, 31);
        spans.append({first.toString(u"MM-dd"_s), last.toString(u"MM-dd"_s),
                      QDate::isLeapYear(year) ? u"02-29"_s : u"02-28"_s});
    }
    // Example: 2022-05-01 to 2024-02-01 covers three calendar years, so only this whole-year span
    // is used.
    if (years > 2)
        spans.append({u"01-01"_s, u"12-31"_s, u"02-29"_s});
    QString where;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        if (i > 0)
            where += u" OR "_s;
        where += u"(CASE WHEN substr(d.GB, 6, 5) = '02-29' THEN ? ELSE substr(d.GB, 6, 5) END"
                 " BETWEEN ? AND ?)"_s;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT "_s + kContactColumns + u" FROM DC d WHERE d.GB IS NOT NULL AND ("_s +
              where + u')' + kContactOrder);
    for (const Span &s : std::as_const(spans)) {
        // The values are bound per span in placeholder order: leap day, first, last.
        q.addBindValue(s.leapDay);
        q.addBindValue(s.first);
        q.addBindValue(s.last);
    }
    return listContacts(q);
}

bool ContactStore::isDuplicate(const QString &name, const QString &tel, qint64 except) {
    // VC <> except leaves the contact being updated out of its own check. AUTOINCREMENT keys start
    // at 1, so an except of 0 excludes nothing.
    return single(u"SELECT count(*) FROM DC WHERE NAMEFOLD = ? AND TEL = ? AND VC <> ?"_s,
                  {fold(name), textValue(text::trimBlanks(tel)), except}) > 0;
}

bool ContactStore::isGroupNameTaken(const QString &name, qint64 except) {
    return single(u"SELECT count(*) FROM FY WHERE FYATFOLD = ? AND VC <> ?"_s,
                  {fold(name), except}) > 0;
}

// ---------------------------------------------------------------------------------------------
// Changes

bool ContactStore::writeMemberships(qint64 contact, const QList<qint64> &groups) {
    QSqlQuery del(m_db);
    // All of the contact's memberships are replaced: the old ones are deleted, then the listed
    // ones are inserted.
    del.prepare(u"DELETE FROM FYF WHERE DCVC = ?"_s);
    del.addBindValue(contact);
    if (!exec(del))
        return false;
    QSqlQuery ins(m_db);
    // Only with the key of an existing group; a group deleted meanwhile refuses the change.
    ins.prepare(u"INSERT OR IGNORE INTO FYF (FYVC, DCVC) SELECT VC, ? FROM FY WHERE VC = ?"_s);
    for (const qint64 group : groups) {
        ins.addBindValue(contact);
        ins.addBindValue(group);
        if (!exec(ins))
            return false;
        // No row inserted means either that the group is gone or that the pair already existed (OR
        // IGNORE, for example a key listed twice). The count of FY rows tells the two cases apart.
        if (ins.numRowsAffected() == 0 &&
            single(u"SELECT count(*) FROM FY WHERE VC = ?"_s, {group}) == 0) {
            // The text starts with "group ", which addContact() and updateContact() test in order
            // to answer UnknownGroup instead of Failed.
            m_error = u"group %1 is not in the address book"_s.arg(group);
            return false;
        }
    }
    return true;
}

// The rules every contact is stored by. Texts are trimmed, the name gets the edition's
// punctuation; a value that equals the stored one passes as it is, so an unchanged save of an
// older book's contact changes nothing.
Change ContactStore::prepare(Contact *c, const std::optional<Contact> &stored) {
    *c = trimmed(*c);
    // True only when there is a stored contact and this member equals the stored value after
    // trimming. Example: a stored note longer than today's limit, saved again unchanged, passes
    // the length check.
    const auto same = [&](auto member) { return stored && (*stored).*member == c->*member; };
    // A changed name gets the edition's punctuation. An unchanged stored name keeps the
    // punctuation it was written with.
    if (!same(&Contact::name))
        c->name = contacts::bookName(c->name, m_edition);
    // Checked after trimming and punctuation, so a name made only of blanks is refused.
    if (c->name.isEmpty())
        return {Refusal::EmptyName};
    struct Limit {
        QString Contact::*member;
        int limit;
        Field field;
    };
    const Limit limits[] = {{&Contact::name, contacts::limits::name, Field::Name},
                            {&Contact::tel, contacts::limits::tel, Field::Tel},
                            {&Contact::address, contacts::limits::address, Field::Address},
                            {&Contact::email, contacts::limits::email, Field::Email},
                            {&Contact::note, contacts::limits::note, Field::Note}};
    for (const Limit &l : limits) {
        // The first member over its limit decides the answer. The order is name, tel, address,
        // email, note.
        if ((c->*l.member).size() > l.limit && !same(l.member))
            return {Refusal::TooLong, 0, l.field};
    }
    // Example: "0912-345-678" fails because the dash is neither a digit nor '+'. bookNumber()
    // gives the form that passes.
    if (!contacts::isBookNumber(c->tel) && !same(&Contact::tel))
        return {Refusal::BadNumber, 0, Field::Tel};
    // An invalid birthday means none and passes. Only a real date outside firstBirthday to
    // lastBirthday is refused.
    if (c->birthday.isValid() &&
        (c->birthday < contacts::firstBirthday || c->birthday > contacts::lastBirthday) &&
        !same(&Contact::birthday))
        return {Refusal::BirthdayOutOfRange, 0, Field::Birthday};
    return {};
}

// A group's name by the same rules; the stored name of group vc passes as it is.
Change ContactStore::prepareGroupName(QString *name, qint64 vc) {
    *name = text::trimBlanks(*name);
    // For an existing group, a trimmed name equal to the stored one is accepted without
    // punctuation or length checks. vc 0, a new group, always goes through them.
    if (vc > 0) {
        QSqlQuery q(m_db);
        q.prepare(u"SELECT FYAT FROM FY WHERE VC = ?"_s);
        q.addBindValue(vc);
        if (exec(q) && q.next() && q.value(0).toString() == *name)
            return {};
    }
    *name = contacts::bookName(*name, m_edition);
    // The emptiness check comes after punctuation and the length check after it too, so they
    // measure the name as it will be stored.
    if (name->isEmpty())
        return {Refusal::EmptyGroupName};
    if (name->size() > contacts::limits::groupName)
        return {Refusal::TooLong, 0, Field::GroupName};
    return {};
}

namespace {

const QString kInsertContact =
    u"INSERT INTO DC (NAME, TEL, GB, [ADD], email, PS, NAMEKEY, NAMEFOLD)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s;

// The values of kInsertContact (and of the update, which has the same columns first).
void bindContact(QSqlQuery &q, const Contact &c, const QByteArray &key) {
    q.addBindValue(textValue(c.name));
    q.addBindValue(textValue(c.tel));
    q.addBindValue(dateValue(c.birthday));
    q.addBindValue(textValue(c.address));
    q.addBindValue(textValue(c.email));
    q.addBindValue(textValue(c.note));
    // The key is passed in, not made here, so a caller can use nameKey() of the prepared name.
    q.addBindValue(key);
    q.addBindValue(fold(c.name));
}

} // namespace

Change ContactStore::addContact(const Contact &input, const QList<qint64> &groups) {
    // A closed store answers ReadOnly too, so callers get a wordable refusal instead of a database
    // error.
    if (!m_open || m_readOnly)
        return {Refusal::ReadOnly};
    Contact c = input;
    if (const Change refused = prepare(&c, std::nullopt); !refused.ok())
        return refused;
    sqlwrite::Transaction tx(m_db);
    if (!began(tx))
        return {Refusal::Failed};
    // The check runs inside the transaction, so it sees the book as the insert will find it.
    if (isDuplicate(c.name, c.tel))
        return {Refusal::DuplicateContact};
    QSqlQuery q(m_db);
    q.prepare(kInsertContact);
    bindContact(q, c, nameKey(c.name));
    if (!exec(q))
        return {Refusal::Failed};
    // The new row's AUTOINCREMENT key becomes the contact's vc and its memberships' DCVC.
    const qint64 vc = q.lastInsertId().toLongLong();
    if (!writeMemberships(vc, groups)) {
        const bool unknown = m_error.startsWith(u"group "_s);
        return {unknown ? Refusal::UnknownGroup : Refusal::Failed};
    }
    Change done = commit(tx);
    // vc is reported only when the commit succeeded, 0 otherwise.
    done.vc = done.ok() ? vc : 0;
    return done;
}

Change ContactStore::updateContact(const Contact &input, const QList<qint64> &groups) {
    if (!m_open || m_readOnly)
        return {Refusal::ReadOnly};
    // A blank name is refused before any database work.
    if (text::trimBlanks(input.name).isEmpty())
        return {Refusal::EmptyName};
    sqlwrite::Transaction tx(m_db);
    if (!began(tx))
        return {Refusal::Failed};
    // Cleared so that an empty m_error after contact() means the row is missing, not that the
    // query failed.
    m_error.clear();
    const std::optional<Contact> stored = contact(input.vc);
    if (!stored)
        return {m_error.isEmpty() ? Refusal::UnknownContact : Refusal::Failed};
    Contact c = input;
    if (const Change refused = prepare(&c, stored); !refused.ok())
        return refused;
    if (isDuplicate(c.name, c.tel, c.vc))
        return {Refusal::DuplicateContact};
    QSqlQuery q(m_db);
    q.prepare(u"UPDATE DC SET NAME = ?, TEL = ?, GB = ?, [ADD] = ?, email = ?, PS = ?,"
              " NAMEKEY = ?, NAMEFOLD = ? WHERE VC = ?"_s);
    bindContact(q, c, nameKey(c.name));
    q.addBindValue(c.vc);
    if (!exec(q))
        return {Refusal::Failed};
    // No row updated means the contact is gone, so the refusal is UnknownContact.
    if (q.numRowsAffected() == 0)
        return {Refusal::UnknownContact};
    if (!writeMemberships(c.vc, groups)) {
        const bool unknown = m_error.startsWith(u"group "_s);
        return {unknown ? Refusal::UnknownGroup : Refusal::Failed};
    }
    Change done = commit(tx);
    // vc is set whether or not the commit succeeded.
    done.vc = c.vc;
    return done;
}

// Imports a list in one transaction. Each contact and its group names (groupNames[i], empty past
// its end) are checked. Refused and duplicate entries are counted in *skipped, and those refused
// for a reason other than an empty name are also counted in *overLimits. Any database error ends
// the import with Failed and zero counts. *added is set only after the commit.
Change ContactStore::addContacts(const QList<Contact> &list, int *added, int *skipped,
                                 const QList<QStringList> &groupNames, int *overLimits) {
    *added = 0;
    *skipped = 0;
    int refused = 0;
    if (overLimits)
        *overLimits = 0;
    if (!m_open || m_readOnly)
        return {Refusal::ReadOnly};
    sqlwrite::Transaction tx(m_db);
    if (!began(tx))
        return {Refusal::Failed};
    QSqlQuery q(m_db);
    q.prepare(kInsertContact);
    // The groups named, found by name (as findGroup() compares them) or made, once each.
    QHash<QString, qint64> groupKeys;
    // Looks in this import's cache first, then in FY by fold, and only then inserts the group
    // under its prepared name. The cache stops a group made earlier in the same import from being
    // made twice.
    const auto groupKey = [&](const QString &name) -> std::optional<qint64> {
        const QString folded = fold(name);
        if (const auto found = groupKeys.constFind(folded); found != groupKeys.cend())
            return *found;
        // single() gives 0 when no group has the fold, and AUTOINCREMENT keys are positive, so key
        // <= 0 means none.
        qint64 key = single(u"SELECT VC FROM FY WHERE FYATFOLD = ?"_s, {folded});
        if (key <= 0) {
            QSqlQuery g(m_db);
            g.prepare(u"INSERT INTO FY (FYAT, FYATKEY, FYATFOLD) VALUES (?, ?, ?)"_s);
            g.addBindValue(name);
            g.addBindValue(nameKey(name));
            g.addBindValue(folded);
            if (!exec(g))
                return std::nullopt;
            key = g.lastInsertId().toLongLong();
        }
        groupKeys.insert(folded, key);
        return key;
    };
    const auto failed = [&] {
        *skipped = 0;
        if (overLimits)
            *overLimits = 0;
        return Change{Refusal::Failed};
    };
    int stored = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        Contact c = list.at(i);
        Change checked = prepare(&c, std::nullopt);
        QStringList names;
        for (const QString &written : groupNames.value(i)) {
            QString name = written;
            // Blank group names are passed over without refusing the contact. Once one name is
            // refused, checked stays refused, the rest are skipped and the contact is counted as
            // skipped.
            if (!checked.ok() || text::trimBlanks(name).isEmpty())
                continue;
            checked = prepareGroupName(&name, 0);
            names.append(name);
        }
        // Contacts inserted earlier in this import count as duplicates too, because the check
        // reads inside the same transaction.
        if (!checked.ok() || isDuplicate(c.name, c.tel)) {
            ++*skipped;
            // A contact without a name only adds to *skipped and not to *overLimits.
            if (!checked.ok() && checked.refusal != Refusal::EmptyName)
                ++refused;
            continue;
        }
        bindContact(q, c, nameKey(c.name));
        if (!exec(q))
            return failed();
        const qint64 contact = q.lastInsertId().toLongLong();
        QList<qint64> groups;
        for (const QString &name : std::as_const(names)) {
            const std::optional<qint64> key = groupKey(name);
            if (!key)
                return failed();
            // Two group names that fold alike give one key, so the contact joins that group once.
            if (!groups.contains(*key))
                groups.append(*key);
        }
        // An empty list skips writeMemberships(), whose first step would only delete rows that a
        // new contact cannot have.
        if (!groups.isEmpty() && !writeMemberships(contact, groups))
            return failed();
        ++stored;
    }
    Change done = commit(tx);
    if (done.ok()) {
        *added = stored;
        if (overLimits)
            *overLimits = refused;
    } else {
        *skipped = 0;
    }
    return done;
}

Change ContactStore::deleteContact(qint64 vc) {
    if (!m_open || m_readOnly)
        return {Refusal::ReadOnly};
    sqlwrite::Transaction tx(m_db);
    if (!began(tx))
        return {Refusal::Failed};
    QSqlQuery q(m_db);
    // Memberships go first because the schema has no foreign keys. The store itself removes a
    // contact's memberships together with the contact.
    q.prepare(u"DELETE FROM FYF WHERE DCVC = ?"_s);
    q.addBindValue(vc);
    if (!exec(q))
        return {Refusal::Failed};
    q.prepare(u"DELETE FROM DC WHERE VC = ?"_s);
    q.addBindValue(vc);
    if (!exec(q))
        return {Refusal::Failed};
    // Zero rows means the contact was already gone, and it then had no memberships for the step
    // above to delete.
    if (q.numRowsAffected() == 0)
        return {Refusal::UnknownContact};
    Change done = commit(tx);
    done.vc = vc;
    return done;
}

// Deletes every contact whose folded name and trimmed number both match, the same match as
// findContacts(). *deleted is set only after the commit succeeds.
Change ContactStore::deleteContacts(const QString &name, const QString &tel, int *deleted) {
    *deleted = 0;
    if (!m_open || m_readOnly)
        return {Refusal::ReadOnly};
    sqlwrite::Transaction tx(m_db);
    if (!began(tx))
        return {Refusal::Failed};
    QSqlQuery q(m_db);
    q.prepare(
        u"DELETE FROM FYF WHERE DCVC IN (SELECT VC FROM DC WHERE NAMEFOLD = ? AND TEL = ?)"_s);
    q.addBindValue(fold(name));
    q.addBindValue(textValue(text::trimBlanks(tel)));
    if (!exec(q))
        return {Refusal::Failed};
    q.prepare(u"DELETE FROM DC WHERE NAMEFOLD = ? AND TEL = ?"_s);
    q.addBindValue(fold(name));
    q.addBindValue(textValue(text::trimBlanks(tel)));
    if (!exec(q))
        return {Refusal::Failed};
    const int count = q.numRowsAffected();
    // No matching contact gives UnknownContact, and nothing is committed.
    if (count <= 0)
        return {Refusal::UnknownContact};
    Change done = commit(tx);
    if (done.ok())
        *deleted = count;
    return done;
}

Change ContactStore::addGroup(const QString &input) {
    if (!m_open || m_readOnly)
        return {Refusal::ReadOnly};
    QString name = input;
    if (const Change refused = prepareGroupName(&name, 0); !refused.ok())
        return refused;
    sqlwrite::Transaction tx(m_db);
    if (!began(tx))
        return {Refusal::Failed};
    // Checked inside the transaction against folded names, so a name that differs only in case or
    // typed punctuation answers GroupExists.
    if (isGroupNameTaken(name))
        return {Refusal::GroupExists};
    QSqlQuery q(m_db);
    q.prepare(u"INSERT INTO FY (FYAT, FYATKEY, FYATFOLD) VALUES (?, ?, ?)"_s);
    q.addBindValue(name);
    q.addBindValue(nameKey(name));
    q.addBindValue(fold(name));
    if (!exec(q))
        return {Refusal::Failed};
    const qint64 vc = q.lastInsertId().toLongLong();
    Change done = commit(tx);
    done.vc = done.ok() ? vc : 0;
    return done;
}

Change ContactStore::renameGroup(qint64 vc, const QString &name) {
    // nullopt members: a rename leaves the group's memberships as they are.
    return storeGroup(vc, name, std::nullopt);
}

Change ContactStore::saveGroup(qint64 vc, const QString &name, const QList<qint64> &members) {
    return storeGroup(vc, name, members);
}

Change ContactStore::storeGroup(qint64 vc, const QString &input,
                                const std::optional<QList<qint64>> &members) {
    if (!m_open || m_readOnly)
        return {Refusal::ReadOnly};
    // A blank name is refused before any database work. prepareGroupName() would let it through
    // when the stored name is also blank.
    if (text::trimBlanks(input).isEmpty())
        return {Refusal::EmptyGroupName};
    sqlwrite::Transaction tx(m_db);
    if (!began(tx))
        return {Refusal::Failed};
    QString name = input;
    if (const Change refused = prepareGroupName(&name, vc); !refused.ok())
        return refused;
    // Other groups only: vc is excluded, so a group can keep its own name with a change of letter
    // case.
    if (isGroupNameTaken(name, vc))
        return {Refusal::GroupNameTaken};
    QSqlQuery q(m_db);
    q.prepare(u"UPDATE FY SET FYAT = ?, FYATKEY = ?, FYATFOLD = ? WHERE VC = ?"_s);
    q.addBindValue(name);
    q.addBindValue(nameKey(name));
    q.addBindValue(fold(name));
    q.addBindValue(vc);
    if (!exec(q))
        return {Refusal::Failed};
    // No row updated means the group is gone, so the refusal is UnknownGroup.
    if (q.numRowsAffected() == 0)
        return {Refusal::UnknownGroup};
    if (members) {
        // Memberships are replaced as a whole. OR IGNORE absorbs a contact listed twice, and the
        // SELECT leaves out keys with no DC row.
        q.prepare(u"DELETE FROM FYF WHERE FYVC = ?"_s);
        q.addBindValue(vc);
        if (!exec(q))
            return {Refusal::Failed};
        // Contacts deleted meanwhile are left out.
        q.prepare(u"INSERT OR IGNORE INTO FYF (FYVC, DCVC) SELECT ?, VC FROM DC WHERE VC = ?"_s);
        for (const qint64 member : *members) {
            q.addBindValue(vc);
            q.addBindValue(member);
            if (!exec(q))
                return {Refusal::Failed};
        }
    }
    Change done = commit(tx);
    done.vc = vc;
    return done;
}

Change ContactStore::deleteGroup(qint64 vc) {
    if (!m_open || m_readOnly)
        return {Refusal::ReadOnly};
    sqlwrite::Transaction tx(m_db);
    if (!began(tx))
        return {Refusal::Failed};
    QSqlQuery q(m_db);
    // Memberships first, for the same reason as in deleteContact(): nothing else removes them.
    q.prepare(u"DELETE FROM FYF WHERE FYVC = ?"_s);
    q.addBindValue(vc);
    if (!exec(q))
        return {Refusal::Failed};
    q.prepare(u"DELETE FROM FY WHERE VC = ?"_s);
    q.addBindValue(vc);
    if (!exec(q))
        return {Refusal::Failed};
    // No row deleted means the group was already gone, and so it had no memberships above to
    // remove.
    if (q.numRowsAffected() == 0)
        return {Refusal::UnknownGroup};
    Change done = commit(tx);
    done.vc = vc;
    return done;
}
