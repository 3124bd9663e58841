// Batches on the runner's worker thread against the real service emulator: the caller's thread
// keeps its event loop (and may even be busy) while the batch goes on, progress and the end come
// back on the caller's thread, a stop from there ends the batch before its next message, and a
// journal that cannot be opened sends nothing.

#include "BatchRunner.h"
#include "ClientFixture.h"
#include "Outbox.h"
#include "ServiceProcess.h"
#include "SharedValues.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QByteArray sendPath = "/STANDARD/SMS.ASP";

std::vector<send::OutgoingMessage> buttonBatch(int count) {
    std::vector<send::Recipient> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({u"09120000%1"_s.arg(i, 2, 10, QChar(u'0')), u"客戶%1"_s.arg(i)});
    return send::buttonMessages(rows, u"通知"_s, QString(), QString(),
                                send::CharacterSet::forOption(1, u"BIG5"_s));
}

QStringList states(Outbox &outbox, qint64 batch) {
    QStringList out;
    for (const Outbox::Entry &e : outbox.entries(batch).value_or(QList<Outbox::Entry>()))
        out << Outbox::stateName(e.state);
    return out;
}

} // namespace

class BatchRunnerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void callerLoopTurnsWhileARequestWaits();
    void batchGoesOnWhileTheCallerIsBusy();
    void stopFromTheCallersThread_data();
    void stopFromTheCallersThread();
    void unopenableJournalSendsNothing();

private:
    bool startService(const QStringList &faults = {});
    qsizetype sendRequests() const;

    ClientFixture m_client;
    ServiceProcess m_service;
    std::unique_ptr<Outbox> m_outbox;
};

void BatchRunnerTest::init() {
    QVERIFY(m_client.setUp());
    m_outbox = std::make_unique<Outbox>();
    QVERIFY2(m_outbox->open(), qPrintable(m_outbox->error()));
}

void BatchRunnerTest::cleanup() {
    m_outbox.reset();
    m_service.stop();
}

bool BatchRunnerTest::startService(const QStringList &faults) {
    ServiceProcess::Options options;
    options.faults = faults;
    if (!m_service.start(options)) {
        qWarning("%s", qPrintable(m_service.error()));
        return false;
    }
    const QString host = m_service.address();
    const QString dead = ClientFixture::deadAddress();
    ClientFixture::setEndpoints(host, dead, dead, dead);
    shared().gServerAddr = host;
    return true;
}

qsizetype BatchRunnerTest::sendRequests() const {
    qsizetype n = 0;
    for (const QByteArray &target : m_service.targets())
        n += target.startsWith(sendPath) ? 1 : 0;
    return n;
}

// A timer of the caller's thread fires while the second message's request waits for its slow
// reply; every signal arrives on the caller's thread, in order, the report last.
void BatchRunnerTest::callerLoopTurnsWhileARequestWaits() {
    QVERIFY(startService({u"/STANDARD/SMS.ASP=delay:600@2"_s}));
    BatchRunner runner(m_outbox->path());
    QStringList seen;
    bool offThread = false;
    auto note = [&](const QString &what) {
        offThread = offThread || QThread::currentThread() != thread();
        seen << what;
    };
    connect(&runner, &BatchRunner::messageSent, this,
            [&](int index) { note(u"sent %1"_s.arg(index)); });
    connect(&runner, &BatchRunner::progress, this,
            [&](int done, int total) { note(u"%1/%2"_s.arg(done).arg(total)); });
    connect(&runner, &BatchRunner::finished, this, [&] { note(u"end"_s); });
    QTimer tick;
    tick.setInterval(10);
    connect(&tick, &QTimer::timeout, this, [&] {
        if (!seen.isEmpty() && seen.last() != u"tick")
            note(u"tick"_s);
    });
    tick.start();
    runner.send({NetworkChoice(), u" -12345 "_s}, send::Kind::Button, buttonBatch(2), false);
    QVERIFY(runner.running());
    const BatchReport report = runner.wait();
    tick.stop();

    QVERIFY(!runner.running());
    QVERIFY(!offThread);
    QCOMPARE(report.outcome.status, BatchOutcome::Status::Sent);
    QCOMPARE(report.outcome.sent, 2);
    QVERIFY(report.journalProblem.isEmpty());
    // The send host the service named comes back with the report.
    QCOMPARE(report.network.sendHost(), m_service.address());
    seen.removeAll(u"tick"_s);
    QCOMPARE(seen, (QStringList{u"sent 0"_s, u"1/2"_s, u"sent 1"_s, u"2/2"_s, u"end"_s}));
    QCOMPARE(states(*m_outbox, report.outcome.journalId), (QStringList{u"sent"_s, u"sent"_s}));
}

