// The address book's picks on a real database file: group unions, name parts and birthday
// ranges. Each expected list is given as a set of names; the store must list exactly those, in
// the order it lists all contacts.

#include "ContactStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using contacts::Contact;

namespace {

// Keeps the order of `list`, so the comparison against inOrder checks the order of a pick as well
// as its members.
QStringList names(const QList<Contact> &list) {
    QStringList out;
    for (const Contact &c : list)
        out << c.name;
    return out;
}

// The names of `wanted` (as the book stores them) in the store's name order.
QStringList inOrder(ContactStore &store, const QStringList &wanted) {
    // Converts each wanted name with contacts::bookName in the BIG5 edition, the edition openBook
    // uses, because the store may hold a name in a different form from the one the test adds.
    QStringList stored;
    for (const QString &name : wanted)
        stored << contacts::bookName(name, u"BIG5"_s);
    QStringList out;
    // Walking allContacts makes the result follow the store's own order. A wanted name the store
    // lacks simply drops out, so an expected list of an empty group or unknown key becomes empty.
    for (const Contact &c : store.allContacts()) {
        if (stored.contains(c.name))
            out << c.name;
    }
    return out;
}

} // namespace

class PickQueriesTest : public QObject {
    Q_OBJECT

private:
    // Every row of every slot shares this one temporary folder, and openBook clears its book
    // folder before each use.
    QTemporaryDir m_dir;
    // Replaced by each openBook call, so each data row works on a newly made book.
    std::unique_ptr<ContactStore> m_store;
    // Maps the test's group names to the keys the store returned. groupUnions also puts the
    // pseudo-keys here, and insert overwrites them on every row.
    QHash<QString, qint64> m_groups;

    void openBook() {
        QVERIFY(m_dir.isValid());
        // Removes the previous row's book, so contacts added earlier cannot leak into this row's
        // results.
        QDir(m_dir.filePath(u"rvwk"_s)).removeRecursively();
        m_store = std::make_unique<ContactStore>(m_dir.filePath(u"rvwk/rvwk.db"_s), u"BIG5"_s);
        // Only a read-write open is accepted, and the store's error text is shown if it fails.
        QVERIFY2(m_store->open() == ContactStore::OpenResult::ReadWrite,
                 qPrintable(m_store->error()));
    }

    // Every contact gets the same phone number, and the checks in this file compare names only.
    // Group names must already be in m_groups, because QHash::value gives 0 for a name it lacks.
    void add(const QString &name, QDate birthday = {}, const QStringList &groups = {}) {
        Contact c;
        c.name = name;
        c.tel = u"0912000000"_s;
        c.birthday = birthday;
        QList<qint64> keys;
        for (const QString &g : groups)
            keys << m_groups.value(g);
        QVERIFY2(m_store->addContact(c, keys).ok(), qPrintable(name));
    }

private Q_SLOTS:
    // Each row marks group keys and lists who must come back. bob is in A and B, cat only in B,
    // ann only in A, and dan and eve in no group.
    void groupUnions_data() {
        QTest::addColumn<QStringList>("marked"); // group names; "*" all contacts, "-" no group
        QTest::addColumn<QStringList>("expected");
        const QStringList all{u"ann"_s, u"bob"_s, u"cat"_s, u"dan"_s, u"eve"_s};
        QTest::newRow("one group") << QStringList{u"A"_s} << QStringList{u"ann"_s, u"bob"_s};
        // A gives ann and bob, and B gives bob and cat. The union must hold bob once: ann, bob,
        // cat.
        QTest::newRow("shared member once")
            << QStringList{u"A"_s, u"B"_s} << QStringList{u"ann"_s, u"bob"_s, u"cat"_s};
        QTest::newRow("no group") << QStringList{u"-"_s} << QStringList{u"dan"_s, u"eve"_s};
        QTest::newRow("group and no group")
            << QStringList{u"B"_s, u"-"_s} << QStringList{u"bob"_s, u"cat"_s, u"dan"_s, u"eve"_s};
        // With "*" marked, every contact is picked, whatever else is marked with it and in
        // whatever order.
        QTest::newRow("all contacts") << QStringList{u"*"_s} << all;
        QTest::newRow("all contacts with groups")
            << QStringList{u"*"_s, u"A"_s, u"B"_s, u"-"_s} << all;
        QTest::newRow("groups, then all contacts") << QStringList{u"A"_s, u"*"_s} << all;
        // Empty is a real group with no members. "gone" maps to 99999, a key no group was given.
        QTest::newRow("empty group") << QStringList{u"Empty"_s} << QStringList{};
        QTest::newRow("nothing marked") << QStringList{} << QStringList{};
        QTest::newRow("unknown group") << QStringList{u"gone"_s} << QStringList{};
    }
    void groupUnions() {
        QFETCH(QStringList, marked);
        QFETCH(QStringList, expected);
        openBook();
        // The .vc of addGroup's result is used as the group's key.
        for (const QString &g : {u"A"_s, u"B"_s, u"Empty"_s})
            m_groups.insert(g, m_store->addGroup(g).vc);
        // The pseudo-keys pickGroups is asked about: 0 for all contacts and -1 for contacts
        // without a group.
        m_groups.insert(u"*"_s, 0);
        m_groups.insert(u"-"_s, -1);
        m_groups.insert(u"gone"_s, 99999);
        // Added out of name order, so the result's order is the store's, not the insertion's.
        add(u"eve"_s);
        add(u"bob"_s, {}, {u"A"_s, u"B"_s});
        add(u"dan"_s);
        add(u"cat"_s, {}, {u"B"_s});
        add(u"ann"_s, {}, {u"A"_s});
        QList<qint64> keys;
        for (const QString &g : marked)
            keys << m_groups.value(g);
        QCOMPARE(names(m_store->pickGroups(keys)), inOrder(*m_store, expected));
    }

