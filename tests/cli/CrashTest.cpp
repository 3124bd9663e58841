// A real batch of 2,000 messages sent by voka-cli against the service emulator, killed with
// SIGKILL before its first message, twice in the middle and during its last message, each time
// resumed with `voka-cli outbox resume`. The emulator's store then holds every message exactly
// once, except those the outbox reports in doubt, which it holds at most once; nothing is left
// pending and at most one message per kill is in doubt. Then single kills at chosen steps of a
// short batch: what each leaves in the outbox and in the store, and a resume after it.

#include "CliProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMessages = 2000;

QString numberOf(int i) {
    return u"0955%1"_s.arg(i, 6, 10, QChar(u'0'));
}

// Requests of a page in the emulator's log so far (raw count of the log's lines).
int countInLog(const ServiceProcess &service, const QByteArray &path) {
    int n = 0;
    for (const QByteArray &target : service.targets()) {
        if (target.startsWith(path))
            ++n;
    }
    return n;
}

// Starts voka-cli and kills it with SIGKILL once until() holds; false when it ended first.
bool killWhen(const CliHome &cli, const QStringList &arguments,
              const std::function<bool()> &until) {
    const std::unique_ptr<QProcess> process = cli.start(arguments);
    if (!process->waitForStarted(10000))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!until()) {
        if (process->state() == QProcess::NotRunning || waited.elapsed() > 30000) {
            qWarning("voka-cli ended before the kill: %s",
                     process->readAllStandardError().constData());
            return false;
        }
        process->waitForFinished(5);
    }
    ::kill(pid_t(process->processId()), SIGKILL);
    process->waitForFinished(5000);
    return process->exitStatus() == QProcess::CrashExit;
}

// Messages the service stored, by number.
QHash<QString, int> storedByNumber(const ServiceProcess &service) {
    QHash<QString, int> stored;
    const QString connection = u"crash-store"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(service.dataDir() + u"/service.db"_s);
        QSqlQuery q(db);
        if (db.open() && q.exec(u"SELECT movetel, COUNT(*) FROM message GROUP BY movetel"_s)) {
            while (q.next())
                stored.insert(q.value(0).toString(), q.value(1).toInt());
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return stored;
}

// The state of each message of a batch, by number, as `voka-cli outbox show` lists it.
QHash<QString, QString> statesByNumber(const CliHome &cli, const QString &id) {
    QHash<QString, QString> state;
    for (const QString &line : cli.run({u"outbox"_s, u"show"_s, id}).outLines()) {
        const QStringList parts = line.split(u'\t');
        state.insert(parts.value(1), parts.value(0));
    }
    return state;
}

} // namespace

class CrashTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedAnywhereNothingLostNothingTwice();
    void killedAtAStep_data();
    void killedAtAStep();

private:
    ServiceProcess m_service;
    CliHome m_cli;
};

