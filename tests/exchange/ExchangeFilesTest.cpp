// The exchange-file readers on sample files written in each edition's code page: recipients,
// the message, the user's own data and the batch of complete messages.

#include "ExchangeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// The sample's bytes as another program would leave them: the edition's code page, made here
// with the converter by name rather than through the program's own code.
QByteArray inCodePage(const QString &text, const QString &edition) {
    QStringEncoder encoder(edition == u"GB2" ? "GBK" : "Big5");
    const QByteArray bytes = encoder.encode(text);
    return encoder.hasError() ? QByteArray() : bytes;
}

QStringList recipientRows(const QList<QPair<QString, QString>> &rows) {
    QStringList out;
    for (const auto &[name, number] : rows)
        out << name + u'|' + number;
    return out;
}

QStringList batchRows(const std::vector<exchange::FileRow> &rows) {
    QStringList out;
    for (const exchange::FileRow &r : rows)
        out << r.name + u'|' + r.number + u'|' + r.date + u'|' + r.time + u'|' + r.message;
    return out;
}

} // namespace

class ExchangeFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("VOKA_HOME", m_home.path().toUtf8());
    }

    void recipients_data();
    void recipients();
    void message_data();
    void message();
    void user_data();
    void user();
    void batch_data();
    void batch();
    void leadingZero_data();
    void leadingZero();
    void unsentBatchReadsBack();
    void missingFileGivesNothing();
    void damagedFilesAreReadWithoutHarm();
    void takeTellsWhyAFileWasNotTaken_data();
    void takeTellsWhyAFileWasNotTaken();
    void readFileStopsAtTheLimit_data();
    void readFileStopsAtTheLimit();
    void batchRowsKeepTheirLineBytes_data();
    void batchRowsKeepTheirLineBytes();
    void batchFileKeepsEachRowsPlace_data();
    void batchFileKeepsEachRowsPlace();
    void appendKeepsWhatTheFileHad();
    void appendCopiesALargeFileAsItStands();
    void appendFailingPartWayLeavesTheOldFile();

private:
    // Writes the sample in the edition's code page and reads it back through the readers' file
    // access, which deletes it.
    bool throughFile(const QString &text, const QString &edition, QString *read);

    QTemporaryDir m_home;
};

bool ExchangeFilesTest::throughFile(const QString &text, const QString &edition, QString *read) {
    const QByteArray bytes = inCodePage(text, edition);
    if (bytes.isEmpty() != text.isEmpty()) {
        qWarning("the sample cannot be written in the edition's code page");
        return false;
    }
    const QString path = m_home.filePath(u"vokaSAMPLE.TXT"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const std::optional<QString> taken = exchange::takeFile(path, edition);
    if (!taken) {
        qWarning("the sample was not read");
        return false;
    }
    if (QFile::exists(path)) {
        qWarning("the file was not deleted after reading");
        return false;
    }
    *read = *taken;
    return true;
}

void ExchangeFilesTest::recipients_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // name|number

    // 許, 功 and 蓋 end in the byte of a backslash in Big5; they must come through whole.
    QTest::newRow("big5: fields, quoted comma, line breaks")
        << u"BIG5"_s << u"陳大文 0912345678,\"許功蓋,經理 912345678\"\r\n王小明 0933000111\r\n"_s
        << QStringList{u"陳大文|0912345678"_s, u"許功蓋,經理|0912345678"_s, u"王小明|0933000111"_s};
    QTest::newRow("gbk: fields, quoted comma, line breaks")
        << u"GB2"_s << u"陈大文 0912345678,\"许功盖,经理 912345678\"\r\n王小明 0933000111\r\n"_s
        << QStringList{u"陈大文|0912345678"_s, u"许功盖,经理|0912345678"_s, u"王小明|0933000111"_s};
    QTest::newRow("big5: blanks around fields, empty fields")
        << u"BIG5"_s << u"  林志玲   0922333444  ,, ,張三 0911000222,\r\n\r\n"_s
        << QStringList{u"林志玲|0922333444"_s, u"張三|0911000222"_s};
    QTest::newRow("gbk: a field without a blank is a number without a name")
        << u"GB2"_s << u"912345678,李四 0955666777"_s
        << QStringList{u"|0912345678"_s, u"李四|0955666777"_s};
    QTest::newRow("big5: the name is cut at the first blank")
        << u"BIG5"_s << u"歐陽 小明 0912345678"_s << QStringList{u"歐陽|小明 0912345678"_s};
    QTest::newRow("gbk: unix line ends") << u"GB2"_s << u"赵六 0911111111\n钱七 0922222222\n"_s
                                         << QStringList{u"赵六|0911111111"_s, u"钱七|0922222222"_s};
    QTest::newRow("big5: empty file") << u"BIG5"_s << QString() << QStringList{};
}

