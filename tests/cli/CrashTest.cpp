// A real batch of 2,000 messages sent by voka-cli against the service emulator, killed with
// SIGKILL before its first message, twice in the middle and during its last message, each time
// resumed with `voka-cli outbox resume`. The emulator's store then holds every message exactly
// once, except those the outbox reports in doubt, which it holds at most once; nothing is left
// pending and at most one message per kill is in doubt.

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

} // namespace

class CrashTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedAnywhereNothingLostNothingTwice();

private:
    // Starts voka-cli and kills it with SIGKILL once until() holds; false when it ended first.
    bool killWhen(const QStringList &arguments, const std::function<bool()> &until);

    ServiceProcess m_service;
    CliHome m_cli;
};

bool CrashTest::killWhen(const QStringList &arguments, const std::function<bool()> &until) {
    const std::unique_ptr<QProcess> process = m_cli.start(arguments);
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
        QVERIFY(killWhen({u"outbox"_s, u"resume"_s},
                         [&] { return countInLog(m_service, send) >= at; }));
        ++kills;
    }
    // 4. During the last message: its request arrived, its reply is held back.
    const QByteArray last = "movetel=" + numberOf(kMessages - 1).toLatin1() + '&';
    QVERIFY(killWhen({u"outbox"_s, u"resume"_s}, [&] {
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

QTEST_GUILESS_MAIN(CrashTest)
#include "CrashTest.moc"
