// The settings file: values written and read back, values it cannot read, damaged files, and
// other programs writing the same file.

#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Header prefix of the sections the registry functions use. Key word vokaK becomes the section
// "[HKEY_LOCAL_MACHINE\software\vokaK]", which is how storedForms and others hand-write files that
// GetRegValue reads.
const QByteArray machine = "[HKEY_LOCAL_MACHINE\\software\\";

// Puts the line end after every line, the last one included. For example, {"a", "b"} with "\r\n"
// gives "a\r\nb\r\n". The byte comparisons in writeIntoDamagedFileKeepsOtherLines rely on that
// final end.
QByteArray withLineEnds(const QList<QByteArray> &lines, const QByteArray &lineEnd) {
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + lineEnd;
    return out;
}

// Bytes of every value except the line breaks, from a fixed seed so a failure repeats.
QByteArray binaryJunk(qsizetype size, quint32 seed) {
    // Skipping CR and LF keeps the junk on a single line, so damagedLines can place it as one line
    // between good ones. The loop stops at exactly size bytes.
    QRandomGenerator random(seed);
    QByteArray out;
    while (out.size() < size) {
        const char c = char(random.bounded(256));
        if (c != '\n' && c != '\r')
            out += c;
    }
    return out;
}

// A file that went through a bad disk, a bad editor and a bad program: lines that are cut off,
// of unknown types, not UTF-8, and plain binary. The good lines around them still count.
QList<QByteArray> damagedLines() {
    // USERMOT follows a header that cannot be read, and CUT ends in a continuation backslash just
    // before the next header. These two lines check that such damage does not pull values into the
    // wrong section.
    return {
        "Windows Registry Editor Version 5.00",
        "",
        machine + "vokaK]",
        "\"USERNAME\"=\"Alice\"",
        "\"BROKEN",
        "a line that is not a value at all",
        "\"UNTERMINATED\"=\"abc",
        "\"TYPED\"=weird:1234",
        "\"USERFA2\"=\"\xff\xfe not UTF-8\"",
        "\"NAME\xc3\x28\"=\"bad name\"",
        binaryJunk(300, 7),
        "\"USERADD\"=\"Street 1\"",
        "\"PARTIAL\"=hex:01,02,\\",
        "\"USERTEL\"=\"555\"",
        "",
        machine + "\xff\xfe damaged header]",
        "\"USERMOT\"=\"belongs to the damaged section\"",
        "",
        machine + "other]",
        "\"USEREML\"=\"other@example.org\"",
        "\"CUT\"=hex:01,02,\\",
        machine + "last]",
        "\"KEEP\"=\"kept\"",
        binaryJunk(120, 11),
    };
}

} // namespace

// init gives each test an empty temporary home. path() is the settings file under it, which tests
// write raw with writeFile and inspect with readFile.
class SettingsStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void roundTrip_data();
    void roundTrip();
    void storedForms_data();
    void storedForms();
    void missingReadsEmpty_data();
    void missingReadsEmpty();
    void namesCompareWithoutCase();
    void fileModeAfterWrite_data();
    void fileModeAfterWrite();
    void unwritableHomeReportsFailure();
    void severalValuesInOneWrite();
    void writeThatChangesNothingLeavesTheFile_data();
    void writeThatChangesNothingLeavesTheFile();
    void batchWritesOnceAtTheEnd();
    void checkedWriteTakesTheBatchAlong();
    void failedBatchIsToldOnce();
    void failingDisk_data();
    void failingDisk();
    void damagedFileIsReadAsFarAsValid();
    void writeIntoDamagedFileKeepsOtherLines_data();
    void writeIntoDamagedFileKeepsOtherLines();
    void writeIntoBinaryFileKeepsItsBytes();
    void keyWordWithLineBreakTouchesNoOtherSection();
    void concurrentWritersLoseNothing();
    void anotherProgramsWriteIsSeen();
    void laterChangeOfASettledFileIsSeen_data();
    void laterChangeOfASettledFileIsSeen();
    void settingsStore_data();
    void settingsStore();

private:
    QString path() const { return m_home->path() + u"/registry.reg"_s; }
    void writeFile(const QByteArray &bytes);
    QByteArray readFile() const;

    std::unique_ptr<QTemporaryDir> m_home;
};

void SettingsStoreTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VOKA_HOME", QFile::encodeName(m_home->path()));
}

