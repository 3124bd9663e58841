/*
 * Tests the import readers inside the test process. It covers the rule that turns one text field
 * into a recipient, the text and CSV readers across code pages and across the pieces they read a
 * file in, and workbooks opened through Workbook and SheetTable: .xls through a separate reader
 * program, and .xlsx and .csv directly. It also covers the automatic column choice, the contacts
 * readers for vCard and mail-program CSV files, and the reading of birthday texts. initTestCase
 * points ProgramFacts at the build's program folder so the .xls reader program can be found.
 * cleanup resets the reader program after each test, so a script installed by readerFaults or
 * cancelKillsReader never reaches a later test. The splitter tests feed every two-piece cut of
 * their input, to show that results do not depend on where a piece ends.
 */
#include "Contacts.h"
#include "CsvReader.h"
#include "ImportFixtures.h"
#include "ProgramFacts.h"
#include "TextFile.h"
#include "TextImport.h"
#include "Workbook.h"
#include "XlsProtocol.h"
#include "XlsWorkbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace import;

namespace {

// Recipients written "number|name" and joined by ";", so a table row shows them at a glance.
QString show(const QList<Recipient> &rows) {
    QStringList out;
    for (const Recipient &r : rows)
        out << r.number + u'|' + r.name;
    // An empty list gives an empty string, which the data rows use for "no recipients".
    return out.join(u';');
}

// Contacts written "name|mobile", with "|birthday" when one is kept and "|bad" when the file's
// birthday could not be.
QString show(const QList<Contact> &contacts) {
    QStringList out;
    for (const Contact &c : contacts) {
        QString line = c.fullName + u'|' + c.mobile;
        if (c.birthday.isValid())
            line += u'|' + c.birthday.toString(Qt::ISODate);
        if (c.badBirthday)
            line += u"|bad"_s;
        out << line;
    }
    return out.join(u';');
}

// Encodes a test text into the named code page, so the rows can hold Big5 or GBK bytes built from
// readable source text.
QByteArray encoded(const QString &text, const char *codePage) {
    QStringEncoder encoder(codePage);
    return encoder.encode(text);
}

// The texts of the import window that the automatic column choice reads (Traditional file).
QStringList fw20Texts() {
    // Makes 23 empty strings and fills only indexes 9 to 14, the ones the column choice reads. The
    // autoColumns_data row names such as "text 10" refer to these indexes.
    QStringList t(23);
    t[9] = u"姓名"_s;
    t[10] = u"行動電話"_s;
    t[11] = u"電話號碼"_s;
    t[12] = u"手機號碼"_s;
    t[13] = u"Mobile"_s;
    t[14] = u"Name"_s;
    return t;
}

// The first sheet of the kept .xls workbook, cell for cell, for the same table in other kinds.
QList<QList<QVariant>> namesSheet() {
    // The null QVariant is an empty cell: writeXlsx writes no cell for it and csvOf writes an
    // empty field.
    const QVariant none;
    return {
        {u"姓名"_s, u"行動電話"_s, u"備註"_s},
        {u"陳大文"_s, 912345678.0, u"numeric cell"_s},
        {u"李小明"_s, u"0922333444"_s, u"text cell"_s},
        {u"王五"_s, none, u"no number"_s},
        {u"Eight"_s, 12345678.0, u"eight digits"_s},
        {u"Country"_s, 886912345678.0, u"country code"_s},
        {u"  Blank  "_s, u" 933444555 "_s, u"blanks around"_s},
        {u"Fraction"_s, 912.5, u"fraction"_s},
        {u"張三"_s, u"0987654321"_s, none},
        {none, u"0955666777"_s, u"no name"_s},
        {u"最後"_s, 911222333.0, u"last"_s},
    };
}

// The expected rows of namesSheet, traced one by one. 王五 has no number and is dropped. 912345678
// and 911222333 gain a leading 0. 12345678 and 886912345678 keep their digits. " 933444555 " and "
// Blank  " are trimmed and the number gains a 0. 912.5 becomes "0912.5". The row without a name
// keeps an empty name.
const QString namesSheetRows =
    u"0912345678|陳大文;0922333444|李小明;12345678|Eight;886912345678|Country;0933444555|Blank;"
    "0912.5|Fraction;0987654321|張三;0955666777|;0911222333|最後"_s;

// Renders rows as CSV text in UTF-8. Doubles use 15 significant digits, so 912345678.0 prints as
// "912345678" and 912.5 as "912.5". A cell holding the separator or a quote is wrapped in quotes
// with its quotes doubled, and every record ends in CR LF.
QByteArray csvOf(const QList<QList<QVariant>> &rows, QChar separator) {
    QString text;
    for (const auto &row : rows) {
        QStringList cells;
        for (const QVariant &v : row) {
            QString cell = v.isNull() ? QString()
                           : v.typeId() == QMetaType::Double
                               ? QString::number(v.toDouble(), 'g', 15)
                               : v.toString();
            if (cell.contains(separator) || cell.contains(u'"'))
                cell = u'"' + cell.replace(u"\""_s, u"\"\""_s) + u'"';
            cells << cell;
        }
        text += cells.join(separator) + u"\r\n"_s;
    }
    return text.toUtf8();
}

} // namespace

class ImportReadersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void fieldRule_data();
    void fieldRule();
    void textFile_data();
    void textFile();
    void textPreview_data();
    void textPreview();
    void bytesReadAsText_data();
    void bytesReadAsText();
    void fieldSplitting_data();
    void fieldSplitting();
    void xlsSheets();
    void sheetPreview_data();
    void sheetPreview();
    void sameRowsInEveryKind_data();
    void sameRowsInEveryKind();
    void autoColumns_data();
    void autoColumns();
    void csvSplitting_data();
    void csvSplitting();
    void csvFile_data();
    void csvFile();
    void badFiles_data();
    void badFiles();
    void readerOnLibraryFaults_data();
    void readerOnLibraryFaults();
    void readerFaults_data();
    void readerFaults();
    void cancelKillsReader();
    void badPackages_data();
    void badPackages();
    void binaryText();
    void sparseSheetStaysSmall();
    void vCard_data();
    void vCard();
    void mailCsv_data();
    void mailCsv();
    void contactsOfPrograms_data();
    void contactsOfPrograms();
    void birthdayText_data();
    void birthdayText();
    void contactFields_data();
    void contactFields();
    void contactTransfer_data();
    void contactTransfer();
    void contactsSortedWithoutCase();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void ImportReadersTest::initTestCase() {
    // The .xls reader program is found in the program folder.
    ProgramFacts::override({QStringLiteral(VOKA_PROGRAM_DIR), u"voka"_s});
}

void ImportReadersTest::cleanup() {
    // Runs after every test function. The empty setting returns the .xls reader to the program
    // found through ProgramFacts.
    setXlsReaderProgram({});
}

void ImportReadersTest::fieldRule_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected"); // "number|name", or "" for no recipient

    // A name, a blank, then a number gives a recipient. A number followed by a name gives none.
    QTest::newRow("name blank number") << u"陳大文 0912345678"_s << u"0912345678|陳大文"_s;
    QTest::newRow("number only") << u"0912345678"_s << u"0912345678|"_s;
    QTest::newRow("number first") << u"0912345678 陳大文"_s << QString();
    QTest::newRow("name only") << u"陳大文"_s << QString();
    // Several numbers after the name stay together in one number, joined by a single blank. The
    // tab rows further on show tabs treated like blanks.
    QTest::newRow("several numbers")
        << u"Amy 0911111111 0922222222"_s << u"0911111111 0922222222|Amy"_s;
    // Fewer than 9 characters gives no recipient. A 9-digit number starting with 9 gains a leading
    // 0, while 123456789 is kept as it is.
    QTest::newRow("8 characters") << u"12345678"_s << QString();
    QTest::newRow("9 characters") << u"123456789"_s << u"123456789|"_s;
    QTest::newRow("9 digits from 9") << u"912345678"_s << u"0912345678|"_s;
    QTest::newRow("land line keeps its 0") << u"0212345678"_s << u"0212345678|"_s;
    QTest::newRow("blanks around") << u"  Amy   0912345678  "_s << u"0912345678|Amy"_s;
    // An all-zero number and a number with parentheses give no recipient. A leading plus sign is
    // kept.
    QTest::newRow("zero value") << u"Amy 000000000"_s << QString();
    QTest::newRow("parenthesis") << u"Amy (02)12345678"_s << QString();
    QTest::newRow("plus sign") << u"Amy +886912345678"_s << u"+886912345678|Amy"_s;
    QTest::newRow("tab between name and number") << u"王\t0922333444"_s << u"0922333444|王"_s;
    QTest::newRow("tabs and blanks around") << u"\t王 \t 0922333444\t"_s << u"0922333444|王"_s;
    QTest::newRow("tab after the number") << u"0912345678\t王"_s << QString();
    QTest::newRow("tab inside the number")
        << u"Amy\t0911111111\t0922222222"_s << u"0911111111 0922222222|Amy"_s;
    QTest::newRow("empty") << QString() << QString();
}

void ImportReadersTest::fieldRule() {
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const auto r = recipientOfField(field);
    // An empty expected string stands for "no recipient".
    QCOMPARE(r ? r->number + u'|' + r->name : QString(), expected);
}

