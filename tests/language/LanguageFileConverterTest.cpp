// voka-langgen's converter: what it writes for a good source, and that a bad one fails the
// build with the file, line and character named instead of shipping a garbled caption.

#include "LanguageFileConverter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// 95 characters of two bytes each in both code pages: 190 bytes, the most a value may take.
QByteArray longestValue() {
    // In UTF-8 the character takes three bytes, so this source value is 285 bytes long but
    // converts to 95 × 2 = 190 bytes.
    QByteArray text;
    for (int i = 0; i < 95; ++i)
        text += "字";
    return text;
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one read
// alike; toolExitStatus checks existence separately for that reason.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reports success only when the file opens and every byte is written; a short write counts as a
// failure.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class LanguageFileConverterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void convertsToTheCodePage_data();
    void convertsToTheCodePage();
    void refusesABadSource_data();
    void refusesABadSource();
    void toolExitStatus_data();
    void toolExitStatus();

private:
    // Lives as long as the test object, so the directory exported in initTestCase stays in place
    // for every test function.
    QTemporaryDir m_home;
};

// Runs once before any test function; a failure here makes QTest skip every test. VOKA_HOME then
// names the empty temporary directory, and the tool started later through QProcess inherits this
// environment by default.
void LanguageFileConverterTest::initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("VOKA_HOME", QFile::encodeName(m_home.path()));
}

// Each row gives a codec name, a UTF-8 source and the exact bytes expected; output lines end in
// CRLF even where the source uses LF.
void LanguageFileConverterTest::convertsToTheCodePage_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("expected");

    // The same source text gives different bytes for each codec, so these rows show the named code
    // page is the one used.
    QTest::newRow("Big5 text") << "Big5"_ba
                               << "[A]\n1=中文\n"_ba
                               << "[A]\r\n1=\xA4\xA4\xA4\xE5\r\n"_ba;
    QTest::newRow("GBK text") << "GBK"_ba
                              << "[A]\n1=中文\n"_ba
                              << "[A]\r\n1=\xD6\xD0\xCE\xC4\r\n"_ba;
    // Full-width punctuation the texts use, each a double-byte code of its own code page.
    QTest::newRow("Big5 full-width percent") << "Big5"_ba
                                             << "[A]\n1=％\n"_ba
                                             << "[A]\r\n1=\xA2\x48\r\n"_ba;
    QTest::newRow("GBK full-width percent") << "GBK"_ba
                                            << "[A]\n1=％\n"_ba
                                            << "[A]\r\n1=\xA3\xA5\r\n"_ba;
    // The byte order mark, the ';' and '#' comment lines and the blank lines vanish, and the
    // blanks around key and value are trimmed: " 1 =  ok  " becomes "1=ok".
    QTest::newRow("byte order mark, CRLF, comments and blanks dropped")
        << "Big5"_ba
        << "\xEF\xBB\xBF; note\r\n\r\n[A]\r\n# another\r\n 1 =  ok  \r\n"_ba
        << "[A]\r\n1=ok\r\n"_ba;
    // A blank CRLF line separates the sections, and the last value gets a CRLF even though the
    // source ends without a newline.
    QTest::newRow("sections apart by a blank line") << "Big5"_ba
                                                    << "[A]\n1=a\n[B]\n1=b"_ba
                                                    << "[A]\r\n1=a\r\n\r\n[B]\r\n1=b\r\n"_ba;
    // Only the first '=' splits key from value, so "1=a=b" keeps the value "a=b".
    QTest::newRow("equals sign inside a value") << "Big5"_ba
                                                << "[A]\n1=a=b\n"_ba
                                                << "[A]\r\n1=a=b\r\n"_ba;
    // Both occurrences are replaced by the value that define() gives in convertsToTheCodePage.
    QTest::newRow("placeholder") << "Big5"_ba
                                 << "[A]\n1=v@VERSION@ (@VERSION@)\n"_ba
                                 << "[A]\r\n1=v1.2.3 (1.2.3)\r\n"_ba;
    // A lone '@' without a closing one is not a placeholder and passes through unchanged.
    QTest::newRow("address is not a placeholder") << "Big5"_ba
                                                  << "[A]\n1=support@example.com\n"_ba
                                                  << "[A]\r\n1=support@example.com\r\n"_ba;

    // 95 two-byte pairs make 190 bytes, equal to the limit given to the converter, so this row is
    // accepted; the refusal rows add one byte to the same value.
    QByteArray longest;
    for (int i = 0; i < 95; ++i)
        longest += "\xA6\x72"; // 字 in Big5
    QTest::newRow("value of exactly the limit")
        << "Big5"_ba << QByteArray("[A]\n1=" + longestValue() + '\n')
        << QByteArray("[A]\r\n1=" + longest + "\r\n");
}