// Truncates and writes the given bytes exactly, handing the code under test a file as another
// program or a damaged disk might leave it.
void SettingsStoreTest::writeFile(const QByteArray &bytes) {
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Returns an empty array when the file cannot be opened, so a missing file reads like an empty
// one.
QByteArray SettingsStoreTest::readFile() const {
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void SettingsStoreTest::roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const auto same = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << text;
    };
    same("plain", u"Alice"_s);
    same("empty", QString());
    same("quotes", u"say \"hi\" \""_s);
    same("backslashes", u"C:\\data\\ \\\\server\\share\\"_s);
    same("backslash before quote", u"a\\\"b\\"_s);
    same("traditional Chinese", u"陳大文 台北市中正區"_s);
    same("simplified Chinese", u"简体中文短信"_s);
    same("outside the BMP", u"smile 😀"_s);
    same("CR LF", u"first line\r\nsecond line\r\n"_s);
    same("LF and lone CR", u"a\nb\rc"_s);
    same("tab", u"a\tb"_s);
    same("blanks around", u"  padded  "_s);
    same("looks like a section", u"[HKEY_LOCAL_MACHINE\\software\\vokaK]"_s);
    same("looks like a value", u"\"USERPW\"=\"\""_s);
    same("equals and semicolons", u"a=b; c=d #e"_s);
    same("long", QString(5000, u'長'));
    // Text stops at the first NUL, so "ab", NUL, "cd" reads back as "ab".
    QTest::newRow("text ends at a NUL") << u"ab\u0000cd"_s << u"ab"_s;
}

void SettingsStoreTest::roundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // BEFORE and AFTER surround VALUE, so a value holding quotes, line breaks or section-like text
    // is shown not to spill into its neighbours.
    SaveRegValue(u"vokaK"_s, u"BEFORE"_s, u"before"_s);
    SaveRegValue(u"vokaK"_s, u"VALUE"_s, text);
    SaveRegValue(u"vokaK"_s, u"AFTER"_s, u"after"_s);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"VALUE"_s), expected);

    // Rewriting the value in place, to a plain text and back, leaves its neighbours alone.
    SaveRegValue(u"vokaK"_s, u"VALUE"_s, u"plain"_s);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"VALUE"_s), u"plain"_s);
    SaveRegValue(u"vokaK"_s, u"VALUE"_s, text);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"VALUE"_s), expected);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"BEFORE"_s), u"before"_s);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"AFTER"_s), u"after"_s);
}

void SettingsStoreTest::storedForms_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QString>("expected");

    // Only quoted text and hex(1) give text; every other stored type reads as empty.
    QTest::newRow("text") << QList<QByteArray>{"\"V\"=\"text\""} << u"text"_s;
    QTest::newRow("escaped text") << QList<QByteArray>{"\"V\"=\"a\\\"b\\\\c\""} << u"a\"b\\c"_s;
    QTest::newRow("dword") << QList<QByteArray>{"\"V\"=dword:00000001"} << QString();
    QTest::newRow("binary") << QList<QByteArray>{"\"V\"=hex:41,42,00"} << QString();
    QTest::newRow("expandable text") << QList<QByteArray>{"\"V\"=hex(2):41,00,00,00"} << QString();
    QTest::newRow("multi text") << QList<QByteArray>{"\"V\"=hex(7):41,00,00,00,00,00"} << QString();
    QTest::newRow("qword") << QList<QByteArray>{"\"V\"=hex(b):01,00,00,00,00,00,00,00"}
                           << QString();
    QTest::newRow("deleted") << QList<QByteArray>{"\"V\"=-"} << QString();
    // hex(1) bytes are read as little-endian 16-bit units, two bytes per unit: "41,00,42,00" gives
    // "AB". A trailing NUL unit ends the text, and any unit after it is dropped.
    QTest::newRow("hex(1) text") << QList<QByteArray>{"\"V\"=hex(1):41,00,42,00,00,00"} << u"AB"_s;
    QTest::newRow("hex(1) without NUL") << QList<QByteArray>{"\"V\"=hex(1):41,00,42,00"} << u"AB"_s;
    QTest::newRow("hex(1) Chinese") << QList<QByteArray>{"\"V\"=hex(1):73,96,00,00"} << u"陳"_s;
    QTest::newRow("hex(1) over continuation lines")
        << QList<QByteArray>{"\"V\"=hex(1):41,00,42,00,\\", "  43,00,00,00"} << u"ABC"_s;
    QTest::newRow("hex(1) stops at NUL")
        << QList<QByteArray>{"\"V\"=hex(1):41,00,00,00,42,00,00,00"} << u"A"_s;
}

void SettingsStoreTest::storedForms() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QString, expected);

    // Header, blank line and section go before the row's lines and NEXT after them. NEXT must
    // still read "next", so a continued value ends where the next value starts.
    QList<QByteArray> file{"Windows Registry Editor Version 5.00", "", machine + "vokaK]"};
    file += lines;
    file += QByteArray("\"NEXT\"=\"next\"");
    writeFile(withLineEnds(file, "\r\n"));

    QCOMPARE(GetRegValue(u"vokaK"_s, u"V"_s), expected);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"NEXT"_s), u"next"_s);
}

