// The main window taking the exchange files while it loads: recipients and message into the
// window, the user's data into the settings, a batch sent to the emulator without a click, and
// the messages of a batch the service broke off kept for the program that made them.

#include "ExchangeFiles.h"
#include "FormYU.h"
#include "MainWindowHarness.h"
#include "ProgramFacts.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "SharedValues.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QByteArray sendPath = "/STANDARD/SMS.ASP";

QStringList rowsIn(const RecipientModel *model) {
    QStringList out;
    for (int row = 0; row <= model->lastRow(); ++row)
        out << model->text(row, RecipientModel::ColMark) + u'|' +
                   model->text(row, RecipientModel::ColNumber) + u'|' +
                   model->text(row, RecipientModel::ColName);
    return out;
}

// Traditional text for the BIG5 edition, simplified for GB2.
QString pick(const QString &edition, const QString &traditional, const QString &simplified) {
    return edition == u"GB2" ? simplified : traditional;
}

} // namespace

class ExchangeLoadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() {
        // Every box the window showed took the user's input.
        const QStringList stuck = m_h ? m_h->stuckBoxes() : QStringList();
        m_h.reset();
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck.join(u" | ")));
    }

    void recipientsAndMessageTakenOnce_data();
    void recipientsAndMessageTakenOnce();
    void userDataAndBatchAtLoad_data();
    void userDataAndBatchAtLoad();
    void brokenBatchKeepsTheUnsentLines();
    void excelRowsKeptInTheirOwnForm();
    void unsentRowsAreTheFileAsItStands_data();
    void unsentRowsAreTheFileAsItStands();
    void batchThatCannotBeTakenSendsNothing();
    void keptRowsGoHomeWhenTheFolderRefusesThem();
    void batchCopyStaysWhenNothingCanKeepTheRows();
    void batchShowsProgressAndCountsDown();
    void longMessageFileIsCutAndTold_data();
    void longMessageFileIsCutAndTold();

private:
    bool begin(const MainWindowHarness::Setup &setup);
    std::unique_ptr<MainWindowHarness> m_h;
};

bool ExchangeLoadTest::begin(const MainWindowHarness::Setup &setup) {
    m_h = std::make_unique<MainWindowHarness>();
    if (!m_h->start(setup)) {
        qWarning("%s", qPrintable(m_h->error()));
        return false;
    }
    return true;
}

void ExchangeLoadTest::recipientsAndMessageTakenOnce_data() {
    QTest::addColumn<QString>("edition");
    QTest::newRow("big5") << u"BIG5"_s;
    QTest::newRow("gbk") << u"GB2"_s;
}

void ExchangeLoadTest::recipientsAndMessageTakenOnce() {
    QFETCH(QString, edition);
    MainWindowHarness::Setup setup;
    setup.edition = edition;
    QVERIFY(begin(setup));
    const QString chen = pick(edition, u"陳大文"_s, u"陈大文"_s);
    const QString xu = pick(edition, u"許功蓋,經理"_s, u"许功盖,经理"_s);
    const QString message = pick(edition, u"明天見, ％％％"_s, u"明天见, ％％％"_s);
    QVERIFY(m_h->writeExchangeFile(u"RUN.TXT"_s,
                                   chen + u" 0912345678,\""_s + xu + u" 912000111\"\r\n"_s));
    QVERIFY(m_h->writeExchangeFile(u"SB.TXT"_s, u"\""_s + message + u"\",rest"_s));
    // A user file without a usable line is read and deleted all the same.
    QVERIFY(m_h->writeExchangeFile(u"USER.TXT"_s, chen + u" 0912345678"_s));

    FormYU *window = m_h->load();
    QCOMPARE(rowsIn(window->recipients()),
             (QStringList{u"V|0912345678|"_s + chen, u"V|0912000111|"_s + xu, u"V||"_s}));
    QCOMPARE(window->messageText(), message);
    for (const QString &suffix : {u"RUN.TXT"_s, u"SB.TXT"_s, u"USER.TXT"_s})
        QVERIFY2(!QFile::exists(m_h->exchangeDir() + u"voka"_s + suffix), qPrintable(suffix));
    QCOMPARE(GetRegValue(profileKeyWord(), u"USERADD"_s), QString());

    // The next start finds no files: the list is only the input row.
    m_h->dropWindow();
    window = m_h->load();
    QCOMPARE(rowsIn(window->recipients()), QStringList{u"V||"_s});
    QCOMPARE(window->messageText(), QString());
}

