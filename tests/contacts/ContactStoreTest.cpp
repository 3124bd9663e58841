#include "ContactStore.h"
#include "Unwritable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using contacts::Contact;
using contacts::Refusal;

// Opens a store read-write or fails the test with the store's reason.
#define OPEN_RW(store)                                                                             \
    QVERIFY2((store).open() == ContactStore::OpenResult::ReadWrite, qPrintable((store).error()))

namespace {

Contact person(const QString &name, const QString &tel = {}, QDate birthday = {}) {
    Contact c;
    c.name = name;
    c.tel = tel;
    c.birthday = birthday;
    return c;
}

QStringList names(const QList<Contact> &list) {
    QStringList out;
    for (const Contact &c : list)
        out << c.name;
    return out;
}

QByteArray digest(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs statements on a file through a connection of its own (another program).
void runOn(const QString &path, const QStringList &statements, const QString &name = u"other"_s) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

class ContactStoreTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(u"rvwk/rvwk.db"_s); }

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.filePath(u"rvwk"_s)).removeRecursively();
    }

    void createdWithModeAndSchema() {
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QCOMPARE(::stat(QFile::encodeName(m_dir.filePath(u"rvwk"_s)).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(store.contactTotal(), 0);
        QVERIFY(store.allContacts().isEmpty());
        QVERIFY(store.groups().isEmpty());
        QCOMPARE(store.ungroupedTotal(), 0);
    }

    void nameOrder_data() {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("latin ignores case")
            << u"BIG5"_s << QStringList{u"bob"_s, u"Carl"_s, u"alice"_s, u"Bea"_s, u"ALAN"_s}
            << QStringList{u"ALAN"_s, u"alice"_s, u"Bea"_s, u"bob"_s, u"Carl"_s};
        // Strokes: 一 1, 丁 2, 王 4, 李 7, 張 11, 陳 11 (張 before 陳 by radical order).
        QTest::newRow("traditional by strokes")
            << u"BIG5"_s << QStringList{u"陳大文"_s, u"王小明"_s, u"一心"_s, u"李四"_s, u"丁一"_s}
            << QStringList{u"一心"_s, u"丁一"_s, u"王小明"_s, u"李四"_s, u"陳大文"_s};
        // Pinyin: chen, ding, li, wang, yi, zhang.
        QTest::newRow("simplified by pinyin")
            << u"GB2"_s
            << QStringList{u"张三"_s, u"王小明"_s, u"一心"_s, u"李四"_s, u"丁一"_s, u"陈大文"_s}
            << QStringList{u"陈大文"_s, u"丁一"_s, u"李四"_s, u"王小明"_s, u"一心"_s, u"张三"_s};
    }
    void nameOrder() {
        QFETCH(QString, edition);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, listed);
        ContactStore store(path(), edition);
        OPEN_RW(store);
        const qint64 group = store.addGroup(u"g"_s).vc;
        for (const QString &n : stored)
            QVERIFY(store.addContact(person(n, u"0912"_s), {group}).ok());
        QCOMPARE(names(store.allContacts()), listed);
        QCOMPARE(names(store.groupMembers(group)), listed);
        QList<Contact> outside, inside;
        store.splitByGroup(group, &outside, &inside);
        QCOMPARE(names(inside), listed);
        QVERIFY(outside.isEmpty());
    }

    // Keys made under one edition are made again when the other edition opens the book.
    void editionChangeReordersNames() {
        {
            ContactStore store(path(), u"BIG5"_s);
            OPEN_RW(store);
            for (const QString &n : {u"张三"_s, u"一心"_s, u"陈大文"_s})
                QVERIFY(store.addContact(person(n), {}).ok());
            store.addGroup(u"张组"_s);
            store.addGroup(u"一组"_s);
            QCOMPARE(names(store.allContacts()), (QStringList{u"一心"_s, u"张三"_s, u"陈大文"_s}));
        }
        ContactStore store(path(), u"GB2"_s);
        OPEN_RW(store);
        QCOMPARE(names(store.allContacts()), (QStringList{u"陈大文"_s, u"一心"_s, u"张三"_s}));
        QCOMPARE(store.groups().first().name, u"一组"_s);
    }

    void duplicateRules() {
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        const qint64 amy = store.addContact(person(u"Amy"_s, u"0911"_s), {}).vc;
        QVERIFY(amy > 0);
        QVERIFY(store.addContact(person(u"Amy"_s, u"0922"_s), {}).ok()); // same name
        QVERIFY(store.addContact(person(u"Bob"_s, u"0911"_s), {}).ok()); // same number
        QCOMPARE(store.addContact(person(u" AMY "_s, u"0911"_s), {}).refusal,
                 Refusal::DuplicateContact);
        QCOMPARE(store.addContact(person(u"  "_s, u"0911"_s), {}).refusal, Refusal::EmptyName);
        QCOMPARE(store.contactTotal(), 3);

        Contact unchanged = *store.contact(amy);
        QVERIFY(store.updateContact(unchanged, {}).ok());
        Contact clash = unchanged;
        clash.tel = u"0922"_s;
        QCOMPARE(store.updateContact(clash, {}).refusal, Refusal::DuplicateContact);
        QCOMPARE(store.contact(amy)->tel, u"0911"_s);
        clash.vc = 999;
        clash.tel = u"0933"_s;
        QCOMPARE(store.updateContact(clash, {}).refusal, Refusal::UnknownContact);
    }

    void fieldsAndBirthdays_data() {
        QTest::addColumn<QDate>("birthday");
        QTest::newRow("none") << QDate();
        QTest::newRow("29 February") << QDate(1988, 2, 29);
        QTest::newRow("first day") << QDate(1900, 1, 1);
    }
    void fieldsAndBirthdays() {
        QFETCH(QDate, birthday);
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        Contact c = person(u" 林 "_s, u""_s, birthday);
        c.address = u" 台北市 "_s;
        c.email = u"a@b.c"_s;
        c.note = u"\tnote"_s;
        const qint64 vc = store.addContact(c, {}).vc;
        const Contact back = *store.contact(vc);
        QCOMPARE(back.name, u"林"_s); // blanks trimmed
        QCOMPARE(back.tel, u""_s);    // an empty number is stored
        QCOMPARE(back.birthday, birthday);
        QCOMPARE(back.birthday.isNull(), birthday.isNull());
        QCOMPARE(back.address, u"台北市"_s);
        QCOMPARE(back.email, u"a@b.c"_s);
        QCOMPARE(back.note, u"\tnote"_s); // only blanks are trimmed
    }

    void pseudoGroupCountsAndLists() {
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        const qint64 a = store.addGroup(u"A"_s).vc;
        const qint64 b = store.addGroup(u"b"_s).vc;
        const qint64 empty = store.addGroup(u"C"_s).vc;
        store.addContact(person(u"d"_s), {a, b});
        store.addContact(person(u"c"_s), {a});
        store.addContact(person(u"b"_s), {});
        store.addContact(person(u"a"_s), {});
        QCOMPARE(store.contactTotal(), 4);
        QCOMPARE(store.groupedTotal(), 2);
        QCOMPARE(store.ungroupedTotal(), 2);
        const auto groups = store.groups();
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].name, u"A"_s);
        QCOMPARE(groups[0].members, 2);
        QCOMPARE(groups[1].name, u"b"_s);
        QCOMPARE(groups[1].members, 1);
        QCOMPARE(groups[2].members, 0);
        QCOMPARE(names(store.groupMembers(a)), (QStringList{u"c"_s, u"d"_s}));
        QCOMPARE(names(store.ungroupedContacts()), (QStringList{u"a"_s, u"b"_s}));
        QVERIFY(store.groupMembers(empty).isEmpty());
        QList<Contact> outside, inside;
        store.splitByGroup(empty, &outside, &inside);
        QCOMPARE(names(outside), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
        QVERIFY(inside.isEmpty());
    }

    void deletesKeepCountsAndListsInAgreement() {
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        const qint64 a = store.addGroup(u"A"_s).vc;
        const qint64 b = store.addGroup(u"B"_s).vc;
        const qint64 x = store.addContact(person(u"x"_s), {a, b}).vc;
        const qint64 y = store.addContact(person(u"y"_s), {a}).vc;
        store.addContact(person(u"z"_s), {b});

        QVERIFY(store.deleteContact(x).ok());
        QCOMPARE(store.groups()[0].members, store.groupMembers(a).size());
        QCOMPARE(store.groups()[0].members, 1);
        QVERIFY(store.groupsOf(x).isEmpty());

        // y was only in A: with A gone it is in no group, and counted so.
        QVERIFY(store.deleteGroup(a).ok());
        QCOMPARE(store.ungroupedTotal(), 1);
        QCOMPARE(names(store.ungroupedContacts()), QStringList{u"y"_s});
        QVERIFY(store.groupsOf(y).isEmpty());
        QCOMPARE(store.deleteGroup(a).refusal, Refusal::UnknownGroup);
        QCOMPARE(store.deleteContact(x).refusal, Refusal::UnknownContact);

        // No membership row names a deleted contact or group.
        QCOMPARE(store.groupedTotal(), 1);
    }

    void membershipRewrites() {
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        const qint64 a = store.addGroup(u"A"_s).vc;
        const qint64 b = store.addGroup(u"B"_s).vc;
        Contact c = person(u"x"_s);
        c.vc = store.addContact(c, {a, b, a}).vc;
        QCOMPARE(store.groupsOf(c.vc), (QList<qint64>{a, b}));
        QVERIFY(store.updateContact(c, {}).ok()); // unmarking all groups leaves it in none
        QVERIFY(store.groupsOf(c.vc).isEmpty());
        const qint64 y = store.addContact(person(u"y"_s), {}).vc;
        QVERIFY(store.saveGroup(b, u"B2"_s, {c.vc, y, 12345}).ok());
        QCOMPARE(names(store.groupMembers(b)), (QStringList{u"x"_s, u"y"_s}));
        QCOMPARE(store.groups()[1].name, u"B2"_s);
        QVERIFY(store.saveGroup(b, u"b2"_s, {y}).ok()); // its own name in other letters
        QCOMPARE(names(store.groupMembers(b)), QStringList{u"y"_s});
    }

    // A contact with a group that is gone is not stored at all, not stored without its groups.
    void unknownGroupStoresNothing() {
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        const qint64 a = store.addGroup(u"A"_s).vc;
        QCOMPARE(store.addContact(person(u"x"_s), {a, a + 10}).refusal, Refusal::UnknownGroup);
        QCOMPARE(store.contactTotal(), 0);
        QCOMPARE(store.groups()[0].members, 0);
    }

    void groupNames() {
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        const qint64 a = store.addGroup(u" Family "_s).vc;
        const qint64 b = store.addGroup(u"Work"_s).vc;
        QCOMPARE(store.groups()[0].name, u"Family"_s);
        QCOMPARE(store.addGroup(u"FAMILY"_s).refusal, Refusal::GroupExists);
        QCOMPARE(store.addGroup(u" "_s).refusal, Refusal::EmptyGroupName);
        QCOMPARE(store.renameGroup(b, u"family"_s).refusal, Refusal::GroupNameTaken);
        QCOMPARE(store.renameGroup(a, u"family"_s).refusal, Refusal::None);
        QCOMPARE(store.saveGroup(b, u""_s, {}).refusal, Refusal::EmptyGroupName);
        QCOMPARE(store.findGroup(u"FAMILY"_s)->vc, a);
        QVERIFY(!store.findGroup(u"Fam"_s));
    }

    void namesStoredAndFoundExactly_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << u"O'Brien \"Jr\""_s;
        QTest::newRow("percent") << u"100%"_s;
        QTest::newRow("underscore") << u"a_b"_s;
        QTest::newRow("backslash") << u"C:\\x\\'"_s;
        QTest::newRow("statement") << u"x'); DROP TABLE DC; --"_s;
        QTest::newRow("chinese punctuation") << u"「王」，小明、（甲）’"_s;
        QTest::newRow("10000 characters") << QString(10000, u'名');
    }
    void namesStoredAndFoundExactly() {
        QFETCH(QString, name);
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        // Look-alikes a pattern or a pasted statement would confuse with the name.
        for (const QString &other : {u"100x"_s, u"axb"_s, u"a%b"_s, u"O"_s, u"x"_s})
            QVERIFY(store.addContact(person(other, u"1"_s), {}).ok());
        const qint64 vc = store.addContact(person(name, u"1"_s), {}).vc;
        QVERIFY(vc > 0);
        const QList<Contact> found = store.findContacts(name, u"1"_s);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].vc, vc);
        QCOMPARE(found[0].name, name);
        QCOMPARE(store.addContact(person(name, u"1"_s), {}).refusal, Refusal::DuplicateContact);
        const qint64 g = store.addGroup(name).vc;
        QCOMPARE(store.findGroup(name)->vc, g);
        QCOMPARE(store.groups().size(), 1);
        QCOMPARE(store.contactTotal(), 6);
    }

    void badFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("problem");
        QTest::newRow("not sqlite") << QByteArray("name,tel\nAmy,0911\n") << QStringList{}
                                    << int(ContactStore::Problem::NotADatabase);
        QTest::newRow("damaged header")
            << QByteArray("SQLite format 3\0garbage", 24) + QByteArray(4096, '\x07')
            << QStringList{} << int(ContactStore::Problem::NotADatabase);
        QTest::newRow("another program's database")
            << QByteArray() << QStringList{u"CREATE TABLE t (x)"_s}
            << int(ContactStore::Problem::Foreign);
        QTest::newRow("newer version")
            << QByteArray()
            << QStringList{u"CREATE TABLE t (x)"_s, u"PRAGMA application_id=1448037187"_s,
                           u"PRAGMA user_version=2"_s}
            << int(ContactStore::Problem::NewerVersion);
    }
    void badFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, statements);
        QFETCH(int, problem);
        QDir().mkpath(m_dir.filePath(u"rvwk"_s));
        if (!content.isEmpty()) {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        } else {
            runOn(path(), statements);
        }
        const QByteArray before = digest(path());
        {
            ContactStore store(path(), u"BIG5"_s);
            QCOMPARE(store.open(), ContactStore::OpenResult::Unavailable);
            QCOMPARE(int(store.problem()), problem);
            QVERIFY(store.error().contains(path()));
            QCOMPARE(store.addContact(person(u"x"_s), {}).refusal, Refusal::ReadOnly);
            QVERIFY(store.allContacts().isEmpty());
        }
        QCOMPARE(digest(path()), before);
    }

    void lockedByAnotherProgram() {
        {
            ContactStore store(path(), u"BIG5"_s);
            OPEN_RW(store);
            store.addContact(person(u"kept"_s), {});
        }
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"locker"_s);
        other.setDatabaseName(path());
        QVERIFY(other.open());
        {
            QSqlQuery q(other);
            QVERIFY(q.exec(u"PRAGMA locking_mode=EXCLUSIVE"_s));
            QVERIFY(q.exec(u"PRAGMA journal_mode=DELETE"_s));
            QVERIFY(q.exec(u"BEGIN EXCLUSIVE"_s));
            QVERIFY(q.exec(u"INSERT INTO VOKA_META (K, V) VALUES ('x', 'y')"_s));
        }
        {
            ContactStore store(path(), u"BIG5"_s);
            QCOMPARE(store.open(), ContactStore::OpenResult::Unavailable);
            QCOMPARE(store.problem(), ContactStore::Problem::Locked);
        }
        QVERIFY(other.rollback());
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"locker"_s);
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        QCOMPARE(names(store.allContacts()), QStringList{u"kept"_s});
    }

    void readOnlyFile_data() {
        QTest::addColumn<bool>("byPermission");
        QTest::newRow("unwritable file") << true;
        QTest::newRow("reader") << false;
    }
    void readOnlyFile() {
        QFETCH(bool, byPermission);
        {
            ContactStore store(path(), u"BIG5"_s);
            OPEN_RW(store);
            store.addContact(person(u"kept"_s), {store.addGroup(u"g"_s).vc});
        }
        std::optional<Unwritable> locked;
        if (byPermission) {
            locked.emplace(path());
            if (!locked->done())
                QSKIP("this file system cannot make a file unwritable for this user");
        }
        const QByteArray before = digest(path());
        {
            ContactStore store(path(), u"BIG5"_s);
            QCOMPARE(store.open(byPermission ? ContactStore::Access::ReadWrite
                                             : ContactStore::Access::ReadOnly),
                     ContactStore::OpenResult::ReadOnly);
            QCOMPARE(store.problem(), byPermission ? ContactStore::Problem::NotWritable
                                                   : ContactStore::Problem::None);
            QCOMPARE(names(store.allContacts()), QStringList{u"kept"_s});
            QCOMPARE(store.groups()[0].members, 1);
            QCOMPARE(store.addContact(person(u"x"_s), {}).refusal, Refusal::ReadOnly);
            QCOMPARE(store.deleteGroup(store.groups()[0].vc).refusal, Refusal::ReadOnly);
        }
        QCOMPARE(digest(path()), before);
    }
};

QTEST_GUILESS_MAIN(ContactStoreTest)
#include "ContactStoreTest.moc"
