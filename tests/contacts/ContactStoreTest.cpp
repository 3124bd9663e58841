/*
 * Exercises ContactStore, a contact book kept in an SQLite file, through Qt Test: each test opens
 * a store on a fresh file in a temporary directory, drives its add, update, delete, group and
 * import methods, and checks the refusals it returns, the order it lists names in, and what ends
 * up in the file. init() deletes the book's directory before every test and every data row, so no
 * test sees another's rows. Helpers build contacts, list their names, hash the file so read-only
 * opens can be shown to leave it byte-identical, and write to the file through a separate
 * connection to stand for another program or an older book. Each data-driven test pairs a _data
 * slot with the slot of the same name, and QFETCH reads the current row.
 */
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

// These declarations let Field and Refusal serve as QTest column types and QFETCH targets;
// addColumn<Refusal> needs the type registered with the meta-type system.
Q_DECLARE_METATYPE(contacts::Field)
Q_DECLARE_METATYPE(contacts::Refusal)

// Opens a store read-write or fails the test with the store's reason.
#define OPEN_RW(store)                                                                             \
    QVERIFY2((store).open() == ContactStore::OpenResult::ReadWrite, qPrintable((store).error()))

namespace {

// Sets only name, number and birthday; left at their defaults, the number is empty and the
// birthday is a null QDate, both of which the store accepts (see fieldsAndBirthdays).
Contact person(const QString &name, const QString &tel = {}, QDate birthday = {}) {
    Contact c;
    c.name = name;
    c.tel = tel;
    c.birthday = birthday;
    return c;
}

// Keeps list order, so a QCOMPARE against a QStringList checks both which contacts came back and
// the order the store listed them in.
QStringList names(const QList<Contact> &list) {
    QStringList out;
    for (const Contact &c : list)
        out << c.name;
    return out;
}

// SHA-256 of the whole file, compared before and after a read-only use to show not one byte
// changed; a file that cannot be opened gives an empty digest.
QByteArray digest(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs statements on a file through a connection of its own (another program).
void runOn(const QString &path, const QStringList &statements, const QString &name = u"other"_s) {
    {
        // The connection and the query live in this inner scope so both are destroyed before
        // removeDatabase, which Qt requires of a connection still referenced; a failed QVERIFY
        // records the failure and returns from runOn only.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
    }
    // Dropping the connection name lets later calls reuse the default name "other".
    QSqlDatabase::removeDatabase(name);
}

} // namespace

// Each private slot is a test and runs on its own fresh file, because init() runs first each time.
class ContactStoreTest : public QObject {
    Q_OBJECT

private:
    // All test files live under this directory, which is removed when the fixture is destroyed at
    // the end of the run.
    QTemporaryDir m_dir;
    // The book lies in a subdirectory that does not exist at first, so opening must create the
    // directory too; createdWithModeAndSchema checks that directory's mode.
    QString path() const { return m_dir.filePath(u"rvwk/rvwk.db"_s); }

private Q_SLOTS:
    // Runs before every test function and every data row; removing the subdirectory means each
    // store open starts with no file at all.
    void init() {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.filePath(u"rvwk"_s)).removeRecursively();
    }