void ExchangeLoadTest::userDataAndBatchAtLoad_data() {
    QTest::addColumn<QString>("edition");
    QTest::newRow("big5") << u"BIG5"_s;
    QTest::newRow("gbk") << u"GB2"_s;
}

void ExchangeLoadTest::userDataAndBatchAtLoad() {
    QFETCH(QString, edition);
    MainWindowHarness::Setup setup;
    setup.edition = edition;
    setup.profile = false;
    QVERIFY(begin(setup));
    const QString name = pick(edition, u"陳大文"_s, u"陈大文"_s);
    const QString address = pick(edition, u"台北市信義路"_s, u"北京市朝阳区"_s);
    const QString hello = pick(edition, u"您好"_s, u"您好"_s);
    const QString lin = pick(edition, u"林志玲"_s, u"林志玲"_s);
    QVERIFY(m_h->writeExchangeFile(u"USER.TXT"_s, name + u' ' + address + u" 911222333\r\n"_s));
    QVERIFY(m_h->writeExchangeFile(u"FLE.TXT"_s,
                                   name + u" 0912345678 2026/12/24 09:30:00 Hi there, "_s + hello +
                                       u"\r\n"_s + lin + u" 0922333444 2026/12/25\r\n"_s + lin +
                                       u" 922333444   50% off\r\n"_s));
    QVERIFY(m_h->writeExchangeFile(u"FLE_EXCEL.TXT"_s,
                                   lin + u"\t0933000111\t\t\t"_s + hello + u" 2\r\n"_s));

    const qsizetype first = m_h->requestCount();
    FormYU *window = m_h->load();

    // The user's data is stored, so the basic data window stays shut.
    const QString key = profileKeyWord();
    QCOMPARE(GetRegValue(key, u"USERNAME"_s), name);
    QCOMPARE(GetRegValue(key, u"USERADD"_s), address);
    QCOMPARE(GetRegValue(key, u"USERMOT"_s), u"0911222333"_s);
    QCOMPARE(shared().gUserName, name);
    QCOMPARE(shared().gUserAdd, address);
    QCOMPARE(shared().gUserMot, u"0911222333"_s);
    QVERIFY(!window->profileWindow());

    // Every accepted line went out while the window loaded: the account check, then the send
    // host before every message.
    QByteArrayList paths;
    QList<QByteArray> sends;
    for (const QByteArray &target : m_h->targetsSince(first)) {
        const QByteArray path = targets::pathOf(target);
        if (path.startsWith("/STANDARD/"))
            paths << path;
        if (path == sendPath)
            sends << target;
    }
    QCOMPARE(paths, (QByteArrayList{"/STANDARD/SMS5H.ASP", "/STANDARD/SMSIP.ASP", sendPath,
                                    "/STANDARD/SMSIP.ASP", sendPath, "/STANDARD/SMS5H.ASP",
                                    "/STANDARD/SMSIP.ASP", sendPath}));
    QCOMPARE(sends.size(), 3);
    using targets::encoded;
    using targets::escapedBytes;
    const QList<QPair<QByteArray, QByteArray>> expected{
        {"rvg2c", "1"},
        {"vw2a", "K"},
        {"sms_end", "2"},
        {"yhy", shared().gYHYC.toLatin1()},
        {"dc2a", "-1234567"},
        {"movetel", "0912345678"},
        {"name", encoded(name, edition)},
        {"bf", "2026%2F12%2F24%2009%3A30%3A00"},
        {"SB", "Hi%20there%2C%20" + escapedBytes(hello, edition)}};
    QCOMPARE(targets::params(sends.at(0)), expected);
    QCOMPARE(targets::value(sends.at(1), "movetel"), QByteArray("0922333444"));
    QCOMPARE(targets::value(sends.at(1), "bf"), QByteArray("%20"));
    QCOMPARE(targets::value(sends.at(1), "SB"), QByteArray("50%25%20off"));
    QCOMPARE(targets::value(sends.at(2), "movetel"), QByteArray("0933000111"));
    QCOMPARE(targets::value(sends.at(2), "SB"), escapedBytes(hello, edition) + "%202");
    // Each send reached the host the service named.
    for (const auto &[listener, target] : m_h->service().requests()) {
        if (targets::pathOf(target) == sendPath)
            QCOMPARE(listener, m_h->sendHost());
    }

    for (const QString &suffix : {u"USER.TXT"_s, u"FLE.TXT"_s, u"FLE_EXCEL.TXT"_s})
        QVERIFY2(!QFile::exists(m_h->exchangeDir() + u"voka"_s + suffix), qPrintable(suffix));
    QVERIFY(!QFile::exists(m_h->exchangeDir() + u"vokaFLE_UNSENT.TXT"_s));
    // A batch goes around the list: the list is only the input row.
    QCOMPARE(rowsIn(window->recipients()), QStringList{u"V||"_s});
}