void ExchangeFilesTest::recipients() {
    QFETCH(QString, edition);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QString read;
    QVERIFY(throughFile(text, edition, &read));
    QCOMPARE(read, text);
    QCOMPARE(recipientRows(exchange::parseRecipients(read)), expected);
}

void ExchangeFilesTest::message_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    QTest::newRow("big5: quoted text keeps its commas")
        << u"BIG5"_s << u"\"明天下午三點, 會議室見, 許先生\",其他"_s << true
        << u"明天下午三點, 會議室見, 許先生"_s;
    QTest::newRow("gbk: quoted text keeps its commas")
        << u"GB2"_s << u"\"明天下午三点, 会议室见\",其他\r\n"_s << true
        << u"明天下午三点, 会议室见"_s;
    QTest::newRow("big5: cut at an unquoted comma")
        << u"BIG5"_s << u"明天下午三點, 會議室見"_s << true << u"明天下午三點"_s;
    QTest::newRow("gbk: cut at an unquoted comma")
        << u"GB2"_s << u"明天下午三点, 会议室见"_s << true << u"明天下午三点"_s;
    QTest::newRow("big5: a full-width comma is text")
        << u"BIG5"_s << u"您好，％％％ 先生"_s << true << u"您好，％％％ 先生"_s;
    QTest::newRow("gbk: only the first line")
        << u"GB2"_s << u"  第一行  \r\n第二行\r\n"_s << true << u"第一行"_s;
    QTest::newRow("big5: empty first field") << u"BIG5"_s << u",後面的字"_s << false << QString();
    QTest::newRow("gbk: empty file") << u"GB2"_s << QString() << false << QString();
}

void ExchangeFilesTest::message() {
    QFETCH(QString, edition);
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, expected);
    QString read;
    QVERIFY(throughFile(text, edition, &read));
    const std::optional<QString> message = exchange::parseMessage(read);
    QCOMPARE(message.has_value(), found);
    if (found)
        QCOMPARE(*message, expected);
}

void ExchangeFilesTest::user_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // name|address|mobile, "" for nothing

    QTest::newRow("big5: three parts") << u"BIG5"_s << u"陳大文 台北市信義路五段 0912345678\r\n"_s
                                       << u"陳大文|台北市信義路五段|0912345678"_s;
    QTest::newRow("gbk: three parts, number regains its zero")
        << u"GB2"_s << u"陈大文 北京市朝阳区 912345678"_s << u"陈大文|北京市朝阳区|0912345678"_s;
    QTest::newRow("big5: two parts change nothing")
        << u"BIG5"_s << u"陳大文 台北市信義路五段\r\n"_s << QString();
    QTest::newRow("gbk: two parts change nothing")
        << u"GB2"_s << u"陈大文 0912345678"_s << QString();
    QTest::newRow("big5: quotes removed")
        << u"BIG5"_s << u"\"許功蓋\" \"高雄市\" \"0987654321\""_s << u"許功蓋|高雄市|0987654321"_s;
    QTest::newRow("gbk: the last usable line wins")
        << u"GB2"_s << u"张三 上海 0911000111\r\n李四 广州 0922000222\r\n王五 深圳\r\n"_s
        << u"李四|广州|0922000222"_s;
    QTest::newRow("big5: two blanks leave the address empty")
        << u"BIG5"_s << u"陳大文  台北 0912345678"_s << QString();
    QTest::newRow("gbk: the number is the rest of the line")
        << u"GB2"_s << u"张三 上海 0911 000 111  "_s << u"张三|上海|0911 000 111"_s;
}

