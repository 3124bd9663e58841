// The choice of public or private network at load, the probe's fallback and the send host,
// against the emulator listening as the public and the private server.

#include "NetworkChoice.h"
#include "ClientFixture.h"
#include "HttpChannel.h"
#include "ProgramFacts.h"
#include "RawHttpServer.h"
#include "Registry.h"
#include "Requests.h"
#include "ServiceProcess.h"
#include "SharedValues.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The send host that the fixture's endpoints give for the private network; private rows expect
// sendHost() to equal it although no SMSIP request is ever logged for them.
const QString privateSmsHost = u"127.0.0.4:18080"_s;
// Passed to the emulator as its sendHost option, so an SMSIP query answered by the emulator names
// this host; public rows expect sendHost() to equal it.
const QString namedSendHost = u"127.0.0.5:18080"_s;

} // namespace

// One emulator process serves every row of every test, and rows are told apart by the start of the
// request log taken at the beginning of each.
class NetworkChoiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void chooseAtLoad_data();
    void chooseAtLoad();
    void emptySendHostFailsTheSend();
    void sendHostEndingInALineBreak();

private:
    ClientFixture m_client;
    ServiceProcess m_service; // listener 0 plays the public server, listener 1 the private one
};

// Port 0 lets the emulator pick free ports, and address(0) and address(1) read the real ones back.
// The two listeners use different loopback addresses so that a logged request can be traced to the
// server it reached.
void NetworkChoiceTest::initTestCase() {
    ServiceProcess::Options options;
    options.listen = QStringList{u"127.0.0.1:0"_s, u"127.0.0.3:0"_s};
    options.sendHost = namedSendHost;
    QVERIFY2(m_service.start(options), qPrintable(m_service.error()));
}

// Runs before each test function and each data row, so every row starts from a fresh fixture
// setup.
void NetworkChoiceTest::init() {
    QVERIFY(m_client.setUp());
}

// requestsSeen lists only requests that reached the emulator. A request to the dead address never
// shows up, so a probe of a server that is down is absent from the list.
void NetworkChoiceTest::chooseAtLoad_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("publicUp");
    QTest::addColumn<bool>("privateUp");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("onPrivate");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QStringList>("requestsSeen"); // "public ..." / "private ..." per request

    // The two paths differ in letter case, and the log is compared byte for byte, so the case
    // matters.
    const QString probe = u"/standard/testvpn.asp"_s;
    const QString smsip = u"/STANDARD/SMSIP.ASP"_s;
    QTest::newRow("stored public, public up: stays public")
        << QString() << true << true << QString() << false << QString()
        << QStringList{u"public "_s + probe, u"public "_s + smsip};
    // Blanks are treated like an empty stored value: the public server is probed, then asked for
    // the send host.
    QTest::newRow("stored blanks count as public")
        << u"  "_s << true << true << QString() << false << QString()
        << QStringList{u"public "_s + probe, u"public "_s + smsip};
    // No request reaches the emulator here: the public probe goes to the dead address, private is
    // chosen without a probe of its own, E is stored, and the private send host needs no query.
    QTest::newRow("stored public, public down: private without probing it")
        << QString() << false << true << u"E"_s << true << u"E"_s << QStringList();
    // Only the private probe is logged, because on the private network smsip takes its host from
    // the endpoints.
    QTest::newRow("stored private, private up: stays private, no send-host query")
        << u"E"_s << true << true << u"E"_s << true << u"E"_s << QStringList{u"private "_s + probe};
    // The probe goes to the dead private address and is not logged. Public is used for this run
    // with an empty flag, and only its SMSIP query is seen, but the stored value is left as E.
    QTest::newRow("stored private, private down: public for this run, stored stays E")
        << u"E"_s << true << false << QString() << false << u"E"_s
        << QStringList{u"public "_s + smsip};
}

