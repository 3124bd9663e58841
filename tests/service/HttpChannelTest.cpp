// The request channel against the emulator's fault modes, keep-alive over a batch, and replies
// the emulator never makes (damaged, oversized, cut off) from a raw server.

#include "HttpChannel.h"
#include "ClientFixture.h"
#include "RawHttpServer.h"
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
// Both limits are 2000 ms, far below serverDelayMs, so the delayed row must end in TimedOut rather
// than an answer.
constexpr HttpTimeouts shortTimeouts{2000, 2000};
// rawReplies allows totalMs plus 2000 ms of slack, so only a reply that stops short may wait that
// long.
constexpr HttpTimeouts rawTimeouts{2000, 3000};

QByteArray rawUrl(const RawHttpServer &server, const QByteArray &target) {
    return "http://" + server.address().toLatin1() + target;
}

QByteArray chunkedHead() {
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
}

// Head only, with no body: lengthHead("10") ends at the blank line, and each row appends whatever
// body it tests.
QByteArray lengthHead(const QByteArray &length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n";
}

} // namespace

class HttpChannelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void faults_data();
    void faults();
    void keepAlive();
    void rawReplies_data();
    void rawReplies();
    void idleConnection_data();
    void idleConnection();
    void requestTarget_data();
    void requestTarget();
    void written_data();
    void written();

private:
    ClientFixture m_client;
};

void HttpChannelTest::init() {
    QVERIFY(m_client.setUp());
}

// Each row sets a fault rule that applies only to the registration page, or none. The channel's
// outcome is then checked against the listed error numbers.
void HttpChannelTest::faults_data() {
    QTest::addColumn<QString>("fault"); // rule for the registration page; "" none
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("ok");
    // A reset may surface either while connecting or after the request went out, so either number
    // is accepted.
    QTest::addColumn<QList<int>>("errorNumbers"); // any of these
    QTest::addColumn<QByteArray>("body");

    // "125" is the options.balance the emulator answers with.
    QTest::newRow("answered") << QString() << true << true << QList<int>{0} << "125"_ba;
    // Uses deadAddress, so the first request fails too and first.ok is expected false.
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
    // An empty answer is a success at the channel level with an empty body; 註冊 treats the same
    // reply on this page as BadReply.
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
    // Finishing under serverDelayMs shows that the channel gave up at its own time-out instead of
    // waiting for the server's late answer.
    QVERIFY2(elapsed < serverDelayMs, qPrintable(QString::number(elapsed)));
    QVERIFY(!channel.busy());

    // The channel is usable again and a late answer is never taken for the next reply.
    if (listening) {
        // The smsip page answers with the service's own address. Getting that back, rather than a
        // leftover registration reply, proves the late answer was dropped.
        const HttpReply next = channel.get(requests::smsip(host), shortTimeouts);
        QVERIFY2(next.ok, qPrintable(next.error));
        QCOMPARE(next.body, service.address().toLatin1());
    }
}

// Fifty requests in a row on one channel must all share a single connection, with each one
// reaching the emulator.
void HttpChannelTest::keepAlive() {
    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));

    HttpChannel channel;
    // The message is escaped once for the current edition, with blanks as '+', and reused for
    // every request.
    const QByteArray sb = url::escapeMessage(u"Hi there"_s, shared().gEdition, url::BlankAs::Plus);
    for (int i = 0; i < 50; ++i) {
        const HttpReply reply = channel.get(requests::sendMessage(
            service.address(), u"-12345"_s, u"09120001%1"_s.arg(i, 2, 10, QChar(u'0')), u"Amy"_s,
            QString(), sb, {}));
        QVERIFY2(reply.ok, qPrintable(reply.error));
        QVERIFY2(reply.body.startsWith("OK:"), reply.body.constData());
    }
    QCOMPARE(channel.connectionsOpened(), 1);
    QCOMPARE(service.targets().size(), 50);
}

