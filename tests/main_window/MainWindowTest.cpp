// The main window's life: the message and the balance kept across a close and the next load, the
// real program writing them back when it is stopped by SIGTERM, and the first start without the
// user's basic data.

#include "FormYU.h"
#include "MainWindowHarness.h"
#include "Outbox.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "SharedValues.h"
#include "r2yx.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() {
        // Every box the window showed took the user's input.
        const QStringList stuck = m_h ? m_h->stuckBoxes() : QStringList();
        m_h.reset();
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck.join(u" | ")));
    }

    void messageKeptAcrossCloseAndLoad_data();
    void messageKeptAcrossCloseAndLoad();
    void sigtermStoresMessageAndBalance();
    void sigtermDuringAFileBatch();
    void sigkillDuringAFileBatch();
    void outboxOpensAfterTheFirstPaint();
    void unfinishedBatchesAtOpen_data();
    void unfinishedBatchesAtOpen();
    void basicDataWindowOnFirstStart_data();
    void basicDataWindowOnFirstStart();
    void balanceAskedOnceTheBasicDataIsSaved();

private:
    bool begin(const MainWindowHarness::Setup &setup = {});
    /// How many times the emulator's store holds a message to each number.
    QHash<QString, int> storedPerNumber() const;
    std::unique_ptr<MainWindowHarness> m_h;
};

QHash<QString, int> MainWindowTest::storedPerNumber() const {
    QHash<QString, int> stored;
    const QString connection = u"service-store"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(m_h->service().dataDir() + u"/service.db"_s);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(u"SELECT movetel, COUNT(*) FROM message GROUP BY movetel"_s)) {
                while (q.next())
                    stored[q.value(0).toString()] = q.value(1).toInt();
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return stored;
}

bool MainWindowTest::begin(const MainWindowHarness::Setup &setup) {
    m_h = std::make_unique<MainWindowHarness>();
    if (!m_h->start(setup)) {
        qWarning("%s", qPrintable(m_h->error()));
        return false;
    }
    return true;
}

void MainWindowTest::messageKeptAcrossCloseAndLoad_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownNextTime");
    QTest::newRow("plain") << u"明天下午三點開會"_s << u"明天下午三點開會"_s;
    QTest::newRow("blanks around are dropped") << u"  會議改期 "_s << u"會議改期"_s;
    QTest::newRow("line breaks kept") << u"第一行\r\n第二行"_s << u"第一行\r\n第二行"_s;
    QTest::newRow("placeholder and quotes") << u"\"％％％\" 您好=50%"_s << u"\"％％％\" 您好=50%"_s;
    QTest::newRow("empty") << QString() << QString();
}

void MainWindowTest::messageKeptAcrossCloseAndLoad() {
    QFETCH(QString, typed);
    QFETCH(QString, shownNextTime);
    QVERIFY(begin());
    FormYU *window = m_h->load();
    window->setMessageText(typed);
    QVERIFY(window->close());
    QCOMPARE(GetRegValue(profileKeyWord(), u"TEXT2"_s), shownNextTime);
    m_h->dropWindow();

    window = m_h->load();
    QCOMPARE(window->messageText(), shownNextTime);
}