void ImportReadersTest::textFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("expected");

    // The empty line and the blank-only line give nothing. The last line's 912345678 gains a 0, so
    // the Big5 and UTF rows expect the same three recipients.
    const QString lines = u"陳大文 0912345678\r\n0922333444\r\n\r\n   \r\n張三 912345678\r\n"_s;
    const QString rows = u"0912345678|陳大文;0922333444|;0912345678|張三"_s;
    // The edition names the code page used for bytes that are not UTF. The UTF-8 and BOM rows run
    // under either edition and give the same rows.
    QTest::newRow("Big5") << encoded(lines, "Big5") << u"BIG5"_s << rows;
    QTest::newRow("GBK") << encoded(u"陈大文 0912345678\n"_s, "GBK") << u"GB2"_s
                         << u"0912345678|陈大文"_s;
    QTest::newRow("UTF-8") << lines.toUtf8() << u"BIG5"_s << rows;
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + lines.toUtf8() << u"GB2"_s << rows;
    QTest::newRow("UTF-16 with BOM")
        << QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char *>(lines.utf16()), lines.size() * 2)
        << u"BIG5"_s << rows;
    // The comma makes "Amy" and "0912345678" separate fields. "Amy" alone gives nothing and the
    // number alone gives a recipient with no name.
    QTest::newRow("comma between") << "Amy,0912345678\n"_ba << u"BIG5"_s << u"0912345678|"_s;
    QTest::newRow("quoted commas")
        << "\"Lee, Amy 0912345678\",\"a,b 0922333444\"\n"_ba << u"BIG5"_s << u"0922333444|a,b"_s;
    // After a closing quote, the text up to the next comma ("xyz") is dropped, and the field after
    // the comma is still read.
    QTest::newRow("text after quote dropped") << "\"Amy 0912345678\"xyz,Bob 0922333444"_ba
                                              << u"BIG5"_s << u"0912345678|Amy;0922333444|Bob"_s;
    QTest::newRow("last line without end")
        << "Amy 0912345678"_ba << u"BIG5"_s << u"0912345678|Amy"_s;
    QTest::newRow("land line") << "0212345678\n"_ba << u"BIG5"_s << u"0212345678|"_s;
    QTest::newRow("lines of LF and CR")
        << "Amy 0912345678\rBob 0922333444\n"_ba << u"BIG5"_s << u"0912345678|Amy;0922333444|Bob"_s;
    // A field far longer than any recipient is skipped, and the fields after it still count.
    QTest::newRow("huge field") << QByteArray(3 << 20, 'x') + "\nAmy 0912345678\n"
                                << u"BIG5"_s << u"0912345678|Amy"_s;
    // The first line is ASCII for more than a piece of the file; the rest is UTF-8.
    // The first piece of the file ends in the middle of a Big5 character whose first byte could
    // start a UTF-8 sequence.
    QTest::newRow("Big5 character cut by the first piece")
        << QByteArray((1 << 20) - 2, ' ') + "\n" + encoded(u"謝大文 0912345678\n"_s, "Big5")
        << u"BIG5"_s << u"0912345678|謝大文"_s;
    // Two MiB of blanks come before the first non-ASCII byte. This shows the reader still takes
    // the file as UTF-8 when that byte appears only in a later piece.
    QTest::newRow("UTF-8 after a long ASCII start")
        << QByteArray(2 << 20, ' ') + "\n" + u"陳大文 0912345678\n"_s.toUtf8() << u"BIG5"_s
        << u"0912345678|陳大文"_s;
}

void ImportReadersTest::textFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, edition);
    QFETCH(QString, expected);
    const QString file = path(u"list.txt"_s);
    QVERIFY(fixtures::writeFile(file, bytes));
    ImportError error;
    // readAll returns no value on failure. Its error message, in the row's edition, is printed
    // when the check fails.
    const auto rows = TextImport(file, edition).readAll(&error);
    QVERIFY2(rows, qPrintable(error.message(edition)));
    QCOMPARE(show(*rows), expected);
}

void ImportReadersTest::textPreview_data() {
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("more");

    // The preview stops at 13 recipients and sets more only when a 14th exists: 13 fields give
    // more false, 14 give true.
    QTest::newRow("1 field") << 1 << 1 << false;
    QTest::newRow("13 fields") << 13 << 13 << false;
    QTest::newRow("14 fields") << 14 << 13 << true;
    QTest::newRow("100 fields") << 100 << 13 << true;
}

void ImportReadersTest::textPreview() {
    QFETCH(int, fields);
    QFETCH(int, rows);
    QFETCH(bool, more);
    QByteArray bytes;
    // Field i is "p<i> 0912000<100+i>". Even fields end in CR LF and odd fields in a comma, so the
    // count is the same whichever separator ends a field.
    for (int i = 0; i < fields; ++i)
        bytes += "p" + QByteArray::number(i) + " 0912000" + QByteArray::number(100 + i) +
                 (i % 2 ? "," : "\r\n");
    const QString file = path(u"preview.txt"_s);
    QVERIFY(fixtures::writeFile(file, bytes));
    const auto preview = TextImport(file, u"BIG5"_s).preview(nullptr);
    QVERIFY(preview);
    QCOMPARE(preview->rows.size(), rows);
    QCOMPARE(preview->more, more);
    QCOMPARE(preview->rows.first(), (Recipient{u"0912000100"_s, u"p0"_s}));
}

void ImportReadersTest::bytesReadAsText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QByteArray>("encoding");

    const QByteArray chen = encoded(u"陳"_s, "Big5");
    QTest::newRow("Big5 byte outside the code page")
        << chen + "\x80 0912345678\n" + encoded(u"王"_s, "Big5") + "\xFF 0922333444\n"
        << u"BIG5"_s << "Big5"_ba;
    QTest::newRow("Big5 lead byte before the blank")
        << "\xA4 0912345678\n"_ba << u"BIG5"_s << "Big5"_ba;
    QTest::newRow("Big5 lead byte before a comma")
        << "Amy\xA4,0912345678\nBob\xA4\r\n0922333444\n"_ba << u"BIG5"_s << "Big5"_ba;
    QTest::newRow("Big5 lead byte at the end")
        << "Amy 0912345678\n\xA4"_ba << u"BIG5"_s << "Big5"_ba;
    QTest::newRow("Big5 user-defined character")
        << "\xFA\x40\xFE\xFE 0912345678\n"_ba << u"BIG5"_s << "Big5"_ba;
    QTest::newRow("Big5 character after the digits")
        << encoded(u"陳 0912345678號\n"_s, "Big5") << u"BIG5"_s << "Big5"_ba;
    QTest::newRow("GBK single-byte euro and a lone lead byte")
        << "\x80" + encoded(u"陈 0912345678\n"_s, "GBK") + "\x81\nBob 0922333444" << u"GB2"_s
        << "GBK"_ba;
    // Fields of more bytes than the longest field has characters, and of more characters.
    QTest::newRow("Big5 name of 2,100 characters") << chen.repeated(2100) + " 0912345678\n"
                                                   << u"BIG5"_s << "Big5"_ba;
    QTest::newRow("Big5 name of 4,100 characters")
        << chen.repeated(4100) + " 0912345678\nAmy 0922333444\n"
        << u"BIG5"_s << "Big5"_ba;
    QTest::newRow("UTF-8 name of 1,400 characters")
        << u"陳"_s.repeated(1400).toUtf8() + " 0912345678\n"
        << u"BIG5"_s << "UTF-8"_ba;
}

// The reader splits the bytes of an 8-bit file and decodes only the names; what it gives must be
// what splitting the decoded text gives, whatever the bytes.
void ImportReadersTest::bytesReadAsText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, edition);
    QFETCH(QByteArray, encoding);
    // The expected result decodes the whole file in one pass. The stateless flag keeps a dangling
    // lead byte at the end from being held back as decoder state.
    QStringDecoder decoder(encoding.constData(), QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    QList<Recipient> expected;
    FieldSplitter splitter;
    // The sink returns true to keep the splitter going, and collects only the fields that give a
    // recipient.
    const auto sink = [&](QStringView field) {
        if (const auto r = recipientOfField(field))
            expected.append(*r);
        return true;
    };
    splitter.feed(text, sink);
    // finish passes on a last field that has no line end, as in "Big5 lead byte at the end".
    splitter.finish(sink);

    const QString file = path(u"bytes.txt"_s);
    QVERIFY(fixtures::writeFile(file, bytes));
    ImportError error;
    const auto rows = TextImport(file, edition).readAll(&error);
    QVERIFY2(rows, qPrintable(error.message(edition)));
    QCOMPARE(show(*rows), show(expected));
    // Also requires at least one recipient, so a reader and an expectation that both find nothing
    // cannot pass.
    QVERIFY(!rows->isEmpty());
}

void ImportReadersTest::fieldSplitting_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // fields joined by "|"

    QTest::newRow("CR LF lines") << "Amy 0912345678\r\nBob 0922333444\r\n"_ba
                                 << u"Amy 0912345678|Bob 0922333444"_s;
    // The fields grow from 1 to 9 bytes, so the separators fall at many different offsets in the
    // buffer.
    QTest::newRow("separators in every lane")
        << "a,bb,ccc,dddd,eeeee,ffffff,ggggggg,hhhhhhhh,iiiiiiiii\n"_ba
        << u"a|bb|ccc|dddd|eeeee|ffffff|ggggggg|hhhhhhhh|iiiiiiiii"_s;
    // Empty lines give no field at all. The expected "||x" has three fields, the last being x.
    QTest::newRow("empty lines and fields") << "\r\n\n,\r\r\n  ,x\n"_ba << u"||x"_s;
    // Unlike the CSV splitter, this splitter drops text after a closing quote: "zz" is lost.
    QTest::newRow("quoted, then text dropped") << "\"a,b\"zz,c\r\n"_ba << u"a,b|c"_s;
    QTest::newRow("no line end at the end")
        << "0123456789abcdefghij"_ba << u"0123456789abcdefghij"_s;
    QTest::newRow("high bytes") << "\xA4\x40\xA4\x41 0912,\xE9\x99\xB3\r\n"_ba
                                << u"\u00A4@\u00A4A 0912|\u00E9\u0099\u00B3"_s;
}

// The splitter of bytes gives the fields of the text, however the bytes come in pieces.
void ImportReadersTest::fieldSplitting() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QStringList fields;
    const auto sink = [&](QByteArrayView field) {
        fields << QString::fromLatin1(field);
        return true;
    };
    // Every cut from 0 to the full size is tried, including an empty first or second piece.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        fields.clear();
        ByteFieldSplitter splitter;
        QVERIFY(splitter.feed(QByteArrayView(bytes).first(cut), sink));
        QVERIFY(splitter.feed(QByteArrayView(bytes).sliced(cut), sink));
        QVERIFY(splitter.finish(sink));
        QCOMPARE(fields.join(u'|'), expected);
    }
}

