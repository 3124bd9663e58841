// The request channel against the emulator's fault modes, and keep-alive over a batch.

#include "HttpChannel.h"
#include "ClientFixture.h"
#include "Requests.h"
#include "ServiceProcess.h"
#include "SharedValues.h"
#include "Url.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Long enough that waiting for the server's answer cannot be mistaken for the time-out.
constexpr int serverDelayMs = 8000;
constexpr HttpTimeouts shortTimeouts{2000, 2000};

} // namespace

class HttpChannelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void faults_data();
    void faults();
    void keepAlive();

private:
    ClientFixture m_client;
};

void HttpChannelTest::init() {
    QVERIFY(m_client.setUp());
}

void HttpChannelTest::faults_data() {
    QTest::addColumn<QString>("fault"); // rule for the registration page; "" none
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<int>>("errorNumbers"); // any of these
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("answered") << QString() << true << true << QList<int>{0} << "125"_ba;
    QTest::newRow("nothing listening")
        << QString() << false << false << QList<int>{HttpChannel::CannotConnect} << QByteArray();
    QTest::newRow("connection reset")
        << u"refuse"_s << true << false
        << QList<int>{HttpChannel::CannotConnect, HttpChannel::ConnectionAborted} << QByteArray();
    QTest::newRow("closed without answer")
        << u"close"_s << true << false << QList<int>{HttpChannel::ConnectionAborted}
        << QByteArray();
    QTest::newRow("server error") << u"500"_s << true << false << QList<int>{500} << QByteArray();
    QTest::newRow("answer later than the time-out")
        << u"delay:%1"_s.arg(serverDelayMs) << true << false << QList<int>{HttpChannel::TimedOut}
        << QByteArray();
    QTest::newRow("answer within the time-out")
        << u"delay:50"_s << true << true << QList<int>{0} << "125"_ba;
    QTest::newRow("empty answer") << u"empty"_s << true << true << QList<int>{0} << QByteArray();
}

void HttpChannelTest::faults() {
    QFETCH(QString, fault);
    QFETCH(bool, listening);
    QFETCH(bool, ok);
    QFETCH(QList<int>, errorNumbers);
    QFETCH(QByteArray, body);

    ServiceProcess service;
    ServiceProcess::Options options;
    options.balance = 125;
    if (!fault.isEmpty())
        options.faults = QStringList{u"/STANDARD/SMS5H.ASP="_s + fault};
    QVERIFY2(service.start(options), qPrintable(service.error()));
    const QString host = listening ? service.address() : ClientFixture::deadAddress();

    HttpChannel channel;
    // A kept-alive connection first, so a fault also meets a reused connection.
    const HttpReply first = channel.get(requests::version(host), shortTimeouts);
    QCOMPARE(first.ok, listening);

    QElapsedTimer clock;
    clock.start();
    const HttpReply reply =
        channel.get(requests::registration(host, u"-12345"_s, u"00AABBCCDDEE"_s), shortTimeouts);
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(reply.ok, ok);
    QVERIFY2(errorNumbers.contains(reply.errorNumber), qPrintable(reply.error));
    QCOMPARE(reply.error.isEmpty(), ok);
    QCOMPARE(reply.body, body);
    QVERIFY2(elapsed < serverDelayMs, qPrintable(QString::number(elapsed)));
    QVERIFY(!channel.busy());

    // The channel is usable again and a late answer is never taken for the next reply.
    if (listening) {
        const HttpReply next = channel.get(requests::smsip(host), shortTimeouts);
        QVERIFY2(next.ok, qPrintable(next.error));
        QCOMPARE(next.body, service.address().toLatin1());
    }
}

void HttpChannelTest::keepAlive() {
    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));

    HttpChannel channel;
    const QByteArray sb = url::escapeMessage(u"Hi there"_s, shared().gEdition, url::BlankAs::Plus);
    for (int i = 0; i < 50; ++i) {
        const HttpReply reply = channel.get(requests::sendMessage(
            service.address(), u"-12345"_s, u"09120001%1"_s.arg(i, 2, 10, QChar(u'0')), u"Amy"_s,
            QString(), sb));
        QVERIFY2(reply.ok, qPrintable(reply.error));
        QVERIFY2(reply.body.startsWith("OK:"), reply.body.constData());
    }
    QCOMPARE(channel.connectionsOpened(), 1);
    QCOMPARE(service.targets().size(), 50);
}

QTEST_GUILESS_MAIN(HttpChannelTest)
#include "HttpChannelTest.moc"
