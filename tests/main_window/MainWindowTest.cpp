// The main window's life: the message and the balance kept across a close and the next load, the
// real program writing them back when it is stopped by SIGTERM, and the first start without the
// user's basic data.

#include "FormYU.h"
#include "MainWindowHarness.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "SharedValues.h"
#include "r2yx.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
    void basicDataWindowOnFirstStart_data();
    void basicDataWindowOnFirstStart();

private:
    bool begin(const MainWindowHarness::Setup &setup = {});
    std::unique_ptr<MainWindowHarness> m_h;
};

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
    FormYU *window = m_h->load();
    QCOMPARE(window->profileWindow() != nullptr && window->profileWindow()->isVisible(), opens);
    // The basic data button asks to be pressed while something is missing.
    const bool missing = name.isEmpty() || address.isEmpty();
    QCOMPARE(window->skins().base(1), missing ? u"01_1_D"_s : u"01_0_D"_s);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