void ImportReadersTest::xlsSheets() {
    ImportError error;
    const auto book = Workbook::open(fixtures::dataFile(u"recipients.xls"_s), u"BIG5"_s, &error);
    QVERIFY2(book, qPrintable(error.message(u"BIG5"_s)));
    // Sheet names come in workbook order, including the empty sheet.
    QCOMPARE(book->sheetNames(), (QStringList{u"名單"_s, u"Eleven"_s, u"My Sheet"_s, u"Empty"_s}));
    SheetTable table(*book);
    const auto info = table.info(u"名單"_s, &error);
    QVERIFY(info);
    QCOMPARE(info->fields, (QStringList{u"姓名"_s, u"行動電話"_s, u"備註"_s}));
    // The sheet has a header and 10 records. The header becomes the field list and is not counted.
    QCOMPARE(info->recordCount, 10);
    QCOMPARE(table.info(u"Empty"_s, &error)->recordCount, 0);
    QCOMPARE(table.info(u"Eleven"_s, &error)->recordCount, 11);
    // The ColumnChoice gives the number column first and the name column second. My Sheet's
    // columns differ from the first sheet's.
    const auto spaced = table.readAll(u"My Sheet"_s, {u"手機"_s, u"姓名"_s}, &error);
    QVERIFY(spaced);
    QCOMPARE(show(*spaced), u"0912000001|甲;0912000002|乙"_s);

    QVERIFY(!table.info(u"Missing"_s, &error));
    QCOMPARE(error.kind, ImportError::NoSuchSheet);
    // A number column that the sheet lacks fails with NoSuchColumn, and the missing name is kept
    // in error.detail.
    QVERIFY(!table.readAll(u"名單"_s, {u"電話"_s, {}}, &error));
    QCOMPARE(error.kind, ImportError::NoSuchColumn);
    QCOMPARE(error.detail, u"電話"_s);
}

void ImportReadersTest::sheetPreview_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("gap");

    // With up to 10 records, all of them are in first and gap is false. Beyond 10, first holds
    // records 1 to 5 and last the final 5. With 11 records, record 6 falls in the gap.
    QTest::newRow("10 records") << 10 << u"1,2,3,4,5,6,7,8,9,10"_s << QString() << false;
    QTest::newRow("11 records") << 11 << u"1,2,3,4,5"_s << u"7,8,9,10,11"_s << true;
    QTest::newRow("12 records") << 12 << u"1,2,3,4,5"_s << u"8,9,10,11,12"_s << true;
    QTest::newRow("3 records") << 3 << u"1,2,3"_s << QString() << false;
}

void ImportReadersTest::sheetPreview() {
    QFETCH(int, records);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(bool, gap);
    QList<QList<QVariant>> rows{{u"Name"_s, u"Mobile"_s}};
    for (int i = 1; i <= records; ++i)
        rows.append({QString::number(i), u"0911000%1"_s.arg(i, 3, 10, QChar(u'0'))});
    const QString file = path(u"preview.xlsx"_s);
    QVERIFY(fixtures::writeXlsx(file, {{u"Sheet1"_s, rows}}));
    const auto book = Workbook::open(file, u"BIG5"_s, nullptr);
    QVERIFY(book);
    const auto preview = SheetTable(*book).preview(u"Sheet1"_s, {u"Mobile"_s, u"Name"_s}, nullptr);
    QVERIFY(preview);
    const auto names = [](const QList<Recipient> &list) {
        QStringList out;
        for (const Recipient &r : list)
            out << r.name;
        return out.join(u',');
    };
    QCOMPARE(names(preview->first), first);
    QCOMPARE(names(preview->last), last);
    QCOMPARE(preview->gap, gap);
    QCOMPARE(preview->recordCount, records);
}

void ImportReadersTest::sameRowsInEveryKind_data() {
    QTest::addColumn<QString>("file");

    // The same table in six forms: the kept .xls, .xlsx with shared or inline strings, and CSV
    // with commas, with semicolons and in Big5.
    QTest::newRow("xls") << fixtures::dataFile(u"recipients.xls"_s);
    QTest::newRow("xlsx shared strings") << u"shared.xlsx"_s;
    QTest::newRow("xlsx inline strings") << u"inline.xlsx"_s;
    QTest::newRow("csv comma") << u"comma.csv"_s;
    QTest::newRow("csv semicolon") << u"semicolon.csv"_s;
    QTest::newRow("csv Big5") << u"big5.csv"_s;
}

void ImportReadersTest::sameRowsInEveryKind() {
    QFETCH(QString, file);
    const QList<fixtures::Sheet> sheets{{u"名單"_s, namesSheet()}, {u"Other"_s, {{u"x"_s}, {1.0}}}};
    // The row's fixture is built here, except for the .xls row, which reads the kept data file by
    // its absolute path.
    if (file == u"shared.xlsx")
        QVERIFY(fixtures::writeXlsx(path(file), sheets, fixtures::Strings::Shared));
    else if (file == u"inline.xlsx")
        QVERIFY(fixtures::writeXlsx(path(file), sheets, fixtures::Strings::Inline));
    else if (file == u"comma.csv")
        QVERIFY(fixtures::writeFile(path(file), csvOf(namesSheet(), u',')));
    else if (file == u"semicolon.csv")
        QVERIFY(fixtures::writeFile(path(file), csvOf(namesSheet(), u';')));
    else if (file == u"big5.csv")
        QVERIFY(fixtures::writeFile(path(file),
                                    encoded(QString::fromUtf8(csvOf(namesSheet(), u',')), "Big5")));
    // Only the .xls row passes an absolute path. The others are names inside the temporary folder.
    const QString full = file.startsWith(u'/') ? file : path(file);
    ImportError error;
    const auto book = Workbook::open(full, u"BIG5"_s, &error);
    QVERIFY2(book, qPrintable(error.message(u"BIG5"_s)));
    // A CSV opens as a workbook of one sheet named after the file's base name, so comma.csv has
    // the sheet "comma".
    const QString sheet = file.endsWith(u".csv"_s) ? QFileInfo(full).completeBaseName() : u"名單"_s;
    QVERIFY(book->sheetNames().contains(sheet));
    SheetTable table(*book);
    const auto info = table.info(sheet, &error);
    QVERIFY(info);
    QCOMPARE(info->recordCount, 10);
    // The header of every form must lead to the same columns. The Big5 CSV shows its header
    // decoded correctly before matching.
    const ColumnChoice choice = import::autoColumns(info->fields, fw20Texts());
    QCOMPARE(choice.number, u"行動電話"_s);
    QCOMPARE(choice.name, u"姓名"_s);
    const auto rows = table.readAll(sheet, choice, &error);
    QVERIFY2(rows, qPrintable(error.message(u"BIG5"_s)));
    QCOMPARE(show(*rows), namesSheetRows);
    // Without a name column the names stay empty.
    QVERIFY(show(*table.readAll(sheet, {choice.number, {}}, &error)).startsWith(u"0912345678|;"_s));
}

void ImportReadersTest::autoColumns_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");

    // Row names refer to the fw20Texts indexes. A full header text matches, and so does a header
    // equal to the first 2 or 3 characters of one.
    QTest::newRow("text 10 and 9")
        << QStringList{u"姓名"_s, u"行動電話"_s} << u"行動電話"_s << u"姓名"_s;
    QTest::newRow("text 13 and 14")
        << QStringList{u"Name"_s, u"Mobile"_s} << u"Mobile"_s << u"Name"_s;
    QTest::newRow("first 2 of text 10") << QStringList{u"行動"_s} << u"行動"_s << QString();
    QTest::newRow("first 2 of text 12") << QStringList{u"手機"_s} << u"手機"_s << QString();
    QTest::newRow("first 3 of text 13") << QStringList{u"Mob"_s} << u"Mob"_s << QString();
    // When several headers match, the later one wins: 電話號碼 beats 手機 for the number, and 姓名 beats
    // Name for the name.
    QTest::newRow("later match wins") << QStringList{u"手機"_s, u"電話號碼"_s, u"Name"_s, u"姓名"_s}
                                      << u"電話號碼"_s << u"姓名"_s;
    QTest::newRow("none") << QStringList{u"a"_s, u"b"_s} << QString() << QString();
}

void ImportReadersTest::autoColumns() {
    QFETCH(QStringList, fields);
    QFETCH(QString, number);
    QFETCH(QString, name);
    const ColumnChoice c = import::autoColumns(fields, fw20Texts());
    QCOMPARE(c.number, number);
    QCOMPARE(c.name, name);
}

void ImportReadersTest::csvSplitting_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected"); // records joined by "/", fields by "|"

    const QChar comma = u',';
    // Expected records are joined by "/" and fields by "|", so "a|b/c|d" is two records of two
    // fields.
    QTest::newRow("plain") << u"a,b\r\nc,d\r\n"_s << comma << u"a|b/c|d"_s;
    QTest::newRow("quoted separator") << u"\"a,b\",c"_s << comma << u"a,b|c"_s;
    QTest::newRow("quoted separator in a later field") << u"a,\"b,c\""_s << comma << u"a|b,c"_s;
    QTest::newRow("every field quoted")
        << u"\"Title\",\"First Name\"\r\n\"\",\"Amy\"\r\n"_s << comma << u"Title|First Name/|Amy"_s;
    QTest::newRow("doubled quote") << u"\"say \"\"hi\"\"\",x"_s << comma << u"say \"hi\"|x"_s;
    QTest::newRow("doubled quote in a later field")
        << u"x,\"say \"\"hi\"\"\"\n"_s << comma << u"x|say \"hi\""_s;
    QTest::newRow("only a doubled quote") << u"\"\"\"\",x"_s << comma << u"\"|x"_s;
    QTest::newRow("CR LF inside") << u"\"a\r\nb\",c\n"_s << comma << u"a\r\nb|c"_s;
    QTest::newRow("LF inside a later field")
        << u"Amy,\"12 Main St\nTaipei\",0912\nBob,x,0922\n"_s << comma
        << u"Amy|12 Main St\nTaipei|0912/Bob|x|0922"_s;
    // A quoted field keeps a bare CR. Outside quotes, the bare CR ends the record, as "d" starting
    // a second record shows.
    QTest::newRow("CR inside") << u"a,\"b\rc\"\rd"_s << comma << u"a|b\rc/d"_s;
    QTest::newRow("empty line inside quotes") << u"a,\"b\n\nc\"\n"_s << comma << u"a|b\n\nc"_s;
    QTest::newRow("separator and quote inside")
        << u"\"a;\"\"b\"\"\n,c\";d"_s << QChar(u';') << u"a;\"b\"\n,c|d"_s;
    QTest::newRow("empty quoted fields") << u"\"\",\"\"\n"_s << comma << u"|"_s;
    QTest::newRow("quote inside a plain field") << u"a\"b,c"_s << comma << u"a\"b|c"_s;
    // Unlike the text field splitter, the CSV splitter keeps text after a closing quote, so "a"
    // and b give "ab".
    QTest::newRow("text after the closing quote") << u"\"a\"b,c"_s << comma << u"ab|c"_s;
    QTest::newRow("empty fields") << u"a,,\n"_s << comma << u"a||"_s;
    // A lone separator gives two empty fields. Fully empty lines give no record.
    QTest::newRow("a separator alone") << u",\n"_s << comma << u"|"_s;
    QTest::newRow("empty lines") << u"\n\na\n\n"_s << comma << u"a"_s;
    QTest::newRow("bare CR") << u"a\rb"_s << comma << u"a/b"_s;
    QTest::newRow("CR LF then CR") << u"a\r\n\rb\r\n"_s << comma << u"a/b"_s;
    QTest::newRow("semicolons") << u"a;\"b;c\"\r\n"_s << QChar(u';') << u"a|b;c"_s;
    // A quote left open runs to the end of the text, and finish still passes on the record.
    QTest::newRow("no line end after an open quote") << u"a,\"b\nc"_s << comma << u"a|b\nc"_s;
}