// The real program, stopped the way a session manager or `kill` stops it, writes the message
// and the balance back like a close does.
void MainWindowTest::sigtermStoresMessageAndBalance() {
    QVERIFY(begin());
    const QString key = profileKeyWord();
    SaveRegValue(key, u"USERNAME"_s, u"陳大文"_s);
    SaveRegValue(key, u"USERADD"_s, u"台北市"_s);
    SaveRegValue(key, u"TEXT2"_s, u"  舊的訊息  "_s);
    SaveRegValue(key, u"QWGMK"_s, u"0042.50"_s);
    // A message left by another program replaces the stored one while the program loads.
    QVERIFY(m_h->writeExchangeFile(u"SB.TXT"_s, u"\"新的訊息, 請回覆\""_s));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VOKA_HOME"_s, m_h->home());
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    for (const char *name :
         {"VOKA_PUBLIC_HOST", "VOKA_PUBLIC_HOST_ALT", "VOKA_PRIVATE_HOST", "VOKA_PRIVATE_SMS_HOST"})
        env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    program.setProcessEnvironment(env);
    program.setProgram(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka"_s);
    program.setArguments({m_h->exchangeDir()});
    program.start();
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    QElapsedTimer running;
    running.start();
    // The message file is the last one the window takes while it loads; on a busy machine that
    // can take longer than the three seconds the program is given.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_h->exchangeDir() + u"vokaSB.TXT"_s), 30000);
    QTest::qWait(int(std::max<qint64>(0, 3000 - running.elapsed())));
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate(); // SIGTERM
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QCOMPARE(GetRegValue(key, u"TEXT2"_s), u"新的訊息, 請回覆"_s);
    QCOMPARE(GetRegValue(key, u"QWGMK"_s), u"42.5"_s);
}

// SIGTERM while a batch from a file goes out: the message in flight is answered, the batch stops
// there, the rest is kept as unsent, the message and balance are stored, and the program ends.
void MainWindowTest::sigtermDuringAFileBatch() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS.ASP=delay:300"_s};
    QVERIFY(begin(setup));
    const QString key = profileKeyWord();
    SaveRegValue(key, u"USERNAME"_s, u"陳大文"_s);
    SaveRegValue(key, u"USERADD"_s, u"台北市"_s);
    SaveRegValue(key, u"TEXT2"_s, u"留著的訊息"_s);
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << u"客戶%1 09120000%2 2026/12/24 09:30:00 第%1則"_s.arg(i).arg(i, 2, 10,
                                                                              QChar(u'0'));
    QVERIFY(m_h->writeExchangeFile(u"FLE.TXT"_s, lines.join(u"\r\n"_s) + u"\r\n"_s));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VOKA_HOME"_s, m_h->home());
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    for (const char *name :
         {"VOKA_PUBLIC_HOST", "VOKA_PUBLIC_HOST_ALT", "VOKA_PRIVATE_HOST", "VOKA_PRIVATE_SMS_HOST"})
        env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    program.setProcessEnvironment(env);
    program.setProgram(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka"_s);
    program.setArguments({m_h->exchangeDir()});
    program.start();
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_h->targetsSince(0, "/STANDARD/SMS.ASP").size() >= 2, 30000);
    program.terminate(); // SIGTERM
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const qsizetype sent = m_h->targetsSince(0, "/STANDARD/SMS.ASP").size();
    QVERIFY2(sent < lines.size(), "the batch ran to its end");
    QFile unsent(m_h->exchangeDir() + u"vokaFLE_UNSENT.TXT"_s);
    QVERIFY(unsent.open(QIODevice::ReadOnly));
    QCOMPARE(QString(QStringDecoder("Big5").decode(unsent.readAll()))
                 .split(u"\r\n"_s, Qt::SkipEmptyParts),
             lines.mid(sent));
    QVERIFY(!QFile::exists(m_h->exchangeDir() + u"vokaFLE_INDOUBT.TXT"_s));
    QCOMPARE(GetRegValue(key, u"TEXT2"_s), u"留著的訊息"_s);
    QCOMPARE(GetRegValue(key, u"QWGMK"_s), QString::number(100 - sent));
}

// SIGKILL while a batch from a file goes out: nothing can be written then, so the next start finds
// the batch in the outbox and asks once; sending the pending ones sends each message once, and
// the one that was in flight is in doubt, listed, and never sent again on its own.
void MainWindowTest::sigkillDuringAFileBatch() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS.ASP=delay:300"_s};
    QVERIFY(begin(setup));
    const QString key = profileKeyWord();
    SaveRegValue(key, u"USERNAME"_s, u"陳大文"_s);
    SaveRegValue(key, u"USERADD"_s, u"台北市"_s);
    QStringList lines;
    QStringList numbers;
    for (int i = 1; i <= 12; ++i) {
        numbers << u"09120000%1"_s.arg(i, 2, 10, QChar(u'0'));
        lines << u"客戶%1 %2 2026/12/24 09:30:00 第%1則"_s.arg(i).arg(numbers.last());
    }
    QVERIFY(m_h->writeExchangeFile(u"FLE.TXT"_s, lines.join(u"\r\n"_s) + u"\r\n"_s));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VOKA_HOME"_s, m_h->home());
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    for (const char *name :
         {"VOKA_PUBLIC_HOST", "VOKA_PUBLIC_HOST_ALT", "VOKA_PRIVATE_HOST", "VOKA_PRIVATE_SMS_HOST"})
        env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    program.setProcessEnvironment(env);
    program.setProgram(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka"_s);
    program.setArguments({m_h->exchangeDir()});
    program.start();
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    // Killed while the emulator holds a request back: that message is in flight.
    QTRY_VERIFY_WITH_TIMEOUT(m_h->targetsSince(0, "/STANDARD/SMS.ASP").size() >= 4, 30000);
    program.kill(); // SIGKILL
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QVERIFY(!QFile::exists(m_h->exchangeDir() + u"vokaFLE_UNSENT.TXT"_s));
    QTest::qWait(400); // the emulator finishes what it was given
    const QHash<QString, int> before = storedPerNumber();
    QVERIFY2(before.size() < numbers.size(), "the batch ran to its end");

    // The next start: one question, with the message in doubt listed.
    QString asked;
    QString listed;
    m_h->realBoxes().buttonText = m_h->textSEND(18);
    m_h->onBox = [&](QMessageBox *box) {
        if (box->objectName() == u"outboxQuestion"_s) {
            asked = box->text();
            listed = box->informativeText();
        }
    };
    const qsizetype first = m_h->requestCount();
    m_h->load();
    QVERIFY(!asked.isEmpty());
    QStringList resent;
    for (const QByteArray &target : m_h->targetsSince(first, "/STANDARD/SMS.ASP"))
        resent << QString::fromLatin1(targets::value(target, "movetel"));
    QCOMPARE(asked, m_h->textSEND(16).arg(resent.size()).arg(1));
    const QHash<QString, int> after = storedPerNumber();
    int inDoubt = 0;
    for (const QString &number : numbers) {
        if (listed.contains(number)) {
            // In doubt: not sent again.
            ++inDoubt;
            QVERIFY(!resent.contains(number));
            QVERIFY2(after.value(number) <= 1, qPrintable(number));
        } else {
            // Every other message is in the store exactly once.
            QVERIFY2(after.value(number) == 1, qPrintable(number + u' ' + listed));
        }
    }
    QCOMPARE(inDoubt, 1);
    for (const QString &number : resent)
        QVERIFY2(!before.contains(number), qPrintable(number));
    Outbox outbox;
    QVERIFY(outbox.open());
    QCOMPARE(outbox.unfinished().size(), 1);
    QCOMPARE(outbox.unfinished().first().pending, 0);
    QCOMPARE(outbox.unfinished().first().inDoubt, 1);
}

