// The emulator's HTTP layer, its fault modes, its request log and its command line, seen from a
// client on loopback.

#include "RawHttpClient.h"
#include "ServiceProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/resource.h>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Each test starts its own emulator through ServiceProcess, with options for send host, version,
// faults, listen addresses, idle timeout and descriptor limit. It then talks to the emulator over
// raw sockets through RawHttpClient, or through sendAndWatch where a reset must be told from a
// clean close. Replies are checked for status, body and Connection header, and the emulator's
// request log (targets, requests) is compared with what was sent. kSend is a fixed send-page
// target reused wherever a send request must be answered with an OK: body.
const QByteArray kSend = "/STANDARD/SMS.ASP?rvg2c=1&vw2a=K&sms_end=2&yhy=TRANSPORT001&dc2a=7"
                         "&movetel=0912345678&name=Test&bf=&SB=hello";

#ifdef Q_OS_UNIX
// How a connection ended after one request, seen through the plain socket API so that a reset
// (ECONNRESET) and a clean close (end of stream) can be told apart.
enum class Ending { Answered, ClosedCleanly, Reset, Other };

Ending sendAndWatch(const QString &hostPort, const QByteArray &request, QByteArray *received) {
    const qsizetype colon = hostPort.lastIndexOf(u':');
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(hostPort.sliced(colon + 1).toUShort());
    ::inet_pton(AF_INET, hostPort.first(colon).toLatin1().constData(), &address.sin_addr);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return Ending::Other;
    }
    ::send(fd, request.constData(), size_t(request.size()), 0);
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    // errno is saved straight after recv because the close() that follows may overwrite it.
    const int error = errno;
    ::close(fd);
    if (n > 0) {
        *received = QByteArray(buffer, qsizetype(n));
        return Ending::Answered;
    }
    // Zero bytes means end of stream: the peer closed without sending anything.
    if (n == 0)
        return Ending::ClosedCleanly;
    return error == ECONNRESET ? Ending::Reset : Ending::Other;
}
#endif

} // namespace

// One Qt Test object in which each slot is a test and each _data slot feeds rows to the slot of
// the same name; m_home lives as long as the object, so the directory given as VOKA_HOME exists
// for every test.
class EmulatorTransportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void keepAliveServesManyRequests();
    void pipelinedRequestsAreAnsweredInOrder();
    void connectionEnd_data();
    void connectionEnd();
    void malformedRequestGets400AndOthersAreServed_data();
    void malformedRequestGets400AndOthersAreServed();
    void rawHighBytesInTargetAreServed();
    void unknownPageAndMethod();

    void faultModes_data();
    void faultModes();
    void brokenAnswers_data();
    void brokenAnswers();
    void delayedAnswerDoesNotHoldOtherConnections();
    void servesPastIdleConnectionsUnderALowDescriptorLimit();
    void faultStartsAtNthRequestOfItsPage();

    void logKeepsRawTargetAndListener();
    void serviceProcessReportsAFailedStart();
    void startupErrorsExitWithCode1_data();
    void startupErrorsExitWithCode1();

private:
    // Removed only when the test object is destroyed; VOKA_HOME keeps pointing at it until then.
    QTemporaryDir m_home;
};

void EmulatorTransportTest::initTestCase() {
    QVERIFY(m_home.isValid());
    // Set in the test process's environment before any test slot runs, so every emulator started
    // later is started after it is in place.
    qputenv("VOKA_HOME", m_home.path().toUtf8());
}

// Sends 200 requests on one connection. Each must get 200 OK with no Connection header, so
// HTTP/1.1 keep-alive was kept. The log must then hold exactly 200 targets, with none lost or
// doubled.
void EmulatorTransportTest::keepAliveServesManyRequests() {
    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));

    RawHttpClient client;
    QVERIFY(client.connectTo(service.address()));
    for (int i = 0; i < 200; ++i) {
        client.send(RawHttpClient::request("/standard/testvpn.asp"));
        const auto reply = client.readReply();
        QVERIFY2(reply, qPrintable(u"no answer to request "_s + QString::number(i + 1)));
        QCOMPARE(reply->status, 200);
        QCOMPARE(reply->body, "OK"_ba);
        QVERIFY(!reply->headers.contains("connection"));
    }
    QCOMPARE(service.targets().size(), 200);
}

