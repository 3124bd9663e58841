// A send batch against the real service emulator: the exact request of each message as it
// reaches the service, the send-host queries, the balance counting down, a stop, a failure at
// message N, and the outbox's state of every message after each; then a resumed batch.

#include "SendBatch.h"
#include "ClientFixture.h"
#include "NetworkChoice.h"
#include "Outbox.h"
#include "ServiceProcess.h"
#include "SharedValues.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The emulator's recorded targets are compared by path. These two are the send request and the
// send-host query.
const QByteArray sendPath = "/STANDARD/SMS.ASP";
const QByteArray hostPath = "/STANDARD/SMSIP.ASP";

// Drops the query part of a target, or returns the target whole when it has no '?'.
QByteArray pathOf(const QByteArray &target) {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QList<QByteArray> onPath(const QList<QByteArray> &targets, const QByteArray &path) {
    QList<QByteArray> out;
    for (const QByteArray &t : targets) {
        if (pathOf(t) == path)
            out << t;
    }
    return out;
}

// Returns the value of the movetel parameter, or an empty array when there is none. With no '?',
// indexOf gives -1 and mid(0) searches the whole target.
QByteArray movetel(const QByteArray &target) {
    for (const QByteArray &pair : target.mid(target.indexOf('?') + 1).split('&')) {
        if (pair.startsWith("movetel="))
            return pair.mid(8);
    }
    return {};
}

// Numbers are padded to two digits after the prefix, so 1 gives "0912000001", and each recipient
// gets its own name.
std::vector<send::Recipient> numbered(int count) {
    std::vector<send::Recipient> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({u"09120000%1"_s.arg(i, 2, 10, QChar(u'0')), u"客戶%1"_s.arg(i)});
    return rows;
}

// Button messages under option 1 in the BIG5 edition, with no signature and no schedule.
std::vector<send::OutgoingMessage> buttonBatch(int count) {
    return send::buttonMessages(numbered(count), u"通知"_s, QString(), QString(),
                                send::CharacterSet::forOption(1, u"BIG5"_s));
}

// Unlike the outbox test's helper, an unknown batch gives an empty list here.
QStringList states(Outbox &outbox, qint64 batch) {
    QStringList out;
    const auto entries = outbox.entries(batch);
    for (const Outbox::Entry &e : entries.value_or(QList<Outbox::Entry>()))
        out << Outbox::stateName(e.state);
    return out;
}

QStringList repeated(const QString &state, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << state;
    return out;
}

} // namespace

class SendBatchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void requests_data();
    void requests();
    void sendHostQueries_data();
    void sendHostQueries();
    void balanceCountsDown();
    void stopBeforeTheNextMessage();
    void inFlightIsOnDiskWhileTheRequestRuns();
    void failure_data();
    void failure();
    void resumeSendsOnlyThePending();
    void sendsWithoutAJournal();
    void sendEachMakesAMessageWhenItsTurnComes();

private:
    bool startService(const ServiceProcess::Options &options = {});
    BatchOutcome run(send::Kind kind, const std::vector<send::OutgoingMessage> &messages,
                     const std::function<void(SendBatch &)> &wire = {});

    ClientFixture m_client;
    ServiceProcess m_service;
    // Opened in init and released in cleanup before the emulator stops.
    std::unique_ptr<Outbox> m_outbox;
    QString m_home;
};

void SendBatchTest::init() {
    // The fixture is set up first, and VOKA_HOME is read as it leaves it.
    QVERIFY(m_client.setUp());
    m_home = qEnvironmentVariable("VOKA_HOME");
    m_outbox = std::make_unique<Outbox>();
    QVERIFY2(m_outbox->open(), qPrintable(m_outbox->error()));
}

void SendBatchTest::cleanup() {
    m_outbox.reset();
    m_service.stop();
}

bool SendBatchTest::startService(const ServiceProcess::Options &options) {
    if (!m_service.start(options)) {
        qWarning("%s", qPrintable(m_service.error()));
        return false;
    }
    const QString host = m_service.address();
    const QString dead = ClientFixture::deadAddress();
    // The first endpoint is the emulator. The other three point at an address where nothing
    // answers, so no request can reach anything else.
    ClientFixture::setEndpoints(host, dead, dead, dead);
    shared().gServerAddr = host;
    return true;
}