void CrashTest::killedAnywhereNothingLostNothingTwice() {
    ServiceProcess::Options options;
    options.balance = 1000000;
    // The account exchange's first reply takes a moment, so the first kill lands after the batch
    // is journalled and before any message; the last few replies take long, so the last kill lands
    // while the last message is in flight.
    options.faults = {u"/standard/vw11/vw11_NEW.ASP=delay:600"_s,
                      u"/STANDARD/SMS.ASP=delay:400@%1"_s.arg(kMessages - 10)};
    QVERIFY2(m_service.start(options), qPrintable(m_service.error()));
    QVERIFY(m_cli.setUp(m_service));
    m_cli.setProfile(1000000);
    QFile list(m_cli.home() + u"/recipients.csv"_s);
    QVERIFY(list.open(QIODevice::WriteOnly));
    for (int i = 0; i < kMessages; ++i)
        list.write((numberOf(i) + u",客戶"_s + QString::number(i) + u'\n').toUtf8());
    list.close();

    const QByteArray send = "/STANDARD/SMS.ASP?";
    const QByteArray account = "/standard/vw11/vw11_NEW.ASP?";
    int kills = 0;

    // 1. Before the first request is answered: the batch is journalled, the account exchange's
    // first request waits for its reply.
    QVERIFY(killWhen(
        m_cli,
        {u"send"_s, u"--message"_s, u"會員通知 ％％％"_s, u"--recipients"_s, list.fileName()},
        [&] { return countInLog(m_service, account) >= 1; }));
    ++kills;
    QCOMPARE(countInLog(m_service, send), 0);
    CliHome::Result r = m_cli.run({u"outbox"_s});
    QCOMPARE(r.outLines().size(), 1);
    QVERIFY2(r.outLines().first().endsWith(u"\t%1\t0"_s.arg(kMessages)), qPrintable(r.out));
    const QString id = r.outLines().first().section(u'\t', 0, 0);

    // 2. and 3. In the middle of the batch.
    for (const int at : {700, 1400}) {
        QVERIFY(killWhen(m_cli, {u"outbox"_s, u"resume"_s},
                         [&] { return countInLog(m_service, send) >= at; }));
        ++kills;
    }
    // 4. During the last message: its request arrived, its reply is held back.
    const QByteArray last = "movetel=" + numberOf(kMessages - 1).toLatin1() + '&';
    QVERIFY(killWhen(m_cli, {u"outbox"_s, u"resume"_s}, [&] {
        const QList<QByteArray> targets = m_service.targets();
        return !targets.isEmpty() && targets.last().contains(last);
    }));
    ++kills;

    // What is left: nothing pending; resuming again sends nothing and succeeds.
    r = m_cli.run({u"outbox"_s, u"resume"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = m_cli.run({u"outbox"_s, u"show"_s, id});
    QCOMPARE(r.outLines().size(), kMessages);
    QHash<QString, QString> state;
    for (const QString &line : r.outLines()) {
        const QStringList parts = line.split(u'\t');
        state.insert(parts.value(1), parts.value(0));
    }
    const int inDoubt = int(std::count(state.cbegin(), state.cend(), u"in-doubt"_s));
    qInfo("%d kills, %d messages in doubt", kills, inDoubt);
    QVERIFY2(inDoubt <= kills, qPrintable(QString::number(inDoubt)));

    // The service's store.
    QHash<QString, int> stored;
    const QString connection = u"crash-store"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(m_service.dataDir() + u"/service.db"_s);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT movetel, COUNT(*) FROM message GROUP BY movetel"_s));
        while (q.next())
            stored.insert(q.value(0).toString(), q.value(1).toInt());
    }
    QSqlDatabase::removeDatabase(connection);
    for (int i = 0; i < kMessages; ++i) {
        const QString number = numberOf(i);
        const QString s = state.value(number);
        if (s == u"sent")
            QVERIFY2(stored.value(number) == 1, qPrintable(number));
        else
            QVERIFY2(s == u"in-doubt" && stored.value(number) <= 1, qPrintable(number + u' ' + s));
    }
    // No request for a number was ever made twice.
    QSet<QByteArray> seen;
    for (const QByteArray &target : m_service.targets()) {
        if (!target.startsWith(send))
            continue;
        const QByteArray number = target.mid(target.indexOf("movetel=") + 8, 10);
        QVERIFY2(!seen.contains(number), number.constData());
        seen.insert(number);
    }
    // The last kill caught the last message in flight.
    QCOMPARE(state.value(numberOf(kMessages - 1)), u"in-doubt"_s);
}

void CrashTest::killedAtAStep_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QByteArray>("page"); // the request the kill waits for
    QTest::addColumn<int>("nth");         // ... its nth one
    QTest::addColumn<int>("sent");        // then: messages sent
    QTest::addColumn<int>("inDoubt");     // ... in doubt
    QTest::addColumn<int>("requests");    // ... send requests the service had
    // Each fault holds one reply back for long; the requests after it are answered at once again.
    const QString account = u"/standard/vw11/vw11_NEW.ASP"_s;
    const QString message = u"/STANDARD/SMS.ASP"_s;
    const QString host = u"/STANDARD/SMSIP.ASP"_s;
    auto holdBack = [](const QString &page, int nth) {
        return QStringList{page + u"=delay:10000@%1"_s.arg(nth),
                           page + u"=delay:0@%1"_s.arg(nth + 1)};
    };
    QTest::newRow("while the account exchange waits: every message pending")
        << holdBack(account, 1) << account.toLatin1() << 1 << 0 << 0 << 0;
    // Message 5 went in flight in the commit that marked message 4 sent.
    QTest::newRow("while message 5's reply is held back: four sent, message 5 in doubt")
        << holdBack(message, 5) << message.toLatin1() << 5 << 4 << 1 << 5;
    // The send host is asked for again before the 11th message: its request cannot have left.
    QTest::newRow("while the send host is asked for before message 11: ten sent, none in doubt")
        << holdBack(host, 3) << host.toLatin1() << 3 << 10 << 0 << 10;
}

void CrashTest::killedAtAStep() {
    QFETCH(QStringList, faults);
    QFETCH(QByteArray, page);
    QFETCH(int, nth);
    QFETCH(int, sent);
    QFETCH(int, inDoubt);
    QFETCH(int, requests);
    constexpr int kCount = 12;
    ServiceProcess service;
    ServiceProcess::Options options;
    options.balance = 1000;
    options.faults = faults;
    QVERIFY2(service.start(options), qPrintable(service.error()));
    CliHome cli;
    QVERIFY(cli.setUp(service));
    cli.setProfile(1000);
    QStringList arguments{u"send"_s, u"--message"_s, u"會員通知 ％％％"_s};
    for (int i = 0; i < kCount; ++i)
        arguments << numberOf(i) + u":客戶"_s + QString::number(i);

    QVERIFY(killWhen(cli, arguments, [&] { return countInLog(service, page) >= nth; }));
    const QByteArray send = "/STANDARD/SMS.ASP?";
    QCOMPARE(countInLog(service, send), requests);
    CliHome::Result r = cli.run({u"outbox"_s});
    QCOMPARE(r.outLines().size(), 1);
    const QString id = r.outLines().first().section(u'\t', 0, 0);
    QHash<QString, QString> state = statesByNumber(cli, id);
    QCOMPARE(state.size(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const QString expected = i < sent             ? u"sent"_s
                                 : i < sent + inDoubt ? u"in-doubt"_s
                                                      : u"pending"_s;
        QCOMPARE(state.value(numberOf(i)), expected);
    }

    // A resume sends the pending ones, never the one in doubt, and each once.
    r = cli.run({u"outbox"_s, u"resume"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    state = statesByNumber(cli, id);
    const QHash<QString, int> stored = storedByNumber(service);
    for (int i = 0; i < kCount; ++i) {
        const QString number = numberOf(i);
        const bool doubtful = i >= sent && i < sent + inDoubt;
        QCOMPARE(state.value(number), doubtful ? u"in-doubt"_s : u"sent"_s);
        if (doubtful)
            QVERIFY2(stored.value(number) <= 1, qPrintable(number));
        else
            QVERIFY2(stored.value(number) == 1, qPrintable(number));
    }
    // The message in doubt had its request in before the kill: each number was asked for once.
    QCOMPARE(countInLog(service, send), kCount);
}

QTEST_GUILESS_MAIN(CrashTest)
#include "CrashTest.moc"