// Writes 20 requests in one send, alternating two pages, before reading anything. SMSIP answers
// with the configured send host and vw11 with "VW11:" plus the version, so any swapped pair of
// answers fails a body compare.
void EmulatorTransportTest::pipelinedRequestsAreAnsweredInOrder() {
    ServiceProcess service;
    ServiceProcess::Options options;
    options.sendHost = u"10.1.2.3:80"_s;
    options.version = u"7.7.7"_s;
    QVERIFY2(service.start(options), qPrintable(service.error()));

    RawHttpClient client;
    QVERIFY(client.connectTo(service.address()));
    QByteArray burst;
    for (int i = 0; i < 10; ++i) {
        burst += RawHttpClient::request("/STANDARD/SMSIP.ASP");
        burst += RawHttpClient::request("/standard/vw11/vw11_NEW.ASP?VW2A=K");
    }
    client.send(burst);
    for (int i = 0; i < 10; ++i) {
        const auto first = client.readReply();
        QVERIFY(first);
        QCOMPARE(first->body, "10.1.2.3:80"_ba);
        const auto second = client.readReply();
        QVERIFY(second);
        QCOMPARE(second->body, "VW11:7.7.7"_ba);
    }
}

// HTTP/1.1 stays open unless Connection holds close, in any case or as one token of a list;
// HTTP/1.0 closes unless keep-alive is asked. An empty connectionHeader means the reply must carry
// no Connection header, since value() of a missing key is empty.
void EmulatorTransportTest::connectionEnd_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QByteArray>("connectionHeader");

    QTest::newRow("1.1 default keeps open")
        << "GET /standard/testvpn.asp HTTP/1.1\r\nHost: x\r\n\r\n"_ba << false << QByteArray();
    QTest::newRow("1.1 close asked")
        << "GET /standard/testvpn.asp HTTP/1.1\r\nHost: x\r\nConnection: Close\r\n\r\n"_ba << true
        << "close"_ba;
    QTest::newRow("1.1 close among tokens")
        << "GET /standard/testvpn.asp HTTP/1.1\r\nConnection: TE, close\r\n\r\n"_ba << true
        << "close"_ba;
    QTest::newRow("1.0 default closes")
        << "GET /standard/testvpn.asp HTTP/1.0\r\n\r\n"_ba << true << "close"_ba;
    QTest::newRow("1.0 keep-alive asked")
        << "GET /standard/testvpn.asp HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"_ba << false
        << "keep-alive"_ba;
}

void EmulatorTransportTest::connectionEnd() {
    QFETCH(QByteArray, request);
    QFETCH(bool, closes);
    QFETCH(QByteArray, connectionHeader);

    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));
    RawHttpClient client;
    QVERIFY(client.connectTo(service.address()));
    client.send(request);
    const auto reply = client.readReply();
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    // toLower accepts Close or close from the emulator; in the first row both sides are empty.
    QCOMPARE(reply->headers.value("connection").toLower(), connectionHeader);
    // A closing row must see the emulator end the connection. A kept row must get an answer to a
    // second identical request on the same connection.
    if (closes) {
        QVERIFY(client.waitClosed());
    } else {
        client.send(request);
        const auto again = client.readReply();
        QVERIFY(again);
        QCOMPARE(again->body, "OK"_ba);
    }
}