void SettingsStoreTest::missingReadsEmpty_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("keyWord");
    QTest::addColumn<QString>("name");

    QTest::newRow("no file") << false << u"vokaK"_s << u"USERNAME"_s;
    QTest::newRow("no key") << true << u"vokaZ"_s << u"USERNAME"_s;
    QTest::newRow("no value") << true << u"vokaK"_s << u"USERADD"_s;
    // The key word and value name must match whole, not as a prefix of a stored one.
    QTest::newRow("key word is a prefix") << true << u"voka"_s << u"USERNAME"_s;
    QTest::newRow("value name is a prefix") << true << u"vokaK"_s << u"USER"_s;
}

void SettingsStoreTest::missingReadsEmpty() {
    QFETCH(bool, fileExists);
    QFETCH(QString, keyWord);
    QFETCH(QString, name);

    if (fileExists)
        SaveRegValue(u"vokaK"_s, u"USERNAME"_s, u"Alice"_s);
    QCOMPARE(GetRegValue(keyWord, name), QString());
    QCOMPARE(QFile::exists(path()), fileExists); // reading creates nothing
}

void SettingsStoreTest::namesCompareWithoutCase() {
    // Lower-case header, mixed-case key word and value name. Both reads below must find the value
    // however it is spelt.
    writeFile(withLineEnds({"Windows Registry Editor Version 5.00", "",
                            "[hkey_local_machine\\SOFTWARE\\VokaK]", "\"UserName\"=\"Alice\""},
                           "\r\n"));
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERNAME"_s), u"Alice"_s);
    QCOMPARE(GetRegValue(u"VOKAK"_s, u"username"_s), u"Alice"_s);

    // A write under other spellings replaces that value instead of adding a second one.
    SaveRegValue(u"VOKAk"_s, u"USERNAME"_s, u"Bob"_s);
    QCOMPARE(GetRegValue(u"vokak"_s, u"UserName"_s), u"Bob"_s);
    const QByteArray contents = readFile();
    // Counted after lower-casing, so any spelling of the value name or section counts toward the
    // single allowed entry.
    QCOMPARE(contents.toLower().count("username"), 1);
    QCOMPARE(contents.toLower().count("software\\vokak]"), 1);
}

void SettingsStoreTest::fileModeAfterWrite_data() {
    QTest::addColumn<bool>("existedBefore");
    QTest::newRow("new file") << false;
    QTest::newRow("file left readable by another program") << true;
}

void SettingsStoreTest::fileModeAfterWrite() {
    QFETCH(bool, existedBefore);
    if (existedBefore) {
        writeFile(withLineEnds({"Windows Registry Editor Version 5.00"}, "\r\n"));
        // Mode 0644 stands for a file another program left readable to others.
        QVERIFY(::chmod(QFile::encodeName(path()).constData(), 0644) == 0);
    }
    QVERIFY(saveRegValueChecked(u"vokaK"_s, u"USERPW"_s, u"secret hash"_s));
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(path()).constData(), &info) == 0);
    // After any write the file is owner-only, 0600, whatever mode it had before; it holds values
    // such as the password hash.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
}

void SettingsStoreTest::unwritableHomeReportsFailure() {
    // A settings folder that cannot exist: its parent is a plain file.
    const QString blocker = m_home->path() + u"/plain-file"_s;
    // A plain file in the parent's place makes creating the settings folder fail.
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("VOKA_HOME", QFile::encodeName(blocker + u"/home"_s));

    QStringList told;
    // Collects each failure the code reports. Both the checked and the unchecked write below fail,
    // yet only one message may arrive.
    settings::setWriteFailureHandler(
        [&told](const QString &path, const QString &reason) { told << path + u": "_s + reason; });
    QVERIFY(!saveRegValueChecked(u"vokaK"_s, u"USERNAME"_s, u"Alice"_s));
    SaveRegValue(u"vokaK"_s, u"USERNAME"_s, u"Alice"_s);
    // A failed write leaves nothing behind that a read could return.
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERNAME"_s), QString());
    // Told once, with the file and the folder that cannot be made.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(registryPath()), qPrintable(told.first()));
    QVERIFY2(told.first().contains(blocker + u"/home"_s), qPrintable(told.first()));
    // The handler captures told by reference. Clearing it before the function returns keeps later
    // tests from calling into a list that no longer exists.
    settings::setWriteFailureHandler({});
}