BatchOutcome SendBatchTest::run(send::Kind kind, const std::vector<send::OutgoingMessage> &messages,
                                const std::function<void(SendBatch &)> &wire) {
    // Each run builds its own channel, network choice and batch over the shared journal. send
    // returns only when the batch ends, so wire must connect to the batch's signals beforehand,
    // and they arrive during the send.
    HttpChannel channel;
    NetworkChoice network;
    SendBatch batch(channel, network, m_outbox.get());
    // The blanks are trimmed: the expected requests carry "dc2a=-12345".
    batch.setDc2a(u" -12345 "_s);
    if (wire)
        wire(batch);
    return batch.send(kind, messages);
}

void SendBatchTest::requests_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<QByteArray>("query"); // after yhy=...&dc2a=-12345&movetel=0912000001

    const QString b = u"BIG5"_s;
    const QString g = u"GB2"_s;
    const int button = int(send::Kind::Button);
    const int file = int(send::Kind::FileRow);
    // Each query column is split at '|'. The part before holds the character-set values, which are
    // empty for a file row. The part after holds the rest of the query from name on, with the text
    // in the edition's code page, escaped. Button rows write a blank as '+' and file rows as %20,
    // and \r\n becomes one %0A.
    QTest::newRow("placeholder filled, blanks as plus, punctuation escaped")
        << b << button << 1 << QString() << u"陳大文"_s << u"Hi there ％％％ & 50%=ok"_s
        << QString()
        << "sms_auto=BIG5&sms_mv=&sms_yu=|name=%B3%AF%A4j%A4%E5&bf="
           "&SB=Hi+there+%B3%AF%A4%6A%A4%E5+%26+50%25%3Dok"_ba;
    // With the name empty, the number goes in name= while the text loses its placeholder.
    QTest::newRow("empty name: the number as name, placeholder removed")
        << b << button << 1 << QString() << QString() << u"您好％％％，明天見"_s << QString()
        << "sms_auto=BIG5&sms_mv=&sms_yu=|name=0912000001&bf="
           "&SB=%B1%7A%A6%6E%A1%41%A9%FA%A4%D1%A8%A3"_ba;
    QTest::newRow("line break as one %0A")
        << b << button << 1 << QString() << u"林"_s << u"第一行\r\n第二行"_s << QString()
        << "sms_auto=BIG5&sms_mv=&sms_yu=|name=%AAL&bf="
           "&SB=%B2%C4%A4%40%A6%E6%0A%B2%C4%A4%47%A6%E6"_ba;
    // Option 2 puts the edition in sms_mv, and the signature follows the text after a blank.
    QTest::newRow("option 2 forces the edition, signature appended")
        << b << button << 2 << u"王經理"_s << u"A&B=C #1"_s << u"OK"_s << QString()
        << "sms_auto=&sms_mv=BIG5&sms_yu=|name=A%26B%3DC%20%231&bf=&SB=OK+%A4%FD%B8%67%B2%7A"_ba;
    // Option 3 sends in the other edition, and the schedule appears escaped in bf.
    QTest::newRow("option 3 in the traditional edition sends as GB2, scheduled")
        << b << button << 3 << QString() << u"陳"_s << u"好"_s << u"2026/12/13 08:30:00"_s
        << "sms_auto=&sms_mv=&sms_yu=GB2|name=%B3%AF&bf=2026%2F12%2F13%2008%3A30%3A00"
           "&SB=%A6%6E"_ba;
    QTest::newRow("option 3 in the simplified edition sends as BIG5")
        << g << button << 3 << QString() << u"张三"_s << u"%%%你好"_s << QString()
        << "sms_auto=&sms_mv=&sms_yu=BIG5|name=%D5%C5%C8%FD&bf=&SB=%D5%C5%C8%FD%C4%E3%BA%C3"_ba;
    QTest::newRow("option 1 in the simplified edition")
        << g << button << 1 << QString() << u"李四"_s << u"再见 ！"_s << QString()
        << "sms_auto=GB2&sms_mv=&sms_yu=|name=%C0%EE%CB%C4&bf=&SB=%D4%D9%BC%FB+%A3%A1"_ba;
    // A file row sends no character-set parameters at all.
    QTest::newRow("file row: no character-set values, blanks as %20")
        << b << file << 0 << QString() << u"Amy"_s << u"Hi there"_s << u"2026/12/13 08:30:00"_s
        << "|name=Amy&bf=2026%2F12%2F13%2008%3A30%3A00&SB=Hi%20there"_ba;
}