// Each row breaks one rule of the request head. The last two exceed 16 KiB by 1 KiB: one with a
// finished head and one never finished, so the limit must trip without waiting for the blank line.
void EmulatorTransportTest::malformedRequestGets400AndOthersAreServed_data() {
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("not a request line") << "HELLO\r\n\r\n"_ba;
    QTest::newRow("no version") << "GET /standard/testvpn.asp\r\n\r\n"_ba;
    QTest::newRow("bad version") << "GET /standard/testvpn.asp HTTQ/1.1\r\n\r\n"_ba;
    QTest::newRow("two blanks in line") << "GET  /standard/testvpn.asp HTTP/1.1\r\n\r\n"_ba;
    QTest::newRow("control byte in target") << "GET /a\x01b HTTP/1.1\r\n\r\n"_ba;
    QTest::newRow("relative target") << "GET standard/testvpn.asp HTTP/1.1\r\n\r\n"_ba;
    QTest::newRow("header without colon")
        << "GET /standard/testvpn.asp HTTP/1.1\r\nHost x\r\n\r\n"_ba;
    QTest::newRow("blank before colon")
        << "GET /standard/testvpn.asp HTTP/1.1\r\nHost : x\r\n\r\n"_ba;
    QTest::newRow("folded header")
        << "GET /standard/testvpn.asp HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n"_ba;
    QTest::newRow("bad content length")
        << "GET /standard/testvpn.asp HTTP/1.1\r\nContent-Length: 1x\r\n\r\n"_ba;
    QTest::newRow("head over 16 KiB")
        << "GET /standard/testvpn.asp HTTP/1.1\r\nX-Long: " + QByteArray(17 * 1024, 'a') +
               "\r\n\r\n";
    QTest::newRow("unfinished head over 16 KiB")
        << "GET /standard/testvpn.asp HTTP/1.1\r\nX-Long: " + QByteArray(17 * 1024, 'a');
}

void EmulatorTransportTest::malformedRequestGets400AndOthersAreServed() {
    QFETCH(QByteArray, request);

    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));

    // Opened before the bad request and left silent, to show that the 400 and close on one
    // connection leave another open one alone.
    RawHttpClient idle;
    QVERIFY(idle.connectTo(service.address()));

    RawHttpClient bad;
    QVERIFY(bad.connectTo(service.address()));
    bad.send(request);
    const auto reply = bad.readReply();
    QVERIFY(reply);
    QCOMPARE(reply->status, 400);
    // The 400 must announce close and then really close, since after a malformed head the rest of
    // the stream has no known request boundary.
    QCOMPARE(reply->headers.value("connection"), "close"_ba);
    QVERIFY(bad.waitClosed());

    // A connection opened before and one opened after are both served.
    idle.send(RawHttpClient::request("/standard/testvpn.asp"));
    const auto before = idle.readReply();
    QVERIFY(before);
    QCOMPARE(before->status, 200);
    const auto after = RawHttpClient::get(service.address(), "/standard/testvpn.asp");
    QVERIFY(after);
    QCOMPARE(after->status, 200);
    QCOMPARE(after->body, "OK"_ba);
}

// Bytes at or above 0x80 in the path must give 404, and in a send query they must be accepted. A
// last plain request shows the emulator still answers after both.
void EmulatorTransportTest::rawHighBytesInTargetAreServed() {
    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));

    const auto unknown = RawHttpClient::get(service.address(), "/\xff\xfe\x80/\xa4\xa4.asp");
    QVERIFY(unknown);
    QCOMPARE(unknown->status, 404);

    // A target whose values hold raw code-page bytes instead of escapes.
    const auto sent = RawHttpClient::get(service.address(), kSend + "&at=\xa4\xa4\xa4");
    QVERIFY(sent);
    QCOMPARE(sent->status, 200);
    QVERIFY(sent->body.startsWith("OK:"));
    const auto alive = RawHttpClient::get(service.address(), "/standard/testvpn.asp");
    QVERIFY(alive);
    QCOMPARE(alive->status, 200);
}

// The POST carries a 3-byte body. After its 405, HEAD and GET are sent together on the same
// connection; unread body bytes would make the next request line start with abc, and the replies
// would fall out of step.
void EmulatorTransportTest::unknownPageAndMethod() {
    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));

    const auto missing = RawHttpClient::get(service.address(), "/STANDARD/NOPE.ASP?x=1");
    QVERIFY(missing);
    QCOMPARE(missing->status, 404);

    RawHttpClient client;
    QVERIFY(client.connectTo(service.address()));
    client.send("POST /standard/testvpn.asp HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"_ba);
    const auto post = client.readReply();
    QVERIFY(post);
    QCOMPARE(post->status, 405);
    // The body was read past: the connection is still in step.
    client.send("HEAD /standard/testvpn.asp HTTP/1.1\r\n\r\n"_ba +
                RawHttpClient::request("/standard/testvpn.asp"));
    // Read with Body::None because the HEAD reply announces 2 bytes it does not send; its
    // Content-Length must still match the GET body "OK".
    const auto head = client.readReply(5000, RawHttpClient::Body::None);
    QVERIFY(head);
    QCOMPARE(head->status, 200);
    QCOMPARE(head->headers.value("content-length"), "2"_ba);
    // The HEAD answer carried no body: the next answer follows its head directly.
    const auto get = client.readReply();
    QVERIFY(get);
    QCOMPARE(get->body, "OK"_ba);
}

