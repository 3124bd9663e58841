// The reply parser on its own: the same bytes give the same outcome however they are split into
// reads, and no bytes, however damaged, keep it from ending or grow what it holds without bound.

#include "HttpReplyParser.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The three states a parser can be read in after its input, compared as ints in the data rows.
enum class Outcome { Complete, Failed, Waiting };

struct Result {
    Outcome outcome = Outcome::Waiting;
    int errorNumber = 0;
    int status = 0;
    QByteArray body;
    bool closeAfter = false;
};

// complete() is checked before failed(). The body is taken only from a complete parser, so partial
// bodies of failed or waiting parsers always compare as empty.
Result outcomeOf(const HttpReplyParser &p) {
    Result r;
    r.outcome = p.complete() ? Outcome::Complete : p.failed() ? Outcome::Failed : Outcome::Waiting;
    r.errorNumber = p.errorNumber;
    r.status = p.status;
    r.body = p.complete() ? p.body : QByteArray();
    r.closeAfter = p.closeAfter;
    return r;
}

// Feeds the reply in pieces of the given sizes (the last piece takes the rest).
Result feedInPieces(const QByteArray &reply, const QList<qsizetype> &cuts, bool closed) {
    HttpReplyParser p;
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        // Cuts are absolute offsets in ascending order. For example, cuts {3, 5} on 8 bytes give
        // pieces of 3, 2 and 3 bytes.
        p.feed(QByteArrayView(reply).sliced(at, cut - at));
        at = cut;
    }
    // The rest may be empty when the last cut equals the size; an empty feed must then change
    // nothing.
    p.feed(QByteArrayView(reply).sliced(at));
    // The close comes only after all bytes, as a server would end the connection.
    if (closed)
        p.closedByServer();
    return outcomeOf(p);
}

} // namespace

class HttpReplyParserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splits_data();
    void splits();
    void anyBytesEnd();
};

void HttpReplyParserTest::splits_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closed"); // the server closed the connection after the bytes
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("closeAfter");

    const int complete = int(Outcome::Complete);
    const int failed = int(Outcome::Failed);
    const int waiting = int(Outcome::Waiting);
    const int bad = HttpReplyParser::BadReply;
    const int large = HttpReplyParser::TooLarge;

    QTest::newRow("length") << "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"_ba << false
                            << complete << 0 << "abc"_ba << false;
    // HTTP/1.0 without keep-alive means the connection is closed after the reply.
    QTest::newRow("length, HTTP/1.0") << "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc"_ba
                                      << false << complete << 0 << "abc"_ba << true;
    QTest::newRow("length, connection close")
        << "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n"_ba << false
        << complete << 0 << QByteArray() << true;
    // Bytes beyond the declared length still complete the reply with "a", but the connection is
    // marked to be closed, not reused.
    QTest::newRow("bytes after the reply") << "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nab"_ba
                                           << false << complete << 0 << "a"_ba << true;
    // A 204 completes at the blank line with no length and no body.
    QTest::newRow("no content") << "HTTP/1.1 204 No Content\r\n\r\n"_ba << false << complete << 0
                                << QByteArray() << false;
    QTest::newRow("chunks, extensions, trailers")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n3;a=b\r\nabc\r\n2\r\nde\r\n"
           "0\r\nX-One: 1\r\nX-Two: 2\r\n\r\n"_ba
        << false << complete << 0 << "abcde"_ba << false;
    QTest::newRow("chunks without trailers")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n"_ba << false
        << complete << 0 << "x"_ba << false;
    // The 0 chunk has arrived, but the blank line ending the trailers has not, so the parser still
    // waits.
    QTest::newRow("chunks, last one not yet ended")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n"_ba << false
        << waiting << 0 << QByteArray() << false;
    QTest::newRow("body to the close") << "HTTP/1.1 200 OK\r\n\r\nuntil the end"_ba << true
                                       << complete << 0 << "until the end"_ba << false;
    // Without a length or chunks, the body has no end until the server closes.
    QTest::newRow("body to the close, still open")
        << "HTTP/1.1 200 OK\r\n\r\nuntil the end"_ba << false << waiting << 0 << QByteArray()
        << false;
    QTest::newRow("length with letters") << "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n"_ba
                                         << false << failed << bad << QByteArray() << false;
    QTest::newRow("chunk size near 2^63")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n7fffffffffffffff\r\n"_ba
        << false << failed << large << QByteArray() << false;
    QTest::newRow("chunk size past 2^64") << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                             "fffffffffffffffffffff\r\n"_ba
                                          << false << failed << large << QByteArray() << false;
    // After the 1-byte data "a", a 'b' stands where CRLF must follow.
    QTest::newRow("chunk without its line end")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n"_ba << false << failed
        << bad << QByteArray() << false;
    QTest::newRow("chunk size with a blank inside")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1 0\r\n"_ba << false << failed
        << bad << QByteArray() << false;
    QTest::newRow("not HTTP") << "hello\r\n\r\n"_ba << false << failed << bad << QByteArray()
                              << false;
}