void ImportReadersTest::csvSplitting() {
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QStringList records;
    // The sink records each record as fields joined by "|" and returns true to continue.
    const CsvSplitter::Sink sink = [&](const QStringList &r) {
        records << r.join(u'|');
        return true;
    };
    // Every way of cutting the text into two pieces gives the same records.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        records.clear();
        CsvSplitter splitter(separator);
        QVERIFY(splitter.feed(QStringView(text).first(cut), sink));
        QVERIFY(splitter.feed(QStringView(text).sliced(cut), sink));
        QVERIFY(splitter.finish(sink));
        QCOMPARE(records.join(u'/'), expected);
    }
}

void ImportReadersTest::csvFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("expected"); // records joined by "/", fields by "|"

    // A header, then a record whose note goes over two lines and holds a comma and a quote.
    const auto sheet = [](const QString &eol) -> QString {
        // The header and Chen's record are fully quoted. Chen's note spans the line end and holds
        // ", "" ". The last record is unquoted with an empty middle field.
        return u"\"姓名\",\"備註\",\"行動電話\""_s + eol + u"\"陳大文\",\"住址第一行"_s + eol +
               u"第二行, \"\"有逗號\"\"\",\"0912345678\""_s + eol + u"李小明,,0922333444"_s + eol;
    };
    const auto records = [](const QString &eol) -> QString {
        return u"姓名|備註|行動電話/陳大文|住址第一行"_s + eol +
               u"第二行, \"有逗號\"|0912345678/李小明||0922333444"_s;
    };
    const QString crlf = u"\r\n"_s, lf = u"\n"_s, cr = u"\r"_s;
    QTest::newRow("UTF-8, CR LF") << sheet(crlf).toUtf8() << u"BIG5"_s << records(crlf);
    QTest::newRow("UTF-8, LF") << sheet(lf).toUtf8() << u"GB2"_s << records(lf);
    QTest::newRow("UTF-8, CR") << sheet(cr).toUtf8() << u"BIG5"_s << records(cr);
    QTest::newRow("UTF-8 with BOM")
        << "\xEF\xBB\xBF" + sheet(crlf).toUtf8() << u"BIG5"_s << records(crlf);
    QTest::newRow("Big5, CR LF") << encoded(sheet(crlf), "Big5") << u"BIG5"_s << records(crlf);
    QTest::newRow("Big5, LF") << encoded(sheet(lf), "Big5") << u"BIG5"_s << records(lf);
    const QString simplified = u"\"姓名\",\"备注\"\r\n\"张三\",\"北京\r\n朝阳\"\r\n"_s;
    QTest::newRow("GBK, CR LF") << encoded(simplified, "GBK") << u"GB2"_s
                                << u"姓名|备注/张三|北京\r\n朝阳"_s;
    const QString utf16 = u"\uFEFF"_s + sheet(crlf);
    QTest::newRow("UTF-16 with BOM")
        << QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2) << u"BIG5"_s
        << records(crlf);
    // A quoted field that goes on across the reader's pieces of the file: its opening quote
    // stands 8 bytes before the second piece.
    QByteArray bytes = "a,b\r\n";
    QString expected = u"a|b"_s;
    // Adds 14-byte records while the file stays more than 1,000 bytes short of the point 8 bytes
    // before the piece boundary.
    while (bytes.size() + 14 < TextFile::chunkSize - 8 - 1000) {
        bytes += "0912345678,x\r\n";
        expected += u"/0912345678|x"_s;
    }
    // The pad brings the file to chunkSize - 9 bytes. The comma then lands at chunkSize - 9 and
    // the opening quote at chunkSize - 8, so the quoted field, with its three line breaks, crosses
    // into the second piece.
    const QByteArray pad(TextFile::chunkSize - 8 - 1 - bytes.size(), 'y');
    // The final record is Big5 bytes after a first piece that is all ASCII. It must still decode
    // as 王 under the BIG5 edition.
    bytes += pad + ",\"one\r\ntwo\r\nthree\r\nfour\",9\r\n" + encoded(u"王,1\r\n"_s, "Big5");
    expected += u'/' + QString::fromLatin1(pad) + u"|one\r\ntwo\r\nthree\r\nfour|9/王|1"_s;
    QTest::newRow("line break inside quotes across pieces") << bytes << u"BIG5"_s << expected;
}

void ImportReadersTest::csvFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, edition);
    QFETCH(QString, expected);
    const QString file = path(u"sheet.csv"_s);
    QVERIFY(fixtures::writeFile(file, bytes));
    QStringList records;
    ImportError error;
    QVERIFY2(readCsv(
                 file, edition,
                 [&](const QStringList &r) {
                     records << r.join(u'|');
                     return true;
                 },
                 {}, &error),
             qPrintable(error.message(edition)));
    QCOMPARE(records.join(u'/'), expected);
}

void ImportReadersTest::badFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");

    QFile xls(fixtures::dataFile(u"recipients.xls"_s));
    QVERIFY(xls.open(QIODevice::ReadOnly));
    const QByteArray good = xls.readAll();

    // Only the first half of the kept .xls is written.
    QTest::newRow("xls truncated")
        << u"cut.xls"_s << good.left(good.size() / 2) << int(ImportError::Damaged);
    QTest::newRow("xls that is a web page")
        << u"page.xls"_s << "<html><body><table><tr><td>1</td></tr></table></body></html>"_ba
        << int(ImportError::NotWorkbook);
    // Two stream sizes swapped and a sector number out of range: freexl gives up inside its open.
    QByteArray broken = good;
    broken.replace(4150, 6, QByteArray("\x08\x00\x00\x00\x02\x00", 6));
    broken.replace(6292, 4, QByteArray("\xFF\xFF\xF7\x88", 4));
    QTest::newRow("xls with broken stream sizes")
        << u"sizes.xls"_s << broken << int(ImportError::Damaged);
    // The first directory entry (sector 17, at byte 9216) claiming a name of 64,512 bytes in its
    // 64-byte field.
    QByteArray longName = good;
    longName[9216 + 0x40] = '\x00';
    longName[9216 + 0x41] = '\xFC';
    QTest::newRow("xls directory name too long")
        << u"name.xls"_s << longName << int(ImportError::Damaged);
    // A sheet size record 256 bytes long whose columns end before they begin.
    QFile dimensions(fixtures::dataFile(u"damaged-dimensions.xls"_s));
    QVERIFY(dimensions.open(QIODevice::ReadOnly));
    QTest::newRow("xls sheet size record damaged")
        << u"dimensions.xls"_s << dimensions.readAll() << int(ImportError::Damaged);
    QFile noDirectory(fixtures::dataFile(u"no-directory.xls"_s));
    QVERIFY(noDirectory.open(QIODevice::ReadOnly));
    QTest::newRow("xls without a directory")
        << u"nodir.xls"_s << noDirectory.readAll() << int(ImportError::Damaged);
    QFile shortFile(fixtures::dataFile(u"long-name-short-file.xls"_s));
    QVERIFY(shortFile.open(QIODevice::ReadOnly));
    QTest::newRow("xls of two sectors, a directory name too long")
        << u"short.xls"_s << shortFile.readAll() << int(ImportError::Damaged);
    // freexl asks for more than 2 GB inside its open; the reader's memory limit refuses it.
    QFile hungry(fixtures::dataFile(u"freexl-open-oom.xls"_s));
    QVERIFY(hungry.open(QIODevice::ReadOnly));
    QTest::newRow("xls whose reading asks for gigabytes")
        << u"hungry.xls"_s << hungry.readAll() << int(ImportError::TooLarge);
    // A strings table that freexl refuses; the fuzz target's memory budget once made freexl
    // copy into a block it never got.
    QFile strings(fixtures::dataFile(u"damaged-strings.xls"_s));
    QVERIFY(strings.open(QIODevice::ReadOnly));
    QTest::newRow("xls strings table damaged")
        << u"strings.xls"_s << strings.readAll() << int(ImportError::Damaged);
    // freexl reads out of bounds in this strings table and crashes: the reader program ends.
    QFile crashing(fixtures::dataFile(u"strings-crash-freexl.xls"_s));
    QVERIFY(crashing.open(QIODevice::ReadOnly));
    QTest::newRow("xls strings table that crashes freexl")
        << u"crashing.xls"_s << crashing.readAll() << int(ImportError::Damaged);
    // freexl copies a string from beyond the end of its record.
    QFile pastRecord(fixtures::dataFile(u"string-past-record.xls"_s));
    QVERIFY(pastRecord.open(QIODevice::ReadOnly));
    QTest::newRow("xls string read past its record")
        << u"past.xls"_s << pastRecord.readAll() << int(ImportError::Damaged);
    // The allocation table (sector 16, at byte 8704) sends the workbook stream's first sector on
    // to itself: freexl then finds no sheet at all.
    QByteArray selfChain = good;
    selfChain.replace(8704, 4, QByteArray(4, '\0'));
    QTest::newRow("xls whose allocation table points a sector to itself")
        << u"loop.xls"_s << selfChain << int(ImportError::Damaged);
    // An empty file is taken as not a workbook, rather than as damaged.
    QTest::newRow("xls empty") << u"empty.xls"_s << QByteArray() << int(ImportError::NotWorkbook);
    QTest::newRow("xlsx that is not a zip")
        << u"text.xlsx"_s << "Name,Mobile\n"_ba << int(ImportError::NotWorkbook);
    // Both this row and the next expect Encrypted. This one is 8 fixed header bytes followed by
    // zeros, and the next is the whole kept .xls renamed to .xlsx.
    QTest::newRow("xlsx encrypted")
        << u"locked.xlsx"_s
        << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4000, '\0')
        << int(ImportError::Encrypted);
    QTest::newRow("xlsx that is an xls")
        << u"renamed.xlsx"_s << good << int(ImportError::Encrypted);
    // One cell of 1 MiB of digits fails with CellTooLong, not Damaged.
    QTest::newRow("csv cell of 1 MB")
        << u"big.csv"_s << "Mobile\n" + QByteArray(1 << 20, '9') << int(ImportError::CellTooLong);
    // The length of 9 keeps the NUL bytes, which a plain C string would stop at. These bytes make
    // the file count as not text.
    QTest::newRow("csv binary") << u"binary.csv"_s << QByteArray("a,b\n\0\0\x01\x02", 9)
                                << int(ImportError::NotText);
}