void NetworkChoiceTest::chooseAtLoad() {
    QFETCH(QString, stored);
    QFETCH(bool, publicUp);
    QFETCH(bool, privateUp);
    QFETCH(QString, flag);
    QFETCH(bool, onPrivate);
    QFETCH(QString, storedAfter);
    QFETCH(QStringList, requestsSeen);

    // A server that is down is stood in for by the fixture's dead address, which the emulator
    // never hears from.
    const QString publicHost = publicUp ? m_service.address(0) : ClientFixture::deadAddress();
    const QString privateHost = privateUp ? m_service.address(1) : ClientFixture::deadAddress();
    ClientFixture::setEndpoints(publicHost, u"127.0.0.2:1"_s, privateHost, privateSmsHost);
    // Written before NetworkChoice is built, because chooseAtLoad reads it; storedFlagAtLoad()
    // must echo exactly this text, blanks included.
    SaveRegValue(profileKeyWord(), u"VPN"_s, stored);
    // The log keeps earlier rows' requests, so only entries from this index on belong to the row.
    const qsizetype before = m_service.requests().size();

    HttpChannel probeChannel;
    HttpChannel channel;
    NetworkChoice choice;
    choice.chooseAtLoad(probeChannel);

    QCOMPARE(choice.storedFlagAtLoad(), stored);
    QCOMPARE(choice.flag(), flag);
    // chooseAtLoad also moves the shared server address to the chosen host.
    QCOMPARE(shared().gServerAddr, onPrivate ? privateHost : publicHost);
    QCOMPARE(GetRegValue(profileKeyWord(), u"VPN"_s), storedAfter);

    // This must succeed in every row, including those where the chosen network's probe failed.
    const HttpReply reply = choice.smsip(channel);
    QVERIFY2(reply.ok, qPrintable(reply.error));
    QCOMPARE(choice.sendHost(), onPrivate ? privateSmsHost : namedSendHost);

    QStringList seen;
    const auto all = m_service.requests();
    // Each new request is labelled by the listener address it arrived on; "other " would mark a
    // request that reached neither.
    for (qsizetype i = before; i < all.size(); ++i) {
        const QString where = all.at(i).first == m_service.address(0)   ? u"public "_s
                              : all.at(i).first == m_service.address(1) ? u"private "_s
                                                                        : u"other "_s;
        seen.append(where + QString::fromLatin1(all.at(i).second));
    }
    QCOMPARE(seen, requestsSeen);
}

// A private emulator whose SMSIP page answers empty; the fixture's private address is dead, so
// public is chosen.
void NetworkChoiceTest::emptySendHostFailsTheSend() {
    ServiceProcess service;
    ServiceProcess::Options options;
    options.faults = QStringList{u"/STANDARD/SMSIP.ASP=empty"_s};
    QVERIFY2(service.start(options), qPrintable(service.error()));
    ClientFixture::setEndpoints(service.address(), u"127.0.0.2:1"_s, ClientFixture::deadAddress(),
                                privateSmsHost);

    HttpChannel channel;
    NetworkChoice choice;
    choice.chooseAtLoad(channel);
    QCOMPARE(choice.flag(), QString());
    const HttpReply asked = choice.smsip(channel);
    QVERIFY2(asked.ok, qPrintable(asked.error));
    // An empty answer leaves the send host empty instead of failing smsip.
    QCOMPARE(choice.sendHost(), QString());

    const HttpReply sent = channel.get(requests::sendMessage(
        choice.sendHost(), u"-12345"_s, u"0912000111"_s, u"Amy"_s, QString(), "x", {}));
    QVERIFY(!sent.ok);
    // With no host the channel refuses the request itself, and the emulator's log shows it was
    // never sent.
    QCOMPARE(sent.errorNumber, int(HttpChannel::NoHost));
    QVERIFY(!sent.error.isEmpty());
    QCOMPARE(service.targets().size(), 2); // the probe and the send-host query, no send
}

void NetworkChoiceTest::sendHostEndingInALineBreak() {
    // A public server whose send-host page ends its answer with a line break, naming the
    // emulator as the send host.
    RawHttpServer publicServer;
    QVERIFY(publicServer.listen());
    // The raw server names the shared emulator as the send host, so the send that follows can be
    // counted in that emulator's log.
    const QByteArray sendHost = m_service.address().toLatin1();
    publicServer.setHandler([&](const QByteArray &target) {
        return RawHttpServer::Answer{RawHttpServer::okReply(
            target == "/STANDARD/SMSIP.ASP" ? sendHost + "\r\n"_ba : QByteArray())};
    });
    ClientFixture::setEndpoints(publicServer.address(), u"127.0.0.2:1"_s,
                                ClientFixture::deadAddress(), privateSmsHost);

    HttpChannel channel;
    NetworkChoice choice;
    choice.chooseAtLoad(channel);
    QCOMPARE(choice.flag(), QString());
    const HttpReply asked = choice.smsip(channel);
    QVERIFY2(asked.ok, qPrintable(asked.error));
    // The trailing CRLF is stripped, leaving exactly HOST:PORT.
    QCOMPARE(choice.sendHost(), m_service.address());

    const qsizetype before = m_service.targets().size();
    const HttpReply sent = channel.get(requests::sendMessage(
        choice.sendHost(), u"-12345"_s, u"0912000111"_s, u"Amy"_s, QString(), "x", {}));
    QVERIFY2(sent.ok, qPrintable(sent.error));
    // Exactly one new target proves the trimmed host reached the emulator.
    QCOMPARE(m_service.targets().size(), before + 1);
}

QTEST_GUILESS_MAIN(NetworkChoiceTest)
#include "NetworkChoiceTest.moc"
