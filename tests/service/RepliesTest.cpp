// What the client reads out of the service's plain-text replies.

#include "Replies.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Pure parsing checks on reply text; no server is needed.
class RepliesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prefixed_data();
    void prefixed();
    void balance_data();
    void balance();
    void sendHost_data();
    void sendHost();
};

// A version is read from a reply starting with "VW11:", and a notice from one starting with
// "PASS:". The prefix is case-sensitive and must come first once spaces, CR and LF are trimmed
// from both ends. A bare prefix counts as found, with an empty value.
void RepliesTest::prefixed_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("versionFound");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("noticeFound");
    QTest::addColumn<QString>("notice");

    QTest::newRow("version") << u"VW11:3.6.2"_s << true << u"3.6.2"_s << false << QString();
    QTest::newRow("version with blanks around")
        << u"  VW11:3.6.2  "_s << true << u"3.6.2"_s << false << QString();
    QTest::newRow("version ending in a line break")
        << u"VW11:3.6.2\r\n"_s << true << u"3.6.2"_s << false << QString();
    QTest::newRow("version ending in a bare line feed")
        << u"VW11:3.6.2 \n"_s << true << u"3.6.2"_s << false << QString();
    QTest::newRow("version after a line break")
        << u"\r\nVW11:3.6.2"_s << true << u"3.6.2"_s << false << QString();
    // Tab is not among the trimmed characters, so it stays in the value.
    QTest::newRow("tab is not trimmed")
        << u"VW11:3.6.2\t"_s << true << u"3.6.2\t"_s << false << QString();
    QTest::newRow("bare version prefix stores empty")
        << u"VW11:"_s << true << QString() << false << QString();
    QTest::newRow("lower-case version prefix")
        << u"vw11:x"_s << false << QString() << false << QString();
    // Only a leading prefix counts: "x VW11:3" has neither a version nor a notice.
    QTest::newRow("prefix not at the start")
        << u"x VW11:3"_s << false << QString() << false << QString();
    QTest::newRow("notice") << u"PASS:hello there"_s << false << QString() << true
                            << u"hello there"_s;
    // Only the ends are trimmed; the CRLF inside the notice is kept.
    QTest::newRow("notice ending in a line break")
        << u"PASS:hello\r\nthere\r\n"_s << false << QString() << true << u"hello\r\nthere"_s;
    QTest::newRow("bare notice prefix stores empty")
        << u"PASS:"_s << false << QString() << true << QString();
    QTest::newRow("lower-case notice prefix")
        << u"pass:x"_s << false << QString() << false << QString();
    // A null reply finds neither prefix.
    QTest::newRow("empty reply") << QString() << false << QString() << false << QString();
    QTest::newRow("error page") << u"<html>500</html>"_s << false << QString() << false
                                << QString();
}

void RepliesTest::prefixed() {
    QFETCH(QString, reply);
    QFETCH(bool, versionFound);
    QFETCH(QString, version);
    QFETCH(bool, noticeFound);
    QFETCH(QString, notice);

    const std::optional<QString> v = replies::version(reply);
    QCOMPARE(v.has_value(), versionFound);
    if (v)
        QCOMPARE(*v, version);
    const std::optional<QString> n = replies::notice(reply);
    QCOMPARE(n.has_value(), noticeFound);
    if (n)
        QCOMPARE(*n, notice);
}

// The balance is a number at the very start after leading blanks; a sign and a fraction are read,
// trailing words are ignored, and anything else gives 0.
void RepliesTest::balance_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<double>("balance");

    QTest::newRow("number") << u"125"_s << 125.0;
    QTest::newRow("number and words") << u"125 left"_s << 125.0;
    QTest::newRow("leading blanks") << u"   42"_s << 42.0;
    QTest::newRow("no leading number") << u"abc"_s << 0.0;
    // A number after words is not read, so the result is 0.0.
    QTest::newRow("number after words") << u"left 125"_s << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("fraction") << u"12.5"_s << 12.5;
    QTest::newRow("negative") << u"-3"_s << -3.0;
    QTest::newRow("error text") << u"ERR:server error"_s << 0.0;
}

void RepliesTest::balance() {
    QFETCH(QString, reply);
    QFETCH(double, balance);

    QCOMPARE(replies::balance(reply), balance);
}

// Spaces, CR and LF are trimmed from both ends; a reply of only those gives an empty host.
void RepliesTest::sendHost_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("host");

    QTest::newRow("plain") << u"127.0.0.5:18080"_s << u"127.0.0.5:18080"_s;
    QTest::newRow("blanks trimmed") << u"  127.0.0.5:18080 "_s << u"127.0.0.5:18080"_s;
    QTest::newRow("line break trimmed") << u" 127.0.0.5:18080\r\n"_s << u"127.0.0.5:18080"_s;
    QTest::newRow("bare line feed trimmed") << u"127.0.0.5:18080\n"_s << u"127.0.0.5:18080"_s;
    QTest::newRow("carriage return trimmed") << u"\r127.0.0.5:18080\r"_s << u"127.0.0.5:18080"_s;
    QTest::newRow("line breaks only") << u"\r\n \r\n"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void RepliesTest::sendHost() {
    QFETCH(QString, reply);
    QFETCH(QString, host);

    // An empty result compares equal to the null QString in the empty rows.
    QCOMPARE(replies::sendHost(reply), host);
}

QTEST_GUILESS_MAIN(RepliesTest)
#include "RepliesTest.moc"