void SettingsStoreTest::severalValuesInOneWrite() {
    QVERIFY(saveRegValueChecked(u"vokaK"_s, u"USERNAME"_s, u"Alice"_s));
    // Each entry is key word, value name, text. Empty texts are still stored as "" lines, and each
    // one appears exactly once.
    QVERIFY(saveRegValues({{u"vokaTEMP"_s, u"VW2A"_s, QString()},
                           {u"vokaTEMP"_s, u"YHYC"_s, QString()},
                           {u"vokaK"_s, u"USERNAME"_s, u"Bob"_s}}));
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERNAME"_s), u"Bob"_s);
    QCOMPARE(readFile().count("\"VW2A\"=\"\""), 1);
    QCOMPARE(readFile().count("\"YHYC\"=\"\""), 1);

    // One value that cannot be written keeps all of them out.
    const QByteArray before = readFile();
    // A value name with a line break cannot be written, so the whole call fails and the file stays
    // byte for byte the same.
    QVERIFY(!saveRegValues(
        {{u"vokaK"_s, u"USERNAME"_s, u"Carol"_s}, {u"vokaK"_s, u"BAD\nNAME"_s, u"x"_s}}));
    QCOMPARE(readFile(), before);
}

namespace {

// The file's inode: a write replaces the file (a new inode) even when its bytes stay the same.
ino_t inodeOf(const QString &path) {
    // Returns 0 when stat fails, so a missing file compares unequal to any real inode.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

void SettingsStoreTest::writeThatChangesNothingLeavesTheFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("written");
    QTest::newRow("same text") << u"VPN"_s << QString() << false;
    QTest::newRow("same text, name in other letters") << u"username"_s << u"Alice"_s << false;
    QTest::newRow("other text") << u"VPN"_s << u"E"_s << true;
    // Text is compared with case, so "alice" replacing "Alice" is a real change.
    QTest::newRow("text differs in letter case") << u"USERNAME"_s << u"alice"_s << true;
    // Reads give "" for these too, but the file does not hold them as that text.
    QTest::newRow("missing value, empty text") << u"TEXT2"_s << QString() << true;
    QTest::newRow("number value, empty text") << u"RVG2C"_s << QString() << true;
}

void SettingsStoreTest::writeThatChangesNothingLeavesTheFile() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, written);
    writeFile(withLineEnds({"Windows Registry Editor Version 5.00", "", machine + "vokaK]",
                            "\"VPN\"=\"\"", "\"USERNAME\"=\"Alice\"", "\"RVG2C\"=dword:00000001"},
                           "\r\n"));
    // A write replaces the file, giving it a new inode. An unchanged inode therefore shows that
    // nothing was written.
    const ino_t before = inodeOf(path());
    QVERIFY(saveRegValueChecked(u"vokaK"_s, name, text));
    QCOMPARE(inodeOf(path()) != before, written);
    QCOMPARE(GetRegValue(u"vokaK"_s, name), text);
}

void SettingsStoreTest::batchWritesOnceAtTheEnd() {
    QVERIFY(saveRegValueChecked(u"vokaK"_s, u"USERNAME"_s, u"Alice"_s));
    const QByteArray before = readFile();
    {
        // While a batch lives, SaveRegValue keeps values in memory instead of writing them. Reads
        // see them, commit writes them all at once, and the destructor writes whatever still
        // waits.
        settings::WriteBatch batch;
        SaveRegValue(u"DODEDEVOZUK"_s, u"YHYC"_s, u"070081"_s);
        SaveRegValue(u"vokaK"_s, u"VPN"_s, u"E"_s);
        SaveRegValue(u"vokaK"_s, u"VPN"_s, QString()); // the later one counts
        // Nothing reached the file yet, but reads see the values.
        QCOMPARE(readFile(), before);
        QCOMPARE(GetRegValue(u"dodedevozuk"_s, u"yhyc"_s), u"070081"_s);
        QCOMPARE(GetRegValue(u"vokaK"_s, u"VPN"_s), QString());
        QCOMPARE(GetRegValue(u"vokaK"_s, u"USERNAME"_s), u"Alice"_s);
        QVERIFY(batch.commit());
        QVERIFY(readFile().contains("\"YHYC\"=\"070081\""));
        QVERIFY(readFile().contains("\"VPN\"=\"\""));
        // After the commit, writes go to the file at once again.
        const ino_t committed = inodeOf(path());
        SaveRegValue(u"vokaK"_s, u"USERADD"_s, u"Street 1"_s);
        QVERIFY(readFile().contains("\"USERADD\"=\"Street 1\""));
        // The new inode shows that the write replaced the file at once, without waiting for a
        // batch.
        QVERIFY(inodeOf(path()) != committed);
    }
    // A batch that ends without a commit writes what waits.
    {
        settings::WriteBatch batch;
        SaveRegValue(u"vokaK"_s, u"USERTEL"_s, u"555"_s);
        QVERIFY(!readFile().contains("USERTEL"));
    }
    QVERIFY(readFile().contains("\"USERTEL\"=\"555\""));
}