// The caller's thread does not turn its loop at all after the first message (a long piece of
// work of its own): the worker sends the rest meanwhile. On the caller's thread the batch would
// stand still, and the wait below would run out.
void BatchRunnerTest::batchGoesOnWhileTheCallerIsBusy() {
    QVERIFY(startService());
    BatchRunner runner(m_outbox->path());
    bool wentOn = false;
    connect(&runner, &BatchRunner::messageSent, this, [&](int index) {
        if (index != 0)
            return;
        const QDeadlineTimer deadline(20000);
        while (sendRequests() < 5 && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wentOn = sendRequests() == 5;
    });
    runner.send({NetworkChoice(), u" -12345 "_s}, send::Kind::Button, buttonBatch(5), false);
    const BatchReport report = runner.wait();
    QVERIFY(wentOn);
    QCOMPARE(report.outcome.sent, 5);
}

void BatchRunnerTest::stopFromTheCallersThread_data() {
    QTest::addColumn<bool>("beforeItBegins");
    QTest::addColumn<bool>("handBack");
    QTest::newRow("after the first message") << false << false;
    QTest::newRow("after the first message, rows handed back") << false << true;
    QTest::newRow("before it begins") << true << false;
}

// A stop asked on the caller's thread ends the batch before its next message: what was sent is
// marked sent, the rest pending (or handed back to the caller), nothing sent twice or lost.
void BatchRunnerTest::stopFromTheCallersThread() {
    QFETCH(bool, beforeItBegins);
    QFETCH(bool, handBack);
    // The second message's slow reply leaves the stop time to arrive: it comes while that
    // message waits, or before it began.
    QVERIFY(startService({u"/STANDARD/SMS.ASP=delay:2000@2"_s}));
    BatchRunner runner(m_outbox->path());
    connect(&runner, &BatchRunner::messageSent, &runner, &BatchRunner::stop);
    runner.send({NetworkChoice(), u" -12345 "_s}, send::Kind::Button, buttonBatch(10), handBack);
    if (beforeItBegins)
        runner.stop();
    const BatchReport report = runner.wait();

    const BatchOutcome &outcome = report.outcome;
    QCOMPARE(outcome.status, BatchOutcome::Status::Stopped);
    if (beforeItBegins)
        QCOMPARE(outcome.sent, 0);
    else
        QVERIFY2(outcome.sent == 1 || outcome.sent == 2, qPrintable(QString::number(outcome.sent)));
    QCOMPARE(sendRequests(), qsizetype(outcome.sent));
    const QStringList journal = states(*m_outbox, outcome.journalId);
    QCOMPARE(journal.size(), 10);
    QCOMPARE(journal.count(u"sent"_s), outcome.sent);
    QCOMPARE(journal.count(handBack ? u"handed-back"_s : u"pending"_s), 10 - outcome.sent);
    QCOMPARE(m_outbox->unfinished().size(), handBack ? 0 : 1);
}

// The journal is asked for but cannot be opened on the worker (its path is a folder): nothing is
// sent, since a crash would leave no trace of what went out, and the reason comes back.
void BatchRunnerTest::unopenableJournalSendsNothing() {
    QVERIFY(startService());
    const QString folder = QDir(qEnvironmentVariable("VOKA_HOME")).filePath(u"a-folder.db"_s);
    QVERIFY(QDir().mkpath(folder));
    BatchRunner runner(folder);
    runner.send({NetworkChoice(), u" -12345 "_s}, send::Kind::Button, buttonBatch(3), false);
    const BatchReport report = runner.wait();
    QCOMPARE(report.outcome.status, BatchOutcome::Status::Unrecorded);
    QCOMPARE(report.outcome.sent, 0);
    QCOMPARE(report.outcome.total, 3);
    QVERIFY(!report.outcome.journalError.isEmpty());
    QCOMPARE(report.journalProblem, report.outcome.journalError);
    QCOMPARE(sendRequests(), 0);
}

QTEST_GUILESS_MAIN(BatchRunnerTest)
#include "BatchRunnerTest.moc"