void ImportReadersTest::badFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    const QString file = path(name);
    QVERIFY(fixtures::writeFile(file, bytes));
    ImportError error;
    auto book = Workbook::open(file, u"BIG5"_s, &error);
    if (book) {
        // Some damage shows only once a sheet is read.
        SheetTable table(*book);
        for (const QString &sheet : book->sheetNames()) {
            if (!table.info(sheet, &error))
                break;
        }
    }
    // The error may come from open or from the first sheet whose info fails. Either way it must
    // carry the file's path, and its message in both editions must name the file in native
    // separators.
    QCOMPARE(int(error.kind), kind);
    QCOMPARE(error.path, file);
    QVERIFY(error.message(u"BIG5"_s).contains(QDir::toNativeSeparators(file)));
    QVERIFY(error.message(u"GB2"_s).contains(QDir::toNativeSeparators(file)));
}

namespace {

// Writes value as 4 bytes, lowest byte first: 2 becomes 02 00 00 00.
QByteArray le32(quint32 value) {
    QByteArray out;
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
    return out;
}

// One frame of the reader's reply: a tag byte, the payload length as 4 little-endian bytes, then
// the payload. An empty 'E' frame is therefore 5 bytes.
QByteArray frame(char tag, const QByteArray &payload) {
    return tag + le32(quint32(payload.size())) + payload;
}

// One text cell: the Text kind byte, the byte length, then the UTF-8 bytes with no terminator.
QByteArray textCell(const QByteArray &utf8) {
    return char(xlsproto::Text) + le32(quint32(utf8.size())) + utf8;
}

// The reader's reply for a workbook of one sheet "Sheet1" holding "Mobile" over "0912345678".
const QByteArray goodList = frame('N', "Sheet1") + frame('E', {});
// goodRows is one 'D' frame, then an 'R' frame per row (a 4-byte row index followed by its cells),
// then an empty 'E' frame.
const QByteArray goodDimensions = frame('D', le32(2) + QByteArray("\x01\x00", 2));
const QByteArray goodRows = goodDimensions + frame('R', le32(0) + textCell("Mobile")) +
                            frame('R', le32(1) + textCell("0912345678")) + frame('E', {});

// A stand-in for the reader program: a shell script that answers the listing (one argument) and
// the rows (two) with the given commands, run in a folder holding list.bin and rows.bin.
QString writeStandIn(const QString &folder, const QString &listing, const QString &rows,
                     const QByteArray &listReply, const QByteArray &rowsReply) {
    // The script first changes to its own folder, so "cat list.bin" finds the replies written next
    // to it. On any write or permission failure it returns an empty path, which the callers check.
    const QString script = folder + u"/reader.sh"_s;
    const QString body =
        u"#!/bin/sh\ncd \"$(dirname \"$0\")\"\nif [ $# -eq 1 ]; then\n%1\nelse\n%2\nfi\n"_s.arg(
            listing, rows);
    if (!fixtures::writeFile(script, body.toUtf8()) ||
        !fixtures::writeFile(folder + u"/list.bin"_s, listReply) ||
        !fixtures::writeFile(folder + u"/rows.bin"_s, rowsReply) ||
        !QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return script;
}

} // namespace

void ImportReadersTest::readerOnLibraryFaults_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet"); // empty: the listing
    QTest::addColumn<bool>("crashes");  // else freexl refuses the file and the reader says so

    QTest::newRow("sheet size record that breaks freexl")
        << u"damaged-dimensions.xls"_s << QString() << true;
    QTest::newRow("more than 2 GB asked for") << u"freexl-open-oom.xls"_s << QString() << false;
    QTest::newRow("130 million rows claimed") << u"damaged-row-count.xls"_s << u"2"_s << false;
    QTest::newRow("no directory") << u"no-directory.xls"_s << QString() << false;
    QTest::newRow("strings table read out of bounds")
        << u"strings-crash-freexl.xls"_s << QString() << true;
}

void ImportReadersTest::readerOnLibraryFaults() {
    // The faults of freexl that the structure checks keep away from it end the reader program
    // alone, under its limits.
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(bool, crashes);
    // The reader program is given the file alone to list its sheets, or the file and a sheet to
    // read rows. The sheet is given as an index, such as "2".
    QStringList arguments{fixtures::dataFile(file)};
    if (!sheet.isEmpty())
        arguments << sheet;
    QByteArray reply;
    // The output callback gathers every reply byte and returns true to keep reading.
    const XlsRunEnd end = runXlsReaderProcess(
        arguments,
        [&](QByteArrayView bytes) {
            reply.append(bytes);
            return true;
        },
        [] { return true; });
#ifdef VOKA_SANITIZE_BUILD
    // Under the sanitizer freexl's reads past its buffers end the reader program even where they
    // happen to do no harm otherwise; the program reports a damaged file all the same.
    if (!crashes && end == XlsRunEnd::Failed)
        QSKIP("freexl read past its buffer and the sanitizer ended the reader program");
#endif
    // A crash must show as Failed. Otherwise the reader must end normally and its last frame must
    // be 'F' carrying a Damaged or OutOfMemory status byte. The hex reply is printed on a
    // mismatch.
    if (crashes) {
        QCOMPARE(int(end), int(XlsRunEnd::Failed));
    } else {
        QCOMPARE(int(end), int(XlsRunEnd::Finished));
        QVERIFY2(reply.endsWith(frame('F', QByteArray(1, char(xlsproto::Damaged)))) ||
                     reply.endsWith(frame('F', QByteArray(1, char(xlsproto::OutOfMemory)))),
                 reply.toHex().constData());
    }
}

void ImportReadersTest::readerFaults_data() {
    QTest::addColumn<QString>("listing"); // shell commands answering the listing
    QTest::addColumn<QString>("rows");    // ... and the rows of sheet 0
    QTest::addColumn<QByteArray>("listReply");
    QTest::addColumn<QByteArray>("rowsReply");
    QTest::addColumn<bool>("atOpen"); // the fault shows when the workbook is opened
    QTest::addColumn<int>("kind");

    const QString list = u"cat list.bin"_s;
    const QString rows = u"cat rows.bin"_s;
    const auto row = [](quint32 index, const QByteArray &cells) {
        return frame('R', le32(index) + cells);
    };
    QTest::newRow("good reply") << list << rows << goodList << goodRows << false
                                << int(ImportError::None);
    // "kill -SEGV $$" kills the shell itself, so the reader dies by a signal. "exec sleep 120"
    // swaps the shell for a process that writes nothing. "exit 127" is the shell's status for a
    // command not found.
    QTest::newRow("crash while listing")
        << u"kill -SEGV $$"_s << rows << goodList << goodRows << true << int(ImportError::Damaged);
    QTest::newRow("silent while listing")
        << u"exec sleep 120"_s << rows << goodList << goodRows << true << int(ImportError::Damaged);
    QTest::newRow("not found") << u"exit 127"_s << rows << goodList << goodRows << true
                               << int(ImportError::Damaged);
    QTest::newRow("bytes that are no reply")
        << list << rows << "not a reply at all"_ba << goodRows << true << int(ImportError::Damaged);
    QTest::newRow("listing without its end")
        << list << rows << frame('N', "Sheet1") << goodRows << true << int(ImportError::Damaged);
    // A single byte after the end frame is enough to reject the listing.
    QTest::newRow("bytes after the end")
        << list << rows << goodList + 'N' << goodRows << true << int(ImportError::Damaged);
    // The reply bytes are good but the exit status is 3, and this alone makes the file damaged.
    QTest::newRow("error status after a good reply")
        << list + u"; exit 3"_s << rows << goodList << goodRows << true
        << int(ImportError::Damaged);
    // The length claims 0x7FFFFFFF bytes while only 6 follow, so the reader must fail rather than
    // wait for them.
    QTest::newRow("sheet name claiming 2 GB")
        << list << rows << 'N' + le32(0x7FFFFFFF) + "Sheet1"_ba << goodRows << true
        << int(ImportError::Damaged);
    QTest::newRow("rows in the listing") << list << rows << goodDimensions + goodList << goodRows
                                         << true << int(ImportError::Damaged);
    QTest::newRow("refused as encrypted")
        << list << rows << frame('F', QByteArray(1, char(xlsproto::Encrypted))) << goodRows << true
        << int(ImportError::Encrypted);
    // chopped(5) removes the 5-byte end frame, so the rows stop before 'E' and the script then
    // crashes or falls silent.
    QTest::newRow("crash amid the rows")
        << list << rows + u"; kill -SEGV $$"_s << goodList << goodRows.chopped(5) << false
        << int(ImportError::Damaged);
    QTest::newRow("silent amid the rows")
        << list << rows + u"; exec sleep 120"_s << goodList << goodRows.chopped(5) << false
        << int(ImportError::Damaged);
    QTest::newRow("row beyond the sheet")
        << list << rows << goodList << goodDimensions + row(2, textCell("x")) + frame('E', {})
        << false << int(ImportError::Damaged);
    QTest::newRow("rows out of order")
        << list << rows << goodList
        << goodDimensions + row(1, textCell("x")) + row(0, textCell("y")) + frame('E', {}) << false
        << int(ImportError::Damaged);
    QTest::newRow("fewer cells than columns")
        << list << rows << goodList << goodDimensions + row(0, {}) + frame('E', {}) << false
        << int(ImportError::Damaged);
    QTest::newRow("more cells than columns")
        << list << rows << goodList
        << goodDimensions + row(0, textCell("x") + textCell("y")) + frame('E', {}) << false
        << int(ImportError::Damaged);
    QTest::newRow("unknown cell kind")
        << list << rows << goodList << goodDimensions + row(0, "\x09"_ba) + frame('E', {}) << false
        << int(ImportError::Damaged);
    QTest::newRow("text longer than its cell")
        << list << rows << goodList
        << goodDimensions + row(0, char(xlsproto::Text) + le32(100) + "short"_ba) + frame('E', {})
        << false << int(ImportError::Damaged);
    // The dimensions alone claim a million rows, and the reply ends at once.
    QTest::newRow("sheet of a million rows")
        << list << rows << goodList
        << frame('D', le32(1'000'000) + QByteArray("\x01\x00", 2)) + frame('E', {}) << false
        << int(ImportError::Damaged);
    QTest::newRow("rows without dimensions")
        << list << rows << goodList << row(0, textCell("x")) + frame('E', {}) << false
        << int(ImportError::Damaged);
}