// Rows with status 0 expect no HTTP answer and compare how the connection ended. They need
// sendAndWatch's socket API and so exist only on Unix.
void EmulatorTransportTest::faultModes_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("status"); // 0: no answer at all
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("ending"); // for no answer: Ending

#ifdef Q_OS_UNIX
    QTest::newRow("refuse") << u"refuse"_s << 0 << QByteArray() << int(Ending::Reset);
    QTest::newRow("close") << u"close"_s << 0 << QByteArray() << int(Ending::ClosedCleanly);
#endif
    QTest::newRow("500") << u"500"_s << 500 << QByteArray() << 0;
    QTest::newRow("empty") << u"empty"_s << 200 << QByteArray() << 0;
    QTest::newRow("delay") << u"delay:300"_s << 200 << "10.9.9.9:8080"_ba << 0;
    // A head of some 80 bytes and 13 of body, one every 5 ms.
    QTest::newRow("trickle") << u"trickle:5"_s << 200 << "10.9.9.9:8080"_ba << 0;
}

void EmulatorTransportTest::faultModes() {
    QFETCH(QString, mode);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, ending);

    ServiceProcess service;
    ServiceProcess::Options options;
    options.sendHost = u"10.9.9.9:8080"_s;
    // Given in another case than requested: pages match in any case.
    options.faults = {u"/standard/smsip.asp="_s + mode};
    QVERIFY2(service.start(options), qPrintable(service.error()));

    // The no-answer modes: refuse must reset the connection and close must end it cleanly, both
    // before any byte arrives.
    if (status == 0) {
#ifdef Q_OS_UNIX
        QByteArray received;
        const Ending seen = sendAndWatch(service.address(),
                                         RawHttpClient::request("/STANDARD/SMSIP.ASP"), &received);
        QCOMPARE(int(seen), ending);
        QVERIFY(received.isEmpty());
#endif
    } else {
        QElapsedTimer clock;
        clock.start();
        const auto reply = RawHttpClient::get(service.address(), "/STANDARD/SMSIP.ASP");
        QVERIFY(reply);
        QCOMPARE(reply->status, status);
        if (status == 200)
            QCOMPARE(reply->body, body);
        // delay:300 must hold the answer at least 300 ms, timed from before the request was sent.
        if (mode.startsWith(u"delay"))
            QVERIFY(clock.elapsed() >= 300);
        // About 93 bytes at one per 5 ms take over 400 ms; the check asks only for 200 ms (5 ×
        // 40), which leaves margin.
        if (mode.startsWith(u"trickle"))
            QVERIFY(clock.elapsed() >= 5 * 40);
    }

    // Other pages are not touched by the fault.
    const auto other = RawHttpClient::get(service.address(), "/standard/testvpn.asp");
    QVERIFY(other);
    QCOMPARE(other->body, "OK"_ba);
}

// start is the prefix the received bytes must have, and bodyBytes is checked only when wholeHead
// holds. With the 13-byte body, cut sends the whole head and 6 body bytes, then closes. hang sends
// the head and no body and stays open. garbage sends non-HTTP bytes with no head.
void EmulatorTransportTest::brokenAnswers_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("start"); // what the received bytes begin with
    QTest::addColumn<bool>("wholeHead");   // an HTTP head arrived whole
    QTest::addColumn<int>("bodyBytes");    // bytes of the body that arrived; -1: none wanted
    QTest::addColumn<bool>("closed");      // the emulator closed the connection
    const QByteArray head = "HTTP/1.1 200 OK\r\n"_ba;
    // The send host "10.9.9.9:8080" is 13 bytes.
    QTest::newRow("cut") << u"cut"_s << head << true << 6 << true;
    QTest::newRow("hang") << u"hang"_s << head << true << 0 << false;
    QTest::newRow("garbage") << u"garbage"_s << "\x16\x03\x01"_ba << false << -1 << false;
}