void ExchangeFilesTest::user() {
    QFETCH(QString, edition);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString read;
    QVERIFY(throughFile(text, edition, &read));
    const std::optional<exchange::UserData> user = exchange::parseUser(read);
    QCOMPARE(user ? user->name + u'|' + user->address + u'|' + user->mobile : QString(), expected);
}

void ExchangeFilesTest::batch_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // name|number|date|time|message

    QTest::newRow("big5: the fifth field is the rest of the line")
        << u"BIG5"_s << QChar(u' ')
        << u"陳大文 0912345678 2026/12/24 09:30:00 聖誕快樂, 記得 來吃飯\r\n"_s
        << QStringList{u"陳大文|0912345678|2026/12/24|09:30:00|聖誕快樂, 記得 來吃飯"_s};
    QTest::newRow("gbk: nine digits starting with 9 gain their zero")
        << u"GB2"_s << QChar(u' ') << u"陈大文 912345678 2026/12/24 09:30:00 圣诞快乐"_s
        << QStringList{u"陈大文|0912345678|2026/12/24|09:30:00|圣诞快乐"_s};
    QTest::newRow("big5: fewer than five fields are not sent")
        << u"BIG5"_s << QChar(u' ')
        << u"陳大文 0912345678 2026/12/24 09:30:00\r\n王小明 0933000111\r\n許功蓋\r\n"
           "林志玲 0922333444 2026/12/25 10:00:00 早安\r\n"_s
        << QStringList{u"林志玲|0922333444|2026/12/25|10:00:00|早安"_s};
    QTest::newRow("gbk: an empty number or text is not sent")
        << u"GB2"_s << QChar(u' ')
        << u"陈大文  2026/12/24 09:30:00 圣诞快乐\r\n王小明 0933000111 2026/12/24 09:30:00 \r\n"_s
        << QStringList{};
    QTest::newRow("big5: blank date and time, quotes removed")
        << u"BIG5"_s << QChar(u' ') << u"\"許功蓋\" \"0912345678\" \"\" \"\" \"您好, 許先生\""_s
        << QStringList{u"許功蓋|0912345678|||您好, 許先生"_s};
    QTest::newRow("gbk: tab separated")
        << u"GB2"_s << QChar(u'\t')
        << u"陈大文\t912345678\t2026/12/24\t09:30\t圣诞 快乐\r\n李四 0955666777 a b c\r\n"_s
        << QStringList{u"陈大文|0912345678|2026/12/24|09:30|圣诞 快乐"_s};
    QTest::newRow("big5: tab separated")
        << u"BIG5"_s << QChar(u'\t') << u"王小明\t0933000111\t\t\t您好\t再見"_s
        << QStringList{u"王小明|0933000111|||您好\t再見"_s};
}

void ExchangeFilesTest::batch() {
    QFETCH(QString, edition);
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QString read;
    QVERIFY(throughFile(text, edition, &read));
    QCOMPARE(batchRows(exchange::parseBatch(read, separator)), expected);
}

void ExchangeFilesTest::leadingZero_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nine digits from 9") << u"912345678"_s << u"0912345678"_s;
    QTest::newRow("already with zero") << u"0912345678"_s << u"0912345678"_s;
    QTest::newRow("other first digit") << u"812345678"_s << u"812345678"_s;
    QTest::newRow("a lone 9") << u"9"_s << u"09"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("not a number") << u"abc"_s << u"abc"_s;
}

void ExchangeFilesTest::leadingZero() {
    QFETCH(QString, number);
    QFETCH(QString, expected);
    QCOMPARE(exchange::withLeadingZero(number), expected);
}

// The file that keeps a failed batch's messages is in the batch form, so the program that made
// the batch can hand it over again as it stands.
void ExchangeFilesTest::unsentBatchReadsBack() {
    const std::vector<exchange::FileRow> rows{
        {u"陳大文"_s, u"0912345678"_s, u"2026/12/24"_s, u"09:30:00"_s, u"聖誕快樂, 記得 來"_s},
        {u"許功蓋"_s, u"0922333444"_s, QString(), QString(), u"早安"_s}};
    QString read;
    QVERIFY(throughFile(exchange::formatBatch(rows), u"BIG5"_s, &read));
    QCOMPARE(batchRows(exchange::parseBatch(read, u' ')), batchRows(rows));
}