void SendBatchTest::requests() {
    QFETCH(QString, edition);
    QFETCH(int, kind);
    QFETCH(int, option);
    QFETCH(QString, signature);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, schedule);
    QFETCH(QByteArray, query);

    QVERIFY(startService());
    shared().gEdition = edition;
    std::vector<send::OutgoingMessage> messages;
    // Button rows go through buttonMessages. A file row is built from five fields, with the
    // schedule split at its first blank into date and time; both are empty when there is no
    // schedule.
    if (send::Kind(kind) == send::Kind::Button) {
        messages = send::buttonMessages({{u"0912000001"_s, name}}, message, signature, schedule,
                                        send::CharacterSet::forOption(option, edition));
    } else {
        send::OutgoingMessage m;
        QVERIFY(send::fileRowMessage({name, u"0912000001"_s, schedule.section(u' ', 0, 0),
                                      schedule.section(u' ', 1), message},
                                     &m));
        messages.push_back(m);
    }
    const BatchOutcome outcome = run(send::Kind(kind), messages);
    QCOMPARE(outcome.status, BatchOutcome::Status::Sent);
    QCOMPARE(outcome.sent, 1);

    const QList<QByteArray> charsetsAndRest = query.split('|');
    // The expected request: fixed leading parameters, the character-set values when there are any,
    // then fixed parameters with the trimmed dc2a and the number, then the rest of the row.
    QByteArray expected = sendPath + "?rvg2c=1&vw2a=K&";
    if (!charsetsAndRest.at(0).isEmpty())
        expected += charsetsAndRest.at(0) + '&';
    expected +=
        "sms_end=2&yhy=ABCDEFGHIJK9&dc2a=-12345&movetel=0912000001&" + charsetsAndRest.at(1);
    const auto all = m_service.requests();
    QList<QPair<QString, QByteArray>> sends;
    // Only send requests are kept here; the account and host queries are checked in
    // sendHostQueries.
    for (const auto &request : all) {
        if (pathOf(request.second) == sendPath)
            sends << request;
    }
    QCOMPARE(sends.size(), 1);
    QCOMPARE(sends.first().second, expected);
    // The send goes to the host the service named.
    QCOMPARE(sends.first().first, m_service.address());
    // The single message is recorded as sent, and the batch leaves the unfinished list.
    QCOMPARE(states(*m_outbox, outcome.journalId), QStringList{u"sent"_s});
    QVERIFY(m_outbox->unfinished().isEmpty());
}

void SendBatchTest::sendHostQueries_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::newRow("button batch: after the account, then before 1, 11, 21")
        << int(send::Kind::Button) << 25;
    QTest::newRow("file batch: before every message") << int(send::Kind::FileRow) << 3;
}

void SendBatchTest::sendHostQueries() {
    QFETCH(int, kind);
    QFETCH(int, count);
    QVERIFY(startService());
    std::vector<send::OutgoingMessage> messages = buttonBatch(count);
    // Three account requests come before each batch. A button batch asks for the host once after
    // them, then again before messages 1, 11, 21 and so on (i % 10 == 1), so 25 messages give 4
    // host queries. A file batch asks before every message.
    QByteArrayList expected{"/standard/vw11/vw11_NEW.ASP", "/standard/WE_OUT.ASP",
                            "/STANDARD/SMS5H.ASP"};
    if (send::Kind(kind) == send::Kind::Button) {
        expected << hostPath;
        for (int i = 1; i <= count; ++i) {
            if (i % 10 == 1)
                expected << hostPath;
            expected << sendPath;
        }
    } else {
        for (auto &m : messages)
            m.kind = send::Kind::FileRow;
        for (int i = 1; i <= count; ++i)
            expected << hostPath << sendPath;
    }
    const BatchOutcome outcome = run(send::Kind(kind), messages);
    QCOMPARE(outcome.sent, count);
    QByteArrayList paths;
    QList<QByteArray> numbers;
    for (const QByteArray &target : m_service.targets()) {
        paths << pathOf(target);
        if (pathOf(target) == sendPath)
            numbers << movetel(target);
    }
    QCOMPARE(paths, expected);
    QList<QByteArray> wanted;
    for (const auto &m : messages)
        wanted << m.number.toLatin1();
    // Sends reach the service in message order, one number each.
    QCOMPARE(numbers, wanted);
}