// The service refuses the third message: it may have reached the service, so it is kept apart
// in the in-doubt file; the fourth and fifth are kept as unsent. Both files are written before
// the box shows, and hold the lines exactly as they came.
void ExchangeLoadTest::brokenBatchKeepsTheUnsentLines() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS.ASP=refuse@3"_s};
    QVERIFY(begin(setup));
    QString batch;
    QStringList lines;
    for (int i = 1; i <= 5; ++i) {
        const QString line = u"客戶%1 09120000%2 2026/12/24 09:30:00 第%1則 訊息"_s.arg(i).arg(
            i, 2, 10, QChar(u'0'));
        batch += line + u"\r\n"_s;
        lines << line;
    }
    QVERIFY(m_h->writeExchangeFile(u"FLE.TXT"_s, batch));
    const QString unsentPath = m_h->exchangeDir() + u"vokaFLE_UNSENT.TXT"_s;
    const QString doubtPath = m_h->exchangeDir() + u"vokaFLE_INDOUBT.TXT"_s;
    auto linesOf = [](const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList{u"(unreadable)"_s};
        return QString(QStringDecoder("Big5").decode(file.readAll()))
            .split(u"\r\n"_s, Qt::SkipEmptyParts);
    };
    QStringList keptWhileShown;
    QStringList doubtWhileShown;
    m_h->onBox = [&](QMessageBox *) {
        keptWhileShown = linesOf(unsentPath);
        doubtWhileShown = linesOf(doubtPath);
    };

    const qsizetype first = m_h->requestCount();
    m_h->load();
    QStringList reached;
    for (const QByteArray &target : m_h->targetsSince(first, sendPath))
        reached << QString::fromLatin1(targets::value(target, "movetel"));
    QCOMPARE(reached, (QStringList{u"0912000001"_s, u"0912000002"_s, u"0912000003"_s}));

    QCOMPARE(keptWhileShown, lines.mid(3));
    QCOMPARE(doubtWhileShown, lines.mid(2, 1));
    QVERIFY(!QFile::exists(m_h->exchangeDir() + u"vokaFLE.TXT"_s));

    // The user who started the program with the batch is told what was sent and kept where.
    QCOMPARE(m_h->messages().size(), 1);
    const QString told = m_h->messages().first();
    QVERIFY2(told.contains(m_h->textSEND(6).arg(2)), qPrintable(told));
    QVERIFY2(told.contains(m_h->textSEND(7).arg(2).arg(unsentPath)), qPrintable(told));
    QVERIFY2(told.contains(m_h->textSEND(8).arg(u"0912000003"_s, doubtPath)), qPrintable(told));
}