// Answers that go wrong on the wire: broken off half-way, never finished, not HTTP at all.
void EmulatorTransportTest::brokenAnswers() {
    QFETCH(QString, mode);
    QFETCH(QByteArray, start);
    QFETCH(bool, wholeHead);
    QFETCH(int, bodyBytes);
    QFETCH(bool, closed);

    ServiceProcess service;
    ServiceProcess::Options options;
    options.sendHost = u"10.9.9.9:8080"_s;
    options.faults = {u"/STANDARD/SMSIP.ASP="_s + mode};
    QVERIFY2(service.start(options), qPrintable(service.error()));

    RawHttpClient client;
    QVERIFY(client.connectTo(service.address()));
    client.send(RawHttpClient::request("/STANDARD/SMSIP.ASP"));
    // Waits 5 s when a close is expected and only 600 ms otherwise, since for hang and garbage the
    // wait is meant to time out and return false.
    QCOMPARE(client.waitClosed(closed ? 5000 : 600), closed);
    const QByteArray got = client.pending();
    QVERIFY2(got.startsWith(start), got.constData());
    // Body bytes are what follows the blank line; for cut, got.size() - end - 4 must come to 6.
    const qsizetype end = got.indexOf("\r\n\r\n");
    QCOMPARE(got.startsWith("HTTP/1.1 ") && end >= 0, wholeHead);
    if (wholeHead) {
        // The head still promised the full 13 bytes of the send host, even though the body was
        // broken off.
        QVERIFY(got.first(end).contains("Content-Length: 13"));
        QCOMPARE(got.size() - end - 4, bodyBytes);
    }

    // A fault answer does not hold other connections back.
    const auto other = RawHttpClient::get(service.address(), "/standard/testvpn.asp");
    QVERIFY(other);
    QCOMPARE(other->body, "OK"_ba);
}

// slow pipelines a request delayed 1500 ms and a plain one behind it. quick must get five answers,
// each within 1 s, so the delay holds back only its own connection.
void EmulatorTransportTest::delayedAnswerDoesNotHoldOtherConnections() {
    ServiceProcess service;
    ServiceProcess::Options options;
    options.faults = {u"/STANDARD/SMSIP.ASP=delay:1500"_s};
    QVERIFY2(service.start(options), qPrintable(service.error()));

    RawHttpClient slow;
    QVERIFY(slow.connectTo(service.address()));
    slow.send(RawHttpClient::request("/STANDARD/SMSIP.ASP") +
              RawHttpClient::request("/standard/testvpn.asp"));

    // While the slow answer waits, another connection gets its answers.
    RawHttpClient quick;
    QVERIFY(quick.connectTo(service.address()));
    for (int i = 0; i < 5; ++i) {
        quick.send(RawHttpClient::request("/standard/testvpn.asp"));
        const auto reply = quick.readReply(1000);
        QVERIFY(reply);
        QCOMPARE(reply->body, "OK"_ba);
    }
    // Nothing from slow may have arrived yet: the queued testvpn request must not overtake the
    // delayed one.
    QVERIFY(slow.pending().isEmpty());

    // The delayed answer comes, followed by the request queued behind it, in order.
    const auto delayed = slow.readReply(5000);
    QVERIFY(delayed);
    QCOMPARE(delayed->status, 200);
    // No sendHost is set here, so only the colon of the host-and-port answer is checked.
    QVERIFY(delayed->body.contains(':'));
    const auto queued = slow.readReply(5000);
    QVERIFY(queued);
    QCOMPARE(queued->body, "OK"_ba);
}