void SendBatchTest::balanceCountsDown() {
    ServiceProcess::Options options;
    // The emulator starts with a balance of 50.
    options.balance = 50;
    QVERIFY(startService(options));
    QList<double> balances;
    QList<int> sent;
    const BatchOutcome outcome = run(send::Kind::Button, buttonBatch(3), [&](SendBatch &batch) {
        connect(&batch, &SendBatch::balanceChanged, this, [&](double b) { balances << b; });
        connect(&batch, &SendBatch::messageSent, this, [&](int i) { sent << i; });
    });
    QCOMPARE(outcome.sent, 3);
    // One balance is reported before the first send and one after each send, so three messages
    // give four values falling by one.
    QCOMPARE(balances, (QList<double>{50, 49, 48, 47}));
    // messageSent carries the 0-based index of the message.
    QCOMPARE(sent, (QList<int>{0, 1, 2}));
}

void SendBatchTest::stopBeforeTheNextMessage() {
    QVERIFY(startService());
    SendBatch *running = nullptr;
    const BatchOutcome outcome = run(send::Kind::Button, buttonBatch(10), [&](SendBatch &batch) {
        running = &batch;
        connect(&batch, &SendBatch::messageSent, this, [&](int index) {
            // Stopping inside messageSent for index 2 lets that message count as sent and keeps
            // the fourth request from being made.
            if (index == 2)
                running->stop();
        });
    });
    QCOMPARE(outcome.status, BatchOutcome::Status::Stopped);
    QCOMPARE(outcome.sent, 3);
    QCOMPARE(onPath(m_service.targets(), sendPath).size(), 3);
    // Three are sent and seven stay pending, so the batch remains unfinished with 7 pending.
    QCOMPARE(states(*m_outbox, outcome.journalId),
             repeated(u"sent"_s, 3) + repeated(u"pending"_s, 7));
    const auto list = m_outbox->unfinished();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().pending, 7);
}

// What another process (or the next start after a crash) reads from the outbox while a request
// waits for its reply: that message is committed as in flight, the one before as sent.
void SendBatchTest::inFlightIsOnDiskWhileTheRequestRuns() {
    ServiceProcess::Options options;
    // Going by the failure rows, where @4 picks message 4, this fault delays the second send
    // request by 400 ms.
    options.faults = {u"/STANDARD/SMS.ASP=delay:400@2"_s};
    QVERIFY(startService(options));
    QStringList seen;
    QTimer probe;
    probe.setSingleShot(true);
    const BatchOutcome outcome = run(send::Kind::Button, buttonBatch(3), [&](SendBatch &batch) {
        connect(&batch, &SendBatch::messageSent, this, [&](int index) {
            // The probe fires 200 ms after message 0 is reported, while the delayed second request
            // is still waiting.
            if (index == 0)
                probe.start(200);
        });
        connect(&probe, &QTimer::timeout, this, [&] {
            // A separate Outbox on the same file sees only committed states. It reads batch 1, the
            // id this test expects its batch to have.
            Outbox other(m_outbox->path());
            if (other.open())
                seen = states(other, 1);
        });
    });
    QCOMPARE(outcome.sent, 3);
    QCOMPARE(seen, (QStringList{u"sent"_s, u"in-flight"_s, u"pending"_s}));
}

