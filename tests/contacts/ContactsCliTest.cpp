/*
 * Drives the voka-cli executable as a child process against a throwaway address book and checks
 * what it prints, the exit code it returns and what the book holds afterwards. init() gives each
 * test function a fresh temporary home, and many tests then call seed() to build the same small
 * book. Every command goes through cli(), which points the program at that home with VOKA_HOME and
 * picks the edition through the locale variables. Expected error texts come from the two editions'
 * language files; initTestCase() loads them once into m_text and m_textCn, and the tests index
 * them by number. One test opens the resulting database directly through ContactStore to check a
 * round trip field by field.
 */
#include "ContactStore.h"
#include "LanguageFile.h"
#include "SharedValues.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// Result of one voka-cli run. exit stays -1 when the process timed out or did not end normally, so
// any comparison with a real exit code fails.
struct Run {
    int exit = -1;
    // Standard output split into lines with empty lines dropped, so a trailing newline adds no
    // entry.
    QStringList out;
    // Standard error with surrounding whitespace trimmed, so a one-line message compares equal
    // without its newline.
    QString err;
};

// SHA-256 of a file's whole contents, used to prove that a file's bytes did not change; a file
// that cannot be opened gives an empty array.
QByteArray digest(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// voka-cli contacts and groups as real processes on a real address book.
class ContactsCliTest : public QObject {
    Q_OBJECT

private:
    // init() recreates this before every test function, so each test starts from a home with no
    // book. Destroying it removes the directory and everything the program wrote there.
    std::unique_ptr<QTemporaryDir> m_home;
    QStringList m_text;   // BVYX texts of the Traditional edition's language file
    QStringList m_textCn; // and of the Simplified one

    // Where the program keeps the book under the home it is given; the tests that create, inspect
    // or open the database directly rely on this layout.
    QString dbPath() const { return m_home->filePath(u"rvwk/rvwk.db"_s); }

    // Starts voka-cli with the given arguments and waits up to 30 seconds; on timeout it returns a
    // default Run whose exit of -1 makes the caller's check fail. The locale selects the edition:
    // zh_TW.UTF-8 for the Traditional one and zh_CN.UTF-8 for the Simplified one, as the tests
    // pass them.
    Run cli(const QStringList &arguments, const QString &locale = u"zh_TW.UTF-8"_s) {
        QProcess p;
        // Copies the caller's environment so the program still finds what the system gives it,
        // then overrides the home and both locale variables. LC_ALL is set as well as LANG because
        // LC_ALL takes precedence in the C library's locale lookup.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VOKA_HOME"_s, m_home->path());
        env.insert(u"LC_ALL"_s, locale);
        env.insert(u"LANG"_s, locale);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka-cli"_s, arguments);
        if (!p.waitForFinished(30000))
            return {};
        Run r;
        // A crash counts as exit -1 rather than whatever exitCode() reports for an abnormal end.
        r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return r;
    }

    // Family (Amy, bob), Work (bob), Carl in no group.
    void seed() {
        // seed() expects an empty book. Calling it twice would add groups and contacts that
        // already exist and fail its own checks.
        QCOMPARE(cli({u"groups"_s, u"add"_s, u"Family"_s}).exit, 0);
        QCOMPARE(cli({u"groups"_s, u"add"_s, u"Work"_s}).exit, 0);
        QCOMPARE(cli({u"contacts"_s, u"add"_s, u"--name"_s, u"Carl"_s, u"--tel"_s, u"0933"_s}).exit,
                 0);
        // The lowercase "family" still puts bob in the Family group, so group names are matched
        // without regard to case. 1992-02-29 gives the leap-day birthday that the birthday-range
        // rows rely on.
        QCOMPARE(cli({u"contacts"_s, u"add"_s, u"--name"_s, u"bob"_s, u"--tel"_s, u"0922"_s,
                      u"--group"_s, u"family"_s, u"--group"_s, u"Work"_s, u"--birthday"_s,
                      u"1992-02-29"_s})
                     .exit,
                 0);
        QCOMPARE(cli({u"contacts"_s, u"add"_s, u"--name"_s, u"Amy"_s, u"--tel"_s, u"0911"_s,
                      u"--group"_s, u"Family"_s, u"--address"_s, u"Taipei"_s})
                     .exit,
                 0);
    }

private Q_SLOTS:
    // Loads the BVYX section of both language files, switching the shared edition and INI path
    // between them, because the refusal checks compare stderr against these texts by index. The
    // edition is set back to BIG5 at the end, so later code in this process sees the Traditional
    // edition.
    void initTestCase() {
        shared().gEdition = u"BIG5"_s;
        shared().gIniPath = QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka_font_1028.INI"_s;
        m_text = language::uvag(u"BVYX"_s, 44);
        // A non-empty entry at 39, and at 40 in the other list, shows that each file was found and
        // parsed far enough for the indices the tests read, which go up to 40.
        QVERIFY(!m_text[39].isEmpty());
        shared().gEdition = u"GB2"_s;
        shared().gIniPath = QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka_font_2052.INI"_s;
        m_textCn = language::uvag(u"BVYX"_s, 44);
        QVERIFY(!m_textCn[40].isEmpty());
        shared().gEdition = u"BIG5"_s;
    }

    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
    }

    // contacts list prints name, number and birthday separated by commas, in name order regardless
    // of case (Amy, bob, Carl). groups prints a count, a tab and a name: first the count of every
    // contact (3), then of contacts in no group (1, Carl), then each group in name order with its
    // member count.
    void listsInTheWindowsOrder() {
        seed();
        QCOMPARE(cli({u"contacts"_s, u"list"_s}).out,
                 (QStringList{u"Amy,0911,"_s, u"bob,0922,1992-02-29"_s, u"Carl,0933,"_s}));
        // FAMILY in capitals still selects the Family group.
        QCOMPARE(cli({u"contacts"_s, u"list"_s, u"--group"_s, u"FAMILY"_s}).out,
                 (QStringList{u"Amy,0911,"_s, u"bob,0922,1992-02-29"_s}));
        QCOMPARE(cli({u"contacts"_s, u"list"_s, u"--ungrouped"_s}).out,
                 QStringList{u"Carl,0933,"_s});
        QCOMPARE(cli({u"groups"_s}).out, (QStringList{u"3\t"_s + m_text[30], u"1\t"_s + m_text[31],
                                                      u"2\tFamily"_s, u"1\tWork"_s}));
    }

    // A command that only reads leaves the book as one file, as a writer does: no -wal or -shm
    // beside it once it has ended.
    void readersLeaveNoLogBehind_data() {
        // Each row is a command that only reads. The test lists the folder before and after the
        // command, so any extra file it leaves shows up.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("contacts list") << QStringList{u"contacts"_s, u"list"_s};
        QTest::newRow("contacts pick") << QStringList{u"contacts"_s, u"pick"_s, u"--all"_s};
        QTest::newRow("groups") << QStringList{u"groups"_s};
        QTest::newRow("contacts export") << QStringList{u"contacts"_s, u"export"_s};
    }
    // seed() writes the book first. The first comparison shows the writers leave only rvwk.db, so
    // a difference after the run comes from the reader.
    void readersLeaveNoLogBehind() {
        QFETCH(QStringList, arguments);
        seed();
        const QStringList alone{u"rvwk.db"_s};
        const QDir folder(m_home->filePath(u"rvwk"_s));
        QCOMPARE(folder.entryList(QDir::Files), alone);
        const Run r = cli(arguments);
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        // A non-empty output proves the command really read the seeded book rather than failing
        // early.
        QVERIFY(!r.out.isEmpty());
        QCOMPARE(folder.entryList(QDir::Files), alone);
    }

    // A tab in a group's name is written as \t, so the name stays the line's second column.
    void groupNameWithATabStaysOneColumn() {
        QCOMPARE(cli({u"groups"_s, u"add"_s, u"a\tb"_s}).exit, 0);
        // value(2) skips the two fixed count lines. The new group has 0 members, and its tab comes
        // back as a backslash followed by t.
        QCOMPARE(cli({u"groups"_s}).out.value(2), u"0\ta\\tb"_s);
    }

    // Options for contacts pick, run on the seeded book plus one contact whose name holds an ASCII
    // apostrophe, comma and percent. pick prints the number, a comma and the name. The rows show
    // that the book stores that name with a typographic apostrophe and a full-width comma and
    // percent, and that a search text is matched against the stored form.
    void pick_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QStringList>("out");
        // Every contact in name order, with the added one last.
        const QStringList everybody{u"0911,Amy"_s, u"0922,bob"_s, u"0933,Carl"_s,
                                    u"0944,O’Neil， 100％"_s};
        // bob is in both Work and Family yet appears once, and the lowercase family still matches.
        QTest::newRow("groups, a shared member once")
            << QStringList{u"--group"_s, u"Work"_s, u"--group"_s, u"family"_s} << 0
            << QStringList{u"0911,Amy"_s, u"0922,bob"_s};
        QTest::newRow("all contacts") << QStringList{u"--all"_s} << 0 << everybody;
        // --all wins over --group: the result is everyone, not just the Work members.
        QTest::newRow("all contacts with a group")
            << QStringList{u"--group"_s, u"Work"_s, u"--all"_s} << 0 << everybody;
        QTest::newRow("no group") << QStringList{u"--ungrouped"_s} << 0
                                  << QStringList{u"0933,Carl"_s, u"0944,O’Neil， 100％"_s};
        // --ungrouped with --group gives the union: Carl and O'Neil have no group, and bob is in
        // Work.
        QTest::newRow("no group with a group")
            << QStringList{u"--ungrouped"_s, u"--group"_s, u"Work"_s} << 0
            << QStringList{u"0922,bob"_s, u"0933,Carl"_s, u"0944,O’Neil， 100％"_s};
        // A name search is a case-insensitive substring match: Amy and Carl both contain an a, and
        // the others don't.
        QTest::newRow("one letter")
            << QStringList{u"--name"_s, u"A"_s} << 0 << QStringList{u"0911,Amy"_s, u"0933,Carl"_s};
        // The ASCII apostrophe in the search is turned into the stored typographic one, so 'N
        // finds O’Neil.
        QTest::newRow("quote and percent as text")
            << QStringList{u"--name"_s, u"'N"_s} << 0 << QStringList{u"0944,O’Neil， 100％"_s};
        // % is an ordinary character here, not a wildcard: 0% matches only the name containing
        // 100％.
        QTest::newRow("percent matches itself")
            << QStringList{u"--name"_s, u"0%"_s} << 0 << QStringList{u"0944,O’Neil， 100％"_s};
        // _ is not a single-character wildcard either. No name contains an underscore, so nothing
        // is picked, and the exit is still 0.
        QTest::newRow("underscore matches itself")
            << QStringList{u"--name"_s, u"_"_s} << 0 << QStringList{};
        // A blank search selects nobody, yet it counts as a valid request.
        QTest::newRow("only blanks") << QStringList{u"--name"_s, u"   "_s} << 0 << QStringList{};
        // bob's 29 February birthday is picked on 28 February 2027, a year with no 29 February.
        QTest::newRow("29 February on 28 February")
            << QStringList{u"--birthday"_s, u"2027-02-28..2027-02-28"_s} << 0
            << QStringList{u"0922,bob"_s};
        // A range whose end falls in the next year wraps through the year end and still picks the
        // February birthday.
        QTest::newRow("across the year end")
            << QStringList{u"--birthday"_s, u"2026-12-20..2027-03-01"_s} << 0
            << QStringList{u"0922,bob"_s};
        // Malformed or conflicting options end with exit 2 and nothing on stdout, while an unknown
        // group name is a lookup failure with exit 1.
        QTest::newRow("start after end")
            << QStringList{u"--birthday"_s, u"2027-03-01..2027-02-01"_s} << 2 << QStringList{};
        // 2027-02-30 is not a real date, so the whole range is rejected.
        QTest::newRow("not a range")
            << QStringList{u"--birthday"_s, u"2027-02-30..2027-03-01"_s} << 2 << QStringList{};
        QTest::newRow("two kinds at once")
            << QStringList{u"--all"_s, u"--name"_s, u"A"_s} << 2 << QStringList{};
        QTest::newRow("nothing to pick by") << QStringList{} << 2 << QStringList{};
        QTest::newRow("unknown group")
            << QStringList{u"--group"_s, u"Nope"_s} << 1 << QStringList{};
    }
    // Only the row's options vary. The extra contact is added after seed(), so every row picks
    // from the same five contacts.
    void pick() {
        QFETCH(QStringList, options);
        QFETCH(int, exit);
        QFETCH(QStringList, out);
        seed();
        QCOMPARE(
            cli({u"contacts"_s, u"add"_s, u"--name"_s, u"O'Neil, 100%"_s, u"--tel"_s, u"0944"_s})
                .exit,
            0);
        const Run r = cli(QStringList{u"contacts"_s, u"pick"_s} + options);
        QCOMPARE(r.exit, exit);
        QCOMPARE(r.out, out);
        // Stderr is empty exactly when the exit is 0: every failing row must print a message and
        // no succeeding row may print one.
        QCOMPARE(r.err.isEmpty(), exit == 0);
    }

    // Writes six vCards and imports them into the seeded book. The summary counts added and
    // skipped cards, then how many of the skipped ones had a field over the book's limits.
    void importContactsFile() {
        seed();
        const QString vcf = m_home->filePath(u"book.vcf"_s);
        QFile f(vcf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Lines end with CRLF as vCard requires. QByteArray(201, 'x') makes a note one character
        // past the 200 the book keeps, as the note-of-201 refusal row also shows.
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Amy\r\nTEL;TYPE=CELL:0911\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xe7\x8e\x8b\xe5\xb0\x8f\xe6\x98\x8e\r\n"
                "TEL;TYPE=CELL:+886 912-345-678\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Amy\r\nTEL;TYPE=CELL:0999\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Amy\r\nTEL;TYPE=CELL:0999\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;TYPE=CELL:0988\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dora\r\nTEL;TYPE=CELL:0977\r\nNOTE:" +
                QByteArray(201, 'x') + "\r\nEND:VCARD\r\n");
        f.close();
        // Amy 0911 is in the book, the second Amy 0999 repeats the first, the next has no name,
        // Dora's note is longer than the book keeps.
        const QString overLimits = u"；其中 1 位有超過通訊錄長度限制的欄位或群組名稱"_s;
        Run r = cli({u"contacts"_s, u"import"_s, vcf});
        QCOMPARE(r.exit, 0);
        // 2 are added: the card with the international number and Amy 0999. 4 are skipped: Amy
        // 0911, already in the book; the repeated Amy 0999; the card without a name; and Dora's.
        QCOMPARE(r.out, QStringList{u"新增 2 位，略過 4 位"_s + overLimits});
        // The imported number loses its spaces and dashes but keeps the plus sign before it is
        // stored.
        QCOMPARE(cli({u"contacts"_s, u"list"_s}).out,
                 (QStringList{u"王小明,+886912345678,"_s, u"Amy,0911,"_s, u"Amy,0999,"_s,
                              u"bob,0922,1992-02-29"_s, u"Carl,0933,"_s}));
        r = cli({u"contacts"_s, u"import"_s, vcf});
        // Importing the same file again adds nothing. The two cards added the first time now count
        // as already in the book, so 6 are skipped, and Dora is still reported as over the limits.
        QCOMPARE(r.out, QStringList{u"新增 0 位，略過 6 位"_s + overLimits});
        // Not a contacts file, or one that is not there.
        QCOMPARE(cli({u"contacts"_s, u"import"_s, m_home->filePath(u"list.txt"_s)}).exit, 2);
        r = cli({u"contacts"_s, u"import"_s, m_home->filePath(u"gone.vcf"_s)});
        QCOMPARE(r.exit, 1);
        QVERIFY(!r.err.isEmpty());
        QCOMPARE(cli({u"contacts"_s, u"import"_s}).exit, 2);
    }

    // The export of each program, stored with its mobile numbers and birthdays, which the
    // picker's birthday range then finds (a birthday without a year on any year's day).
    void importProgramExports_data() {
        // file is read from the VOKA_CONTACTS_FILES folder, and locale picks the edition whose
        // wording summary uses. stored and picked are compared after sorting, so their order in
        // the rows does not matter.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("stored"); // contacts list, sorted
        QTest::addColumn<QString>("range");
        QTest::addColumn<QStringList>("picked");

        const QString tw = u"zh_TW.UTF-8"_s, cn = u"zh_CN.UTF-8"_s;
        // Reads "the birthday of 1 contact could not be read or was not between 1900 and 2099 and
        // was left empty". Rows whose export holds such a date add it to the summary, and that
        // contact is still added.
        const QString oneBad = u"；1 位的生日無法讀取或不在 1900 到 2099 年之間，留空"_s;
        // Each stored line is name, number and birthday; an empty number or birthday column is a
        // value the export lacked or the import left empty.
        QTest::newRow("Outlook") << u"outlook-en.csv"_s << tw << u"新增 4 位，略過 0 位"_s + oneBad
                                 << QStringList{u"Amy Lee,0912345678,1980-05-17"_s,
                                                u"Bob Chen,922333444,"_s, u"Carl Wu,,1984-02-29"_s,
                                                u"Dora,0955666777,"_s}
                                 << u"2027-05-01..2027-05-31"_s
                                 << QStringList{u"0912345678,Amy Lee"_s};
        QTest::newRow("Outlook, Traditional Chinese")
            << u"outlook-zh-tw.csv"_s << tw << u"新增 3 位，略過 0 位"_s + oneBad
            << QStringList{u"林美玲,,"_s, u"王小明,0922333444,"_s,
                           u"陳大文,0912345678,1980-05-17"_s}
            << u"2026-05-17..2026-05-17"_s << QStringList{u"0912345678,陳大文"_s};
        // The Simplified edition words the summary with 跳过 where the Traditional one uses 略過.
        QTest::newRow("Outlook, Simplified Chinese")
            << u"outlook-zh-cn.csv"_s << cn << u"新增 2 位，跳过 0 位"_s
            << QStringList{u"张建国,13812345678,1975-10-01"_s, u"李丽,13987654321,1990-02-03"_s}
            << u"2026-09-20..2026-10-10"_s << QStringList{u"13812345678,张建国"_s};
        // The range 2026-12-20..2027-03-22 wraps the year end and includes its last day, so both
        // the 22 March and the 25 December birthdays are picked.
        QTest::newRow("Google Contacts")
            << u"google.csv"_s << tw << u"新增 3 位，略過 0 位"_s + oneBad
            << QStringList{u"Amy Lee,0912345678,1980-03-22"_s, u"Bob,,"_s,
                           u"陳大文,0922333444,1904-12-25"_s}
            << u"2026-12-20..2027-03-22"_s
            << QStringList{u"0912345678,Amy Lee"_s, u"0922333444,陳大文"_s};
        // A 1904-02-29 birthday is picked on 28 February 2027, as bob's is in the pick rows.
        QTest::newRow("Thunderbird")
            << u"thunderbird.csv"_s << tw << u"新增 3 位，略過 0 位"_s + oneBad
            << QStringList{u"Amy Lee,0912345678,1980-03-22"_s, u"Bob,0922333444,1904-02-29"_s,
                           u"Carl,0933444555,"_s}
            << u"2027-02-28..2027-02-28"_s << QStringList{u"0922333444,Bob"_s};
        QTest::newRow("Roundcube")
            << u"roundcube.csv"_s << tw << u"新增 4 位，略過 0 位"_s
            << QStringList{u"Amy Lee,0912345678,1980-03-22"_s, u"Bob,0922333444,"_s,
                           u"Carl,0933444555,"_s, u"Dora,0955666777,"_s}
            << u"2026-03-01..2026-03-31"_s << QStringList{u"0912345678,Amy Lee"_s};
        QTest::newRow("Chinese webmail")
            << u"webmail-zh-cn.csv"_s << cn << u"新增 3 位，跳过 0 位"_s
            << QStringList{u"刘洋,13900139000,1992-07-01"_s, u"王芳,13800138000,1988-08-08"_s,
                           u"赵强,,"_s}
            << u"2026-07-01..2026-08-08"_s
            << QStringList{u"13900139000,刘洋"_s, u"13800138000,王芳"_s};
        QTest::newRow("Apple Contacts")
            << u"apple.vcf"_s << tw << u"新增 3 位，略過 0 位"_s + oneBad
            << QStringList{u"Amy Lee,0912345678,1980-03-22"_s, u"Carl Wu,,"_s,
                           u"陳大文,0922333444,1904-12-25"_s}
            << u"2026-12-25..2026-12-25"_s << QStringList{u"0922333444,陳大文"_s};
    }
    // The import, the full list and the birthday pick all run in the row's locale, so each sees
    // the book in the same edition.
    void importProgramExports() {
        QFETCH(QString, file);
        QFETCH(QString, locale);
        QFETCH(QString, summary);
        QFETCH(QStringList, stored);
        QFETCH(QString, range);
        QFETCH(QStringList, picked);
        const Run r =
            cli({u"contacts"_s, u"import"_s, QStringLiteral(VOKA_CONTACTS_FILES) + u'/' + file},
                locale);
        // Stderr is compared first, so any message the import printed shows in the failure output.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exit, 0);
        QCOMPARE(r.out, QStringList{summary});
        QStringList list = cli({u"contacts"_s, u"list"_s}, locale).out;
        list.sort();
        stored.sort();
        QCOMPARE(list, stored);
        QStringList found = cli({u"contacts"_s, u"pick"_s, u"--birthday"_s, range}, locale).out;
        found.sort();
        picked.sort();
        QCOMPARE(found, picked);
    }

    // The Simplified edition keeps the ASCII comma and quote a name is typed with.
    void csvQuotesWhatNeedsIt() {
        // Names typed with an ASCII comma, double quotes, apostrophe, percent, underscore and
        // backslash, then listed in the Simplified edition.
        const QString cn = u"zh_CN.UTF-8"_s;
        QCOMPARE(cli({u"contacts"_s, u"add"_s, u"--name"_s, u"Lee, \"Jr\""_s}, cn).exit, 0);
        QCOMPARE(cli({u"contacts"_s, u"add"_s, u"--name"_s, u"王'%_\\"_s}, cn).exit, 0);
        // The listing shows the double quotes, apostrophe and percent stored full-width, while the
        // comma, underscore and backslash are kept. A CSV field is put in double quotes only when
        // it holds a comma, so the other name goes out bare.
        QCOMPARE(cli({u"contacts"_s, u"list"_s}, cn).out,
                 (QStringList{u"王＇％_\\,,"_s, u"\"Lee, ＂Jr＂\",,"_s}));
    }

    // A name is the same name however its apostrophe was typed: the second is refused with the
    // window's message in the edition's language, and the book holds one contact.
    void sameNameHowEverTheApostropheIsTyped_data() {
        // Both adds use the same number, so only the way the apostrophe is typed differs between
        // the two names.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("listed");
        const QString tw = u"zh_TW.UTF-8"_s, cn = u"zh_CN.UTF-8"_s;
        QTest::newRow("ASCII, then typographic")
            << tw << u"O'Hara"_s << u"O’Hara"_s << u"O’Hara,0912345678,"_s;
        QTest::newRow("typographic, then ASCII")
            << tw << u"O’Hara"_s << u"O'Hara"_s << u"O’Hara,0912345678,"_s;
        // In the Simplified edition the stored apostrophe is the full-width ＇ rather than the
        // typographic ’ the Traditional edition keeps.
        QTest::newRow("simplified, ASCII then typographic")
            << cn << u"O'Hara"_s << u"O’Hara"_s << u"O＇Hara,0912345678,"_s;
    }
    void sameNameHowEverTheApostropheIsTyped() {
        QFETCH(QString, locale);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, listed);
        const QStringList add{u"contacts"_s, u"add"_s, u"--tel"_s, u"0912345678"_s, u"--name"_s};
        const Run stored = cli(add + QStringList{first}, locale);
        QVERIFY2(stored.exit == 0, qPrintable(stored.err));
        const Run refused = cli(add + QStringList{second}, locale);
        QCOMPARE(refused.exit, 1);
        // The refusal text comes from the language file of the edition the locale selects. Index
        // 40 is the same message the refusal row for a repeated name and number expects.
        const QStringList &text = locale.startsWith(u"zh_CN") ? m_textCn : m_text;
        QCOMPARE(refused.err, u"voka-cli: "_s + text[40].trimmed());
        // The listed name is the first one as the book stored it, which shows that the refused add
        // changed nothing.
        QCOMPARE(cli({u"contacts"_s, u"list"_s}, locale).out, QStringList{listed});
    }

    // key indexes m_text, the Traditional texts, because every row runs in the default zh_TW
    // locale. In these rows, exit 2 marks arguments that cannot be parsed or do not fit together,
    // and exit 1 marks a well-formed request the book refuses.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<int>("key"); // the window's message on stderr, 0 for another text
        QTest::addColumn<QString>("said");
        const QString c = u"contacts"_s, a = u"add"_s, n = u"--name"_s, t = u"--tel"_s;
        // A name of only blanks counts as empty.
        QTest::newRow("empty name") << QStringList{c, a, n, u"  "_s} << 1 << 39 << QString();
        // AMY with 0911 clashes with the seeded Amy 0911, because names are compared regardless of
        // case.
        QTest::newRow("same name and number")
            << QStringList{c, a, n, u"AMY"_s, t, u"0911"_s} << 1 << 40 << QString();
        QTest::newRow("unknown group") << QStringList{c, a, n, u"Dora"_s, u"--group"_s, u"Club"_s}
                                       << 1 << 0 << u"沒有「Club」這個群組"_s;
        QTest::newRow("number with letters")
            << QStringList{c, a, n, u"Dora"_s, t, u"09x1"_s} << 2 << 0 << u"--tel"_s;
        // 2001 is not a leap year, so 2001-02-29 is not a date and the argument itself is rejected
        // with exit 2. A real date outside 1900 to 2099 is refused with exit 1 instead.
        QTest::newRow("29 February of 2001")
            << QStringList{c, a, n, u"Dora"_s, u"--birthday"_s, u"2001-02-29"_s} << 2 << 0
            << u"不是 YYYY-MM-DD 日期"_s;
        QTest::newRow("no name") << QStringList{c, a, t, u"1"_s} << 2 << 0 << u"--name"_s;
        QTest::newRow("born 1899-12-31")
            << QStringList{c, a, n, u"Dora"_s, u"--birthday"_s, u"1899-12-31"_s} << 1 << 0
            << u"生日必須在 1900/01/01 到 2099/12/31 之間"_s;
        QTest::newRow("born 2100-01-01")
            << QStringList{c, a, n, u"Dora"_s, u"--birthday"_s, u"2100-01-01"_s} << 1 << 0
            << u"生日必須在 1900/01/01 到 2099/12/31 之間"_s;
        // 51 characters, one more than the 50 the message names; group names have the same bound
        // both when added and when renamed.
        QTest::newRow("name of 51")
            << QStringList{c, a, n, QString(51, u'名')} << 1 << 0 << u"姓名最多 50 個字"_s;
        QTest::newRow("note of 201")
            << QStringList{c, a, n, u"Dora"_s, u"--note"_s, QString(201, u'x')} << 1 << 0
            << u"備註最多 200 個字"_s;
        QTest::newRow("new group of 51") << QStringList{u"groups"_s, a, QString(51, u'組')} << 1
                                         << 0 << u"群組名稱最多 50 個字"_s;
        QTest::newRow("rename to 51")
            << QStringList{u"groups"_s, u"rename"_s, u"Work"_s, QString(51, u'組')} << 1 << 0
            << u"群組名稱最多 50 個字"_s;
        QTest::newRow("group and ungrouped")
            << QStringList{c, u"list"_s, u"--group"_s, u"Work"_s, u"--ungrouped"_s} << 2 << 0
            << u"其中之一"_s;
        // Deleting needs both the name and the number to match, and 0922 is bob's number, not
        // Amy's.
        QTest::newRow("delete unknown") << QStringList{c, u"delete"_s, n, u"Amy"_s, t, u"0922"_s}
                                        << 1 << 0 << u"沒有號碼為「0922」的聯絡人「Amy」"_s;
        // work and FAMILY clash with Work and Family because group names are compared regardless
        // of case.
        QTest::newRow("new group exists")
            << QStringList{u"groups"_s, a, u"work"_s} << 1 << 37 << QString();
        QTest::newRow("new group empty")
            << QStringList{u"groups"_s, a, u" "_s} << 1 << 36 << QString();
        QTest::newRow("rename to a taken name")
            << QStringList{u"groups"_s, u"rename"_s, u"Work"_s, u"FAMILY"_s} << 1 << 38
            << QString();
        QTest::newRow("rename unknown")
            << QStringList{u"groups"_s, u"rename"_s, u"Club"_s, u"X"_s} << 1 << 0 << u"這個群組"_s;
        QTest::newRow("unknown command") << QStringList{c, u"merge"_s} << 2 << 0 << u"merge"_s;
    }
    // Snapshots the contacts and groups listings before and after the refused command, so any
    // partial change the refusal left behind makes the two differ.
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(int, key);
        QFETCH(QString, said);
        seed();
        const QByteArray before = cli({u"contacts"_s, u"list"_s}).out.join(u'\n').toUtf8() +
                                  cli({u"groups"_s}).out.join(u'\n').toUtf8();
        const Run r = cli(arguments);
        QCOMPARE(r.exit, exit);
        // One line, in the edition's language, with the program's name in front.
        QVERIFY2(!r.err.contains(u'\n') && r.err.startsWith(u"voka-cli: "_s), qPrintable(r.err));
        // With a key, the whole message must equal the language-file text; otherwise only the
        // row's fragment has to appear.
        if (key)
            QCOMPARE(r.err, u"voka-cli: "_s + m_text[key].trimmed());
        else
            QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        const QByteArray after = cli({u"contacts"_s, u"list"_s}).out.join(u'\n').toUtf8() +
                                 cli({u"groups"_s}).out.join(u'\n').toUtf8();
        QCOMPARE(after, before);
    }

    // Removes bob, renames one group and deletes another, checking the counts after each change.
    // Deleting a contact takes it out of its groups, and deleting a group leaves its members in
    // the book without a group.
    void deleteAndGroupChanges() {
        seed();
        // BOB in capitals matches bob.
        QCOMPARE(
            cli({u"contacts"_s, u"delete"_s, u"--name"_s, u"BOB"_s, u"--tel"_s, u"0922"_s}).exit,
            0);
        // 2 contacts remain, and Carl is still the only one without a group. Family keeps only
        // Amy, and Work is empty but still listed.
        QCOMPARE(cli({u"groups"_s}).out, (QStringList{u"2\t"_s + m_text[30], u"1\t"_s + m_text[31],
                                                      u"1\tFamily"_s, u"0\tWork"_s}));
        QCOMPARE(cli({u"groups"_s, u"rename"_s, u"work"_s, u"Alpha"_s}).exit, 0);
        QCOMPARE(cli({u"groups"_s, u"delete"_s, u"FAMILY"_s}).exit, 0);
        // Once Family is deleted Amy has no group, so both remaining contacts count as ungrouped,
        // and the renamed group is listed under its new name.
        QCOMPARE(cli({u"groups"_s}).out,
                 (QStringList{u"2\t"_s + m_text[30], u"2\t"_s + m_text[31], u"0\tAlpha"_s}));
        QCOMPARE(cli({u"contacts"_s, u"list"_s, u"--ungrouped"_s}).out,
                 (QStringList{u"Amy,0911,"_s, u"Carl,0933,"_s}));
    }

    // The Simplified edition's names and order: pinyin.
    void simplifiedEdition() {
        // The expected order follows pinyin: chen, li, zhang, hence 陈五, 李四, 张三.
        const QString cn = u"zh_CN.UTF-8"_s;
        for (const QString &name : {u"张三"_s, u"李四"_s, u"陈五"_s})
            QCOMPARE(cli({u"contacts"_s, u"add"_s, u"--name"_s, name}, cn).exit, 0);
        QCOMPARE(cli({u"contacts"_s, u"list"_s}, cn).out,
                 (QStringList{u"陈五,,"_s, u"李四,,"_s, u"张三,,"_s}));
        // The first groups line uses the Simplified edition's own label for the count of all
        // contacts.
        QCOMPARE(cli({u"groups"_s}, cn).out.value(0), u"3\t全部联系人"_s);
    }

    // Commands that only read list in their own edition's order, even when the other edition
    // wrote the book last.
    void readersListInTheirEditionsOrder() {
        // The book is written only through the Simplified edition, then read back through the
        // Traditional one, whose order follows stroke counts.
        const QString cn = u"zh_CN.UTF-8"_s;
        QCOMPARE(cli({u"groups"_s, u"add"_s, u"陈组"_s}, cn).exit, 0);
        QCOMPARE(cli({u"groups"_s, u"add"_s, u"一组"_s}, cn).exit, 0);
        for (const QString &name : {u"张三"_s, u"李四"_s, u"陈五"_s, u"一心"_s})
            QCOMPARE(
                cli({u"contacts"_s, u"add"_s, u"--name"_s, name, u"--group"_s, u"一组"_s}, cn).exit,
                0);
        // Strokes: 一 1, 李 7, 张 7, 陈 7 (the simplified characters).
        const QStringList strokes = cli({u"contacts"_s, u"list"_s}).out;
        QCOMPARE(strokes.value(0), u"一心,,"_s);
        // The Simplified edition orders by pinyin: chen, li, yi, zhang.
        QCOMPARE(cli({u"contacts"_s, u"list"_s}, cn).out,
                 (QStringList{u"陈五,,"_s, u"李四,,"_s, u"一心,,"_s, u"张三,,"_s}));
        // pick follows the same stroke order. 一心 has no number, so its line starts with a comma.
        QCOMPARE(cli({u"contacts"_s, u"pick"_s, u"--group"_s, u"一组"_s}).out.value(0), u",一心"_s);
        // mid(2) skips the two count lines. By strokes 一组 comes before 陈组, and by pinyin it comes
        // after.
        QCOMPARE(cli({u"groups"_s}).out.mid(2), (QStringList{u"4\t一组"_s, u"0\t陈组"_s}));
        QCOMPARE(cli({u"groups"_s}, cn).out.mid(2), (QStringList{u"0\t陈组"_s, u"4\t一组"_s}));
    }

    // Two programs adding contacts at the same time: each change waits for the other's to end
    // instead of being refused as "locked", and every contact lands.
    void twoWritersAtOnce() {
        // The group is created first, so both loops add to a group that already exists.
        QCOMPARE(cli({u"groups"_s, u"add"_s, u"Family"_s}).exit, 0);
        constexpr int perLoop = 40;
        // A loop run by /bin/sh -c, where $0 is the voka-cli path and $1 the name prefix; both are
        // passed as the trailing arguments of the start call below. Each pass adds a contact such
        // as A7 with number 097 to Family and prints a line only when the add fails.
        const QString loop = uR"(i=1
while [ $i -le %1 ]; do
  "$0" contacts add --name "$1$i" --tel "09$i" --group Family || echo "refused $1$i"
  i=$((i + 1))
done)"_s.arg(perLoop);
        // LANG is left as the caller has it; LC_ALL alone sets the locale here.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VOKA_HOME"_s, m_home->path());
        env.insert(u"LC_ALL"_s, u"zh_TW.UTF-8"_s);
        std::array<QProcess, 2> loops;
        const QString names[] = {u"A"_s, u"B"_s};
        for (int i = 0; i < 2; ++i) {
            loops[i].setProcessEnvironment(env);
            // Standard error is merged into standard output, so a message voka-cli prints on
            // failure also makes said non-empty, not just the loop's echo.
            loops[i].setProcessChannelMode(QProcess::MergedChannels);
            // Both loops are started before either is waited on, so their adds overlap in time.
            loops[i].start(
                u"/bin/sh"_s,
                {u"-c"_s, loop, QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka-cli"_s, names[i]});
        }
        for (QProcess &p : loops) {
            // Up to 240 seconds each, allowing for 40 program starts in a row per loop while the
            // other loop runs.
            QVERIFY(p.waitForFinished(240000));
            const QString said = QString::fromUtf8(p.readAll()).trimmed();
            QVERIFY2(said.isEmpty(), qPrintable(said));
        }
        // 80 contacts: the A and B prefixes keep every name distinct, so none can be refused as a
        // duplicate.
        QCOMPARE(cli({u"contacts"_s, u"list"_s}).out.size(), 2 * perLoop);
        QCOMPARE(cli({u"groups"_s}).out.value(2), u"%1\tFamily"_s.arg(2 * perLoop));
    }

    // The whole book out as vCard or CSV and back into an empty book through contacts import:
    // every field and every membership comes back, whatever the names hold.
    void exportReadsBack_data() {
        // exporting ends with the option that takes the output path, which the test appends.
        // starts is the prefix the written file must begin with.
        QTest::addColumn<QStringList>("exporting");
        QTest::addColumn<QByteArray>("starts");
        QTest::newRow("vCard into a file")
            << QStringList{u"--format"_s, u"vcard"_s, u"-o"_s} << QByteArray("BEGIN:VCARD\r\n");
        QTest::newRow("vCard, the default")
            << QStringList{u"--output"_s} << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\n");
        // The CSV starts with the UTF-8 byte order mark, followed by its header.
        QTest::newRow("CSV") << QStringList{u"--format"_s, u"csv"_s, u"-o"_s}
                             << QByteArray("\xEF\xBB\xBFName,Mobile Phone,Birthday,");
    }
    void exportReadsBack() {
        QFETCH(QStringList, exporting);
        QFETCH(QByteArray, starts);
        // A contact as it will be added, plus the names of the groups it will join.
        struct Seed {
            contacts::Contact c;
            QStringList groups;
        };
        // Commas, quotes, semicolons, backslashes and line breaks in every text; a note longer
        // than a vCard line; 29 February; no number; no group.
        const QString longNote = QString(40, u'長') + u", 末尾"_s;
        // Three contacts: the first in two groups whose names hold a comma and a semicolon, the
        // second in one group with no birthday, and the third with no number and no group.
        const QList<Seed> seeds{
            {{0, u"Lee, \"Jr\"; \\李"_s, u"0911"_s, QDate(1992, 2, 29), u"台北市, 信義區; 1 號"_s,
              u"lee@example.com"_s, u"第一行\n第二行, \"引號\"; 分號\\"_s},
             {u"Family, Friends"_s, u"Work;Club"_s}},
            {{0, u"王小明"_s, u"+886912345678"_s, {}, {}, {}, longNote}, {u"Work;Club"_s}},
            {{0, u"O'Neil"_s, {}, QDate(2000, 12, 31), {}, u"o@example.com"_s, {}}, {}},
        };
        // Empty is a group nobody joins. The membership check below would fail if any imported
        // contact came back in it.
        QCOMPARE(cli({u"groups"_s, u"add"_s, u"Family, Friends"_s}).exit, 0);
        QCOMPARE(cli({u"groups"_s, u"add"_s, u"Work;Club"_s}).exit, 0);
        QCOMPARE(cli({u"groups"_s, u"add"_s, u"Empty"_s}).exit, 0);
        // Only options that have a value are passed, so an empty number, birthday or note is not
        // given on the command line at all.
        for (const Seed &s : seeds) {
            QStringList add{u"contacts"_s, u"add"_s, u"--name"_s, s.c.name};
            if (!s.c.tel.isEmpty())
                add << u"--tel"_s << s.c.tel;
            if (s.c.birthday.isValid())
                add << u"--birthday"_s << s.c.birthday.toString(Qt::ISODate);
            if (!s.c.address.isEmpty())
                add << u"--address"_s << s.c.address;
            if (!s.c.email.isEmpty())
                add << u"--email"_s << s.c.email;
            if (!s.c.note.isEmpty())
                add << u"--note"_s << s.c.note;
            for (const QString &g : s.groups)
                add << u"--group"_s << g;
            QCOMPARE(cli(add).exit, 0);
        }
        const QString file = m_home->filePath(u"backup.out"_s);
        // The output path goes right after the output option, which is the last element of
        // exporting.
        Run r = cli(QStringList{u"contacts"_s, u"export"_s} + exporting + QStringList{file});
        QVERIFY2(r.exit == 0 && r.err.isEmpty(), qPrintable(r.err));
        // When the export goes to a file, nothing goes to standard output.
        QVERIFY(r.out.isEmpty());
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QVERIFY2(bytes.startsWith(starts), bytes.left(80).constData());
        // vCard lines are folded so that none exceeds 75 octets. Splitting on LF leaves the CR on
        // each line, hence the limit of 76. The long note is more than 75 bytes in UTF-8, so at
        // least one fold is needed.
        if (starts.startsWith("BEGIN")) {
            for (const QByteArray &line : bytes.split('\n'))
                QVERIFY2(line.size() <= 76, line.constData()); // 75 and the CR
        }
        // The same bytes on standard output.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VOKA_HOME"_s, m_home->path());
        env.insert(u"LC_ALL"_s, u"zh_TW.UTF-8"_s);
        p.setProcessEnvironment(env);
        QStringList toStdout = QStringList{u"contacts"_s, u"export"_s} + exporting;
        // Dropping the output option sends the export to standard output, and its bytes must equal
        // the file's exactly.
        toStdout.removeLast(); // the output option
        p.start(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka-cli"_s, toStdout);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), bytes);

        // Into a fresh book.
        const QString copy =
            m_home->filePath(starts.startsWith("BEGIN") ? u"copy.vcf"_s : u"copy.csv"_s);
        QVERIFY(QFile::copy(file, copy));
        // The old directory must stay alive in first because copy lies inside it. Letting the
        // unique_ptr go would delete the directory and the copy before the import reads it.
        auto first = std::move(m_home);
        // A new home means a new, empty book for the import.
        m_home = std::make_unique<QTemporaryDir>();
        r = cli({u"contacts"_s, u"import"_s, copy});
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        // 3 are added and none skipped: every seeded contact comes back, including the one with no
        // number.
        QCOMPARE(r.out, QStringList{u"新增 3 位，略過 0 位"_s});

        // Opens the imported book directly, in the BIG5 edition the CLI runs in, because the CLI's
        // listing shows only name, number and birthday and the other fields need checking too.
        ContactStore store(dbPath(), u"BIG5"_s);
        // Any result other than Unavailable is accepted here.
        QVERIFY(store.open(ContactStore::Access::ReadOnly) !=
                ContactStore::OpenResult::Unavailable);
        // Maps each group's vc to its name, so the memberships groupsOf returns can be compared as
        // names.
        QHash<qint64, QString> groupNames;
        for (const contacts::Group &g : store.groups())
            groupNames.insert(g.vc, g.name);
        const QList<contacts::Contact> back = store.allContacts();
        QCOMPARE(back.size(), seeds.size());
        // Names as the book keeps them: their punctuation full-width.
        const auto stored = [](const QString &name) { return contacts::bookName(name, u"BIG5"_s); };
        for (const Seed &s : seeds) {
            const auto found = std::find_if(back.cbegin(), back.cend(), [&](const auto &c) {
                return c.name == stored(s.c.name);
            });
            QVERIFY2(found != back.cend(), qPrintable(s.c.name));
            QCOMPARE(found->tel, s.c.tel);
            // A default QDate, meaning no birthday, must come back invalid too, and 1992-02-29
            // must survive as that same date.
            QCOMPARE(found->birthday, s.c.birthday);
            QCOMPARE(found->address, s.c.address);
            QCOMPARE(found->email, s.c.email);
            QCOMPARE(found->note, s.c.note);
            QStringList groups;
            for (const qint64 g : store.groupsOf(found->vc))
                groups << groupNames.value(g);
            groups.sort();
            QStringList expected;
            for (const QString &g : s.groups)
                expected << stored(g);
            expected.sort();
            // Both lists are sorted so the comparison does not depend on the order groupsOf
            // returns.
            QCOMPARE(groups, expected);
        }
    }

    // Each row must end with exit 2 and name the offending part: the --format value, or export,
    // the command the output option belongs to.
    void exportUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown format")
            << QStringList{u"contacts"_s, u"export"_s, u"--format"_s, u"xml"_s} << u"--format"_s;
        QTest::newRow("output with another command")
            << QStringList{u"contacts"_s, u"list"_s, u"-o"_s, u"x"_s} << u"export"_s;
    }
    // No seed: usage errors are expected before the book matters.
    void exportUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        const Run r = cli(arguments);
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.startsWith(u"voka-cli: "_s) && r.err.contains(said), qPrintable(r.err));
    }

    // A missing parent folder is a failure with exit 1 and the path in the message, not a usage
    // error.
    void exportIntoAFolderThatIsNotThere() {
        seed();
        const Run r =
            cli({u"contacts"_s, u"export"_s, u"-o"_s, m_home->filePath(u"no/such.vcf"_s)});
        QCOMPARE(r.exit, 1);
        QVERIFY2(r.err.contains(m_home->filePath(u"no/such.vcf"_s)), qPrintable(r.err));
    }

    // A file that is not a database sits where the book should be. Two readers and one writer must
    // all fail with exit 1 and name the path, and the file's bytes must stay as they were.
    void unreadableBookIsLeftAlone() {
        // The folder must exist before the file can be written into it.
        QDir().mkpath(m_home->filePath(u"rvwk"_s));
        {
            QFile f(dbPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database at all\n");
        }
        const QByteArray before = digest(dbPath());
        for (const QStringList &args :
             {QStringList{u"contacts"_s, u"list"_s}, QStringList{u"groups"_s},
              QStringList{u"contacts"_s, u"add"_s, u"--name"_s, u"x"_s}}) {
            const Run r = cli(args);
            QCOMPARE(r.exit, 1);
            QVERIFY2(r.err.contains(dbPath()), qPrintable(r.err));
        }
        // contacts add is among the commands, so this check also covers a command that changes the
        // book when it succeeds.
        QCOMPARE(digest(dbPath()), before);
    }
};

// Runs the tests without a GUI application object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(ContactsCliTest)
#include "ContactsCliTest.moc"