// 1,000 clients connect and send nothing while the emulator may open only 256 descriptors: its
// accepts fail for want of descriptors until idle connections time out, and a real request that
// queued behind them is still answered.
void EmulatorTransportTest::servesPastIdleConnectionsUnderALowDescriptorLimit() {
    // With 1000 idle clients plus slack for the test's own files, the test needs about 1200
    // descriptors, and it skips if the hard limit is lower.
    constexpr int idleClients = 1000;
    rlimit files{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &files) == 0);
    if (files.rlim_max != RLIM_INFINITY && files.rlim_max < rlim_t(idleClients + 200))
        QSKIP("the test itself cannot open enough descriptors");
    const rlim_t had = files.rlim_cur;
    // Raises the soft limit to the hard one, or to 4096 when the hard limit is unlimited. The
    // scope guard puts back the old soft limit on every exit, failed checks included.
    files.rlim_cur = files.rlim_max == RLIM_INFINITY ? rlim_t(4096) : files.rlim_max;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &files) == 0);
    const auto restore = qScopeGuard([&files, had] {
        files.rlim_cur = had;
        ::setrlimit(RLIMIT_NOFILE, &files);
    });

    ServiceProcess service;
    ServiceProcess::Options options;
    // idleTimeout 1 and fileLimit 256 make idle connections expire soon, while the emulator can
    // hold far fewer than 1000 at once.
    options.idleTimeout = 1;
    options.fileLimit = 256;
    QVERIFY2(service.start(options), qPrintable(service.error()));
    const QStringList hostPort = service.address().split(u':');

    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < idleClients; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(hostPort[0], quint16(hostPort[1].toUInt()));
    }
    // Waits until every socket has left ConnectingState, whether connected or failed, so the real
    // client below comes after all of them.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.end(),
                                         [](const auto &socket) {
                                             return socket->state() !=
                                                    QAbstractSocket::ConnectingState;
                                         }),
                             20000);

    RawHttpClient client;
    // Long connect (30 s) and read (60 s) timeouts leave room for the emulator to work through the
    // backlog as idle connections time out.
    QVERIFY(client.connectTo(service.address(), 30000));
    client.send(RawHttpClient::request("/standard/testvpn.asp"));
    const auto reply = client.readReply(60000);
    QVERIFY2(reply, "the emulator stopped answering");
    QCOMPARE(reply->status, 200);
    // The idle clients were let go, not left hanging.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.end(),
                                         [](const auto &socket) {
                                             return socket->state() ==
                                                    QAbstractSocket::UnconnectedState;
                                         }),
                             30000);
}

// Two rules on the send page: close from its third request and 500 from its fifth, counted per
// page, so the testvpn requests between sends do not count. Sends 1 and 2 answer OK:, 3 and 4 get
// no reply and a closed connection, and 5 and 6 get 500.
void EmulatorTransportTest::faultStartsAtNthRequestOfItsPage() {
    ServiceProcess service;
    ServiceProcess::Options options;
    options.faults = {u"/STANDARD/SMS.ASP=close@3"_s, u"/STANDARD/SMS.ASP=500@5"_s};
    QVERIFY2(service.start(options), qPrintable(service.error()));

    const auto send = [&] { return RawHttpClient::get(service.address(), kSend, 3000); };
    for (int i = 1; i <= 2; ++i) {
        const auto reply = send();
        QVERIFY2(reply, qPrintable(u"send "_s + QString::number(i)));
        QVERIFY(reply->body.startsWith("OK:"));
        // Requests of other pages do not count towards the send page.
        QVERIFY(RawHttpClient::get(service.address(), "/standard/testvpn.asp"));
    }
    for (int i = 3; i <= 4; ++i) {
        // A fresh client each time, because the close fault ends the connection.
        RawHttpClient client;
        QVERIFY(client.connectTo(service.address()));
        client.send(RawHttpClient::request(kSend));
        QVERIFY(!client.readReply(3000));
        QVERIFY(client.waitClosed());
    }
    // From the fifth on the later rule wins.
    for (int i = 5; i <= 6; ++i) {
        const auto reply = send();
        QVERIFY(reply);
        QCOMPARE(reply->status, 500);
    }
}