namespace {
QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}
} // namespace

// Tab rows whose name holds a blank or is empty are kept in the tab form, byte for byte, so they
// read back with the same fields.
void ExchangeLoadTest::excelRowsKeptInTheirOwnForm() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS.ASP=close@2"_s};
    QVERIFY(begin(setup));
    const QStringList lines{u"陳 大文\t0912000001\t\t\t第一則"_s, u"\t0912000002\t\t\t第二則"_s,
                            u"林 志玲\t912000003\t2026/12/24\t09:30:00\t第三則 訊息"_s,
                            u"\t0912000004\t\t\t第四則"_s};
    QVERIFY(m_h->writeExchangeFile(u"FLE_EXCEL.TXT"_s, lines.join(u"\r\n"_s) + u"\r\n"_s));
    m_h->load();

    const QByteArray unsent = bytesOf(m_h->exchangeDir() + u"vokaFLE_EXCEL_UNSENT.TXT"_s);
    const QByteArray doubt = bytesOf(m_h->exchangeDir() + u"vokaFLE_EXCEL_INDOUBT.TXT"_s);
    QStringEncoder big5("Big5");
    QCOMPARE(unsent, QByteArray(big5.encode(lines.mid(2).join(u"\r\n"_s) + u"\r\n"_s)));
    QCOMPARE(doubt, QByteArray(big5.encode(lines.at(1) + u"\r\n"_s)));
    QVERIFY(!QFile::exists(m_h->exchangeDir() + u"vokaFLE_UNSENT.TXT"_s));
    const auto again = exchange::parseBatch(unsent, u"BIG5"_s, u'\t');
    QCOMPARE(again.size(), std::size_t(2));
    QCOMPARE(again.at(0).name, u"林 志玲"_s);
    QCOMPARE(again.at(0).number, u"0912000003"_s);
    QCOMPARE(again.at(1).name, QString());
    QCOMPARE(again.at(1).message, u"第四則"_s);
}

// What was not sent is the batch file from the first row not tried to its end, as it stands:
// its line ends, blank and foreign lines kept; only a missing last line end is added. The row in
// doubt is its own line. Kept rows are added to a file that is already there.
void ExchangeLoadTest::unsentRowsAreTheFileAsItStands_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("before"); // the unsent file already there ("" none)
    QTest::addColumn<int>("unsentRows");
    QTest::addColumn<QByteArray>("unsent");
    QTest::addColumn<QByteArray>("doubt"); // "" none
    QStringEncoder big5("Big5");
    const QByteArray r1 = big5.encode(u"客戶1 0912000001 2026/12/24 09:30:00 第一則"_s);
    const QByteArray r2 = big5.encode(u"客戶2 912000002 d t 第二則 訊息"_s);
    const QByteArray junk = big5.encode(u"這一行沒有號碼"_s);
    const QByteArray r3 = big5.encode(u"客戶3 0912000003 d t 第三則"_s);
    const QByteArray r4 = big5.encode(u"客戶4 0912000004 d t 第四則"_s);
    const QByteArray from3 = r3 + "\n\n" + r4;
    const QByteArray all = r1 + "\n" + r2 + "\n" + junk + "\n" + from3;
    QTest::newRow("the account check fails: every row")
        << u"/STANDARD/SMS5H.ASP=500"_s << QByteArray() << 4 << all + "\r\n"
        << QByteArray();
    QTest::newRow("the second send fails: it is in doubt, the rest from the third row")
        << u"/STANDARD/SMS.ASP=close@2"_s << QByteArray() << 2 << from3 + "\r\n"
        << r2 + "\r\n";
    QTest::newRow("added to a file already there")
        << u"/STANDARD/SMS.ASP=close@2"_s << QByteArray("old row") << 2
        << "old row\r\n" + from3 + "\r\n"
        << r2 + "\r\n";
}