void ImportReadersTest::readerFaults() {
    // Whatever the reader program does, the import says the file is damaged (or what the reader
    // reported), never crashes or waits for ever.
    QFETCH(QString, listing);
    QFETCH(QString, rows);
    QFETCH(QByteArray, listReply);
    QFETCH(QByteArray, rowsReply);
    QFETCH(bool, atOpen);
    QFETCH(int, kind);
    QTemporaryDir folder;
    const QString script = writeStandIn(folder.path(), listing, rows, listReply, rowsReply);
    QVERIFY(!script.isEmpty());
    // 500 is the silence, in milliseconds, after which the reader is killed, as the timer check at
    // the end relies on. The second value is passed through unexplained.
    setXlsReaderProgram({script, 500, 5});
    const QString file = fixtures::dataFile(u"recipients.xls"_s);

    QElapsedTimer timer;
    timer.start();
    ImportError error;
    const auto book = Workbook::open(file, u"BIG5"_s, &error);
    // Faults in the listing make open fail. Faults in the rows let open succeed and show only when
    // rows are read.
    QCOMPARE(bool(book), !atOpen);
    if (book) {
        QCOMPARE(book->sheetNames(), QStringList{u"Sheet1"_s});
        QList<QStringList> cells;
        const bool read = book->rows(
            u"Sheet1"_s,
            [&](qint64, const QStringList &row) {
                cells << row;
                return true;
            },
            {}, &error);
        // rows succeeds only for the good reply, and then it must deliver exactly the two rows of
        // goodRows.
        QCOMPARE(read, kind == ImportError::None);
        if (read)
            QCOMPARE(cells, (QList<QStringList>{{u"Mobile"_s}, {u"0912345678"_s}}));
    }
    QCOMPARE(int(error.kind), kind);
    if (error)
        QVERIFY(error.message(u"BIG5"_s).contains(QDir::toNativeSeparators(file)));
    // A silent reader is killed after half a second, not left to its two minutes.
    QVERIFY(timer.elapsed() < 60'000);
}

void ImportReadersTest::cancelKillsReader() {
    QTemporaryDir folder;
    // The rows answer sends only the dimensions, then sleeps for two minutes with the reply
    // unfinished, and 300,000 ms is far past the test's limit. Only cancelling can end the read in
    // time.
    const QString script =
        writeStandIn(folder.path(), u"cat list.bin"_s, u"cat rows.bin; exec sleep 120"_s, goodList,
                     goodDimensions);
    QVERIFY(!script.isEmpty());
    setXlsReaderProgram({script, 300'000, 5});
    ImportError error;
    const auto book = Workbook::open(fixtures::dataFile(u"recipients.xls"_s), u"BIG5"_s, &error);
    QVERIFY(book);
    QElapsedTimer timer;
    timer.start();
    int asked = 0;
    const bool read = book->rows(
        u"Sheet1"_s, [](qint64, const QStringList &) { return true; },
        [&](int) { return ++asked < 3; }, &error);
    QVERIFY(!read);
    QCOMPARE(error.kind, ImportError::Cancelled);
    QCOMPARE(asked, 3);
    QVERIFY(timer.elapsed() < 60'000);
}

void ImportReadersTest::badPackages_data() {
    QTest::addColumn<QString>("build");
    QTest::addColumn<int>("kind");

    QTest::newRow("truncated") << u"truncated"_s << int(ImportError::Damaged);
    QTest::newRow("no workbook part") << u"no workbook"_s << int(ImportError::NotWorkbook);
    QTest::newRow("shared strings bomb") << u"bomb"_s << int(ImportError::TooLarge);
    QTest::newRow("cell of 1 MB") << u"big cell"_s << int(ImportError::CellTooLong);
    QTest::newRow("shared string of 1 MB") << u"big string"_s << int(ImportError::CellTooLong);
    QTest::newRow("row beyond the last") << u"row beyond"_s << int(ImportError::Damaged);
    QTest::newRow("shared string index beyond") << u"bad index"_s << int(ImportError::Damaged);
    QTest::newRow("broken XML") << u"broken xml"_s << int(ImportError::Damaged);
}

void ImportReadersTest::badPackages() {
    QFETCH(QString, build);
    QFETCH(int, kind);
    const QString file = path(u"bad.xlsx"_s);
    // Each row starts without the previous row's package at the same path.
    QFile::remove(file);
    const QList<fixtures::Sheet> plain{{u"Sheet1"_s, {{u"Mobile"_s}, {u"0912345678"_s}}}};
    // Writes a valid package first, then overwrites the path with a bare package: workbook,
    // relationships, the given sheet and, optionally, shared strings. There is no content-types
    // part and no namespaces.
    const auto withSheet = [&](const QByteArray &sheet, const QByteArray &strings = {}) {
        QVERIFY(fixtures::writeXlsx(file, plain, fixtures::Strings::Inline));
        QTemporaryDir other;
        // Rewrite the package with the given sheet (and shared strings).
        QList<QPair<QString, QByteArray>> entries{
            {u"xl/workbook.xml"_s,
             "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Sheet1\" r:id=\"rId1\"/></sheets>"
             "</workbook>"},
            {u"xl/_rels/workbook.xml.rels"_s,
             "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
             "</Relationships>"},
            {u"xl/worksheets/sheet1.xml"_s, sheet}};
        if (!strings.isEmpty())
            entries.append({u"xl/sharedStrings.xml"_s, strings});
        QVERIFY(fixtures::writeZip(file, entries));
    };
    if (build == u"truncated") {
        QVERIFY(fixtures::writeXlsx(file, {{u"名單"_s, namesSheet()}}));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Cutting the package to half its size leaves an archive that opens as damaged, not as
        // "not a workbook".
        QVERIFY(f.resize(f.size() / 2));
    } else if (build == u"no workbook") {
        QVERIFY(fixtures::writeZip(file, {{u"hello.txt"_s, "hello"}}));
    } else if (build == u"bomb") {
        // 65 MiB of blanks inflate from a few hundred kilobytes.
        withSheet(fixtures::sheetXml({{u"Mobile"_s}}),
                  "<sst><si><t>" + QByteArray(65 << 20, ' ') + "</t></si></sst>");
    } else if (build == u"big cell") {
        // One inline cell of 1 MiB of digits, checked against the same limit as the 1 MiB shared
        // string below.
        withSheet(fixtures::sheetXml({{u"Mobile"_s}, {QString(1 << 20, u'9')}}));
    } else if (build == u"big string") {
        withSheet(fixtures::sheetXml({{u"Mobile"_s}}),
                  "<sst><si><t>" + QByteArray(1 << 20, '9') + "</t></si></sst>");
    } else if (build == u"row beyond") {
        // The second row stands at 1048577, one past the last row allowed.
        withSheet("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Mobile"
                  "</t></is></c></row><row r=\"1048577\"><c r=\"A1048577\"><v>912345678</v></c>"
                  "</row></sheetData></worksheet>");
    } else if (build == u"bad index") {
        // The cell points at shared string 5 while the table holds only index 0.
        withSheet("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>"
                  "</sheetData></worksheet>",
                  "<sst><si><t>Mobile</t></si></sst>");
    } else if (build == u"broken xml") {
        // The cell, the sheet data and the worksheet are never closed.
        withSheet("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row>");
    }
    ImportError error;
    auto book = Workbook::open(file, u"BIG5"_s, &error);
    if (book) {
        SheetTable table(*book);
        for (const QString &sheet : book->sheetNames()) {
            if (!table.info(sheet, &error))
                break;
        }
    }
    QCOMPARE(int(error.kind), kind);
    QCOMPARE(error.path, file);
}

void ImportReadersTest::sparseSheetStaysSmall() {
    // A sheet whose only record stands on the last row Excel has: read as a stream, it counts
    // every row between as an empty record without holding them.
    const QString file = path(u"sparse.xlsx"_s);
    QVERIFY(fixtures::writeZip(
        file, {{u"xl/workbook.xml"_s,
                "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets>"
                "</workbook>"},
               {u"xl/_rels/workbook.xml.rels"_s,
                "<Relationships><Relationship Id=\"rId1\" Target=\"/xl/worksheets/s.xml\"/>"
                "</Relationships>"},
               {u"xl/worksheets/s.xml"_s,
                "<worksheet><sheetData><row r=\"1\"><c r=\"B1\" t=\"inlineStr\"><is><t>Mobile"
                "</t></is></c></row><row r=\"1048576\"><c r=\"B1048576\"><v>912345678</v></c>"
                "</row></sheetData></worksheet>"}}));
    ImportError error;
    const auto book = Workbook::open(file, u"BIG5"_s, &error);
    QVERIFY2(book, qPrintable(error.message(u"BIG5"_s)));
    SheetTable table(*book);
    const auto info = table.info(u"S"_s, &error);
    QVERIFY(info);
    // Column A has no header cell, so it gets the generated name "F1". recordCount is rows 2 to
    // 1048576, which is 1048575 records.
    QCOMPARE(info->fields, (QStringList{u"F1"_s, u"Mobile"_s}));
    QCOMPARE(info->recordCount, 1048575);
    const auto preview = table.preview(u"S"_s, {u"Mobile"_s, {}}, &error);
    QVERIFY(preview);
    // The preview's first part is empty because the early empty records give no recipients. The
    // only recipient appears in last.
    QVERIFY(preview->first.isEmpty());
    QCOMPARE(show(preview->last), u"0912345678|"_s);
    QCOMPARE(show(*table.readAll(u"S"_s, {u"Mobile"_s, {}}, &error)), u"0912345678|"_s);
}

void ImportReadersTest::binaryText() {
    QByteArray bytes = "Amy 0912345678\n";
    // char(i * 7) cycles through every byte value, NUL included. The good first line does not save
    // the file: both readAll and preview refuse it as NotText.
    for (int i = 0; i < 4096; ++i)
        bytes += char(i * 7);
    const QString file = path(u"program.txt"_s);
    QVERIFY(fixtures::writeFile(file, bytes));
    ImportError error;
    QVERIFY(!TextImport(file, u"BIG5"_s).readAll(&error));
    QCOMPARE(error.kind, ImportError::NotText);
    QVERIFY(!TextImport(file, u"BIG5"_s).preview(&error));
    QCOMPARE(error.kind, ImportError::NotText);
    // A path that does not exist reports Missing rather than a read failure.
    QVERIFY(!TextImport(path(u"missing.txt"_s), u"BIG5"_s).preview(&error));
    QCOMPARE(error.kind, ImportError::Missing);
}

void ImportReadersTest::vCard_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("expected"); // "name|mobile" joined by ";"

    // A landline (TEL;HOME) is skipped in favour of the CELL number. The name comes from N when
    // there is no FN.
    QTest::newRow("2.1 quoted-printable Big5 name from N")
        << "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=BIG5;ENCODING=QUOTED-PRINTABLE:=B3=AF;=A4j="
           "A4=E5\r\nTEL;HOME:0212345678\r\nTEL;CELL:0912345678\r\nEND:VCARD\r\n"_ba
        << u"BIG5"_s << u"陳大文|0912345678"_s;
    QTest::newRow("2.1 soft line break, UTF-8 charset")
        << "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8;QUOTED-PRINTABLE:=E7=8E=8B=\n=E5=B0=8F=E6="
           "98=8E\nTEL;CELL;VOICE:912345678\nEND:VCARD\n"_ba
        << u"BIG5"_s << u"王小明|912345678"_s;
    QTest::newRow("2.1 without charset in the code page")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:") + encoded(u"张三"_s, "GBK") +
               "\r\nTEL;CELL:0911000111\r\nEND:VCARD\r\n"
        << u"GB2"_s << u"张三|0911000111"_s;
    // The folded line's leading blank is removed when joining, so "Amy " and "Second" become "Amy
    // Second". The escaped comma is unescaped, and FN wins over N.
    QTest::newRow("3.0 folded lines and escapes")
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Lee\\, Amy \r\n Second\r\nN:Lee;Amy;;;\r\n"
           "TEL;TYPE=HOME,VOICE:0212345678\r\nitem1.TEL;type=CELL;type=pref:0922 333 444\r\n"
           "END:VCARD\r\n"_ba
        << u"BIG5"_s << u"Lee, Amy Second|0922 333 444"_s;
    // Without FN, the N parts are put in the order prefix, given, additional, family, suffix and
    // joined with blanks.
    QTest::newRow("3.0 name from N only")
        << "BEGIN:VCARD\nVERSION:3.0\nN:Doe;John;Q;Dr.;Jr.\nTEL;TYPE=cell:+886912345678\n"
           "END:VCARD\n"_ba
        << u"BIG5"_s << u"Dr. John Q Doe Jr.|+886912345678"_s;
    QTest::newRow("4.0 tel URI, quoted type list")
        << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:陳小華\r\nTEL;VALUE=uri;TYPE=\"voice,cell\":tel:+886-"
           "912-345-678\r\nEND:VCARD\r\n"_ba
        << u"BIG5"_s << u"陳小華|+886-912-345-678"_s;
    // Cards marked as groups are dropped. A card with only a work number is kept with an empty
    // mobile. Of two cell numbers, the first is taken.
    QTest::newRow("several contacts, groups skipped")
        << "BEGIN:VCARD\nVERSION:4.0\nFN:One\nTEL;TYPE=cell:0911111111\nEND:VCARD\n"
           "BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Friends\nMEMBER:urn:uuid:1\nEND:VCARD\n"
           "BEGIN:VCARD\nVERSION:3.0\nFN:Team\nX-ADDRESSBOOKSERVER-KIND:group\nEND:VCARD\n"
           "BEGIN:VCARD\nVERSION:3.0\nFN:Two\nTEL;TYPE=WORK:0223456789\nEND:VCARD\n"
           "BEGIN:VCARD\nVERSION:3.0\nFN:Three\nTEL;TYPE=CELL:0933333333\nTEL;TYPE=CELL:09444\n"
           "END:VCARD\n"_ba
        << u"BIG5"_s << u"One|0911111111;Two|;Three|0933333333"_s;
    QTest::newRow("lower-case keywords, BOM")
        << "\xEF\xBB\xBF"
           "begin:vcard\nversion:3.0\nfn:Amy\ntel;type=cell:0912345678\nend:vcard\n"_ba
        << u"BIG5"_s << u"Amy|0912345678"_s;
    // A card with no END:VCARD gives no contact.
    QTest::newRow("card left open")
        << "BEGIN:VCARD\nVERSION:3.0\nFN:Amy\n"_ba << u"BIG5"_s << QString();
}

void ImportReadersTest::vCard() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, edition);
    QFETCH(QString, expected);
    // parseVCard on the bytes and readContactsFile on a file of the same bytes must give the same
    // contacts.
    QCOMPARE(show(parseVCard(bytes, edition)), expected);
    // The same through the file reader.
    const QString file = path(u"contacts.vcf"_s);
    QVERIFY(fixtures::writeFile(file, bytes));
    ImportError error;
    const auto read = readContactsFile(file, edition, &error);
    QVERIFY(read);
    QCOMPARE(show(*read), expected);
}

void ImportReadersTest::mailCsv_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // First, middle and last names are joined with blanks. "大文" and "陳" come out as 陳大文, family
    // name first with no blank. The all-empty record gives nothing, and the business phone is
    // ignored.
    QTest::newRow("first, middle and last name")
        << "First Name,Middle Name,Last Name,Title,Business Phone,Mobile Phone,E-mail Address\r\n"
           "Amy,B.,Lee,,0223456789,0912345678,amy@example.com\r\n"
           "大文,,陳,,,912345678,\r\n"
           ",,,,,,\r\n"_ba
        << u"Amy B. Lee|0912345678;陳大文|912345678"_s;
    // Only the phone typed Mobile counts, and of its " ::: " list the first number is kept. Bob
    // has only a home phone and keeps an empty mobile.
    QTest::newRow("name column and typed phones")
        << "Name,Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,"
           "Phone 2 - Value\n"
           "Amy Lee,Amy,Lee,Work,0223456789,Mobile,0912345678 ::: 0922000000\n"
           "Bob,Bob,,Home,0233333333,,\n"_ba
        << u"Amy Lee|0912345678;Bob|"_s;
    QTest::newRow("Chinese headers, semicolons")
        << u"姓名;行動電話\n王小明;0911222333\n"_s.toUtf8() << u"王小明|0911222333"_s;
}

