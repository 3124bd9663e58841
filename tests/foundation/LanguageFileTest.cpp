// The language file reader: texts by section and key from an INI file in the edition's code page.

#include "LanguageFile.h"
#include "SharedValues.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Code page names for QStringEncoder: GB2 uses GBK and any other edition Big5.
const char *codePageOf(const QString &edition) {
    return edition == u"GB2" ? "GBK" : "Big5";
}

QByteArray encoded(const QString &text, const QString &edition) {
    // A character the code page cannot hold stops the whole run, so no fixture is written with
    // substituted bytes.
    QStringEncoder encoder(codePageOf(edition), QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        qFatal("fixture text cannot be written in %s", codePageOf(edition));
    return bytes;
}

// Line ends differ by edition so both kinds are read.
QByteArray lineEndOf(const QString &edition) {
    return edition == u"GB2" ? "\n" : "\r\n";
}

// A Chinese text of the edition, and a character of it whose encoding takes two bytes.
QString wordOf(const QString &edition) {
    return edition == u"GB2" ? u"发送简讯"_s : u"發送簡訊"_s;
}
QString wideCharOf(const QString &edition) {
    // Big5 "功" is A5 5C: its second byte is an ASCII backslash.
    return edition == u"GB2" ? u"简"_s : u"功"_s;
}

// Captures what is written to the process's standard error while it lives.
class StderrCapture {
public:
    // If the temporary file cannot be opened nothing is redirected and text() gives an empty
    // result. Otherwise stderr is flushed first so output buffered earlier goes to the real
    // stream, the real descriptor is kept in m_saved, and descriptor 2 is pointed at the file.
    StderrCapture() {
        if (!m_file.open())
            return;
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    // Ends the capture before reading so later output is not caught, then reads from the start,
    // since writes through descriptor 2 moved the shared file position to the end.
    QByteArray text() {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    // Flushes stderr into the file before putting the saved descriptor back; resetting m_saved to
    // -1 makes a second call, as from the destructor after text(), do nothing.
    void restore() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    // Holds -1 while nothing is redirected.
    int m_saved = -1;
};

} // namespace

class LanguageFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void readString_data();
    void readString();
    void cutToTheBuffer_data();
    void cutToTheBuffer();
    void uvagTable();
    void missingFile();
    void changedFileIsReadAgain();
    void wrongCodePage();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    QString writeIni(const QString &name, const QString &edition, const QStringList &lines);

    // Replaced by each init, which deletes the previous test's directory and its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void LanguageFileTest::init() {
    // Clearing the cache first means no test is answered with texts read by an earlier one.
    language::clearCache();
    resetShared();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // VOKA_HOME is set to the new directory's path in the file system's 8-bit encoding.
    qputenv("VOKA_HOME", QFile::encodeName(m_dir->path()));
}

QString LanguageFileTest::writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // A short write counts as a failure too, and qFatal stops the whole run rather than leaving a
    // partial fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

QString LanguageFileTest::writeIni(const QString &name, const QString &edition,
                                   const QStringList &lines) {
    QByteArray bytes;
    // Each line is written in the edition's code page and ends with that edition's line end, so
    // BIG5 fixtures use CR LF and GB2 ones LF.
    for (const QString &line : lines)
        bytes += encoded(line, edition) + lineEndOf(edition);
    return writeFile(name, bytes);
}

void LanguageFileTest::readString_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    for (const QString &edition : {u"BIG5"_s, u"GB2"_s}) {
        const QByteArray e = edition.toLatin1();
        const QString word = wordOf(edition);
        // Row names carry the edition, as in BIG5, plain, and every row begins with the edition
        // column.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", e.constData(), name) << edition;
        };
        // Keys 1 to 3 show blanks and tabs trimmed on both sides of key and value; key 4 loses its
        // surrounding quotes but keeps the blanks inside them, while key 5, with only an opening
        // quote, keeps that quote.
        row("plain") << u"5UA"_s << u"1"_s << word;
        row("trailing blanks") << u"5UA"_s << u"2"_s << word;
        row("blanks around key and value") << u"5UA"_s << u"3"_s << word;
        row("surrounding quotes") << u"5UA"_s << u"4"_s << u"  "_s + word + u"  "_s;
        row("a leading quote only") << u"5UA"_s << u"5"_s << u"\""_s + word;
        row("empty quotes") << u"5UA"_s << u"6"_s << QString();
        // The value starts after the first equals sign, and of the two lines with key 8 the
        // earlier one is returned.
        row("equals sign in the value") << u"5UA"_s << u"7"_s << u"a=b"_s;
        row("first of a duplicate key") << u"5UA"_s << u"8"_s << u"first"_s;
        // Section 5ua finds [5UA] and key title finds TITLE, so neither name depends on case.
        row("section and key without case") << u"5ua"_s << u"title"_s << word;
        row("empty value") << u"5UA"_s << u"9"_s << QString();
        row("missing key") << u"5UA"_s << u"99"_s << QString();
        // Key 40 exists only after [RGGA], so a section ends at the next header; a key behind a
        // semicolon is commented out, and a missing key, section or value all read as empty.
        row("key of a later section") << u"5UA"_s << u"40"_s << QString();
        row("key of that later section") << u"RGGA"_s << u"40"_s << u"later"_s;
        row("commented out") << u"5UA"_s << u"10"_s << QString();
        row("missing section") << u"NOPE"_s << u"1"_s << QString();
    }
}