void SendBatchTest::failure_data() {
    QTest::addColumn<QString>("fault");
    // sent counts the successful sends. failedIndex is the 0-based message that failed, or -1 when
    // the failure came before any message.
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("failedIndex");
    QTest::addColumn<QStringList>("states");
    // The service read the request before it answered with an error: it may have acted on it.
    QTest::newRow("the service answers message 4 with an error: in doubt")
        << u"/STANDARD/SMS.ASP=500@4"_s << 3 << 3
        << repeated(u"sent"_s, 3) + QStringList{u"in-doubt"_s} + repeated(u"pending"_s, 6);
    QTest::newRow("the connection is reset at message 4: in doubt")
        << u"/STANDARD/SMS.ASP=refuse@4"_s << 3 << 3
        << repeated(u"sent"_s, 3) + QStringList{u"in-doubt"_s} + repeated(u"pending"_s, 6);
    // An empty send host gives a request that never leaves: nothing can have arrived.
    QTest::newRow("the send request never connects: pending")
        << u"/STANDARD/SMSIP.ASP=empty@2"_s << 0 << 0 << repeated(u"pending"_s, 4);
    QTest::newRow("the connection drops at message 4: in doubt")
        << u"/STANDARD/SMS.ASP=close@4"_s << 3 << 3
        << repeated(u"sent"_s, 3) + QStringList{u"in-doubt"_s} + repeated(u"pending"_s, 6);
    // When the account exchange fails, no message is tried.
    QTest::newRow("the account exchange fails")
        << u"/STANDARD/SMS5H.ASP=500"_s << 0 << -1 << repeated(u"pending"_s, 10);
    // The third host query comes after ten sends, before message 11. Messages 11 and 12 stay
    // pending, not in doubt, because no send request was made for them.
    QTest::newRow("the send host fails before message 11")
        << u"/STANDARD/SMSIP.ASP=500@3"_s << 10 << 10
        << repeated(u"sent"_s, 10) + repeated(u"pending"_s, 2);
}

void SendBatchTest::failure() {
    QFETCH(QString, fault);
    QFETCH(int, sent);
    QFETCH(int, failedIndex);
    QFETCH(QStringList, states);
    ServiceProcess::Options options;
    options.faults = {fault};
    QVERIFY(startService(options));
    // The batch size follows the length of the expected states.
    const BatchOutcome outcome = run(send::Kind::Button, buttonBatch(int(states.size())));
    QCOMPARE(outcome.status, BatchOutcome::Status::Failed);
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(outcome.failedIndex, failedIndex);
    QVERIFY(!outcome.failure.ok);
    QVERIFY(!outcome.failure.error.isEmpty());
    // The helper is written with :: because the fetched QStringList named states hides it.
    QCOMPARE(::states(*m_outbox, outcome.journalId), states);
    // inDoubt is set exactly when some message ended in doubt.
    QCOMPARE(outcome.inDoubt, states.contains(u"in-doubt"_s));
}

void SendBatchTest::resumeSendsOnlyThePending() {
    ServiceProcess::Options options;
    // The connection drops at the fourth send, so three messages are sent and message 3 is left in
    // doubt.
    options.faults = {u"/STANDARD/SMS.ASP=close@4"_s};
    QVERIFY(startService(options));
    const auto messages = buttonBatch(10);
    const BatchOutcome first = run(send::Kind::Button, messages);
    QCOMPARE(first.sent, 3);

    // The service comes back without the fault, on its same store.
    const QString data = m_service.dataDir();
    m_service.stop();
    ServiceProcess::Options again;
    again.dataDir = data;
    QVERIFY(startService(again));
    HttpChannel channel;
    NetworkChoice network;
    SendBatch batch(channel, network, m_outbox.get());
    batch.setDc2a(u"-12345"_s);
    QList<int> sentIndexes;
    connect(&batch, &SendBatch::messageSent, this, [&](int i) { sentIndexes << i; });
    // resume reads the batch from the journal and sends only pending messages. It skips message 3,
    // which is in doubt, so indexes 4 to 9 go.
    const BatchOutcome resumed = batch.resume(first.journalId);
    QCOMPARE(resumed.status, BatchOutcome::Status::Sent);
    QCOMPARE(resumed.sent, 6);
    QCOMPARE(sentIndexes, (QList<int>{4, 5, 6, 7, 8, 9}));
    QCOMPARE(states(*m_outbox, first.journalId),
             repeated(u"sent"_s, 3) + QStringList{u"in-doubt"_s} + repeated(u"sent"_s, 6));
    // The message in doubt waits for the user's word.
    QCOMPARE(m_outbox->unfinished().size(), 1);
    QCOMPARE(m_outbox->unfinished().first().inDoubt, 1);

    // The store holds each message once, the one in doubt at most once.
    const QString connection = u"service-store"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(data + u"/service.db"_s);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Counts the stored messages per number in the emulator's own database.
        QVERIFY(q.exec(u"SELECT movetel, COUNT(*) FROM message GROUP BY movetel"_s));
        QHash<QString, int> stored;
        while (q.next())
            stored[q.value(0).toString()] = q.value(1).toInt();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const int times = stored.value(messages[i].number);
            // The message in doubt may or may not have been stored before the connection dropped,
            // so it may appear 0 times or once.
            if (i == 3)
                QVERIFY(times <= 1);
            else
                QCOMPARE(times, 1);
        }
    }
    // Called after db has left its scope, so no handle to the connection remains.
    QSqlDatabase::removeDatabase(connection);

    // A batch with nothing pending has nothing more to send.
    SendBatch twice(channel, network, m_outbox.get());
    // A second resume finds nothing pending and sends nothing.
    QCOMPARE(twice.resume(first.journalId).sent, 0);
}