void HttpChannelTest::rawReplies_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("close");      // the server closes after the reply; else it holds
    QTest::addColumn<int>("errorNumber"); // 0: the reply is taken
    QTest::addColumn<QByteArray>("body");

    // overLimit is one byte past maxReplyBytes. bigChunk is 600 × 1024 = 614400 bytes, which is
    // 0x96000, the chunk size written before it below.
    const int bad = HttpChannel::BadReply;
    const int large = HttpChannel::TooLarge;
    const QByteArray overLimit(HttpChannel::maxReplyBytes + 1, 'x');
    const QByteArray bigChunk(600 * 1024, 'x');

    // Lengths.
    QTest::newRow("length with letters")
        << lengthHead("12abc") + "123456789012" << false << bad << QByteArray();
    QTest::newRow("negative length") << lengthHead("-1") << false << bad << QByteArray();
    QTest::newRow("signed length") << lengthHead("+2") + "ok" << false << bad << QByteArray();
    QTest::newRow("empty length") << lengthHead("") + "ok" << false << bad << QByteArray();
    QTest::newRow("hex length") << lengthHead("0x2") + "ok" << false << bad << QByteArray();
    QTest::newRow("two lengths inside one field")
        << lengthHead("2 2") + "ok" << false << bad << QByteArray();
    // Conflicting lengths are rejected, while the identical repeat on the next row is accepted.
    QTest::newRow("two different length fields")
        << "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok!"_ba << false << bad
        << QByteArray();
    QTest::newRow("the same length twice")
        << "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok"_ba << false << 0
        << "ok"_ba;
    // Blanks and tabs around the number are trimmed, so " 2\t" reads as 2.
    QTest::newRow("length with blanks around")
        << lengthHead(" 2\t") + "ok" << false << 0 << "ok"_ba;
    QTest::newRow("length over the limit")
        << lengthHead(QByteArray::number(HttpChannel::maxReplyBytes + 1)) << false << large
        << QByteArray();
    // A length that cannot fit in 64 bits counts as too large, not as bad.
    QTest::newRow("length past 2^64")
        << lengthHead("99999999999999999999999") << false << large << QByteArray();
    // 18446744073709551618 is 2^64 + 2, which wraps to 2 in 64 bits and would then match "ok"
    // exactly; the row requires TooLarge instead.
    QTest::newRow("length past 2^63, wrapping to a small number")
        << lengthHead("18446744073709551618") + "ok" << false << large << QByteArray();
    // A held-open connection that stops short ends in TimedOut, while the same bytes followed by a
    // close end in ConnectionAborted.
    QTest::newRow("cut off before its length, held open")
        << lengthHead("10") + "12345" << false << int(HttpChannel::TimedOut) << QByteArray();
    QTest::newRow("cut off before its length, closed")
        << lengthHead("10") + "12345" << true << int(HttpChannel::ConnectionAborted)
        << QByteArray();

    // Chunks.
    QTest::newRow("chunk size near 2^63 after a chunk")
        << chunkedHead() + "1\r\na\r\n7fffffffffffffff\r\n"
        << false << large << QByteArray();
    QTest::newRow("chunk size near 2^63 first")
        << chunkedHead() + "7ffffffffffffffd\r\nxx" << false << large << QByteArray();
    // Seventeen hex digits, 2^64 + 2, would wrap to 2 and fit "xx"; the row expects TooLarge.
    QTest::newRow("chunk size past 2^64") << chunkedHead() + "10000000000000002\r\nxx\r\n0\r\n\r\n"
                                          << false << large << QByteArray();
    // Two chunks of 614400 bytes each, which the row expects to exceed maxReplyBytes together.
    QTest::newRow("chunks adding up past the limit")
        << chunkedHead() + "96000\r\n" + bigChunk + "\r\n96000\r\n" + bigChunk << false << large
        << QByteArray();
    QTest::newRow("chunk size not hex") << chunkedHead() + "zz\r\n" << false << bad << QByteArray();
    QTest::newRow("negative chunk size") << chunkedHead() + "-1\r\nx\r\n"
                                         << false << bad << QByteArray();
    QTest::newRow("signed chunk size") << chunkedHead() + "+2\r\nok\r\n0\r\n\r\n"
                                       << false << bad << QByteArray();
    QTest::newRow("chunk size with 0x") << chunkedHead() + "0x2\r\nok\r\n0\r\n\r\n"
                                        << false << bad << QByteArray();
    QTest::newRow("empty chunk size line") << chunkedHead() + "\r\nok\r\n"
                                           << false << bad << QByteArray();
    // 8000 digits with no line end: the size line's length is bounded, and the reply fails as bad
    // instead of waiting.
    QTest::newRow("chunk size line that never ends")
        << chunkedHead() + QByteArray(8000, '1') << false << bad << QByteArray();
    // After the 2 declared bytes "ok", "ay" stands where CRLF must follow.
    QTest::newRow("chunk data longer than its size") << chunkedHead() + "2\r\nokay\r\n0\r\n\r\n"
                                                     << false << bad << QByteArray();
    // Text after ';' on a size line is ignored, and trailer fields after the 0 chunk are skipped,
    // so the body is "ok!".
    QTest::newRow("chunks with extensions and trailers")
        << chunkedHead() + "2;name=value\r\nok\r\n1 ; x\r\n!\r\n0\r\nExpires: 0\r\n\r\n"
        << false << 0 << "ok!"_ba;
    // Upper-case hex with leading zeros: "000A" is 10, matching the ten digits.
    QTest::newRow("chunk size in capitals with leading zeros")
        << chunkedHead() + "000A\r\n0123456789\r\n0\r\n\r\n"
        << false << 0 << "0123456789"_ba;
    QTest::newRow("chunks cut off, closed")
        << chunkedHead() + "5\r\nok" << true << int(HttpChannel::ConnectionAborted) << QByteArray();

    // Status line, header and framing.
    QTest::newRow("not HTTP") << "SSH-2.0-OpenSSH_9.2\r\n\r\n"_ba << false << bad << QByteArray();
    QTest::newRow("status not a number")
        << "HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n"_ba << false << bad << QByteArray();
    QTest::newRow("status of four digits")
        << "HTTP/1.1 2000 OK\r\nContent-Length: 0\r\n\r\n"_ba << false << bad << QByteArray();
    // A 70 KiB header line with no end is rejected as bad, so the header buffer cannot grow
    // without bound.
    QTest::newRow("header that never ends")
        << "HTTP/1.1 200 OK\r\nX: "_ba + QByteArray(70 * 1024, 'a') << false << bad << QByteArray();
    // Any coding besides chunked, even listed before it, makes the reply bad.
    QTest::newRow("unknown transfer coding")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"_ba
        << false << bad << QByteArray();
    // A body with no length is read until the close, and the limit still applies.
    QTest::newRow("body without length over the limit")
        << "HTTP/1.1 200 OK\r\n\r\n"_ba + overLimit << true << large << QByteArray();
    QTest::newRow("body without length ends with the connection")
        << "HTTP/1.1 200 OK\r\n\r\nall of it"_ba << true << 0 << "all of it"_ba;
    QTest::newRow("closed without an answer")
        << QByteArray() << true << int(HttpChannel::ConnectionAborted) << QByteArray();
}