void ImportReadersTest::mailCsv() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString file = path(u"contacts.csv"_s);
    QVERIFY(fixtures::writeFile(file, bytes));
    ImportError error;
    const auto contacts = readContactsFile(file, u"BIG5"_s, &error);
    QVERIFY2(contacts, qPrintable(error.message(u"BIG5"_s)));
    QCOMPARE(show(*contacts), expected);

    // A CSV whose headers name no contact fields is refused as NotWorkbook.
    QVERIFY(fixtures::writeFile(file, "a,b\n1,2\n"));
    QVERIFY(!readContactsFile(file, u"BIG5"_s, &error));
    QCOMPARE(error.kind, ImportError::NotWorkbook);
}

void ImportReadersTest::contactsOfPrograms_data() {
    QTest::addColumn<QString>("file"); // in data/contacts, as the program exports it
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("expected");

    // Entries read "name|mobile|birthday". "bad" marks a birthday the file has but that could not
    // be read. A birthday given without a year comes out in 1904, as birthdayText shows.
    QTest::newRow("Outlook") << u"outlook-en.csv"_s << u"BIG5"_s
                             << u"Amy Lee|0912345678|1980-05-17;Bob Chen|922333444;"
                                "Carl Wu||1984-02-29;Dora|0955666777|bad"_s;
    QTest::newRow("Outlook, Traditional Chinese")
        << u"outlook-zh-tw.csv"_s << u"BIG5"_s
        << u"陳大文|0912345678|1980-05-17;王小明|0922333444;林美玲||bad"_s;
    QTest::newRow("Outlook, Simplified Chinese")
        << u"outlook-zh-cn.csv"_s << u"GB2"_s
        << u"张建国|13812345678|1975-10-01;李丽|13987654321|1990-02-03"_s;
    QTest::newRow("Google Contacts")
        << u"google.csv"_s << u"BIG5"_s
        << u"Amy Lee|0912345678|1980-03-22;陳大文|0922333444|1904-12-25;"
           "Bob||bad"_s;
    QTest::newRow("Thunderbird") << u"thunderbird.csv"_s << u"BIG5"_s
                                 << u"Amy Lee|0912345678|1980-03-22;Bob|0922333444|1904-02-29;"
                                    "Carl|0933444555|bad"_s;
    QTest::newRow("Roundcube") << u"roundcube.csv"_s << u"BIG5"_s
                               << u"Amy Lee|0912345678|1980-03-22;Bob|0922333444;"
                                  "Carl|0933444555;Dora|0955666777"_s;
    QTest::newRow("Chinese webmail")
        << u"webmail-zh-cn.csv"_s << u"GB2"_s
        << u"王芳|13800138000|1988-08-08;刘洋|13900139000|1992-07-01;赵强|"_s;
    QTest::newRow("Apple Contacts") << u"apple.vcf"_s << u"BIG5"_s
                                    << u"Amy Lee|0912 345 678|1980-03-22;"
                                       "陳大文|0922-333-444|1904-12-25;Carl Wu||bad"_s;
}