void ExchangeLoadTest::unsentRowsAreTheFileAsItStands() {
    QFETCH(QString, fault);
    QFETCH(QByteArray, before);
    QFETCH(int, unsentRows);
    QFETCH(QByteArray, unsent);
    QFETCH(QByteArray, doubt);
    MainWindowHarness::Setup setup;
    setup.faults = {fault};
    QVERIFY(begin(setup));
    QStringEncoder big5("Big5");
    const QByteArray batch = big5.encode(
        u"客戶1 0912000001 2026/12/24 09:30:00 第一則\n客戶2 912000002 d t 第二則 訊息"
        "\n這一行沒有號碼\n客戶3 0912000003 d t 第三則\n\n客戶4 0912000004 d t 第四則"_s);
    const QString unsentPath = m_h->exchangeDir() + u"vokaFLE_UNSENT.TXT"_s;
    const QString doubtPath = m_h->exchangeDir() + u"vokaFLE_INDOUBT.TXT"_s;
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return bytes.isEmpty() ||
               (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    };
    QVERIFY(write(m_h->exchangeDir() + u"vokaFLE.TXT"_s, batch));
    QVERIFY(write(unsentPath, before));
    m_h->load();

    QCOMPARE(bytesOf(unsentPath), unsent);
    QCOMPARE(QFile::exists(doubtPath), !doubt.isEmpty());
    if (!doubt.isEmpty())
        QCOMPARE(bytesOf(doubtPath), doubt);
    QCOMPARE(m_h->messages().size(), 1);
    const QString told = m_h->messages().first();
    QVERIFY2(told.contains(m_h->textSEND(7).arg(unsentRows).arg(unsentPath)), qPrintable(told));
}

// A batch file that cannot be moved out of the exchange folder would be sent again at every
// start: it is not read, nothing is sent, and the user is told.
void ExchangeLoadTest::batchThatCannotBeTakenSendsNothing() {
    QVERIFY(begin({}));
    QVERIFY(m_h->writeExchangeFile(u"FLE.TXT"_s, u"客戶 0912000001 d t 你好\r\n"_s));
    QFile blocker(m_h->home() + u"/exchange-taken"_s); // where taken files go: not a folder
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const qsizetype first = m_h->requestCount();
    m_h->load();
    QVERIFY(m_h->targetsSince(first, sendPath).isEmpty());
    QVERIFY(QFile::exists(m_h->exchangeDir() + u"vokaFLE.TXT"_s));
    QCOMPARE(m_h->messages().size(), 1);
    const QString told = m_h->messages().first();
    QVERIFY2(told.startsWith(
                 m_h->textSEND(10).arg(m_h->exchangeDir() + u"vokaFLE.TXT"_s, m_h->textSEND(13))),
             qPrintable(told));
}

// The exchange folder cannot take the kept rows (here a folder stands where the file would go):
// they are kept in VOKA_HOME instead, and the box says where.
void ExchangeLoadTest::keptRowsGoHomeWhenTheFolderRefusesThem() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS5H.ASP=500"_s};
    QVERIFY(begin(setup));
    const QString line = u"客戶 0912000001 2026/12/24 09:30:00 你好"_s;
    QVERIFY(m_h->writeExchangeFile(u"FLE.TXT"_s, line + u"\r\n"_s));
    QVERIFY(QDir().mkdir(m_h->exchangeDir() + u"vokaFLE_UNSENT.TXT"_s));
    m_h->load();

    const QString home = m_h->home() + u"/vokaFLE_UNSENT.TXT"_s;
    QCOMPARE(bytesOf(home), QByteArray(QStringEncoder("Big5").encode(line + u"\r\n"_s)));
    QCOMPARE(m_h->messages().size(), 1);
    const QString told = m_h->messages().first();
    QVERIFY2(told.contains(m_h->textSEND(7).arg(1).arg(home)), qPrintable(told));
    QVERIFY2(told.contains(m_h->textSEND(14).left(6)), qPrintable(told));
    // No request failed in flight: nothing is in doubt.
    QVERIFY(!QFile::exists(m_h->exchangeDir() + u"vokaFLE_INDOUBT.TXT"_s));
}