// Nothing the first paint shows needs the outbox: it is opened (its file made on a first start)
// once the window has been painted.
void MainWindowTest::outboxOpensAfterTheFirstPaint() {
    QVERIFY(begin());
    const QString path = Outbox::defaultPath();
    QVERIFY(!QFile::exists(path));
    FormYU window;
    window.Form_Load();
    QVERIFY(window.isVisible());
    QVERIFY(!window.loadFinished());
    QVERIFY(!QFile::exists(path));
    QTRY_VERIFY(window.loadFinished());
    QVERIFY(QFile::exists(path));
}

void MainWindowTest::unfinishedBatchesAtOpen_data() {
    QTest::addColumn<int>("button");     // key of the send section
    QTest::addColumn<bool>("fileBatch"); // a batch file waits in the exchange folder
    QTest::addColumn<QStringList>("sentAtOpen");
    QTest::addColumn<int>("unfinishedAfter");
    QTest::newRow("send the pending ones")
        << 18 << false << QStringList{u"0912000003"_s, u"0912000004"_s} << 1;
    QTest::newRow("keep them for later") << 19 << false << QStringList{} << 1;
    QTest::newRow("discard") << 20 << false << QStringList{} << 0;
    // The file's batch goes out before the window shows; the question comes before it.
    QTest::newRow("send the pending ones, then the file")
        << 18 << true << QStringList{u"0912000003"_s, u"0912000004"_s, u"0912000009"_s} << 1;
    QTest::newRow("keep them, the file goes out")
        << 19 << true << QStringList{u"0912000009"_s} << 1;
}