void SendBatchTest::sendsWithoutAJournal() {
    QVERIFY(startService());
    HttpChannel channel;
    NetworkChoice network;
    // With no outbox nothing is journalled, and the outcome's journalId is -1.
    SendBatch batch(channel, network, nullptr);
    const BatchOutcome outcome = batch.send(send::Kind::Button, buttonBatch(2));
    QCOMPARE(outcome.sent, 2);
    QCOMPARE(outcome.journalId, qint64(-1));
}

// A journalled batch sent from a source: a message is made only when its turn comes, the
// journal's states follow as for a list, and a batch another process holds is not sent.
void SendBatchTest::sendEachMakesAMessageWhenItsTurnComes() {
    QVERIFY(startService());
    const auto messages = buttonBatch(10);
    std::vector<int> made(messages.size(), 0);
    // at counts its calls per index, so the test can tell when each message is made.
    const SendBatch::MessageSource source{messages.size(), [&](std::size_t i) {
                                              ++made[i];
                                              return messages[i];
                                          }};
    const auto id = m_outbox->addBatch(send::Kind::Button, source.count, source.at);
    QVERIFY(id);
    // addBatch made every message once; the counters restart so that only the calls made while
    // sending count.
    std::fill(made.begin(), made.end(), 0);
    HttpChannel channel;
    NetworkChoice network;
    SendBatch batch(channel, network, m_outbox.get());
    {
        const auto held = m_outbox->lockBatch(*id);
        QVERIFY(held);
        // This connection holds the batch's lock, so sendEach refuses before any request is made,
        // the account queries included.
        const BatchOutcome refused = batch.sendEach(send::Kind::Button, source, *id);
        QCOMPARE(refused.status, BatchOutcome::Status::Failed);
        QVERIFY(!refused.failure.error.isEmpty());
        QVERIFY(m_service.targets().isEmpty());
    }
    connect(&batch, &SendBatch::messageSent, this, [&](int index) {
        if (index == 2)
            batch.stop();
    });
    const BatchOutcome outcome = batch.sendEach(send::Kind::Button, source, *id);
    QCOMPARE(outcome.status, BatchOutcome::Status::Stopped);
    QCOMPARE(outcome.sent, 3);
    QCOMPARE(outcome.journalId, *id);
    // Only the three messages that were sent were made, each once; the rest were never built.
    QCOMPARE(made, (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    QList<QByteArray> numbers;
    for (const QByteArray &target : onPath(m_service.targets(), sendPath))
        numbers << movetel(target);
    QCOMPARE(numbers, (QList<QByteArray>{"0912000001", "0912000002", "0912000003"}));
    QCOMPARE(states(*m_outbox, *id), repeated(u"sent"_s, 3) + repeated(u"pending"_s, 7));
}

QTEST_GUILESS_MAIN(SendBatchTest)
#include "SendBatchTest.moc"
