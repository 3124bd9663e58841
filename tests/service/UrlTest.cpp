// The service's message escaping and the percent-encoding of every other parameter value.

#include "Url.h"

#include <QStringDecoder>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The character with these bytes in the edition's code page, so the test does not depend on how
// the source file spells it.
QString fromCodePage(const char *codec, const QByteArray &bytes) {
    // Bytes the code page cannot map come out as U+FFFD, which is why the data function checks the
    // result for that character before using it.
    QStringDecoder decoder(codec);
    return decoder.decode(bytes);
}

} // namespace

// Each slot named with "_data" fills a table of rows, and QtTest runs the slot of the same name
// once per row, fetching the columns by name.
class UrlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapeMessage_data();
    void escapeMessage();
    void encodeValue_data();
    void encodeValue();
    void valueWithSeparatorsStaysOneParameter();
    void build_data();
    void build();
};

// The edition column names the service code page ("BIG5" or "GB2"), and percent20 picks how a
// blank is written. The rows pin the rules: a CR LF pair becomes one %0A, while a lone LF, a tab
// and codes up to 15 vanish. Per-cent, ampersand, equals and plus are escaped so that they cannot
// split or alter the query.
void UrlTest::escapeMessage_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("percent20");
    QTest::addColumn<QByteArray>("escaped");

    const QString big5Zhong = fromCodePage("Big5", "\xA4\xA4");
    // Without this guard, a missing Big5 codec would make the rows below compare against a
    // replacement character.
    QVERIFY(!big5Zhong.contains(QChar::ReplacementCharacter));

    QTest::newRow("blank as plus") << u"BIG5"_s << u"Hi there"_s << false << "Hi+there"_ba;
    QTest::newRow("blank as %20 (file rows)")
        << u"BIG5"_s << u"Hi there"_s << true << "Hi%20there"_ba;
    QTest::newRow("letters and digits stay") << u"BIG5"_s << u"azAZ09"_s << false << "azAZ09"_ba;
    QTest::newRow("CR LF gives one %0A") << u"BIG5"_s << u"a\r\nb"_s << false << "a%0Ab"_ba;
    QTest::newRow("lone LF dropped") << u"BIG5"_s << u"a\nb"_s << false << "ab"_ba;
    QTest::newRow("tab dropped") << u"BIG5"_s << u"a\tb"_s << false << "ab"_ba;
    // The cut-off sits between these two codes: 15 is dropped, and 16 is kept and escaped as %10.
    QTest::newRow("code 15 dropped, 16 kept") << u"BIG5"_s << u"\x0F\x10"_s << false << "%10"_ba;
    QTest::newRow("NUL dropped") << u"BIG5"_s << QString(QChar(0)) << false << ""_ba;
    QTest::newRow("per-cent") << u"BIG5"_s << u"50%"_s << false << "50%25"_ba;
    QTest::newRow("empty") << u"BIG5"_s << QString() << false << ""_ba;
    QTest::newRow("separators") << u"BIG5"_s << u"&=+"_s << false << "%26%3D%2B"_ba;
    QTest::newRow("plus with blanks as %20") << u"BIG5"_s << u"1 + 1"_s << true << "1%20%2B%201"_ba;
    QTest::newRow("Big5 A4 A4") << u"BIG5"_s << big5Zhong << false << "%A4%A4"_ba;
    // The same Unicode character yields different bytes per edition, so the edition argument, not
    // the source string, decides the bytes.
    QTest::newRow("same character in GB edition") << u"GB2"_s << big5Zhong << false << "%D6%D0"_ba;
    // Characters met once are not converted again: the edition still decides their bytes.
    QTest::newRow("the character twice in the GB edition")
        << u"GB2"_s << (big5Zhong + big5Zhong) << false << "%D6%D0%D6%D0"_ba;
    // Repeating the Big5 row after the GB rows shows that nothing from the previous edition
    // carries over.
    QTest::newRow("back in the Big5 edition") << u"BIG5"_s << big5Zhong << false << "%A4%A4"_ba;
    QTest::newRow("full-width per-cent in Big5")
        << u"BIG5"_s << u"\uFF05"_s << false << "%A2%48"_ba;
    QTest::newRow("Big5 text with ASCII around")
        << u"BIG5"_s << (u"a "_s + big5Zhong + u"1"_s) << false << "a+%A4%A41"_ba;
    // The emoji is a surrogate pair of two UTF-16 units, yet exactly one "?" (%3F) replaces it.
    QTest::newRow("character outside the code page is one substitute")
        << u"BIG5"_s << u"x\U0001F600y"_s << false << "x%3Fy"_ba;
}