void ExchangeFilesTest::missingFileGivesNothing() {
    QVERIFY(!exchange::takeFile(m_home.filePath(u"vokaNONE.TXT"_s), u"BIG5"_s).has_value());
}

// Files another program got wrong: NUL bytes, the other edition's code page, a huge single
// line, 100,000 lines. Each is read to its end; what can be used is used, nothing crashes.
void ExchangeFilesTest::damagedFilesAreReadWithoutHarm() {
    QString big;
    for (int i = 0; i < 100000; ++i)
        big += u"name%1 09%2\r\n"_s.arg(i).arg(10000000 + i);
    const auto many = exchange::parseRecipients(big);
    QCOMPARE(many.size(), 100000);
    QCOMPARE(many.last().second, u"0910099999"_s);

    const QString withNul = u"陳大文 0912345678"_s + QChar(0) + u",許功蓋 0922333444\r\n"_s;
    QCOMPARE(recipientRows(exchange::parseRecipients(withNul)),
             (QStringList{u"陳大文|0912345678"_s, u"許功蓋|0922333444"_s}));

    // GBK bytes read as Big5 give other characters, but the numbers and the layout survive.
    QStringDecoder asBig5("Big5");
    const QString foreign =
        asBig5.decode(inCodePage(u"张三 0912345678 2026/12/24 09:30:00 你好"_s, u"GB2"_s));
    const auto rows = exchange::parseBatch(foreign, u' ');
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows.front().number, u"0912345678"_s);

    const QString longLine = u"名 0912345678 d t "_s + QString(2 * 1024 * 1024, u'x');
    const auto longRows = exchange::parseBatch(longLine, u' ');
    QCOMPARE(longRows.size(), std::size_t(1));
    QCOMPARE(longRows.front().message.size(), 2 * 1024 * 1024);
}

// Each reason a file is not taken is told apart; a file that was not taken is not read and stays
// where it was, so nothing can be read twice.
void ExchangeFilesTest::takeTellsWhyAFileWasNotTaken_data() {
    QTest::addColumn<int>("kind"); // 0 taken, 1 missing, 2 too large, 3 unreadable, 4 cannot take
    QTest::addColumn<int>("expected");
    QTest::newRow("taken") << 0 << int(exchange::TakeError::None);
    QTest::newRow("missing") << 1 << int(exchange::TakeError::Missing);
    QTest::newRow("too large") << 2 << int(exchange::TakeError::TooLarge);
    QTest::newRow("unreadable (a folder)") << 3 << int(exchange::TakeError::Unreadable);
    QTest::newRow("cannot be moved out") << 4 << int(exchange::TakeError::CouldNotTake);
}