    // Opening a missing path read-write must create the directory with mode 0700 and the file with
    // 0600, and start with no contacts, no groups and nothing ungrouped.
    void createdWithModeAndSchema() {
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &st), 0);
        // Masking with 0777 keeps only the permission bits, dropping the file-type bits that
        // st_mode also carries.
        QCOMPARE(st.st_mode & 0777, 0600u);
        QCOMPARE(::stat(QFile::encodeName(m_dir.filePath(u"rvwk"_s)).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(store.contactTotal(), 0);
        QVERIFY(store.allContacts().isEmpty());
        QVERIFY(store.groups().isEmpty());
        QCOMPARE(store.ungroupedTotal(), 0);
    }

    // Each row stores names in one order and expects them listed in another; the same edition
    // string is used for both rows named traditional, the other for the simplified row.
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
    // All contacts join one group, so the listing order must be the same from allContacts,
    // groupMembers and the inside half of splitByGroup, and nothing is left outside.
    void nameOrder() {
        QFETCH(QString, edition);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, listed);
        ContactStore store(path(), edition);
        OPEN_RW(store);
        // The Change that addGroup returns carries in vc the number the other calls take as the
        // group.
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
            // The first store is closed at the end of this scope before the same file is opened
            // under the other edition.
            ContactStore store(path(), u"BIG5"_s);
            OPEN_RW(store);
            for (const QString &n : {u"张三"_s, u"一心"_s, u"陈大文"_s})
                QVERIFY(store.addContact(person(n), {}).ok());
            store.addGroup(u"张组"_s);
            store.addGroup(u"一组"_s);
            // Under this edition 一心 comes first and 陳大文 last; reopened under the other edition the
            // same three rows must come back in pinyin order.
            QCOMPARE(names(store.allContacts()), (QStringList{u"一心"_s, u"张三"_s, u"陈大文"_s}));
        }
        ContactStore store(path(), u"GB2"_s);
        OPEN_RW(store);
        QCOMPARE(names(store.allContacts()), (QStringList{u"陈大文"_s, u"一心"_s, u"张三"_s}));
        // Group names are re-sorted too: 一组 (yi) comes before 张组 (zhang) in pinyin order.
        QCOMPARE(store.groups().first().name, u"一组"_s);
    }

    // Only a contact that repeats both name and number is refused; name comparison ignores
    // surrounding blanks and letter case, and a name of blanks alone is refused as empty.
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
        // Three stored: the first Amy, the second Amy and Bob; both refused adds stored nothing.
        QCOMPARE(store.contactTotal(), 3);

        // Saving a contact with its own unchanged values must not count as a clash with itself.
        Contact unchanged = *store.contact(amy);
        QVERIFY(store.updateContact(unchanged, {}).ok());
        Contact clash = unchanged;
        clash.tel = u"0922"_s;
        // Giving the first Amy the second Amy's number clashes with that contact; the refused
        // update leaves the stored number at 0911.
        QCOMPARE(store.updateContact(clash, {}).refusal, Refusal::DuplicateContact);
        QCOMPARE(store.contact(amy)->tel, u"0911"_s);
        // A vc that names no stored contact is refused as unknown; the number 0933 clashes with
        // nothing, so the refusal can only come from the vc.
        clash.vc = 999;
        clash.tel = u"0933"_s;
        QCOMPARE(store.updateContact(clash, {}).refusal, Refusal::UnknownContact);
    }

    // Covers no birthday, a leap day, and the earliest accepted date.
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
        // Name and address are stored trimmed, e-mail as given, and the note keeps its leading
        // tab.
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

    // Contact d is in two groups yet counted once in groupedTotal, so grouped (d, c) plus
    // ungrouped (b, a) equals the four contacts.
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
        // Groups are listed by name ignoring case (A, b, C), each with its own member count; the
        // empty group C reports 0.
        QCOMPARE(groups[0].name, u"A"_s);
        QCOMPARE(groups[0].members, 2);
        QCOMPARE(groups[1].name, u"b"_s);
        QCOMPARE(groups[1].members, 1);
        QCOMPARE(groups[2].members, 0);
        // Members come back in name order, not insertion order: c was added after d.
        QCOMPARE(names(store.groupMembers(a)), (QStringList{u"c"_s, u"d"_s}));
        QCOMPARE(names(store.ungroupedContacts()), (QStringList{u"a"_s, u"b"_s}));
        QVERIFY(store.groupMembers(empty).isEmpty());
        QList<Contact> outside, inside;
        // Splitting by an empty group puts every contact outside, still in name order.
        store.splitByGroup(empty, &outside, &inside);
        QCOMPARE(names(outside), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
        QVERIFY(inside.isEmpty());
    }

    // Counts reported by groups() and lists returned by groupMembers must agree after every
    // deletion.
    void deletesKeepCountsAndListsInAgreement() {
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        const qint64 a = store.addGroup(u"A"_s).vc;
        const qint64 b = store.addGroup(u"B"_s).vc;
        const qint64 x = store.addContact(person(u"x"_s), {a, b}).vc;
        const qint64 y = store.addContact(person(u"y"_s), {a}).vc;
        store.addContact(person(u"z"_s), {b});

        // Deleting x removes its memberships too, so A drops to one member and groupsOf(x) is
        // empty.
        QVERIFY(store.deleteContact(x).ok());
        QCOMPARE(store.groups()[0].members, store.groupMembers(a).size());
        QCOMPARE(store.groups()[0].members, 1);
        QVERIFY(store.groupsOf(x).isEmpty());

        // y was only in A: with A gone it is in no group, and counted so.
        QVERIFY(store.deleteGroup(a).ok());
        // After A is deleted y has no group left and is counted and listed as ungrouped.
        QCOMPARE(store.ungroupedTotal(), 1);
        QCOMPARE(names(store.ungroupedContacts()), QStringList{u"y"_s});
        QVERIFY(store.groupsOf(y).isEmpty());
        // Deleting the same group or contact a second time is refused as unknown rather than
        // passing silently.
        QCOMPARE(store.deleteGroup(a).refusal, Refusal::UnknownGroup);
        QCOMPARE(store.deleteContact(x).refusal, Refusal::UnknownContact);

        // No membership row names a deleted contact or group.
        QCOMPARE(store.groupedTotal(), 1);
    }

    // A group list given with a contact replaces its memberships; repeated ids collapse to one
    // membership each.
    void membershipRewrites() {
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        const qint64 a = store.addGroup(u"A"_s).vc;
        const qint64 b = store.addGroup(u"B"_s).vc;
        Contact c = person(u"x"_s);
        // Group a is listed twice, yet groupsOf reports a then b once each.
        c.vc = store.addContact(c, {a, b, a}).vc;
        QCOMPARE(store.groupsOf(c.vc), (QList<qint64>{a, b}));
        QVERIFY(store.updateContact(c, {}).ok()); // unmarking all groups leaves it in none
        QVERIFY(store.groupsOf(c.vc).isEmpty());
        const qint64 y = store.addContact(person(u"y"_s), {}).vc;
        // saveGroup renames and replaces the member list in one call; 12345 names no contact and
        // is dropped without a refusal.
        QVERIFY(store.saveGroup(b, u"B2"_s, {c.vc, y, 12345}).ok());
        QCOMPARE(names(store.groupMembers(b)), (QStringList{u"x"_s, u"y"_s}));
        QCOMPARE(store.groups()[1].name, u"B2"_s);
        // Renaming a group to its own name in other letter case is allowed; the member list
        // shrinks to y alone.
        QVERIFY(store.saveGroup(b, u"b2"_s, {y}).ok()); // its own name in other letters
        QCOMPARE(names(store.groupMembers(b)), QStringList{u"y"_s});
    }

    // A contact with a group that is gone is not stored at all, not stored without its groups.
    void unknownGroupStoresNothing() {
        // The insert of the contact and its memberships succeed or fail together.
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        const qint64 a = store.addGroup(u"A"_s).vc;
        // a + 10 names no group, since only one was made, so the whole add is refused.
        QCOMPARE(store.addContact(person(u"x"_s), {a, a + 10}).refusal, Refusal::UnknownGroup);
        QCOMPARE(store.contactTotal(), 0);
        QCOMPARE(store.groups()[0].members, 0);
    }

    // Group names are trimmed and unique regardless of case; findGroup matches the whole name
    // regardless of case but never a prefix.
    void groupNames() {
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        const qint64 a = store.addGroup(u" Family "_s).vc;
        const qint64 b = store.addGroup(u"Work"_s).vc;
        QCOMPARE(store.groups()[0].name, u"Family"_s);
        QCOMPARE(store.addGroup(u"FAMILY"_s).refusal, Refusal::GroupExists);
        QCOMPARE(store.addGroup(u" "_s).refusal, Refusal::EmptyGroupName);
        QCOMPARE(store.renameGroup(b, u"family"_s).refusal, Refusal::GroupNameTaken);
        // A group may take its own name in other letter case without being refused as taken.
        QCOMPARE(store.renameGroup(a, u"family"_s).refusal, Refusal::None);
        QCOMPARE(store.saveGroup(b, u""_s, {}).refusal, Refusal::EmptyGroupName);
        QCOMPARE(store.findGroup(u"FAMILY"_s)->vc, a);
        QVERIFY(!store.findGroup(u"Fam"_s));
    }

    // A name reaches no statement: it is stored as the book keeps names (its punctuation
    // full-width) and found again by what was typed, without matching any look-alike.
    void namesStoredAndFoundExactly_data() {
        // Each row gives a typed name and the form the book stores it in: the ASCII quotes,
        // percent sign, colon and semicolon become full-width or typographic marks, while
        // underscore and backslash stay as typed.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("quotes") << u"O'Brien \"Jr\""_s << u"O’Brien ”Jr”"_s;
        QTest::newRow("percent") << u"100%"_s << u"100％"_s;
        QTest::newRow("underscore") << u"a_b"_s << u"a_b"_s;
        QTest::newRow("backslash") << u"C:\\x\\'"_s << u"C：\\x\\’"_s;
        QTest::newRow("statement") << u"x'); DROP TABLE DC; --"_s << u"x’)； DROP TABLE DC； --"_s;
        QTest::newRow("chinese punctuation")
            << u"「王」，小明、（甲）’"_s << u"「王」，小明、（甲）’"_s;
        QTest::newRow("50 characters") << QString(50, u'名') << QString(50, u'名');
    }
    // Five look-alikes go in first: a pattern match on "100%", "a_b" or a pasted statement would
    // find one of them, so finding exactly one contact shows the name is matched as text.
    void namesStoredAndFoundExactly() {
        QFETCH(QString, name);
        QFETCH(QString, stored);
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
        QCOMPARE(found[0].name, stored);
        // Adding the same name and number again is refused, so the stored form and the typed form
        // count as equal.
        QCOMPARE(store.addContact(person(name, u"1"_s), {}).refusal, Refusal::DuplicateContact);
        const qint64 g = store.addGroup(name).vc;
        QCOMPARE(store.findGroup(name)->vc, g);
        // One group: only the one just made, even when the name is a statement.
        QCOMPARE(store.groups().size(), 1);
        // Six contacts: the five look-alikes plus the name under test.
        QCOMPARE(store.contactTotal(), 6);
    }

    // What every way into the book (the window, voka-cli, a contacts file) is held to.
    void entryRules_data() {
        // Each row sets every contact field and expects one refusal, the field it names, and, when
        // accepted, the name as stored.
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("note");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<contacts::Field>("field");
        QTest::addColumn<QString>("storedName");
        const QString tw = u"BIG5"_s, cn = u"GB2"_s;
        // Returning the QTestData reference lets each row stream its remaining columns straight
        // after the call.
        const auto row = [](const char *what, const QString &edition,
                            const QString &name) -> QTestData & {
            return QTest::newRow(what) << edition << name;
        };
        // A null QDate stands for no birthday in every row that does not test birthdays.
        const QDate none;
        using contacts::Field;
        // The apostrophe is stored as ’ in this edition and as a full-width mark in the other.
        row("apostrophe", tw, u"O'Hara"_s) << u""_s << none << u""_s << u""_s << u""_s
                                           << Refusal::None << Field::None << u"O’Hara"_s;
        row("apostrophe, simplified", cn, u"O'Hara"_s)
            << u""_s << none << u""_s << u""_s << u""_s << Refusal::None << Field::None
            << u"O＇Hara"_s;
        // Surrounding blanks are trimmed, and the comma, semicolon, question mark and quotes are
        // stored as full-width or typographic marks.
        row("separators and quotes", tw, u" \"A,B;C?\" "_s)
            << u""_s << none << u""_s << u""_s << u""_s << Refusal::None << Field::None
            << u"”A，B；C？”"_s;
        // The other edition keeps the ASCII comma but still stores ! as its full-width form.
        row("the simplified edition keeps the comma", cn, u"A,B!"_s)
            << u""_s << none << u""_s << u""_s << u""_s << Refusal::None << Field::None
            << u"A,B！"_s;
        // Punctuation in address, e-mail and note is kept as typed, and a number starting with +
        // is accepted.
        row("address, e-mail and note keep theirs", tw, u"Ann"_s)
            << u"+886"_s << none << u"No. 5, Lane 3"_s << u"a.b@c.d"_s << u"tel: 1/2"_s
            << Refusal::None << Field::None << u"Ann"_s;
        // Limits shown by these rows: name 50 characters, counted after trimming; number 20;
        // address 100; e-mail 60; note 200; birthday from 1900-01-01 to 2099-12-31. One character
        // more, or one day outside, is refused.
        row("name of 50", tw, QString(50, u'x'))
            << u""_s << none << u""_s << u""_s << u""_s << Refusal::None << Field::None
            << QString(50, u'x');
        row("name of 51", tw, QString(51, u'x')) << u""_s << none << u""_s << u""_s << u""_s
                                                 << Refusal::TooLong << Field::Name << QString();
        row("name of 50 between blanks", tw, u"  "_s + QString(50, u'x') + u"  "_s)
            << u""_s << none << u""_s << u""_s << u""_s << Refusal::None << Field::None
            << QString(50, u'x');
        row("number of 20", tw, u"n"_s) << QString(20, u'9') << none << u""_s << u""_s << u""_s
                                        << Refusal::None << Field::None << u"n"_s;
        row("number of 21", tw, u"n"_s) << QString(21, u'9') << none << u""_s << u""_s << u""_s
                                        << Refusal::TooLong << Field::Tel << QString();
        // A dash or full-width digits in the number are refused as a bad number, not trimmed or
        // converted.
        row("number with a dash", tw, u"n"_s) << u"0912-345"_s << none << u""_s << u""_s << u""_s
                                              << Refusal::BadNumber << Field::Tel << QString();
        row("number with full-width digits", tw, u"n"_s)
            << u"０９１２"_s << none << u""_s << u""_s << u""_s << Refusal::BadNumber << Field::Tel
            << QString();
        row("address of 101", tw, u"n"_s) << u""_s << none << QString(101, u'路') << u""_s << u""_s
                                          << Refusal::TooLong << Field::Address << QString();
        row("e-mail of 61", tw, u"n"_s) << u""_s << none << u""_s << QString(61, u'e') << u""_s
                                        << Refusal::TooLong << Field::Email << QString();
        row("note of 200", tw, u"n"_s) << u""_s << none << u""_s << u""_s << QString(200, u'備')
                                       << Refusal::None << Field::None << u"n"_s;
        row("note of 201", tw, u"n"_s) << u""_s << none << u""_s << u""_s << QString(201, u'備')
                                       << Refusal::TooLong << Field::Note << QString();
        row("born 1899-12-31", tw, u"n"_s)
            << u""_s << QDate(1899, 12, 31) << u""_s << u""_s << u""_s
            << Refusal::BirthdayOutOfRange << Field::Birthday << QString();
        row("born 1900-01-01", tw, u"n"_s) << u""_s << QDate(1900, 1, 1) << u""_s << u""_s << u""_s
                                           << Refusal::None << Field::None << u"n"_s;
        row("born 2099-12-31", tw, u"n"_s) << u""_s << QDate(2099, 12, 31) << u""_s << u""_s
                                           << u""_s << Refusal::None << Field::None << u"n"_s;
        row("born 2100-01-01", tw, u"n"_s)
            << u""_s << QDate(2100, 1, 1) << u""_s << u""_s << u""_s << Refusal::BirthdayOutOfRange
            << Field::Birthday << QString();
    }
    // Each row's values go through three entries (a new contact, an update of another contact, and
    // an import), and all three must reach the same verdict.
    void entryRules() {
        QFETCH(QString, edition);
        QFETCH(QString, name);
        QFETCH(QString, tel);
        QFETCH(QDate, birthday);
        QFETCH(QString, address);
        QFETCH(QString, email);
        QFETCH(QString, note);
        QFETCH(Refusal, refusal);
        QFETCH(contacts::Field, field);
        QFETCH(QString, storedName);
        ContactStore store(path(), edition);
        OPEN_RW(store);
        Contact c = person(name, tel, birthday);
        c.address = address;
        c.email = email;
        c.note = note;

        // A new contact, a contact changed to these values, and the same in a file's import.
        const contacts::Change added = store.addContact(c, {});
        QCOMPARE(added.refusal, refusal);
        QCOMPARE(added.field, field);
        // A second contact whose number 1 differs from every row's, so the update has a stored
        // contact to change.
        const qint64 other = store.addContact(person(u"other"_s, u"1"_s), {}).vc;
        Contact changed = c;
        changed.vc = other;
        // Without a new number, the accepted update would clash with the first contact, which has
        // the same name and number; on refusal the first add stored nothing, so there is nothing
        // to clash with.
        if (refusal == Refusal::None)
            changed.tel = u"2"_s; // not the first one's name and number
        const contacts::Change updated = store.updateContact(changed, {});
        QCOMPARE(updated.refusal, refusal);
        QCOMPARE(updated.field, field);
        int stored = 0, skipped = 0, overLimits = 0;
        Contact imported = c;
        // An accepted import gets its own number 3 for the same reason; a refused one keeps the
        // offending number so the same rule is tripped.
        imported.tel = refusal == Refusal::None ? u"3"_s : tel;
        // The import itself succeeds; a row that breaks a limit is counted in overLimits and not
        // stored.
        QVERIFY(store.addContacts({imported}, &stored, &skipped, {}, &overLimits).ok());
        QCOMPARE(stored, refusal == Refusal::None ? 1 : 0);
        QCOMPARE(overLimits, refusal == Refusal::None ? 0 : 1);

        if (refusal == Refusal::None) {
            // Stored under the first add: the name in its stored form and the trimmed address;
            // e-mail and note unchanged.
            QCOMPARE(store.contact(added.vc)->name, storedName);
            QCOMPARE(store.contact(added.vc)->address, address.trimmed());
            QCOMPARE(store.contact(added.vc)->email, email);
            QCOMPARE(store.contact(added.vc)->note, note);
            QCOMPARE(store.contact(other)->name, storedName);
        } else {
            // Only "other" exists, and the refused update left its name alone.
            QCOMPARE(store.contactTotal(), 1);
            QCOMPARE(store.contact(other)->name, u"other"_s);
            // Every refusal also has text to show the user.
            QVERIFY(!store.refusalText(added).isEmpty());
        }
    }

    // However its apostrophe was typed, a name is the same name: one contact and a refusal.
    void sameNameHowEverItsPunctuationWasTyped_data() {
        // Each row adds the name as first typed, then the same name with its apostrophe, letter
        // case, width or comma typed another way.
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("ASCII, then typographic") << u"BIG5"_s << u"O'Hara"_s << u"O’Hara"_s;
        QTest::newRow("typographic, then ASCII") << u"BIG5"_s << u"O’Hara"_s << u"O'Hara"_s;
        QTest::newRow("simplified, ASCII then typographic")
            << u"GB2"_s << u"O'Hara"_s << u"O’Hara"_s;
        QTest::newRow("simplified, full-width then ASCII")
            << u"GB2"_s << u"O＇HARA"_s << u"o'hara"_s;
        QTest::newRow("comma") << u"BIG5"_s << u"Lee, Amy"_s << u"Lee， Amy"_s;
    }
    // The second spelling must be refused as a duplicate, and every lookup by it must find the
    // first contact.
    void sameNameHowEverItsPunctuationWasTyped() {
        QFETCH(QString, edition);
        QFETCH(QString, first);
        QFETCH(QString, second);
        ContactStore store(path(), edition);
        OPEN_RW(store);
        const qint64 vc = store.addContact(person(first, u"0912345678"_s), {}).vc;
        QVERIFY(vc > 0);
        QCOMPARE(store.addContact(person(second, u"0912345678"_s), {}).refusal,
                 Refusal::DuplicateContact);
        QCOMPARE(store.contactTotal(), 1);
        QCOMPARE(store.findContacts(second, u"0912345678"_s).value(0).vc, vc);
        // Searching by the first three characters of the second spelling still finds the contact,
        // so partial search folds punctuation as well.
        QCOMPARE(store.findByName(second.left(3)).value(0).vc, vc);
        // Groups alike.
        const qint64 g = store.addGroup(first).vc;
        QCOMPARE(store.addGroup(second).refusal, Refusal::GroupExists);
        QCOMPARE(store.findGroup(second)->vc, g);
    }

    // 50 characters are accepted, 51 refused, and the limit is counted after trimming.
    void groupNameLimits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("50 characters") << QString(50, u'組') << Refusal::None;
        QTest::newRow("51 characters") << QString(51, u'組') << Refusal::TooLong;
        QTest::newRow("50 between blanks") << u" "_s + QString(50, u'g') + u" "_s << Refusal::None;
    }
    // A refused first group leaves only "other"; an accepted one takes the name, so saving "other"
    // under it is refused as taken instead.
    void groupNameLimits() {
        QFETCH(QString, name);
        QFETCH(Refusal, refusal);
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        const contacts::Change added = store.addGroup(name);
        QCOMPARE(added.refusal, refusal);
        const qint64 other = store.addGroup(u"other"_s).vc;
        // name + "x" is 51 or 52 characters after trimming in every row, so the rename is always
        // too long.
        QCOMPARE(store.renameGroup(other, name + u"x"_s).refusal, Refusal::TooLong);
        QCOMPARE(store.saveGroup(other, name, {}).refusal,
                 refusal == Refusal::None ? Refusal::GroupNameTaken : refusal);
        int stored = 0, skipped = 0, overLimits = 0;
        // An import that names a group over the limit (name + "y", again 51 or 52 characters)
        // stores neither the contact nor the group.
        QVERIFY(
            store.addContacts({person(u"n"_s)}, &stored, &skipped, {{name + u"y"_s}}, &overLimits)
                .ok());
        QCOMPARE(overLimits, 1);
        QCOMPARE(store.groups().size(), refusal == Refusal::None ? 2 : 1);
        QCOMPARE(store.contactTotal(), 0);
    }

    // An older book's values that the rules would refuse today stay as they are through a
    // change that leaves them unchanged; changing them is held to the rules.
    void olderValuesSurviveAnUnchangedSave() {
        {
            // Opening once creates the schema; the store is closed before another connection
            // writes into the file.
            ContactStore store(path(), u"BIG5"_s);
            OPEN_RW(store);
        }
        // 60 characters, beyond both name limits.
        const QString longName(60, u'名'), longGroup(60, u'組');
        // Rows written around the store's rules: a long name, a dashed number, an 1850 birthday,
        // and a long group name.
        runOn(path(),
              {u"INSERT INTO DC (NAME, TEL, GB, [ADD], email, PS, NAMEKEY, NAMEFOLD)"
               " VALUES ('%1', '09-12', '1850-03-04', '', '', '', x'00', '%1')"_s.arg(longName),
               u"INSERT INTO FY (FYAT, FYATKEY, FYATFOLD) VALUES ('%1', x'00', '%1')"_s.arg(
                   longGroup)});
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        Contact c = store.allContacts().value(0);
        QCOMPARE(c.birthday, QDate(1850, 3, 4));
        c.note = u"changed"_s;
        // Changing only the note saves; the long name, dashed number and 1850 birthday are kept
        // although each breaks today's rules.
        QVERIFY(store.updateContact(c, {}).ok());
        const Contact back = *store.contact(c.vc);
        QCOMPARE(back.name, longName);
        QCOMPARE(back.tel, u"09-12"_s);
        QCOMPARE(back.birthday, QDate(1850, 3, 4));
        QCOMPARE(back.note, u"changed"_s);
        // A changed birthday is checked, and 1850-03-05 is out of range.
        c.birthday = QDate(1850, 3, 5);
        QCOMPARE(store.updateContact(c, {}).refusal, Refusal::BirthdayOutOfRange);
        // A changed number is checked too; clearing the birthday keeps the refusal on the number
        // alone.
        c.birthday = {};
        c.tel = u"09-13"_s;
        QCOMPARE(store.updateContact(c, {}).refusal, Refusal::BadNumber);

        const qint64 g = store.groups().value(0).vc;
        // Leading blank aside, this is the stored name, so it counts as unchanged and is accepted;
        // a different long name is refused as too long.
        QVERIFY(store.saveGroup(g, u" "_s + longGroup, {c.vc}).ok());
        QCOMPARE(store.groups().value(0).name, longGroup);
        QCOMPARE(store.renameGroup(g, longGroup + u"!"_s).refusal, Refusal::TooLong);
    }

    // A book whose names were compared by an older rule has them compared by this one from its
    // first read-write open: the window's "O’Hara" of then refuses voka-cli's "O'Hara" now.
    void olderBookComparesByTheRuleOfNow() {
        {
            // Built under today's rules: the two apostrophe forms count as the same group name.
            ContactStore store(path(), u"BIG5"_s);
            OPEN_RW(store);
            QVERIFY(store.addContact(person(u"O’Hara"_s, u"0912"_s), {}).ok());
            QVERIFY(store.addGroup(u"A’s"_s).ok());
            QVERIFY(store.addGroup(u"A's"_s).refusal == Refusal::GroupExists);
        }
        // As an older version left it: folds by letter case only, two groups that fold alike
        // now, and the order's id of then.
        runOn(path(), {u"UPDATE DC SET NAMEFOLD = 'o’hara'"_s, u"UPDATE FY SET FYATFOLD = 'a’s'"_s,
                       u"INSERT INTO FY (FYAT, FYATKEY, FYATFOLD) VALUES ('A''s', x'00', 'a''s')"_s,
                       u"UPDATE VOKA_META SET V = 'older' WHERE K = 'name_order'"_s});
        // This read-write open must compare names by today's rule again, regardless of what the
        // stored values say.
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        QCOMPARE(store.addContact(person(u"O'Hara"_s, u"0912"_s), {}).refusal,
                 Refusal::DuplicateContact);
        // Groups that now compare equal are both kept rather than merged or dropped.
        QCOMPARE(store.groups().size(), 2); // both kept
        // The full-width apostrophe compares equal to the stored group names.
        QCOMPARE(store.addGroup(u"A＇s"_s).refusal, Refusal::GroupExists);
    }

    // A reader lists in its own edition's order even when the book was last written by the
    // other edition, and leaves the file as it was.
    void readerUsesItsEditionsOrder_data() {
        // The file is written under one edition and read under the other.
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QStringList>("listed");
        // Strokes: 一 1, 李 7, 張 11, 陳 11; pinyin: chen, li, yi, zhang.
        QTest::newRow("traditional reads a simplified book")
            << u"GB2"_s << u"BIG5"_s << QStringList{u"一心"_s, u"李四"_s, u"張三"_s, u"陳五"_s};
        QTest::newRow("simplified reads a traditional book")
            << u"BIG5"_s << u"GB2"_s << QStringList{u"陳五"_s, u"李四"_s, u"一心"_s, u"張三"_s};
    }
    // The reader opens read-only and must sort in its own edition's order without rewriting the
    // file, as the matching digests show.
    void readerUsesItsEditionsOrder() {
        QFETCH(QString, writer);
        QFETCH(QString, reader);
        QFETCH(QStringList, listed);
        qint64 group = 0;
        {
            ContactStore store(path(), writer);
            OPEN_RW(store);
            group = store.addGroup(u"Family's"_s).vc;
            store.addGroup(u"陳組"_s);
            store.addGroup(u"一組"_s);
            for (const QString &n : {u"張三"_s, u"一心"_s, u"陳五"_s, u"李四"_s})
                QVERIFY(store.addContact(person(n, u"1"_s), {group}).ok());
        }
        const QByteArray before = digest(path());
        {
            ContactStore store(path(), reader);
            QCOMPARE(store.open(ContactStore::Access::ReadOnly),
                     ContactStore::OpenResult::ReadOnly);
            QCOMPARE(names(store.allContacts()), listed);
            QCOMPARE(names(store.groupMembers(group)), listed);
            QCOMPARE(names(store.pickGroups({group})), listed);
            // Every contact is in the group, so adding -1 to the list changes nothing here.
            QCOMPARE(names(store.pickGroups({-1, group})), listed);
            QList<Contact> outside, inside;
            store.splitByGroup(group, &outside, &inside);
            QCOMPARE(names(inside), listed);
            QStringList groups;
            for (const contacts::Group &g : store.groups()) {
                if (g.vc != group)
                    groups << g.name;
            }
            // Names of the other groups follow the reader's order: 陳組 first by pinyin, 一組 first by
            // strokes.
            QCOMPARE(groups, reader == u"GB2" ? (QStringList{u"陳組"_s, u"一組"_s})
                                              : (QStringList{u"一組"_s, u"陳組"_s}));
            // Letter case and apostrophe form are folded in read-only use too.
            QCOMPARE(store.findGroup(u"FAMILY’S"_s)->vc, group);
            // 三 is the last character of 張三, so name search matches inside a name, not only at its
            // start.
            QCOMPARE(store.findByName(u"三"_s).size(), 1);
            QCOMPARE(store.findContacts(u"李四"_s, u"1"_s).size(), 1);
        }
        QCOMPARE(digest(path()), before);
    }

    // Rows with content write those bytes as the file; rows without build a database from the
    // statements through another connection.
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
    // Each bad file must leave the store unavailable with the expected problem, refuse writes,
    // list nothing, and leave the file byte-identical.
    void badFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, statements);
        QFETCH(int, problem);
        // The directory must exist before QFile can write the raw bytes; init() removed it.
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
            // The error text names the file's path.
            QVERIFY(store.error().contains(path()));
            QCOMPARE(store.addContact(person(u"x"_s), {}).refusal, Refusal::ReadOnly);
            QVERIFY(store.allContacts().isEmpty());
        }
        QCOMPARE(digest(path()), before);
    }

    // A connection holding an exclusive lock with a pending write must make the store report
    // Locked; once released, the book opens read-write with its data intact.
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
            // Exclusive locking mode, the delete journal and an open exclusive transaction with a
            // write keep the lock held until the rollback.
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
        // The handle must be cleared before removeDatabase; the rollback discards the inserted
        // row.
        QVERIFY(other.rollback());
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"locker"_s);
        ContactStore store(path(), u"BIG5"_s);
        OPEN_RW(store);
        QCOMPARE(names(store.allContacts()), QStringList{u"kept"_s});
    }

    // Two routes to read-only: a file this user cannot write while opened read-write, and
    // read-only access on request.
    void readOnlyFile_data() {
        QTest::addColumn<bool>("byPermission");
        QTest::newRow("unwritable file") << true;
        QTest::newRow("reader") << false;
    }
    // Either route must list the stored data, refuse every write, and leave the file unchanged;
    // only the unwritable file reports a problem.
    void readOnlyFile() {
        QFETCH(bool, byPermission);
        {
            ContactStore store(path(), u"BIG5"_s);
            OPEN_RW(store);
            store.addContact(person(u"kept"_s), {store.addGroup(u"g"_s).vc});
        }
        // Held in an optional so that only the unwritable-file row constructs an Unwritable.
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

// Generates main() with a QCoreApplication and no GUI; the .moc include follows because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(ContactStoreTest)
#include "ContactStoreTest.moc"