void LanguageFileConverterTest::convertsToTheCodePage() {
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, expected);

    // The limit of 190 matches the --max-value-bytes given to the tool and the length of the
    // longestValue rows.
    LanguageFileConverter converter(codec, 190);
    QVERIFY(converter.isValid());
    converter.define(u"VERSION"_s, u"1.2.3"_s);
    const LanguageFileResult result = converter.convert(source, u"x.ini"_s);
    // On failure, every error is printed one per line, so a broken row shows why it was refused.
    QVERIFY2(result.ok(), qPrintable(result.errors.join(u'\n')));
    QCOMPARE(result.bytes, expected);
}

void LanguageFileConverterTest::refusesABadSource_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("expectedFragments");

    QTest::newRow("emoji") << "Big5"_ba
                           << "[A]\n1=ok\n2=hi 😀\n"_ba
                           << QStringList{u"x.ini:3:"_s, u"'😀'"_s, u"U+1F600"_s, u"Big5"_s};
    // A Simplified character slipped into the Traditional file.
    QTest::newRow("Simplified character in Big5")
        << "Big5"_ba
        << "[A]\n1=简讯\n"_ba << QStringList{u"x.ini:2:"_s, u"'简'"_s, u"U+7B80"_s};
    QTest::newRow("Hangul in GBK")
        << "GBK"_ba
        << "[A]\n1=한\n"_ba << QStringList{u"x.ini:2:"_s, u"'한'"_s, u"GBK"_s};
    // 190 bytes from longestValue plus one for "x" make 191, which the message must name next to
    // the limit of 190.
    QTest::newRow("one byte over the limit")
        << "Big5"_ba << QByteArray("[A]\n1=" + longestValue() + "x\n")
        << QStringList{u"x.ini:2:"_s, u"191 bytes"_s, u"190"_s};
    QTest::newRow("tab inside a value")
        << "Big5"_ba
        << "[A]\n1=a\tb\n"_ba << QStringList{u"x.ini:2:"_s, u"U+0009"_s};
    QTest::newRow("key twice") << "Big5"_ba
                               << "[A]\n1=a\n1=b\n"_ba
                               << QStringList{u"x.ini:3:"_s, u"key 1"_s, u"second time"_s};
    // A repeated section is reported at the line of its second header.
    QTest::newRow("section twice")
        << "Big5"_ba
        << "[A]\n1=a\n[A]\n2=b\n"_ba << QStringList{u"x.ini:3:"_s, u"[A]"_s};
    QTest::newRow("key before any section")
        << "Big5"_ba
        << "1=a\n[A]\n"_ba << QStringList{u"x.ini:1:"_s, u"before any section"_s};
    QTest::newRow("line without equals sign")
        << "Big5"_ba
        << "[A]\ntext\n"_ba << QStringList{u"x.ini:2:"_s, u"key=value"_s};
    QTest::newRow("unclosed section header")
        << "Big5"_ba
        << "[A\n"_ba << QStringList{u"x.ini:1:"_s, u"[name]"_s};
    QTest::newRow("undefined placeholder")
        << "Big5"_ba
        << "[A]\n1=v@VERSON@\n"_ba << QStringList{u"x.ini:2:"_s, u"@VERSON@"_s};
    QTest::newRow("not UTF-8") << "Big5"_ba
                               << "[A]\n1=\xA4\xA4\n"_ba << QStringList{u"x.ini:2:"_s, u"UTF-8"_s};
}