void ExchangeFilesTest::takeTellsWhyAFileWasNotTaken() {
    QFETCH(int, kind);
    QFETCH(int, expected);
    QTemporaryDir folder;
    QTemporaryDir home;
    qputenv("VOKA_HOME", home.path().toUtf8());
    const QString path = folder.filePath(u"vokaFLE.TXT"_s);
    const QByteArray bytes = "name 0912345678 d t text\r\n";
    if (kind == 0 || kind == 4) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // As another program leaves it: readable by everyone.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                    QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther));
    } else if (kind == 2) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(exchange::maxFileBytes + 1)); // sparse: costs no disk
    } else if (kind == 3) {
        QVERIFY(QDir().mkdir(path));
    }
    if (kind == 4) {
        // The private folder cannot be made, so the file cannot leave the exchange folder.
        QFile blocker(home.filePath(u"exchange-taken"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const exchange::Taken taken = exchange::take(path);
    qputenv("VOKA_HOME", m_home.path().toUtf8());
    QCOMPARE(int(taken.error), expected);
    if (kind == 0) {
        QCOMPARE(taken.bytes, bytes);
        QVERIFY(!QFile::exists(path));
        // The moved copy waits in the private folder until the rows are done with, for its
        // owner's eyes only whatever mode the file came with.
        QVERIFY(taken.copy.startsWith(home.filePath(u"exchange-taken/"_s)));
        QVERIFY(QFile::exists(taken.copy));
        QCOMPARE(QFile::permissions(taken.copy),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        exchange::release(taken);
        QCOMPARE(QDir(home.filePath(u"exchange-taken"_s)).entryList(QDir::Files), QStringList());
    } else {
        QVERIFY(taken.bytes.isEmpty());
        QCOMPARE(QFileInfo::exists(path), kind != 1);
    }
}

void ExchangeFilesTest::readFileStopsAtTheLimit_data() {
    QTest::addColumn<QString>("path"); // relative to a temporary folder, or absolute
    QTest::addColumn<qint64>("size");  // of the file made there; -1: none is made
    QTest::addColumn<int>("expected");
    QTest::newRow("at the limit") << u"file"_s << qint64(1000) << int(exchange::TakeError::None);
    QTest::newRow("empty") << u"file"_s << qint64(0) << int(exchange::TakeError::None);
    QTest::newRow("one byte over")
        << u"file"_s << qint64(1001) << int(exchange::TakeError::TooLarge);
    QTest::newRow("missing") << u"file"_s << qint64(-1) << int(exchange::TakeError::Missing);
    QTest::newRow("a folder") << u"."_s << qint64(-1) << int(exchange::TakeError::Unreadable);
    // A file whose size says nothing and that never ends: read up to the limit, no further.
    QTest::newRow("a device without an end")
        << u"/dev/zero"_s << qint64(-1) << int(exchange::TakeError::TooLarge);
}

void ExchangeFilesTest::readFileStopsAtTheLimit() {
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(int, expected);
    QTemporaryDir folder;
    const QString file = path.startsWith(u'/') ? path : folder.filePath(path);
    if (size >= 0) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(QByteArray(size, 'a')), size);
    }
    const exchange::Read read = exchange::readFile(file, 1000);
    QCOMPARE(int(read.error), expected);
    QCOMPARE(read.bytes, read.ok() ? QByteArray(size, 'a') : QByteArray());
}

// A row kept for later is written back with the bytes it came with: a tab row whose name holds a
// blank or is empty reads back with the same fields.
void ExchangeFilesTest::batchRowsKeepTheirLineBytes_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("tabs, a name with a blank")
        << u"BIG5"_s << u"\t"_s << u"陳 大文\t0912345678\t2026/12/24\t09:30:00\t許功蓋 您好\r\n"_s;
    QTest::newRow("tabs, an empty name")
        << u"GB2"_s << u"\t"_s << u"\t912345678\t\t\t你好 再见\n"_s;
    QTest::newRow("blanks, quotes dropped on reading")
        << u"BIG5"_s << u" "_s << u"\"林\" 0922333444 d t 早安\r\n"_s;
}

void ExchangeFilesTest::batchRowsKeepTheirLineBytes() {
    QFETCH(QString, edition);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    const QByteArray bytes = inCodePage(text, edition);
    const auto rows = exchange::parseBatch(bytes, edition, separator.at(0));
    QCOMPARE(rows.size(), std::size_t(1));
    QByteArray line = bytes;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    QCOMPARE(rows.front().raw, line);
    // Written to a kept-rows file and read again, the row is the same.
    const QString path = m_home.filePath(u"kept.TXT"_s);
    QFile::remove(path);
    QString error;
    QVERIFY2(exchange::appendLines(path, {rows.front().raw}, &error), qPrintable(error));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const auto again = exchange::parseBatch(kept.readAll(), edition, separator.at(0));
    QCOMPARE(batchRows(again), batchRows(rows));
    QCOMPARE(batchRows(again), batchRows(exchange::parseBatch(
                                   QStringDecoder(edition == u"GB2" ? "GBK" : "Big5").decode(bytes),
                                   separator.at(0))));
}