// A batch left by a crash: one sent, one in flight, two never tried. The window asks once as it
// opens (on screen already, unless a batch file goes out first), names the one in doubt, and does
// as the user chose; the basic data window, when due, opens after the answer.
void MainWindowTest::unfinishedBatchesAtOpen() {
    QFETCH(int, button);
    QFETCH(bool, fileBatch);
    QFETCH(QStringList, sentAtOpen);
    QFETCH(int, unfinishedAfter);
    MainWindowHarness::Setup setup;
    setup.profile = false;
    QVERIFY(begin(setup));
    if (fileBatch) {
        QVERIFY(m_h->writeExchangeFile(u"FLE.TXT"_s,
                                       u"客戶9 0912000009 2026/12/24 09:30:00 第9則\r\n"_s));
    }
    std::vector<send::OutgoingMessage> messages;
    for (int i = 1; i <= 4; ++i) {
        send::OutgoingMessage m;
        m.number = u"091200000%1"_s.arg(i);
        m.name = u"客戶%1"_s.arg(i);
        m.text = u"第%1則 通知"_s.arg(i);
        m.characterSet.smsAuto = u"BIG5"_s;
        messages.push_back(m);
    }
    {
        Outbox outbox;
        QVERIFY(outbox.open());
        const auto id = outbox.addBatch(send::Kind::Button, messages);
        QVERIFY(id.has_value());
        QVERIFY(outbox.setState(*id, 0, Outbox::State::Sent));
        QVERIFY(outbox.setState(*id, 1, Outbox::State::InFlight));
    }
    QString asked;
    QString listed;
    int questions = 0;
    bool windowShownWhenAsked = false;
    bool profileOpenWhenAsked = true;
    m_h->realBoxes().buttonText = m_h->textSEND(button);
    m_h->onBox = [&](QMessageBox *box) {
        if (box->objectName() == u"outboxQuestion"_s) {
            ++questions;
            asked = box->text();
            listed = box->informativeText();
            auto *window = qobject_cast<FormYU *>(box->parentWidget());
            windowShownWhenAsked = window && window->isVisible();
            profileOpenWhenAsked = window && window->profileWindow();
        }
    };
    const qsizetype first = m_h->requestCount();
    FormYU *window = m_h->loadAsProgram();
    QCOMPARE(questions, 1);
    QCOMPARE(windowShownWhenAsked, !fileBatch);
    QVERIFY(!profileOpenWhenAsked);
    QVERIFY(window->profileWindow() && window->profileWindow()->isVisible());
    QCOMPARE(asked, m_h->textSEND(16).arg(2).arg(1));
    QVERIFY2(listed.startsWith(m_h->textSEND(17)), qPrintable(listed));
    QVERIFY2(listed.contains(u"0912000002  客戶2  第2則 通知"_s), qPrintable(listed));
    QVERIFY(!listed.contains(u"0912000003"_s));
    QStringList reached;
    for (const QByteArray &target : m_h->targetsSince(first, "/STANDARD/SMS.ASP"))
        reached << QString::fromLatin1(targets::value(target, "movetel"));
    QCOMPARE(reached, sentAtOpen);
    Outbox outbox;
    QVERIFY(outbox.open());
    QCOMPARE(outbox.unfinished().size(), unfinishedAfter);
    if (unfinishedAfter > 0)
        QCOMPARE(outbox.unfinished().first().pending, button == 18 ? 0 : 2);
}

void MainWindowTest::basicDataWindowOnFirstStart_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no profile at all") << QString() << QString() << true;
    QTest::newRow("no address") << u"陳大文"_s << QString() << true;
    QTest::newRow("blank name") << u"  "_s << u"台北市"_s << true;
    QTest::newRow("both filled in") << u"陳大文"_s << u"台北市"_s << false;
}

void MainWindowTest::basicDataWindowOnFirstStart() {
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(bool, opens);
    MainWindowHarness::Setup setup;
    setup.profile = false;
    QVERIFY(begin(setup));
    shared().gUserName = name;
    shared().gUserAdd = address;
    FormYU *window = m_h->loadAsProgram();
    QCOMPARE(window->profileWindow() != nullptr && window->profileWindow()->isVisible(), opens);
    // The basic data button asks to be pressed while something is missing.
    const bool missing = name.isEmpty() || address.isEmpty();
    QCOMPARE(window->skins().base(1), missing ? u"01_1_D"_s : u"01_0_D"_s);
}

// A new installation: once its basic data is saved the account exists, and the balance is the
// service's figure without a press of the balance button.
void MainWindowTest::balanceAskedOnceTheBasicDataIsSaved() {
    MainWindowHarness::Setup setup;
    setup.profile = false;
    setup.balance = 250;
    QVERIFY(begin(setup));
    SaveRegValue(profileKeyWord(), u"QWGMK"_s, QString()); // never fetched
    FormYU *window = m_h->loadAsProgram();
    r2yx *profile = window->profileWindow();
    QVERIFY(profile && profile->isVisible());
    QCOMPARE(window->labelText(13), u"0"_s);
    const qsizetype before = m_h->requestCount();
    const QList<std::pair<QString, QString>> typed{
        {u"Text1"_s, u"陳大文"_s}, {u"Text2"_s, u"台北市"_s}, {u"Text3"_s, u"0912345678"_s}};
    for (const auto &[box, text] : typed) {
        auto *edit = profile->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        edit->setText(text);
    }
    QTest::mouseClick(profile->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
    QTRY_COMPARE(window->labelText(13), u"250"_s);
    QCOMPARE(GetRegValue(profileKeyWord(), u"QWGMK"_s), u"250"_s);
    QCOMPARE(m_h->targetsSince(before, "/STANDARD/SMS5H.ASP").size(), 1);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