    // A part matches anywhere inside a name. Quote, percent, underscore, star, backslash and
    // brackets must each match themselves only, never act as wildcards.
    void nameParts_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("quote") << u"'"_s << QStringList{u"O'Brien"_s};
        QTest::newRow("percent") << u"%"_s << QStringList{u"100%"_s};
        QTest::newRow("underscore") << u"_"_s << QStringList{u"a_b"_s};
        QTest::newRow("star") << u"*"_s << QStringList{u"x*y"_s};
        // No name holds a question mark, so a wildcard reading of "?" would be the only way to
        // list anything.
        QTest::newRow("question mark") << u"?"_s << QStringList{};
        QTest::newRow("backslash") << u"\\"_s << QStringList{u"Back\\slash"_s};
        QTest::newRow("bracket") << u"[a]"_s << QStringList{u"[a]"_s};
        QTest::newRow("one Chinese character") << u"王"_s << QStringList{u"王小明"_s, u"小王"_s};
        // Letters match in either case: "a" finds the a in Amy and in Back\slash, and O'Brien and
        // 100% have no a.
        QTest::newRow("one letter, either case")
            << u"a"_s << QStringList{u"a_b"_s, u"ab"_s, u"Amy"_s, u"Back\\slash"_s, u"[a]"_s};
        QTest::newRow("upper case part") << u"AMY"_s << QStringList{u"Amy"_s};
        QTest::newRow("blanks trimmed") << u"  ab "_s << QStringList{u"ab"_s};
        QTest::newRow("only blanks") << u"   "_s << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
        // Each 10,000-character part is longer than every stored name, so nothing may match, and
        // the query must still run without error.
        QTest::newRow("10,000 characters") << QString(10000, u'a') << QStringList{};
        QTest::newRow("10,000 wildcards") << QString(10000, u'%') << QStringList{};
        QTest::newRow("10,000 Chinese characters") << QString(10000, u'王') << QStringList{};
    }
    void nameParts() {
        QFETCH(QString, part);
        QFETCH(QStringList, expected);
        openBook();
        for (const QString &n : {u"O'Brien"_s, u"100%"_s, u"a_b"_s, u"ab"_s, u"x*y"_s,
                                 u"Back\\slash"_s, u"[a]"_s, u"王小明"_s, u"小王"_s, u"Amy"_s})
            add(n);
        QCOMPARE(names(m_store->findByName(part)), inOrder(*m_store, expected));
        // The error text must stay empty even when the result is empty, so an empty list here
        // means no match, not a failed query.
        QVERIFY2(m_store->error().isEmpty(), qPrintable(m_store->error()));
    }

    // Birthdays match on month and day only, so a range can span the year end or several years,
    // and the birth year plays no part.
    void birthdayRanges_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected");
        const QStringList everyBirthday{u"mar01"_s, u"mar31"_s, u"apr01"_s, u"feb28"_s,
                                        u"feb29"_s, u"dec19"_s, u"dec20"_s, u"dec31"_s,
                                        u"jan01"_s, u"jan10"_s, u"jan11"_s};
        QTest::newRow("a month") << QDate(2026, 3, 1) << QDate(2026, 3, 31)
                                 << QStringList{u"mar01"_s, u"mar31"_s};
        QTest::newRow("within a month") << QDate(2026, 3, 2) << QDate(2026, 3, 30) << QStringList{};
        // From 20 December to 10 January: dec19 falls before the range and jan11 after it, leaving
        // dec20, dec31, jan01 and jan10.
        QTest::newRow("across the year end")
            << QDate(2026, 12, 20) << QDate(2027, 1, 10)
            << QStringList{u"dec20"_s, u"dec31"_s, u"jan01"_s, u"jan10"_s};
        QTest::newRow("one day") << QDate(2026, 12, 20) << QDate(2026, 12, 20)
                                 << QStringList{u"dec20"_s};
        QTest::newRow("last day of the year")
            << QDate(2026, 12, 31) << QDate(2026, 12, 31) << QStringList{u"dec31"_s};
        // 2026 has no 29 February, so a day of 28 February also takes the 29 February birthday.
        QTest::newRow("29 February, year without it")
            << QDate(2026, 2, 28) << QDate(2026, 2, 28) << QStringList{u"feb28"_s, u"feb29"_s};
        QTest::newRow("1 March, year without 29 February")
            << QDate(2026, 3, 1) << QDate(2026, 3, 1) << QStringList{u"mar01"_s};
        // In a leap year, 28 and 29 February are separate days, and each lists only its own
        // contact.
        QTest::newRow("28 February, leap year")
            << QDate(2028, 2, 28) << QDate(2028, 2, 28) << QStringList{u"feb28"_s};
        QTest::newRow("29 February, leap year")
            << QDate(2028, 2, 29) << QDate(2028, 2, 29) << QStringList{u"feb29"_s};
        // The range ends on 28 February of 2028, a leap year, so feb29 is left out while the
        // January birthdays on either side of the year end are in.
        QTest::newRow("year end into a leap February")
            << QDate(2027, 12, 31) << QDate(2028, 2, 28)
            << QStringList{u"dec31"_s, u"jan01"_s, u"jan10"_s, u"jan11"_s, u"feb28"_s};
        QTest::newRow("a whole year across the year end")
            << QDate(2026, 3, 1) << QDate(2027, 2, 28) << everyBirthday;
        QTest::newRow("over three years")
            << QDate(2025, 6, 1) << QDate(2027, 5, 1) << everyBirthday;
        QTest::newRow("pickers at their limits")
            << QDate(1900, 1, 1) << QDate(9999, 12, 31) << everyBirthday;
        QTest::newRow("last day the pickers take")
            << QDate(9999, 12, 31) << QDate(9999, 12, 31) << QStringList{u"dec31"_s};
        // A start later than the end gives an empty list, not a wrapped range.
        QTest::newRow("start after end")
            << QDate(2026, 3, 31) << QDate(2026, 3, 1) << QStringList{};
    }
    void birthdayRanges() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        openBook();
        add(u"mar01"_s, QDate(1980, 3, 1));
        add(u"mar31"_s, QDate(1975, 3, 31));
        add(u"apr01"_s, QDate(1990, 4, 1));
        add(u"feb28"_s, QDate(1985, 2, 28));
        add(u"feb29"_s, QDate(1984, 2, 29));
        add(u"dec19"_s, QDate(1970, 12, 19));
        add(u"dec20"_s, QDate(1970, 12, 20));
        add(u"dec31"_s, QDate(2001, 12, 31));
        add(u"jan01"_s, QDate(2002, 1, 1));
        add(u"jan10"_s, QDate(1999, 1, 10));
        add(u"jan11"_s, QDate(1999, 1, 11));
        // none has no birthday, so no range may list it, not even the one from 1900 to 9999.
        add(u"none"_s);
        QCOMPARE(names(m_store->birthdaysBetween(from, to)), inOrder(*m_store, expected));
    }
};

QTEST_GUILESS_MAIN(PickQueriesTest)
#include "PickQueriesTest.moc"