// Runs each damaged reply on a reused connection, then checks that the channel recovers on the
// next request.
void HttpChannelTest::rawReplies() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, close);
    QFETCH(int, errorNumber);
    QFETCH(QByteArray, body);

    RawHttpServer server;
    QVERIFY(server.listen());
    // Only /page gets the row's bytes; every other target gets an ordinary reply whose body echoes
    // the target.
    server.setHandler([&](const QByteArray &target) {
        return target == "/page" ? RawHttpServer::Answer{reply, close}
                                 : RawHttpServer::Answer{RawHttpServer::okReply(target)};
    });

    HttpChannel channel;
    // A kept-alive connection first, so the reply meets a reused connection.
    QCOMPARE(channel.get(rawUrl(server, "/first"), rawTimeouts).body, "/first"_ba);

    QElapsedTimer clock;
    clock.start();
    const HttpReply r = channel.get(rawUrl(server, "/page"), rawTimeouts);
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(r.errorNumber, errorNumber);
    QCOMPARE(r.ok, errorNumber == 0);
    QCOMPARE(r.error.isEmpty(), errorNumber == 0);
    QCOMPARE(r.body, body);
    // A damaged reply fails as soon as it is seen; only a reply that stops short waits.
    QVERIFY2(elapsed < rawTimeouts.totalMs + 2000, qPrintable(QString::number(elapsed)));
    QVERIFY(!channel.busy());

    // The request went out once, and the channel works again on a connection of its own.
    const HttpReply next = channel.get(rawUrl(server, "/next"), rawTimeouts);
    QVERIFY2(next.ok, qPrintable(next.error));
    QCOMPARE(next.body, "/next"_ba);
    // Each target appears once, so a failed reply is never resent.
    QCOMPARE(server.targets(), (QList<QByteArray>{"/first", "/page", "/next"}));
    // Only a reply that was taken on a connection the server keeps leaves one connection. For
    // example, "the same length twice" gives 1, and "body without length ends with the connection"
    // gives 2.
    QCOMPARE(channel.connectionsOpened(), errorNumber == 0 && !close ? 1 : 2);
}

