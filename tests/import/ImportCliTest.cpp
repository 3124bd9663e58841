// voka-cli import as a real process: each file kind, the options, and the errors.

#include "ImportFixtures.h"

#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the built command-line program as a child process, once per data row. All rows use fixture
// files written once into a shared temporary folder.
class ImportCliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void import_data();
    void import();

private:
    // Lives for the whole test object. initTestCase fills it, and import sets it as the child's
    // working directory, so the rows name files by their bare names.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void ImportCliTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The third line holds "Lee 912345678" and then ",x". The comma ends the field, "x" alone
    // gives no recipient, and 912345678 comes out as 0912345678 in the "text" row.
    QVERIFY(fixtures::writeFile(
        path(u"list.txt"_s), u"陳大文 0912345678\r\n0212345678\r\nLee 912345678,x\r\n"_s.toUtf8()));
    QVERIFY(QFile::copy(fixtures::dataFile(u"recipients.xls"_s), path(u"book.xls"_s)));
    // The Mobile column holds a number cell and the Other column holds text. The "xlsx columns
    // given" row picks Other and Name by option, so the automatic column choice is not used.
    QVERIFY(fixtures::writeXlsx(path(u"book.xlsx"_s),
                                {{u"Sheet 1"_s,
                                  {{u"Name"_s, u"Mobile"_s, u"Other"_s},
                                   {u"Amy, Lee"_s, 912345678.0, u"0922000000"_s},
                                   {u"Bob \"B\""_s, u"0933000000"_s, u"0944000000"_s}}}}));
    // In the file's order Zoe comes first; the contacts window and the import list by name.
    QVERIFY(fixtures::writeFile(path(u"people.vcf"_s),
                                "BEGIN:VCARD\nVERSION:3.0\nFN:Zoe\nTEL;TYPE=CELL:0922000000\n"
                                "END:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:amy\n"
                                "TEL;TYPE=CELL:912345678\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\n"
                                "FN:NoMobile\nTEL;TYPE=HOME:0212345678\nEND:VCARD\n"
                                "BEGIN:VCARD\nVERSION:3.0\nFN:Bob\nTEL;TYPE=CELL:0933000000\n"
                                "END:VCARD\n"));
    // Markup saved under an .xls name. The row that reads it expects exit code 1 and the file name
    // on stderr.
    QVERIFY(fixtures::writeFile(path(u"page.xls"_s), "<html></html>"));
    QVERIFY(QFile::copy(fixtures::dataFile(u"damaged-row-count.xls"_s), path(u"rows.xls"_s)));
    QVERIFY(QFile::copy(fixtures::dataFile(u"freexl-open-oom.xls"_s), path(u"hungry.xls"_s)));
    // The GBK and Big5 files exercise the code page that follows the message language: zh_CN reads
    // GBK and zh_TW reads Big5.
    QStringEncoder gbk("GBK");
    QVERIFY(fixtures::writeFile(path(u"gbk.txt"_s), gbk.encode(u"陈大文 912345678\n"_s)));
    QVERIFY(fixtures::writeFile(path(u"nocolumn.csv"_s), "a,b\n1,2\n"));
    // Of the three lines, only "王\t0922333444" gives a recipient. The other two are counted in the
    // stderr warning that the "tabs" row expects.
    QVERIFY(fixtures::writeFile(path(u"tabs.txt"_s),
                                u"王\t0922333444\n0912345678\t李\n名字\n"_s.toUtf8()));
    // The Notes field of Amy's record is quoted and holds a CR LF and a comma. The CSV reader must
    // keep it as one field so the Mobile column still lines up.
    QVERIFY(
        fixtures::writeFile(path(u"notes.csv"_s),
                            "\"Name\",\"Notes\",\"Mobile\"\r\n\"Amy\",\"new number,\r\n0933444555 "
                            "from May\",\"0912345678\"\r\n\"Bob\",\"\",\"0922333444\"\r\n"));
    QStringEncoder big5("Big5");
    QVERIFY(fixtures::writeFile(path(u"big5.txt"_s),
                                big5.encode(u"陳大文 912345678\n王小明 0922333444\n"_s)));
}