// Two listeners on different loopback addresses get one request each. One target is
// percent-escaped with a quote and a backslash; the other holds raw high bytes. The log must keep
// each target byte for byte, neither escaped nor decoded, with the listener it arrived on, in
// arrival order.
void EmulatorTransportTest::logKeepsRawTargetAndListener() {
    ServiceProcess service;
    ServiceProcess::Options options;
    options.listen = {u"127.0.0.1:0"_s, u"127.0.0.2:0"_s};
    QVERIFY2(service.start(options), qPrintable(service.error()));

    const QByteArray escaped = kSend + "&x=%A4%A4+a%2Bb%25\"q\\";
    const QByteArray raw = "/STANDARD/SMS.ASP?SB=\xa4\xa4\x80\xff&x=y";
    QVERIFY(RawHttpClient::get(service.address(0), escaped));
    QVERIFY(RawHttpClient::get(service.address(1), raw));

    // requests() pairs each listener address with its target, and targets() holds only the targets
    // in the same order.
    const QList<QPair<QString, QByteArray>> requests = service.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).first, service.address(0));
    QCOMPARE(requests.at(0).second, escaped);
    QCOMPARE(requests.at(1).first, service.address(1));
    QCOMPARE(requests.at(1).second, raw);
    QCOMPARE(service.targets(), (QList<QByteArray>{escaped, raw}));
}

// The second listen address is the port held by taken, so start must fail with an error saying it
// is already in use. The last check passes if there is no address, or if the address gives no
// answer within 500 ms.
void EmulatorTransportTest::serviceProcessReportsAFailedStart() {
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    ServiceProcess service;
    ServiceProcess::Options options;
    options.listen = {u"127.0.0.1:0"_s, u"127.0.0.1:"_s + QString::number(taken.serverPort())};
    QVERIFY(!service.start(options));
    QVERIFY2(service.error().contains(u"already in use"_s), qPrintable(service.error()));
    QVERIFY(service.address().isEmpty() || !RawHttpClient::get(service.address(), "/", 500));
}

// Each row must make the binary exit with code 1 and print the given text on stderr. The fault
// rows cover an unknown mode, a trickle pace of 0, a page without a leading slash and a start
// count of 0.
void EmulatorTransportTest::startupErrorsExitWithCode1_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("bad fault mode")
        << QStringList{u"--fault"_s, u"/STANDARD/SMS.ASP=explode"_s} << u"bad fault"_s;
    QTest::newRow("trickle without a pace")
        << QStringList{u"--fault"_s, u"/STANDARD/SMS.ASP=trickle:0"_s} << u"bad fault"_s;
    QTest::newRow("fault without page")
        << QStringList{u"--fault"_s, u"STANDARD=close"_s} << u"bad fault"_s;
    QTest::newRow("fault from 0") << QStringList{u"--fault"_s, u"/a=close@0"_s} << u"bad fault"_s;
    QTest::newRow("bad listen") << QStringList{u"--listen"_s, u"nowhere"_s} << u"bad address"_s;
    QTest::newRow("bad balance") << QStringList{u"--balance"_s, u"-5"_s} << u"--balance"_s;
    QTest::newRow("taken port") << QStringList{u"--listen"_s, u"TAKEN"_s} << u"127.0.0.1:"_s;
}

void EmulatorTransportTest::startupErrorsExitWithCode1() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    // The TAKEN row's argument becomes the address of the port held by taken, so the binary finds
    // it already bound; rows without TAKEN are left unchanged.
    arguments.replaceInStrings(u"TAKEN"_s, u"127.0.0.1:"_s + QString::number(taken.serverPort()));
    QTemporaryDir data;
    QVERIFY(data.isValid());

    // Runs the binary directly with its own --data directory. It must end normally with code 1,
    // put the message on stderr and leave stdout empty.
    QProcess process;
    process.start(QString::fromUtf8(VOKA_SERVICE_BINARY),
                  QStringList{u"--data"_s, data.path()} + arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

// Runs the slots without a GUI application object; the moc include supplies the meta-object code
// for the class declared in this .cpp file.
QTEST_GUILESS_MAIN(EmulatorTransportTest)
#include "EmulatorTransportTest.moc"