void SettingsStoreTest::checkedWriteTakesTheBatchAlong() {
    settings::WriteBatch batch;
    // This value waits in the batch and has not yet reached the file.
    SaveRegValue(u"vokaK"_s, u"USERPWT"_s, u"old"_s);
    // A value name with a line break is refused without taking the waiting values with it.
    QVERIFY(!saveRegValueChecked(u"vokaK"_s, u"BAD\nNAME"_s, u"x"_s));
    QVERIFY(!readFile().contains("USERPWT"));
    // saveRegValues writes the waiting values along with its own. Its "" for USERPWT is applied
    // after the waiting "old", so the empty text wins.
    QVERIFY(saveRegValues({{u"vokaK"_s, u"USERPW"_s, u"hash"_s}, {u"vokaK"_s, u"USERPWT"_s, {}}}));
    const QByteArray after = readFile();
    QVERIFY(after.contains("\"USERPW\"=\"hash\""));
    QVERIFY(after.contains("\"USERPWT\"=\"\"")); // stored later than the waiting value
    QVERIFY(batch.commit());                     // nothing waits any more
    QCOMPARE(readFile(), after);
}

void SettingsStoreTest::failedBatchIsToldOnce() {
    const QString blocker = m_home->path() + u"/plain-file"_s;
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("VOKA_HOME", QFile::encodeName(blocker + u"/home"_s));
    QStringList told;
    settings::setWriteFailureHandler(
        [&told](const QString &path, const QString &reason) { told << path + u": "_s + reason; });
    {
        settings::WriteBatch batch;
        SaveRegValue(u"vokaK"_s, u"VPN"_s, u"E"_s);
        SaveRegValue(u"DODEDEVOZUK"_s, u"YHYC"_s, u"070081"_s);
        QVERIFY(told.isEmpty());
        // Nothing is reported while values only wait. The failure is told at commit, and the
        // destructor does not tell it again.
        QVERIFY(!batch.commit());
    }
    QCOMPARE(told.size(), 1);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"VPN"_s), QString()); // nothing waits after a failure
    settings::setWriteFailureHandler({});
}

void SettingsStoreTest::failingDisk_data() {
    QTest::addColumn<QString>("fault");
    // The file is there but this program may not read it (it may still replace it).
    QTest::newRow("file cannot be read") << u"unreadable"_s;
    // The disk fills up part-way through the new file.
    QTest::newRow("write fails part-way") << u"full"_s;
}

// Another program writes three values into settings it cannot read, or onto a disk that takes
// only a few more bytes: the file keeps every byte it had, and the failure is told once.
void SettingsStoreTest::failingDisk() {
    QFETCH(QString, fault);
    // Forty values make the file long enough that the old contents are a real test of what is kept
    // after a failed replacement.
    QList<QByteArray> lines{"Windows Registry Editor Version 5.00", "", machine + "vokaK]"};
    for (int i = 0; i < 40; ++i)
        lines << "\"USERFA" + QByteArray::number(i) + "\"=\"value number " + QByteArray::number(i) +
                     '"';
    const QByteArray before = withLineEnds(lines, "\r\n");
    writeFile(before);

    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"VOKA_HOME"_s, m_home->path());
    writer.setProcessEnvironment(environment);
    // The child may write files only 16 bytes larger than the current one. A new file holding the
    // old lines plus three values cannot be finished within that.
    const rlim_t limit = rlim_t(before.size() + 16);
    if (fault == u"unreadable") {
        // Write-only permissions: the file can be replaced but not read.
        QVERIFY(QFile::setPermissions(path(),
                                      QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
        // The administrator reads every file, so the other program runs as an ordinary user.
        QVERIFY(::chmod(QFile::encodeName(m_home->path()).constData(), 0777) == 0);
        // The root user reads any file regardless of mode, so the child drops to user and group
        // 65534. If it cannot, it exits with 99, which fails the exit code check.
        writer.setChildProcessModifier([] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(99);
        });
    } else {
        // Ignoring SIGXFSZ makes a write past the size limit return an error instead of killing
        // the child. The limit is set only in the child, after the fork.
        writer.setChildProcessModifier([limit] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit size{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
                ::_exit(99);
        });
    }
    // The helper writes the given count of values named by the prefix, here x0 to x2.
    writer.start(QString::fromUtf8(VOKA_SETTINGS_WRITER), {u"x"_s, u"3"_s});
    QVERIFY(writer.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(writer.readAllStandardError());
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 1); // its writes did not land

    // Restores read permission so readFile can compare the bytes; the "unreadable" row removed it.
    QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(readFile(), before);
    // Only registry.reg is left, so the failed replacement left no temporary file behind. Hidden
    // includes dot files.
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"registry.reg"_s}));
    // The failure must be reported once, however many of the three writes failed.
    QCOMPARE(errors.count(u"the settings could not be saved to "_s + path()), 1);
    if (fault == u"unreadable")
        QVERIFY2(errors.contains(u"could not be read"_s), qPrintable(errors));
}