void HttpChannelTest::requestTarget_data() {
    QTest::addColumn<QByteArray>("target"); // as given in the address
    QTest::addColumn<QByteArray>("sent");   // as it goes on the wire
    // Targets are looked at eight bytes at a time: the bytes that cannot stand in a request line
    // are found in the first group, a later one and the short tail, and the bytes next to them
    // in value are left alone.
    const QByteArray plain = "/standard/sms.asp?a=1&b=!$%E4%B8%AD~&c=abcdefghijklmnopqrstuvwxyz";
    QTest::newRow("plain") << plain << plain;
    // Bytes above 0x7F go out raw, unescaped.
    QTest::newRow("bytes above 0x7F") << "/abc\xA4\xA4"
                                         "defghij\x80\xFF"_ba
                                      << "/abc\xA4\xA4"
                                         "defghij\x80\xFF"_ba;
    QTest::newRow("blank, first group") << "/a b"_ba
                                        << "/a%20b"_ba;
    QTest::newRow("tab, second group") << "/abcdefghij\tklmnop"_ba
                                       << "/abcdefghij%09klmnop"_ba;
    QTest::newRow("DEL, third group") << "/abcdefghijklmnopqrst\x7Fuvwxyz"_ba
                                      << "/abcdefghijklmnopqrst%7Fuvwxyz"_ba;
    QTest::newRow("hash, tail") << "/abcdefghijklmnop#x"_ba
                                << "/abcdefghijklmnop%23x"_ba;
    QTest::newRow("control 0x01, tail") << "/abcdefgh\x01"_ba
                                        << "/abcdefgh%01"_ba;
    // A target with no path gets a leading '/'.
    QTest::newRow("bare query") << "?x=1"_ba
                                << "/?x=1"_ba;
}

void HttpChannelTest::requestTarget() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, sent);
    RawHttpServer server;
    QVERIFY(server.listen());
    HttpChannel channel;
    // The handler is left unset, so the row relies on the raw server answering the request on its
    // own.
    const HttpReply reply = channel.get(rawUrl(server, target), rawTimeouts);
    QVERIFY2(reply.ok, qPrintable(reply.error));
    QCOMPARE(server.targets(), QList<QByteArray>{sent});
}

void HttpChannelTest::idleConnection_data() {
    QTest::addColumn<bool>("closed");      // the server closes the idle connection
    QTest::addColumn<QByteArray>("stray"); // bytes the server writes on it unasked

    QTest::newRow("closed by the server") << true << QByteArray();
    // Bytes arriving unasked on an idle connection mean it must not be reused for the next
    // request.
    QTest::newRow("stray reply") << false << RawHttpServer::okReply("stale");
    QTest::newRow("stray line break") << false << "\r\n"_ba;
    QTest::newRow("left alone: reused") << false << QByteArray();
}