// The bool column is mapped onto url::BlankAs, because QtTest columns hold plain types.
void UrlTest::escapeMessage() {
    QFETCH(QString, edition);
    QFETCH(QString, text);
    QFETCH(bool, percent20);
    QFETCH(QByteArray, escaped);

    QCOMPARE(
        url::escapeMessage(text, edition, percent20 ? url::BlankAs::Percent20 : url::BlankAs::Plus),
        escaped);
}

// Unlike escapeMessage, a blank is always %20 here. CR, LF and tab survive as %0D %0A %09, and the
// unreserved characters "-._~" stay as they are.
void UrlTest::encodeValue_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("separators and blank") << u"BIG5"_s << u"a&b=c d#"_s << "a%26b%3Dc%20d%23"_ba;
    QTest::newRow("plus and per-cent") << u"BIG5"_s << u"1+1=50%"_s << "1%2B1%3D50%25"_ba;
    QTest::newRow("unreserved stay") << u"BIG5"_s << u"aZ09-._~"_s << "aZ09-._~"_ba;
    QTest::newRow("empty") << u"BIG5"_s << QString() << ""_ba;
    QTest::newRow("Big5 name") << u"BIG5"_s << fromCodePage("Big5", "\xA4\xA4") << "%A4%A4"_ba;
    QTest::newRow("GB name") << u"GB2"_s << fromCodePage("GBK", "\xD6\xD0") << "%D6%D0"_ba;
    // Beyond ASCII every character goes through the code page, Latin-1 letters too.
    QTest::newRow("Latin-1 letter in the GB edition")
        << u"GB2"_s << u"caf\u00E9"_s << "caf%A8%A6"_ba;
    // é has no Big5 byte sequence, so it becomes "?", encoded as %3F.
    QTest::newRow("Latin-1 letter outside Big5") << u"BIG5"_s << u"caf\u00E9"_s << "caf%3F"_ba;
    QTest::newRow("line break and tab kept as bytes")
        << u"BIG5"_s << u"a\r\n\tb"_s << "a%0D%0A%09b"_ba;
}

void UrlTest::encodeValue() {
    QFETCH(QString, edition);
    QFETCH(QString, value);
    QFETCH(QByteArray, encoded);

    QCOMPARE(url::encodeValue(value, edition), encoded);
}

// Because "&" and "=" inside a value are encoded, splitting the built query on "&" yields exactly
// three pairs. An empty value still gives "bf=", and addEscaped passes its bytes as they stand, so
// "x+y" keeps its plus.
void UrlTest::valueWithSeparatorsStaysOneParameter() {
    url::Query query(u"BIG5"_s);
    query.add("name", u"a&b=c d#"_s).add("bf", QString()).addEscaped("SB", "x+y");

    const QList<QByteArray> pairs = query.bytes().split('&');
    QCOMPARE(pairs, (QList<QByteArray>{"name=a%26b%3Dc%20d%23", "bf=", "SB=x+y"}));
}

void UrlTest::build_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("withQuery");
    QTest::addColumn<QByteArray>("url");

    QTest::newRow("no query") << u"127.0.0.1:80"_s << "/STANDARD/SMSIP.ASP"_ba << false
                              << "http://127.0.0.1:80/STANDARD/SMSIP.ASP"_ba;
    QTest::newRow("host trimmed of blanks")
        << u"  127.0.0.1:80 "_s << "/standard/testvpn.asp"_ba << false
        << "http://127.0.0.1:80/standard/testvpn.asp"_ba;
    QTest::newRow("path ending in ? gets no second one")
        << u"h"_s << "/STANDARD/SMS.ASP?"_ba << true << "http://h/STANDARD/SMS.ASP?a=1&b=2"_ba;
    QTest::newRow("empty host") << QString() << "/STANDARD/SMS.ASP?"_ba << true
                                << "http:///STANDARD/SMS.ASP?a=1&b=2"_ba;
}

// Rows without a query pass a null pointer, so only the host and path form the URL.
void UrlTest::build() {
    QFETCH(QString, host);
    QFETCH(QByteArray, path);
    QFETCH(bool, withQuery);
    QFETCH(QByteArray, url);

    url::Query query(u"BIG5"_s);
    query.add("a", u"1"_s).add("b", u"2"_s);
    QCOMPARE(url::build(host, path.constData(), withQuery ? &query : nullptr), url);
}

QTEST_GUILESS_MAIN(UrlTest)
#include "UrlTest.moc"