void ImportCliTest::import_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // a part of stderr

    const QString tw = u"zh_TW.UTF-8"_s;
    // Output is one "number,name" line per recipient. An empty name still leaves the comma, as in
    // "0212345678,".
    QTest::newRow("text") << QStringList{u"list.txt"_s} << tw << 0
                          << u"0912345678,陳大文\n0212345678,\n0912345678,Lee\n"_s << QString();
    QTest::newRow("text with tabs between the columns")
        << QStringList{u"tabs.txt"_s} << tw << 0 << u"0922333444,王\n"_s
        << u"tabs.txt：有 2 行沒有行動電話號碼"_s;
    QTest::newRow("csv, a note over two lines")
        << QStringList{u"notes.csv"_s} << tw << 0 << u"0912345678,Amy\n0922333444,Bob\n"_s
        << QString();
    QTest::newRow("xls first sheet, automatic columns")
        << QStringList{u"book.xls"_s} << tw << 0
        << u"0912345678,陳大文\n0922333444,李小明\n12345678,Eight\n886912345678,Country\n"
           "0933444555,Blank\n0912.5,Fraction\n0987654321,張三\n0955666777,\n0911222333,最後\n"_s
        << QString();
    QTest::newRow("xls sheet with a blank")
        << QStringList{u"book.xls"_s, u"--sheet"_s, u"My Sheet"_s} << tw << 0
        << u"0912000001,甲\n0912000002,乙\n"_s << QString();
    // Names holding a comma or a quote are quoted on output, with inner quotes doubled: Bob "B"
    // becomes "Bob ""B""".
    QTest::newRow("xlsx columns given, CSV quoting")
        << QStringList{u"book.xlsx"_s, u"--number-column"_s, u"Other"_s, u"--name-column"_s,
                       u"Name"_s}
        << tw << 0 << u"0922000000,\"Amy, Lee\"\n0944000000,\"Bob \"\"B\"\"\"\n"_s << QString();
    // The output follows the name order, ignoring case (amy, Bob, Zoe), not the card order.
    // NoMobile has only a home number and gives no line.
    QTest::newRow("contacts file")
        << QStringList{u"people.vcf"_s} << tw << 0
        << u"0912345678,amy\n0933000000,Bob\n0922000000,Zoe\n"_s << QString();
    // The rows show the exit codes: 0 for success (warnings included), 1 for a file that cannot be
    // read, and 2 for a usage fault such as an unknown extension, --sheet on a text file or no
    // file at all.
    QTest::newRow("xls that is a web page")
        << QStringList{u"page.xls"_s} << tw << 1 << QString() << u"page.xls"_s;
    // Damaged records make "My Sheet" claim 130,813,371 rows of no column.
    QTest::newRow("xls sheet claiming millions of rows")
        << QStringList{u"rows.xls"_s, u"--sheet"_s, u"My Sheet"_s} << tw << 1 << QString()
        << u"檔案已損毀或不完整"_s;
    // Reading it asks for more than 2 GB: the reader program beside voka-cli refuses it.
    QTest::newRow("xls whose reading asks for gigabytes")
        << QStringList{u"hungry.xls"_s} << tw << 1 << QString()
        << u"檔案過大，無法讀取： hungry.xls"_s;
    QTest::newRow("no number column")
        << QStringList{u"nocolumn.csv"_s} << tw << 1 << QString() << u"找不到行動電話欄位"_s;
    QTest::newRow("Simplified edition message")
        << QStringList{u"book.xls"_s, u"--sheet"_s, u"Nope"_s} << u"zh_CN.UTF-8"_s << 1 << QString()
        << u"文件中没有工作表“Nope”"_s;
    QTest::newRow("text in the Simplified code page")
        << QStringList{u"gbk.txt"_s} << u"zh_CN.UTF-8"_s << 0 << u"0912345678,陈大文\n"_s
        << QString();
    {
        // Read in the Simplified code page, the names come out wrong: said on stderr, the rows
        // printed all the same.
        QStringEncoder big5("Big5");
        QStringDecoder gbk("GBK");
        // Builds the expected names the way the program sees them: Big5 bytes decoded as GBK. The
        // row only requires that stderr mentions Big5, while the rows are still printed.
        const QString name1 = gbk.decode(big5.encode(u"陳大文"_s));
        const QString name2 = gbk.decode(big5.encode(u"王小明"_s));
        QTest::newRow("Big5 text in the Simplified edition")
            << QStringList{u"big5.txt"_s} << u"zh_CN.UTF-8"_s << 0
            << u"0912345678,%1\n0922333444,%2\n"_s.arg(name1, name2) << u"Big5"_s;
    }
    QTest::newRow("missing file") << QStringList{u"gone.txt"_s} << tw << 1 << QString()
                                  << u"gone.txt"_s;
    QTest::newRow("unknown kind") << QStringList{u"list.doc"_s} << tw << 2 << QString()
                                  << u"list.doc"_s;
    QTest::newRow("sheet for a text file") << QStringList{u"list.txt"_s, u"--sheet"_s, u"x"_s} << tw
                                           << 2 << QString() << u"只用於活頁簿"_s;
    QTest::newRow("no file") << QStringList{} << tw << 2 << QString() << u"需要一個 FILE"_s;
}

void ImportCliTest::import() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, lang);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Each row gets a fresh home folder through VOKA_HOME, so nothing stored by one run reaches
    // the next or comes from the user's own home.
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VOKA_HOME"_s, home.path());
    // Both LC_ALL and LANG are set, so the child's locale, and with it the message language and
    // the code page for text, follows the row's lang column.
    env.insert(u"LC_ALL"_s, lang);
    env.insert(u"LANG"_s, lang);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir.path());
    // VOKA_PROGRAM_DIR is a compile-time definition naming the build's program folder.
    process.start(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka-cli"_s,
                  QStringList{u"import"_s} + arguments);
    // A child that has not finished within 60 seconds fails the row instead of hanging the test.
    QVERIFY(process.waitForFinished(60000));
    const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(process.readAllStandardError());
    // The exit code is checked before the output, and stderr is printed on a mismatch, so a
    // failure shows the program's own message.
    QVERIFY2(process.exitCode() == exitCode, qPrintable(stdErr));
    QCOMPARE(stdOut, out);
    // An empty err always matches, so error-free rows skip this check. The next check then
    // requires stderr to be wholly empty for successful rows that expect no warning.
    QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    if (exitCode == 0 && err.isEmpty())
        QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
}

QTEST_GUILESS_MAIN(ImportCliTest)
#include "ImportCliTest.moc"