void HttpChannelTest::idleConnection() {
    QFETCH(bool, closed);
    QFETCH(QByteArray, stray);

    RawHttpServer server;
    QVERIFY(server.listen());
    server.setHandler([](const QByteArray &target) {
        return RawHttpServer::Answer{RawHttpServer::okReply(target)};
    });

    HttpChannel channel;
    QCOMPARE(channel.get(rawUrl(server, "/first"), rawTimeouts).body, "/first"_ba);
    if (closed)
        server.closeAll();
    if (!stray.isEmpty())
        server.writeToAll(stray);
    // The window's event loop runs between two of its requests.
    QTest::qWait(200);

    const HttpReply r = channel.get(rawUrl(server, "/second"), rawTimeouts);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.body, "/second"_ba);
    // A close or stray bytes force a new connection, which the channel and the server both count.
    // A connection left alone is reused.
    const bool fresh = closed || !stray.isEmpty();
    QCOMPARE(channel.connectionsOpened(), fresh ? 2 : 1);
    QCOMPARE(server.connections(), fresh ? 2 : 1);
    QCOMPARE(server.targets(), (QList<QByteArray>{"/first", "/second"}));
}

void HttpChannelTest::written_data() {
    QTest::addColumn<QByteArray>("host"); // "" the raw server; else this name with its port
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QByteArray>("reply"); // the raw server's answer to /page
    QTest::addColumn<bool>("close");
    QTest::addColumn<QList<int>>("errorNumbers"); // any of these; 0 the reply is taken
    QTest::addColumn<bool>("written");            // the request reached the system

    const int cannotConnect = HttpChannel::CannotConnect;
    // The connection is refused, so nothing was written.
    QTest::newRow("nothing listening")
        << QByteArray() << false << QByteArray() << false << QList<int>{cannotConnect} << false;
    // The request reached the system before the server closed, so written is true even though no
    // answer came.
    QTest::newRow("closed without an answer") << QByteArray() << true << QByteArray() << true
                                              << QList<int>{HttpChannel::ConnectionAborted} << true;
    // A head promising 10 bytes with none following, on a held connection, ends in TimedOut after
    // the request was written.
    QTest::newRow("no answer in time") << QByteArray() << true << lengthHead("10") << false
                                       << QList<int>{HttpChannel::TimedOut} << true;
    QTest::newRow("host by name") << "localhost"_ba << true << RawHttpServer::okReply("/page")
                                  << false << QList<int>{0} << true;
    // Name lookup fails, either at once or only at the time-out, and in both cases the request is
    // never written.
    QTest::newRow("host name that is not known")
        << "no-such-host.invalid"_ba << true << QByteArray() << false
        << QList<int>{cannotConnect, HttpChannel::TimedOut} << false;
}

void HttpChannelTest::written() {
    QFETCH(QByteArray, host);
    QFETCH(bool, listening);
    QFETCH(QByteArray, reply);
    QFETCH(bool, close);
    QFETCH(QList<int>, errorNumbers);
    QFETCH(bool, written);

    RawHttpServer server;
    QVERIFY(server.listen());
    // Every target gets the row's reply and close flag.
    server.setHandler([&](const QByteArray &) { return RawHttpServer::Answer{reply, close}; });
    QByteArray url = rawUrl(server, "/page");
    if (!listening)
        url = "http://" + ClientFixture::deadAddress().toLatin1() + "/page";
    if (!host.isEmpty())
        url.replace("127.0.0.1", host);

    HttpChannel channel;
    const HttpReply r = channel.get(url, rawTimeouts);
    QVERIFY2(errorNumbers.contains(r.errorNumber), qPrintable(r.error));
    QCOMPARE(r.ok, r.errorNumber == 0);
    QCOMPARE(r.written, written);
    // A failure says what went wrong, and a connection that could not be opened names why.
    QCOMPARE(r.error.isEmpty(), r.ok);
    // A CannotConnect message must not end in ": ", which would leave the reason after the colon
    // empty.
    if (r.errorNumber == HttpChannel::CannotConnect)
        QVERIFY2(!r.error.endsWith(u": "_s), qPrintable(r.error));
    QVERIFY(!channel.busy());
}

QTEST_GUILESS_MAIN(HttpChannelTest)
#include "HttpChannelTest.moc"