void LanguageFileTest::readString() {
    QFETCH(QString, edition);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const QString word = wordOf(edition);
    // The file opens with a comment line before any section, and an empty line separates the two
    // sections.
    const QString path = writeIni(u"voka_font.INI"_s, edition,
                                  {u"; texts of the main window"_s, u"[5UA]"_s, u"1="_s + word,
                                   u"2="_s + word + u"   \t "_s, u"  3  =   "_s + word + u"  "_s,
                                   u"4=\"  "_s + word + u"  \""_s, u"5=\""_s + word, u"6=\"\""_s,
                                   u"7=a=b"_s, u"8=first"_s, u"8=second"_s, u"TITLE="_s + word,
                                   u"9="_s, u";10=commented"_s, u""_s, u"[RGGA]"_s, u"40=later"_s});
    QCOMPARE(language::readString(section, key, path, edition), expected);
}

void LanguageFileTest::cutToTheBuffer_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    for (const QString &edition : {u"BIG5"_s, u"GB2"_s}) {
        const QByteArray e = edition.toLatin1();
        const QString wide = wideCharOf(edition);
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", e.constData(), name) << edition;
        };
        // A value keeps at most 199 bytes in the edition's code page. With a two-byte character,
        // 100 of them are 200 bytes and drop to 99; one letter plus 100 drops to one plus 99, 199
        // bytes; 198 letters leave no room for it, while 197 letters plus one make exactly 199.
        row("199 bytes stay") << QString(199, u'a') << QString(199, u'a');
        row("200 bytes lose one") << QString(200, u'a') << QString(199, u'a');
        row("long text") << QString(500, u'a') << QString(199, u'a');
        row("double-byte text ends on a whole character")
            << wide.repeated(100) << wide.repeated(99);
        row("one byte, then double-byte characters")
            << u"a"_s + wide.repeated(100) << u"a"_s + wide.repeated(99);
        row("a character that would be split is left out")
            << QString(198, u'a') + wide << QString(198, u'a');
        row("a character that fits") << QString(197, u'a') + wide << QString(197, u'a') + wide;
        // The quotes are removed before counting, so all 199 letters inside them stay.
        row("quotes are not counted")
            << u"\""_s + QString(199, u'a') + u"\""_s << QString(199, u'a');
    }
}

void LanguageFileTest::cutToTheBuffer() {
    QFETCH(QString, edition);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    const QString path = writeIni(u"long.INI"_s, edition, {u"[ABOUT]"_s, u"1="_s + value});
    const QString text = language::readString(u"ABOUT"_s, u"1"_s, path, edition);
    QCOMPARE(text, expected);
    // Encoding the result again checks the byte limit in both code pages.
    QVERIFY(encoded(text, edition).size() <= 199);
}