void SettingsStoreTest::damagedFileIsReadAsFarAsValid() {
    // Every line is read by itself: good values around broken ones still count, and each broken
    // value reads as empty.
    writeFile(withLineEnds(damagedLines(), "\r\n"));

    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERNAME"_s), u"Alice"_s);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERADD"_s), u"Street 1"_s);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERTEL"_s), u"555"_s);
    QCOMPARE(GetRegValue(u"other"_s, u"USEREML"_s), u"other@example.org"_s);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"BROKEN"_s), QString());
    QCOMPARE(GetRegValue(u"vokaK"_s, u"UNTERMINATED"_s), QString());
    QCOMPARE(GetRegValue(u"vokaK"_s, u"TYPED"_s), QString());
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERFA2"_s), QString());
    QCOMPARE(GetRegValue(u"vokaK"_s, u"PARTIAL"_s), QString());
    QCOMPARE(GetRegValue(u"other"_s, u"CUT"_s), QString());
    // KEEP is followed by binary junk as the file's last line; that junk must not hide it.
    QCOMPARE(GetRegValue(u"last"_s, u"KEEP"_s), u"kept"_s);
    // A section header that cannot be read still ends the section before it.
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERMOT"_s), QString());
}

void SettingsStoreTest::writeIntoDamagedFileKeepsOtherLines_data() {
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<QString>("keyWord");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("replacedLine"); // the line the write replaces, if any

    for (const QByteArray &lineEnd : {QByteArray("\r\n"), QByteArray("\n")}) {
        const char *end = lineEnd == "\n" ? "LF" : "CR LF";
        QTest::addRow("update a good value, %s", end)
            << lineEnd << u"vokaK"_s << u"USERNAME"_s << QByteArray("\"USERNAME\"=\"Alice\"");
        QTest::addRow("add a value, %s", end)
            << lineEnd << u"vokaK"_s << u"USERFA"_s << QByteArray();
        QTest::addRow("replace an unterminated value, %s", end)
            << lineEnd << u"vokaK"_s << u"UNTERMINATED"_s << QByteArray("\"UNTERMINATED\"=\"abc");
        QTest::addRow("replace a value of unknown type, %s", end)
            << lineEnd << u"vokaK"_s << u"TYPED"_s << QByteArray("\"TYPED\"=weird:1234");
        QTest::addRow("replace a cut-off continued value, %s", end)
            << lineEnd << u"vokaK"_s << u"PARTIAL"_s << QByteArray("\"PARTIAL\"=hex:01,02,\\");
        QTest::addRow("replace a continued value cut off before a section, %s", end)
            << lineEnd << u"other"_s << u"CUT"_s << QByteArray("\"CUT\"=hex:01,02,\\");
        QTest::addRow("value in an unreadable line, %s", end)
            << lineEnd << u"vokaK"_s << u"USERFA2"_s << QByteArray();
        QTest::addRow("add to another section, %s", end)
            << lineEnd << u"other"_s << u"USERFA"_s << QByteArray();
        QTest::addRow("add a section, %s", end)
            << lineEnd << u"vokaNEW"_s << u"USERFA"_s << QByteArray();
    }
}

void SettingsStoreTest::writeIntoDamagedFileKeepsOtherLines() {
    QFETCH(QByteArray, lineEnd);
    QFETCH(QString, keyWord);
    QFETCH(QString, name);
    QFETCH(QByteArray, replacedLine);

    // Before the write, the file holds the damaged lines. After it, only the written line, any new
    // section header and any replaced line may differ.
    const QByteArray before = withLineEnds(damagedLines(), lineEnd);
    writeFile(before);
    QVERIFY(saveRegValueChecked(keyWord, name, u"written"_s));
    const QByteArray after = readFile();

    QCOMPARE(GetRegValue(keyWord, name), u"written"_s);

    // Take out what the write may add or change: its own line and, for a new section, its
    // header with the blank line before it. Every other byte is as it was.
    const QByteArray written = '"' + name.toUtf8() + "\"=\"written\"" + lineEnd;
    // The written line must appear exactly once: a second copy would mean the value was added
    // instead of replaced.
    QCOMPARE(after.count(written), 1);
    QByteArray rest = after;
    rest.replace(written, "");
    // A new section is added as a blank line, its header and the value. For "add a section", rest
    // loses line end, "[...vokaNEW]" and line end once.
    const QByteArray newSection = lineEnd + machine + keyWord.toUtf8() + ']' + lineEnd;
    // Only key words without a section in the file, here vokaNEW, get a new header to strip.
    if (!before.contains(QByteArray(machine + keyWord.toUtf8() + ']'))) {
        QCOMPARE(rest.count(newSection), 1);
        rest.replace(newSection, "");
    }
    QByteArray expected = before;
    if (!replacedLine.isEmpty()) {
        // The replaced line must occur once in the original. For PARTIAL only its own line goes,
        // and the USERTEL line after the continuation stays (see the check below).
        const QByteArray replaced = replacedLine + lineEnd;
        QCOMPARE(expected.count(replaced), 1);
        expected.replace(replaced, "");
    }
    QCOMPARE(rest, expected);

    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERNAME"_s),
             name == u"USERNAME" ? u"written"_s : u"Alice"_s);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERTEL"_s), u"555"_s);
    // USERMOT sits after the unreadable header and must still read empty after the write.
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERMOT"_s), QString());
    QCOMPARE(GetRegValue(u"other"_s, u"USEREML"_s), u"other@example.org"_s);
    QCOMPARE(GetRegValue(u"last"_s, u"KEEP"_s), u"kept"_s);
}