void LanguageFileConverterTest::refusesABadSource() {
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, source);
    QFETCH(QStringList, expectedFragments);

    // isValid is not checked here, so each row relies on its codec name being accepted as in
    // convertsToTheCodePage.
    LanguageFileConverter converter(codec, 190);
    converter.define(u"VERSION"_s, u"1.2.3"_s);
    const LanguageFileResult result = converter.convert(source, u"x.ini"_s);
    QVERIFY(!result.ok());
    // A refused source yields no bytes at all, not a partial conversion.
    QVERIFY(result.bytes.isEmpty());
    const QString errors = result.errors.join(u'\n');
    // Each fragment is checked on its own, and the failure message names the missing one along
    // with the full error text.
    for (const QString &fragment : expectedFragments)
        QVERIFY2(errors.contains(fragment),
                 qPrintable(u"missing \"" + fragment + u"\" in: " + errors));
}

// Runs the built tool as a separate process; an empty expectedOutput means the output file must
// not exist, and an empty expectedMessage means stderr is not checked.
void LanguageFileConverterTest::toolExitStatus_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QByteArray>("expectedOutput");
    QTest::addColumn<QString>("expectedMessage");

    // The good source must produce the same bytes as the in-process Big5 row and replace the stale
    // content.
    QTest::newRow("good source") << "[A]\n1=中文\n"_ba << 0 << "[A]\r\n1=\xA4\xA4\xA4\xE5\r\n"_ba
                                 << QString();
    // The stale file from an earlier build must go, or the next build would not notice.
    QTest::newRow("bad source") << "[A]\n1=ok\n2=简\n"_ba << 1 << QByteArray()
                                << u"src.ini:3: [A] key 2: the character '简' (U+7B80)"_s;
}

void LanguageFileConverterTest::toolExitStatus() {
    QFETCH(QByteArray, source);
    QFETCH(int, expectedStatus);
    QFETCH(QByteArray, expectedOutput);
    QFETCH(QString, expectedMessage);

    // Each row gets a directory of its own, so one row's output file cannot affect the next.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sourcePath = dir.filePath(u"src.ini"_s);
    const QString outputPath = dir.filePath(u"out.INI"_s);
    QVERIFY(writeFile(sourcePath, source));
    // Pre-filling the output shows whether the tool overwrites the file on success and removes it
    // on failure.
    QVERIFY(writeFile(outputPath, "stale"_ba));

    QProcess tool;
    // VOKA_LANGGEN_EXE expands to a string literal naming the executable; the source and output
    // paths follow the options as positional arguments.
    tool.start(
        QStringLiteral(VOKA_LANGGEN_EXE),
        {u"--encoding"_s, u"Big5"_s, u"--max-value-bytes"_s, u"190"_s, sourcePath, outputPath});
    // Returns false if the tool fails to start or runs past 30 seconds, so the test fails instead
    // of hanging.
    QVERIFY(tool.waitForFinished(30000));
    // A normal exit rules out a crash, so the exit code compared next is meaningful.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    const QString messages = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(tool.exitCode() == expectedStatus, qPrintable(messages));
    // readAll alone cannot tell a missing file from an empty one, so existence is checked first;
    // for the bad source, the stale file must be gone.
    QCOMPARE(QFile::exists(outputPath), !expectedOutput.isEmpty());
    QCOMPARE(readAll(outputPath), expectedOutput);
    // This is a substring match, so the message may carry more text before or after the expected
    // one.
    if (!expectedMessage.isEmpty())
        QVERIFY2(messages.contains(expectedMessage), qPrintable(messages));
}

// Creates a QCoreApplication with no GUI and runs every private slot as a test.
QTEST_GUILESS_MAIN(LanguageFileConverterTest)
#include "LanguageFileConverterTest.moc"