void LanguageFileTest::uvagTable() {
    for (const QString &edition : {u"BIG5"_s, u"GB2"_s}) {
        language::clearCache();
        const QString word = wordOf(edition);
        QByteArray bytes;
        // Lines are built from raw bytes so NUL bytes can be placed inside values.
        const auto line = [&](const QByteArray &raw) { bytes += raw + lineEndOf(edition); };
        line("[AAGB]");
        line("1=" + encoded(word, edition));
        line("2=" + encoded(word, edition) + "    ");
        line("3=" + encoded(word, edition) + '\0');
        line("4=" + encoded(word, edition) + QByteArray("\0   ", 4));
        line(QByteArray("5=\0", 3));
        line("6=\"   " + encoded(word, edition) + "   \"");
        line("15=  another copy runs  ");
        line("16=beyond the last key");
        // uvag takes its file and edition from the shared values, so both are set before the call.
        shared().gIniPath = writeFile(u"voka_font_"_s + edition + u".INI"_s, bytes);
        shared().gEdition = edition;

        // The table is indexed by key number from 0 to the given 15, so it has 16 entries and key
        // 16 falls outside it; key 0 stays empty, a NUL byte ends a value so key 5 is empty, and
        // blanks after a NUL are not kept.
        const QStringList table = language::uvag(u"AAGB"_s, 15);
        QStringList expected(16);
        expected[1] = word;
        expected[2] = word;
        expected[3] = word;
        expected[4] = word;
        // Unlike readString, the quoted value of key 6 comes back without the blanks inside the
        // quotes.
        expected[6] = word;
        expected[15] = u"another copy runs"_s;
        QCOMPARE(table, expected);
    }
}

void LanguageFileTest::missingFile() {
    const QString path = m_dir->filePath(u"voka_font_1028.INI"_s);
    // A missing file reads as empty, and uvag then gives 75 empty entries, one for each key from 0
    // to 74.
    QCOMPARE(language::readString(u"5UA"_s, u"1"_s, path, u"BIG5"_s), QString());

    shared().gIniPath = path;
    shared().gEdition = u"BIG5"_s;
    QCOMPARE(language::uvag(u"5UA"_s, 74), QStringList(75));

    // The file that appears later is read then.
    writeIni(u"voka_font_1028.INI"_s, u"BIG5"_s, {u"[5UA]"_s, u"1=here now"_s});
    QCOMPARE(language::readString(u"5UA"_s, u"1"_s, path, u"BIG5"_s), u"here now"_s);
}

void LanguageFileTest::changedFileIsReadAgain() {
    // The same size and only the time to tell the versions apart, then the same time and a
    // different size.
    const QString path = writeIni(u"voka_font_1028.INI"_s, u"BIG5"_s, {u"[5UA]"_s, u"1=first"_s});
    // Access and modification time are both set to one whole second; first and later have the same
    // length, so only the time can show the change.
    const timespec first[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), first, 0), 0);
    QCOMPARE(language::readString(u"5UA"_s, u"1"_s, path, u"BIG5"_s), u"first"_s);

    writeIni(u"voka_font_1028.INI"_s, u"BIG5"_s, {u"[5UA]"_s, u"1=later"_s});
    // A change of 500 nanoseconds must be enough to read the file again.
    const timespec later[2] = {{1'600'000'000, 500}, {1'600'000'000, 500}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
    QCOMPARE(language::readString(u"5UA"_s, u"1"_s, path, u"BIG5"_s), u"later"_s);

    writeIni(u"voka_font_1028.INI"_s, u"BIG5"_s, {u"[5UA]"_s, u"1=longer"_s});
    // The same time as before with a longer text: the size alone must cause the new read.
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
    QCOMPARE(language::readString(u"5UA"_s, u"1"_s, path, u"BIG5"_s), u"longer"_s);
}

void LanguageFileTest::wrongCodePage() {
    // The simplified edition's file read by the traditional edition. Both code pages use two
    // bytes per character, so only codes that Big5 leaves undefined can tell: "软" is C8 ED in
    // GBK, a code without a character in Big5.
    const QString text = u"软件已经在运行"_s;
    const QString path =
        writeIni(u"voka_font_2052.INI"_s, u"GB2"_s, {u"[AAGB]"_s, u"15="_s + text});

    // Captures the warning readString writes to standard error when the bytes do not decode.
    StderrCapture capture;
    QCOMPARE(language::readString(u"AAGB"_s, u"15"_s, path, u"BIG5"_s), QString());
    const QByteArray warning = capture.text();
    // The warning must name the file, its path compared in the file system's 8-bit encoding.
    QVERIFY2(warning.contains(QFile::encodeName(path)), warning.constData());

    // Cleared so the read under GB2 decodes the file afresh.
    language::clearCache();
    QCOMPARE(language::readString(u"AAGB"_s, u"15"_s, path, u"GB2"_s), text);
}

QTEST_GUILESS_MAIN(LanguageFileTest)
#include "LanguageFileTest.moc"