void SettingsStoreTest::writeIntoBinaryFileKeepsItsBytes() {
    // Nothing but binary, line breaks of both kinds included.
    QRandomGenerator random(2024);
    // 4096 random bytes of every value, CR and LF included. The appended CR LF ends the last line.
    QByteArray before(4096, Qt::Uninitialized);
    for (char &c : before)
        c = char(random.bounded(256));
    before += "\r\n";
    QVERIFY(before.contains("\r\n"));
    // Checks that the seeded data really contains bare line feeds, so both line break kinds are
    // covered.
    QVERIFY(before.count('\n') > before.count("\r\n")); // bare line feeds too
    writeFile(before);

    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERNAME"_s), QString());
    QVERIFY(saveRegValueChecked(u"vokaK"_s, u"USERNAME"_s, u"Alice"_s));
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERNAME"_s), u"Alice"_s);
    const QByteArray after = readFile();
    // Growth only at the end shows the new section was appended after the old bytes.
    QVERIFY2(after.startsWith(before), "the bytes that were there are kept as they were");
}

void SettingsStoreTest::keyWordWithLineBreakTouchesNoOtherSection() {
    // A key word built from outside text (a handed-over VW2A) must not reach other sections.
    SaveRegValue(u"vokaK"_s, u"USERNAME"_s, u"Alice"_s);
    // The key word holds CR LF and a second header. It is written unchecked, so a refusal stays
    // silent, and the file must not mention vokaPLANTED at all.
    const QString forged = u"X]\r\n[HKEY_LOCAL_MACHINE\\software\\vokaPLANTED"_s;
    SaveRegValue(forged, u"USERPW"_s, u"planted"_s);
    SaveRegValue(u"vokaX"_s, u"USERNAME"_s, u"x"_s);

    QCOMPARE(GetRegValue(u"vokaPLANTED"_s, u"USERPW"_s), QString());
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERNAME"_s), u"Alice"_s);
    QCOMPARE(GetRegValue(u"vokaX"_s, u"USERNAME"_s), u"x"_s);
    QVERIFY(!readFile().contains("vokaPLANTED"));
}

void SettingsStoreTest::concurrentWritersLoseNothing() {
    // Three helpers plus this process, 150 values each, give 600 values under one section, all
    // written at the same time.
    constexpr int perWriter = 150;
    const QStringList prefixes{u"a"_s, u"b"_s, u"c"_s};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"VOKA_HOME"_s, m_home->path());

    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString &prefix : prefixes) {
        auto writer = std::make_unique<QProcess>();
        writer->setProcessEnvironment(environment);
        // Forwarded stderr puts the helpers' failure messages into the test log.
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(QString::fromUtf8(VOKA_SETTINGS_WRITER),
                      {prefix, QString::number(perWriter)});
        writers.push_back(std::move(writer));
    }
    // This process writes at the same time.
    for (int i = 0; i < perWriter; ++i)
        QVERIFY(saveRegValueChecked(u"concurrent"_s, u"t"_s + QString::number(i), u"mine"_s));
    for (const auto &writer : writers) {
        // Waits up to two minutes for each helper; the exit code must be 0, so every helper's
        // writes landed.
        QVERIFY(writer->waitForFinished(120000));
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
    }

    for (const QString &prefix : prefixes) {
        for (int i = 0; i < perWriter; ++i) {
            const QString name = prefix + QString::number(i);
            QCOMPARE(GetRegValue(u"concurrent"_s, name), u"value of "_s + name);
        }
    }
    for (int i = 0; i < perWriter; ++i)
        QCOMPARE(GetRegValue(u"concurrent"_s, u"t"_s + QString::number(i)), u"mine"_s);
    // The section exists once: concurrent writers that each found it missing did not add it twice.
    QCOMPARE(readFile().count("[HKEY_LOCAL_MACHINE\\software\\concurrent]"), 1);
}