// Neither the exchange folder nor VOKA_HOME can take the kept rows: the box says so, and the
// taken copy of the batch file stays where the box says, with every byte it had.
void ExchangeLoadTest::batchCopyStaysWhenNothingCanKeepTheRows() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS5H.ASP=500"_s};
    QVERIFY(begin(setup));
    const QString text = u"客戶 0912000001 2026/12/24 09:30:00 你好\r\n"_s;
    QVERIFY(m_h->writeExchangeFile(u"FLE.TXT"_s, text));
    QVERIFY(QDir().mkdir(m_h->exchangeDir() + u"vokaFLE_UNSENT.TXT"_s));
    QVERIFY(QDir().mkdir(m_h->home() + u"/vokaFLE_UNSENT.TXT"_s));
    m_h->load();

    QCOMPARE(m_h->messages().size(), 1);
    const QString told = m_h->messages().first();
    QVERIFY2(told.contains(m_h->textSEND(9).arg(1).left(8)), qPrintable(told));
    const QStringList copies =
        QDir(m_h->home() + u"/exchange-taken"_s).entryList(QDir::Files, QDir::Name);
    QCOMPARE(copies.size(), 1);
    const QString copy = m_h->home() + u"/exchange-taken/"_s + copies.first();
    QVERIFY2(told.contains(m_h->textSEND(15).arg(copy)), qPrintable(told));
    QCOMPARE(bytesOf(copy), QByteArray(QStringEncoder("Big5").encode(text)));
}

// A batch from a file shows its progress while it runs, and the balance goes down by one a
// message.
void ExchangeLoadTest::batchShowsProgressAndCountsDown() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS.ASP=delay:150"_s};
    QVERIFY(begin(setup));
    QString batch;
    for (int i = 1; i <= 3; ++i)
        batch += u"客戶%1 091200000%1 d t 你好\r\n"_s.arg(i);
    QVERIFY(m_h->writeExchangeFile(u"FLE.TXT"_s, batch));
    bool progressShown = false;
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QProgressDialog *>(w) && w->isVisible())
                progressShown = true;
        }
    });
    watch.start();
    FormYU *window = m_h->load();
    watch.stop();
    QVERIFY(progressShown);
    QCOMPARE(m_h->targetsSince(0, sendPath).size(), 3);
    QCOMPARE(window->labelText(13), u"97"_s);
    QVERIFY(m_h->messages().isEmpty());
}

void ExchangeLoadTest::longMessageFileIsCutAndTold_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("told");
    QTest::newRow("335 characters fit") << u"BIG5"_s << 335 << false;
    QTest::newRow("336 characters are cut") << u"BIG5"_s << 336 << true;
    QTest::newRow("400 characters are cut, simplified") << u"GB2"_s << 400 << true;
}

// A message file longer than the box takes is cut to its first 335 characters, and the user is
// told which file it was.
void ExchangeLoadTest::longMessageFileIsCutAndTold() {
    QFETCH(QString, edition);
    QFETCH(int, length);
    QFETCH(bool, told);
    MainWindowHarness::Setup setup;
    setup.edition = edition;
    QVERIFY(begin(setup));
    const QString message(length, u'字');
    QVERIFY(m_h->writeExchangeFile(u"SB.TXT"_s, message));
    FormYU *window = m_h->load();
    QCOMPARE(window->messageText(), message.left(335));
    const QString path = m_h->exchangeDir() + u"vokaSB.TXT"_s;
    QCOMPARE(m_h->messages(), told ? QStringList{m_h->textSEND(22).arg(path)} : QStringList{});
}

QTEST_MAIN(ExchangeLoadTest)
#include "ExchangeLoadTest.moc"