void ImportReadersTest::contactsOfPrograms() {
    QFETCH(QString, file);
    QFETCH(QString, edition);
    QFETCH(QString, expected);
    ImportError error;
    const auto contacts =
        readContactsFile(fixtures::dataFile(u"contacts/"_s + file), edition, &error);
    QVERIFY2(contacts, qPrintable(error.message(edition)));
    QCOMPARE(show(*contacts), expected);
}

void ImportReadersTest::birthdayText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("monthFirst");
    QTest::addColumn<QString>("expected"); // ISO date, "" for none, "bad"

    QTest::newRow("ISO") << u"1980-03-22"_s << true << u"1980-03-22"_s;
    QTest::newRow("basic") << u"19800322"_s << true << u"1980-03-22"_s;
    QTest::newRow("with a time") << u"1980-03-22T00:00:00Z"_s << true << u"1980-03-22"_s;
    // Dates without a year come out in 1904. Because 1904 is a leap year, --0229 gives a valid 29
    // February.
    QTest::newRow("no year") << u"--0322"_s << true << u"1904-03-22"_s;
    QTest::newRow("no year, dashes") << u"--03-22"_s << false << u"1904-03-22"_s;
    QTest::newRow("29 February, no year") << u"--0229"_s << true << u"1904-02-29"_s;
    QTest::newRow("year first, slashes") << u"1980/5/17"_s << false << u"1980-05-17"_s;
    QTest::newRow("year first in a month-first column")
        << u"1980/5/17"_s << true << u"1980-05-17"_s;
    QTest::newRow("month first") << u"5/17/1980"_s << true << u"1980-05-17"_s;
    // Two-digit years go to 1980 for 80 and to 2005 for 05.
    QTest::newRow("month first, two-digit year") << u"5/17/80"_s << true << u"1980-05-17"_s;
    QTest::newRow("two-digit year after 2000") << u"1/2/05"_s << true << u"2005-01-02"_s;
    // With YearFirstOnly, a year-last date is bad. With MonthFirst, a day-first date such as 17/5
    // is bad.
    QTest::newRow("year last in a Chinese column") << u"5/17/1980"_s << false << u"bad"_s;
    QTest::newRow("day first") << u"17/5/1980"_s << true << u"bad"_s;
    QTest::newRow("Chinese words") << u"1992年7月1日"_s << false << u"1992-07-01"_s;
    QTest::newRow("Outlook's none") << u"0/0/00"_s << true << QString();
    QTest::newRow("empty") << u"  "_s << true << QString();
    // Kept years run from 1900 to 2099. 1899-12-31 and 2100-01-01 are bad, while 1900-01-01 is
    // kept.
    QTest::newRow("no such day") << u"1980-02-30"_s << true << u"bad"_s;
    QTest::newRow("before 1900") << u"1899-12-31"_s << true << u"bad"_s;
    QTest::newRow("first day kept") << u"1900-01-01"_s << true << u"1900-01-01"_s;
    QTest::newRow("after 2099") << u"2100-01-01"_s << true << u"bad"_s;
    QTest::newRow("words") << u"circa 1800"_s << true << u"bad"_s;
    QTest::newRow("no year, no such day") << u"--1332"_s << true << u"bad"_s;
}

void ImportReadersTest::birthdayText() {
    QFETCH(QString, text);
    QFETCH(bool, monthFirst);
    QFETCH(QString, expected);
    const Birthday b =
        birthdayOfText(text, monthFirst ? DayOrder::MonthFirst : DayOrder::YearFirstOnly);
    QCOMPARE(b.bad ? u"bad"_s : b.date.toString(Qt::ISODate), expected);
    // A bad result never also holds a valid date.
    QVERIFY(!(b.bad && b.date.isValid()));
}

void ImportReadersTest::contactFields_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    // The first contact's birthday|address|email|note|groups (";" between groups).
    QTest::addColumn<QString>("expected");

    // Address parts are joined with blanks and empty parts are skipped. "\\," becomes a comma and
    // "\\n" a line break in the note. CATEGORIES splits at commas into groups.
    QTest::newRow("Apple Contacts, vCard 3.0")
        << u"apple.vcf"_s
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Amy;;;\r\nFN:Amy Lee\r\n"
           "item1.EMAIL;type=INTERNET;type=pref:amy@example.com\r\n"
           "item1.X-ABLabel:_$!<Other>!$_\r\nTEL;type=CELL;type=VOICE;type=pref:0912345678\r\n"
           "item2.ADR;type=HOME;type=pref:;;1 Main St\\, Apt 2;Taipei;;100;Taiwan\r\n"
           "NOTE:Met at the fair\\nCall after 6\r\nBDAY;value=date:1980-01-15\r\n"
           "CATEGORIES:Friends,Work\r\nEND:VCARD\r\n"_ba
        << u"1980-01-15|1 Main St, Apt 2 Taipei 100 Taiwan|amy@example.com|Met at the fair\nCall "
           "after 6|Friends;Work"_s;
    QTest::newRow("Outlook, vCard 2.1 quoted-printable")
        << u"outlook.vcf"_s
        << "BEGIN:VCARD\r\nVERSION:2.1\r\nN;LANGUAGE=zh-tw;CHARSET=UTF-8:\xe9\x99\xb3;\xe5\xa4\xa7"
           "\xe6\x96\x87\r\nTEL;CELL;VOICE:0922333444\r\n"
           "ADR;HOME;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:;;=E4=BF=A1=E7=BE=A9=E8=B7=AF 1 =E8="
           "99=9F;=E5=8F=B0=E5=8C=97=E5=B8=82;;110\r\nEMAIL;PREF;INTERNET:chen@example.com\r\n"
           "BDAY:19750620\r\nEND:VCARD\r\n"_ba
        << u"1975-06-20|信義路 1 號 台北市 110|chen@example.com||"_s;
    QTest::newRow("vCard 4.0, a birthday without its year, kept in the year that stands for none")
        << u"four.vcf"_s
        << "BEGIN:VCARD\nVERSION:4.0\nFN:Amy\nTEL;TYPE=cell:0911\nBDAY:--0620\nEND:VCARD\n"_ba
        << u"1904-06-20||||"_s;
    // Of the group list "* myContacts ::: Friends", only Friends is kept.
    QTest::newRow("Google Contacts CSV")
        << u"google.csv"_s
        << "Name,Given Name,Family Name,Birthday,Notes,Group Membership,E-mail 1 - Type,"
           "E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value\r\n"
           "Amy Lee,Amy,Lee,1980-01-15,Met at the fair,* myContacts ::: Friends,* Other,"
           "amy@example.com,Mobile,0912345678\r\n"_ba
        << u"1980-01-15||amy@example.com|Met at the fair|Friends"_s;
    // Outlook categories split at ";", and the 1980/1/15 birthday is read year first.
    QTest::newRow("Outlook CSV")
        << u"outlook.csv"_s
        << "First Name,Last Name,Mobile Phone,Home Street,E-mail Address,Birthday,Notes,"
           "Categories\r\nAmy,Lee,0912345678,1 Main St,amy@example.com,1980/1/15,Note,"
           "Friends;Work\r\n"_ba
        << u"1980-01-15|1 Main St|amy@example.com|Note|Friends;Work"_s;
}

void ImportReadersTest::contactFields() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString file = path(fileName);
    QVERIFY(fixtures::writeFile(file, bytes));
    ImportError error;
    const auto read = readContactsFile(file, u"BIG5"_s, &error);
    QVERIFY2(read && !read->isEmpty(), qPrintable(error.message(u"BIG5"_s)));
    const Contact &c = read->first();
    const QString birthday = c.birthday.isValid() ? c.birthday.toString(Qt::ISODate) : QString();
    QCOMPARE(QStringList({birthday, c.address, c.email, c.note, c.groups.join(u';')}).join(u'|'),
             expected);
}

void ImportReadersTest::contactTransfer_data() {
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("expected");

    // The contact's name " Amy " is trimmed to Amy. Blanks inside the number are kept, and
    // 912345678 gains its leading 0.
    QTest::newRow("as stored") << u"0912345678"_s << u"0912345678|Amy"_s;
    QTest::newRow("plus sign and country code") << u"+886912345678"_s << u"+886912345678|Amy"_s;
    // A number with parentheses, an empty number and "000" give no recipient.
    QTest::newRow("parenthesis") << u"(02) 2345 6789"_s << QString();
    QTest::newRow("lost its 0") << u"912345678"_s << u"0912345678|Amy"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("zero") << u"000"_s << QString();
    QTest::newRow("blanks") << u"  0912 345 678 "_s << u"0912 345 678|Amy"_s;
}

void ImportReadersTest::contactTransfer() {
    QFETCH(QString, mobile);
    QFETCH(QString, expected);
    const auto r = recipientOfContact({u" Amy "_s, mobile});
    QCOMPARE(r ? r->number + u'|' + r->name : QString(), expected);
}

void ImportReadersTest::contactsSortedWithoutCase() {
    QList<Contact> contacts{{u"bob"_s, u"1"_s},
                            {u"Amy"_s, u"2"_s},
                            {u"BOB"_s, u"3"_s},
                            {u"amy"_s, u"4"_s},
                            {u"Carl"_s, u"5"_s}};
    // The sort ignores case and keeps the input order among equal names: Amy (2) stays before amy
    // (4), and bob (1) stays before BOB (3).
    sortByName(contacts);
    QCOMPARE(show(contacts), u"Amy|2;amy|4;bob|1;BOB|3;Carl|5"_s);
}

QTEST_GUILESS_MAIN(ImportReadersTest)
#include "ImportReadersTest.moc"