void SettingsStoreTest::anotherProgramsWriteIsSeen() {
    // "ONE" and "TWO" are the same length, so both files have the same size, and a check on size
    // alone could not tell them apart.
    const auto fileWith = [](const QByteArray &value) {
        return withLineEnds({"Windows Registry Editor Version 5.00", "", machine + "VWYXVOKA]",
                             "\"VW2A\"=\"" + value + '"'},
                            "\r\n");
    };
    writeFile(fileWith("ONE"));
    QCOMPARE(GetRegValue(u"VWYXVOKA"_s, u"VW2A"_s), u"ONE"_s);
    // Same size, written right away: nothing may be remembered from the first read.
    writeFile(fileWith("TWO"));
    QCOMPARE(GetRegValue(u"VWYXVOKA"_s, u"VW2A"_s), u"TWO"_s);
}

// A file read long after its last change is kept between reads; any later change of it, however
// it is made, must still be seen by the next read.
void SettingsStoreTest::laterChangeOfASettledFileIsSeen_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");

    QTest::newRow("rewritten in place, same size") << u"in place"_s << u"TWO"_s;
    QTest::newRow("rewritten, modification time put back") << u"time put back"_s << u"TWO"_s;
    QTest::newRow("replaced by another file") << u"replaced"_s << u"TWO"_s;
    QTest::newRow("removed") << u"removed"_s << QString();
    QTest::newRow("written by this program") << u"saved here"_s << u"TWO"_s;
}

void SettingsStoreTest::laterChangeOfASettledFileIsSeen() {
    QFETCH(QString, how);
    QFETCH(QString, expected);
    const auto fileWith = [](const QByteArray &value) {
        return withLineEnds({"Windows Registry Editor Version 5.00", "", machine + "VWYXVOKA]",
                             "\"VW2A\"=\"" + value + '"'},
                            "\r\n");
    };
    writeFile(fileWith("ONE"));
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path()).constData(), &before), 0);
    // Past the file system's clock tick: from here on the file is read once and kept.
    QThread::msleep(150);
    // The second read comes after the 150 ms wait, when the file counts as settled and its
    // contents may be kept.
    QCOMPARE(GetRegValue(u"VWYXVOKA"_s, u"VW2A"_s), u"ONE"_s);
    QCOMPARE(GetRegValue(u"VWYXVOKA"_s, u"VW2A"_s), u"ONE"_s);

    if (how == u"in place"_s || how == u"time put back"_s) {
        writeFile(fileWith("TWO"));
        if (how == u"time put back"_s) {
            // Putting back the access and modification times makes the rewritten file look
            // unchanged to a check of size and modification time alone.
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), times, 0), 0);
        }
    } else if (how == u"replaced"_s) {
        // QSaveFile writes a new file and renames it over the old one, so the path gets a new
        // inode.
        QSaveFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileWith("TWO"));
        QVERIFY(file.commit());
    } else if (how == u"removed"_s) {
        QVERIFY(QFile::remove(path()));
    } else {
        // The change made through SaveRegValue must also reach the kept copy, not only the file.
        SaveRegValue(u"VWYXVOKA"_s, u"VW2A"_s, u"TWO"_s);
    }
    QCOMPARE(GetRegValue(u"VWYXVOKA"_s, u"VW2A"_s), expected);
}

void SettingsStoreTest::settingsStore_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("program folder") << u"/opt/voka"_s << u"YHYC"_s << u"ABCDEFGHIJK9"_s;
    QTest::newRow("names without case") << u"/OPT/VOKA"_s << u"yhyc"_s << u"ABCDEFGHIJK9"_s;
    QTest::newRow("other folder") << u"/opt/other"_s << u"YHYC"_s << QString();
    // The section must match the folder as a whole; a folder inside it is not a match.
    QTest::newRow("folder inside it") << u"/opt/voka/bin"_s << u"YHYC"_s << QString();
    QTest::newRow("missing key") << u"/opt/voka"_s << u"OTHER"_s << QString();
}

void SettingsStoreTest::settingsStore() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // One section in the older store's form, keyed by "/opt/voka", and a machine section with the
    // same name. readSettingsStore must read only the first, so OTHER stays empty.
    writeFile(withLineEnds(
        {"Windows Registry Editor Version 5.00", "",
         "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\vozevo\\/opt/voka]",
         "\"YHYC\"=\"ABCDEFGHIJK9\"", "", machine + "/opt/voka]", "\"OTHER\"=\"machine value\""},
        "\r\n"));
    QCOMPARE(readSettingsStore(section, key), expected);
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