// A batch file's rows are the rows the text reader finds, in every form of line end, and each
// row knows where its line starts: from there to the end, the file as it stands.
void ExchangeFilesTest::batchFileKeepsEachRowsPlace_data() {
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QByteArray>("bytes");  // Big5
    QTest::addColumn<QList<int>>("starts"); // where each row's line starts
    const QByteArray a =
        inCodePage(u"陳大文 0912345678 2026/12/24 09:30:00 許功蓋 您好"_s, u"BIG5"_s);
    const QByteArray b = inCodePage(u"林 0922333444 d t 早安"_s, u"BIG5"_s);
    const QByteArray junk = inCodePage(u"沒有號碼的一行"_s, u"BIG5"_s);
    const int al = int(a.size());
    const int jl = int(junk.size());
    QTest::newRow("windows line ends") << u" "_s << a + "\r\n" + b + "\r\n"
                                       << QList<int>{0, al + 2};
    QTest::newRow("unix line ends, no end at the end")
        << u" "_s << a + "\n" + b << QList<int>{0, al + 1};
    QTest::newRow("lone carriage returns")
        << u" "_s << a + "\r" + b + "\r" << QList<int>{0, al + 1};
    QTest::newRow("blank and foreign lines between")
        << u" "_s << "\r\n" + junk + "\n\n" + a + "\r\n\r\n" + junk + "\r\n" + b + "\r\n"
        << QList<int>{2 + jl + 2, 2 + jl + 2 + al + 4 + jl + 2};
    QTest::newRow("a NUL inside a row") << u" "_s << a.left(6) + '\0' + a.mid(6) + "\n"
                                        << QList<int>{0};
    QTest::newRow("tabs") << u"\t"_s << QByteArray("x\t912345678\t\t\ttext\n" + b + "\n")
                          << QList<int>{0};
}

void ExchangeFilesTest::batchFileKeepsEachRowsPlace() {
    QFETCH(QString, separator);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, starts);
    const exchange::BatchFile file(bytes, u"BIG5"_s, separator.at(0));
    QCOMPARE(file.size(), std::size_t(starts.size()));
    std::vector<exchange::FileRow> rows;
    for (std::size_t i = 0; i < file.size(); ++i) {
        rows.push_back(file.row(i));
        QCOMPARE(file.from(i).toByteArray(), bytes.mid(starts.at(qsizetype(i))));
        QCOMPARE(file.line(i).toByteArray(), rows.back().raw);
        QVERIFY(file.from(i).startsWith(file.line(i)));
    }
    QCOMPARE(batchRows(rows), batchRows(exchange::parseBatch(QStringDecoder("Big5").decode(bytes),
                                                             separator.at(0))));
}

void ExchangeFilesTest::appendKeepsWhatTheFileHad() {
    const QString path = m_home.filePath(u"append.TXT"_s);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("first line without an end");
    old.close();
    QString error;
    QVERIFY(exchange::appendLines(path, {"second", "third"}, &error));
    QFile read(path);
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), QByteArray("first line without an end\r\nsecond\r\nthird\r\n"));
}

// A kept-rows file larger than a block of the copy, without a line end at its end: it is copied
// as it stands, a line end added, then the new bytes.
void ExchangeFilesTest::appendCopiesALargeFileAsItStands() {
    const QString path = m_home.filePath(u"large.TXT"_s);
    QByteArray before;
    for (int i = 0; before.size() < 3 * 1024 * 1024 + 17; ++i)
        before += "row " + QByteArray::number(i) + (i % 3 ? "\n" : "\r\n");
    before += "last line";
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(before) == before.size());
    old.close();
    QString error;
    QVERIFY2(exchange::appendBytes(path, {"new\n", QByteArrayView(), "tail"}, &error),
             qPrintable(error));
    QFile read(path);
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), before + "\r\nnew\ntail");
}

// A device that fails part-way (the file-size limit of the process, as a full disk would):
// the old file stays as it was and the failure is reported.
void ExchangeFilesTest::appendFailingPartWayLeavesTheOldFile() {
    const QString path = m_home.filePath(u"limited.TXT"_s);
    const QByteArray before(3000, 'a');
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(before) == before.size());
    old.close();

    struct rlimit saved {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 4096;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
    QString error;
    const bool written = exchange::appendLines(path, {QByteArray(2000, 'b')}, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QFile read(path);
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), before);
}

QTEST_GUILESS_MAIN(ExchangeFilesTest)
#include "ExchangeFilesTest.moc"