// Each row must give the same result fed whole, one byte at a time, and split into two at every
// possible point. A reply of N bytes is thus checked N + 1 times.
void HttpReplyParserTest::splits() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, closed);
    QFETCH(int, outcome);
    QFETCH(int, errorNumber);
    QFETCH(QByteArray, body);
    QFETCH(bool, closeAfter);

    const auto check = [&](const Result &r, const QByteArray &how) {
        QVERIFY2(int(r.outcome) == outcome, how.constData());
        QVERIFY2(r.errorNumber == errorNumber, how.constData());
        QVERIFY2(r.body == body, QByteArray(how + ": " + r.body).constData());
        // closeAfter is only compared for complete replies; for other outcomes its value is not
        // checked.
        if (r.outcome == Outcome::Complete)
            QVERIFY2(r.closeAfter == closeAfter, how.constData());
    };

    check(feedInPieces(reply, {}, closed), "whole");
    QList<qsizetype> everyByte;
    for (qsizetype i = 1; i < reply.size(); ++i)
        everyByte.append(i);
    check(feedInPieces(reply, everyByte, closed), "byte by byte");
    for (qsizetype i = 1; i < reply.size(); ++i)
        check(feedInPieces(reply, {i}, closed), "split at " + QByteArray::number(i));
}

void HttpReplyParserTest::anyBytesEnd() {
    // Damaged variants of good replies and plain noise, fed in random pieces: each ends in an
    // outcome or waits for more, and what the parser holds stays within its limits.
    const QList<QByteArray> seeds{
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"_ba,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x\r\nhello\r\n0\r\nA: b\r\n\r\n"_ba,
        "HTTP/1.1 200 OK\r\n\r\nbody"_ba,
    };
    // Characters that mean something to the parser: digits, hex letters, CR, LF, ':', ';', signs,
    // letters of the status line, and a NUL byte, which the _ba literal keeps.
    const QByteArray alphabet = "0123456789abcdefABCDEF\r\n :;-+xHTP/.Zz\t\0"_ba;
    // A fixed seed makes any failing round repeat exactly from run to run.
    QRandomGenerator random(20261213);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes = seeds.at(random.bounded(int(seeds.size())));
        // bounded(1, 6) excludes 6, so there are one to five edits.
        const int edits = random.bounded(1, 6);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size. Inserting there appends, replacing there is
            // skipped, and removing there changes nothing.
            const qsizetype at = random.bounded(int(bytes.size()) + 1);
            const char c = alphabet.at(random.bounded(int(alphabet.size())));
            switch (random.bounded(3)) {
            case 0:
                bytes.insert(at, c);
                break;
            case 1:
                if (at < bytes.size())
                    bytes[at] = c;
                break;
            default:
                bytes.remove(at, 1);
                break;
            }
        }
        // One round in ten throws the seed away for up to 199 random bytes.
        if (random.bounded(10) == 0) {
            bytes.resize(random.bounded(200));
            for (char &c : bytes)
                c = char(random.bounded(256));
        }

        HttpReplyParser p;
        qsizetype at = 0;
        while (at < bytes.size()) {
            // Pieces of 1 to 15 bytes, with the last one clipped to what is left.
            const qsizetype n = qMin<qsizetype>(random.bounded(1, 16), bytes.size() - at);
            p.feed(QByteArrayView(bytes).sliced(at, n));
            at += n;
        }
        // Half the rounds end with a close, which can turn waiting into complete or failed.
        if (random.bounded(2) == 0)
            p.closedByServer();
        // A parser is never both complete and failed, its body stays within maxReplyBytes, and a
        // failure always carries a message.
        QVERIFY(!(p.complete() && p.failed()));
        QVERIFY(p.body.size() <= HttpReplyParser::maxReplyBytes);
        if (p.failed())
            QVERIFY(!p.error.isEmpty());
    }
}

QTEST_GUILESS_MAIN(HttpReplyParserTest)
#include "HttpReplyParserTest.moc"
