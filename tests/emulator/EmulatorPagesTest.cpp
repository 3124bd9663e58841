// The emulator's pages as the client and a browser see them: reply forms, code pages, decoding
// of the message text, billing per message part, public phrases and the web pages.

#include "RawHttpClient.h"
#include "ServiceProcess.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Big5 and GBK bytes of a few characters, written out so the test does not lean on the same
// converter as the emulator.
constexpr char kBig5Zhong[] = "%A4%A4"; // 中
constexpr char kGbkZhong[] = "%D6%D0";  // 中

// Builds a send request with the given installation key, VW2A, text and, optionally, bf and
// sms_mv. The fixed name and movetel parts are exact substrings that tests replace to vary them.
QByteArray sendTarget(const QByteArray &yhy, const QByteArray &vw2a, const QByteArray &sb,
                      const QByteArray &bf = {}, const QByteArray &smsMv = {}) {
    return "/STANDARD/SMS.ASP?rvg2c=1&vw2a=" + vw2a + "&sms_auto=&sms_mv=" + smsMv +
           "&sms_yu=&sms_end=2&yhy=" + yhy + "&dc2a=-12345&movetel=0912345678&name=Amy&bf=" + bf +
           "&SB=" + sb;
}

// Builds a registration request. Its reply body is the installation's balance, which balance()
// reads, so each call registers or re-registers the installation with these values.
QByteArray registerTarget(const QByteArray &yhy, const QByteArray &vw2a,
                          const QByteArray &at = "Tester") {
    return "/STANDARD/SMS5H.ASP?RVG2C=1&VW2A=" + vw2a + "&cuvv=1&YHY=" + yhy +
           "&JDID=0A1B2C3D4E5F&dc2a=-12345&at=" + at +
           "&add=Road%201&vmove=0912000111&tel=02-1234&email=a%40b.c";
}

QString decode(const QByteArray &bytes, const char *codePage) {
    QStringDecoder decoder(codePage);
    return decoder.decode(bytes);
}

// Encodes the text in the code page, then percent-escapes every byte outside the unreserved set,
// so a blank becomes %20. When asked, that is turned into + to cover both forms a client may send.
QByteArray escaped(const QString &text, const char *codePage, bool plusForBlank) {
    QStringEncoder encoder(codePage);
    QByteArray out = QByteArray(encoder.encode(text)).toPercentEncoding();
    if (plusForBlank)
        out.replace("%20", "+");
    return out;
}

// The phrase window's splitting: the first paragraph is a heading, each further one an item that
// starts seven characters after the previous "</P>".
QStringList splitParagraphs(const QString &reply) {
    // Worked example: for "<P>Head</P><P>One</P>", the first "</P>" is at 7 and the next at 17,
    // giving sliced(14, 3) = "One". The heading is never returned.
    QStringList items;
    qsizetype previous = reply.indexOf(u"</P>"_s);
    // No "</P>" at all, as for an unknown category, gives an empty list.
    if (previous < 0)
        return items;
    for (;;) {
        // Searching from previous + 3 skips the "</P>" just found but still finds the next one.
        const qsizetype next = reply.indexOf(u"</P>"_s, previous + 3);
        if (next < 0)
            break;
        items.append(reply.sliced(previous + 7, next - previous - 7).trimmed());
        previous = next;
    }
    return items;
}

} // namespace

class EmulatorPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void plainReplies_data();
    void plainReplies();
    void sendHostNamesARealListener_data();
    void sendHostNamesARealListener();

    void messageTextIsDecoded_data();
    void messageTextIsDecoded();
    void parameterNamesAndPathsMatchInAnyCase();
    void billingPerMessagePart_data();
    void billingPerMessagePart();
    void sendBeyondBalanceStoresNothing();
    void sendWithoutNumberIsRefused();
    void registrationStoresAndUpdatesValues();
    void storeOutlivesARestart();

    void phrases_data();
    void phrases();

    void messageListsAreEscapedAndNewestFirst();
    void toolboxLinksCarryTheIdentity();
    void topUpAddsOnceAndRejectsBadAmounts();
    void webPageFollowsEditionAndNeedsIdentity_data();
    void webPageFollowsEditionAndNeedsIdentity();
    void downloads_data();
    void downloads();

private:
    // Sends one request to the service started in init(). It is empty when no reply came.
    std::optional<RawHttpClient::Reply> get(const QByteArray &target);
    // Returns -1 when there is no reply or the status is not 200. It registers with at "Tester" as
    // a side effect.
    qint64 balance(const QByteArray &yhy, const QByteArray &vw2a);
    QSqlQuery query(const QString &sql, const QVariantList &values = {});

    QTemporaryDir m_home;
    std::unique_ptr<ServiceProcess> m_service;
    // The test's own SQLite connection name, so it reads the service's database without touching
    // Qt's default connection.
    QString m_connection = u"pages-test"_s;
};

void EmulatorPagesTest::initTestCase() {
    QVERIFY(m_home.isValid());
    // Set once for the whole run, before init() starts any service.
    qputenv("VOKA_HOME", m_home.path().toUtf8());
}

void EmulatorPagesTest::init() {
    // Each test function gets a newly started service. Its version option is what the "version"
    // row expects back.
    m_service = std::make_unique<ServiceProcess>();
    ServiceProcess::Options options;
    options.version = u"3.7.1"_s;
    QVERIFY2(m_service->start(options), qPrintable(m_service->error()));
    // Opens the service's database file directly, so tests can check stored rows rather than only
    // replies.
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    db.setDatabaseName(QDir(m_service->dataDir()).filePath(u"service.db"_s));
    QVERIFY(db.open());
}

void EmulatorPagesTest::cleanup() {
    // The connection is closed and removed before the service is dropped. Qt warns when a
    // connection is removed while a handle to it is still alive.
    QSqlDatabase::database(m_connection).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_service.reset();
}

std::optional<RawHttpClient::Reply> EmulatorPagesTest::get(const QByteArray &target) {
    return RawHttpClient::get(m_service->address(), target);
}

qint64 EmulatorPagesTest::balance(const QByteArray &yhy, const QByteArray &vw2a) {
    const auto reply = get(registerTarget(yhy, vw2a));
    return reply && reply->status == 200 ? reply->body.toLongLong() : -1;
}

// Binds values by position. On failure it only warns and still returns the query, so the caller's
// q.next() check fails the test.
QSqlQuery EmulatorPagesTest::query(const QString &sql, const QVariantList &values) {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(sql);
    for (const QVariant &value : values)
        q.addBindValue(value);
    if (!q.exec())
        qWarning("query failed: %s", qPrintable(sql));
    return q;
}

void EmulatorPagesTest::plainReplies_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("charset");

    // Each row gives a path, the decoded body expected and the charset that the content-type
    // header must end with. The simplified edition is chosen either by sms_mv=GB2 or by a VW2A
    // ending in -CH.
    QTest::newRow("probe") << "/standard/testvpn.asp"_ba << u"OK"_s << "Big5"_ba;
    QTest::newRow("version") << "/standard/vw11/vw11_NEW.ASP?VW2A=K"_ba << u"VW11:3.7.1"_s
                             << "Big5"_ba;
    QTest::newRow("notice traditional") << "/standard/WE_OUT.ASP?sms_mv=BIG5&VW2A=K"_ba
                                        << u"PASS:歡迎使用簡訊服務，祝您順心如意！"_s << "Big5"_ba;
    QTest::newRow("notice simplified by edition")
        << "/standard/WE_OUT.ASP?sms_mv=GB2&VW2A=K"_ba << u"PASS:欢迎使用短信服务，祝您顺心如意！"_s
        << "GBK"_ba;
    QTest::newRow("notice simplified by VW2A")
        << "/standard/WE_OUT.ASP?sms_mv=&VW2A=NILO-CH"_ba
        << u"PASS:欢迎使用短信服务，祝您顺心如意！"_s << "GBK"_ba;
    QTest::newRow("default category")
        << "/uig/wevv_3.asp?sms_mv=BIG5"_ba << u"節日祝福"_s << "Big5"_ba;
    QTest::newRow("new installation balance")
        << registerTarget("NEW000000001", "K") << u"100"_s << "Big5"_ba;
}

void EmulatorPagesTest::plainReplies() {
    QFETCH(QByteArray, target);
    QFETCH(QString, expected);
    QFETCH(QByteArray, charset);

    const auto reply = get(target);
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    QVERIFY2(reply->headers.value("content-type").endsWith(QByteArray("charset=" + charset)),
             reply->headers.value("content-type").constData());
    QCOMPARE(decode(reply->body, charset.constData()), expected);
}

void EmulatorPagesTest::sendHostNamesARealListener_data() {
    QTest::addColumn<QString>("sendHost");
    // Index of the started listener whose real address the reply must name.
    QTest::addColumn<int>("listener"); // -1: the text as given

    QTest::newRow("default is the first listener") << QString() << 0;
    // Port 0 is resolved to the port the second listener actually bound, read back through
    // address(1).
    QTest::newRow("port 0 names the listener on that host") << u"127.0.0.2:0"_s << 1;
    QTest::newRow("fixed address") << u"192.0.2.7:18080"_s << -1;
}

void EmulatorPagesTest::sendHostNamesARealListener() {
    QFETCH(QString, sendHost);
    QFETCH(int, listener);

    ServiceProcess service;
    ServiceProcess::Options options;
    options.listen = {u"127.0.0.1:0"_s, u"127.0.0.2:0"_s};
    options.sendHost = sendHost;
    QVERIFY2(service.start(options), qPrintable(service.error()));
    // The reply body is the send host as plain Latin-1 text.
    const auto reply = RawHttpClient::get(service.address(), "/STANDARD/SMSIP.ASP");
    QVERIFY(reply);
    const QString expected = listener < 0 ? sendHost : service.address(listener);
    QCOMPARE(QString::fromLatin1(reply->body), expected);
    // The answer names a host that really takes sends.
    if (listener >= 0) {
        const auto sent = RawHttpClient::get(expected, sendTarget("HOSTCHECK001", "K", "x"));
        QVERIFY(sent);
        QVERIFY(sent->body.startsWith("OK:"));
    }
}

void EmulatorPagesTest::messageTextIsDecoded_data() {
    QTest::addColumn<QByteArray>("vw2a");
    QTest::addColumn<QByteArray>("smsMv");
    QTest::addColumn<QByteArray>("sb");
    QTest::addColumn<QString>("text");

    // Each row gives VW2A, sms_mv, the raw SB value and the text the stored message must hold. The
    // rows cover + and %20 for blanks, unescaped high bytes, lower-case escapes, escaped reserved
    // signs and an empty text.
    const QByteArray big5 = kBig5Zhong;
    const QByteArray gbk = kGbkZhong;
    QTest::newRow("big5 plus for blank")
        << "K"_ba << QByteArray() << "Hi+there%0A" + big5 << u"Hi there\n中"_s;
    QTest::newRow("big5 %20 for blank")
        << "K"_ba << QByteArray() << "Hi%20there%0A" + big5 << u"Hi there\n中"_s;
    QTest::newRow("big5 raw bytes")
        << "K"_ba << QByteArray() << "Hi+there%0A\xa4\xa4"_ba << u"Hi there\n中"_s;
    QTest::newRow("gb by VW2A plus")
        << "NILO-CH"_ba << QByteArray() << "Hi+there%0A" + gbk << u"Hi there\n中"_s;
    QTest::newRow("gb by sms_mv %20") << "K"_ba
                                      << "GB2"_ba
                                      << "Hi%20there%0A" + gbk << u"Hi there\n中"_s;
    QTest::newRow("escaped punctuation")
        << "K"_ba << QByteArray() << "50%25+%26+%3D+%2B+%23"_ba << u"50% & = + #"_s;
    QTest::newRow("lower-case escapes") << "K"_ba << QByteArray() << "%a4%a4%2b"_ba << u"中+"_s;
    QTest::newRow("empty") << "K"_ba << QByteArray() << QByteArray() << QString();
}

void EmulatorPagesTest::messageTextIsDecoded() {
    QFETCH(QByteArray, vw2a);
    QFETCH(QByteArray, smsMv);
    QFETCH(QByteArray, sb);
    QFETCH(QString, text);

    // The name is decoded in the same code page as the text.
    QByteArray target = sendTarget("DECODE000001", vw2a, sb, {}, smsMv);
    // The same rule that picks the code page for the text picks the bytes of the name here. In
    // both code pages the name must read back as 王.
    const bool gb = vw2a.endsWith("-CH") || smsMv == "GB2";
    target.replace("name=Amy", gb ? "name=%CD%F5"_ba : "name=%A4%FD"_ba);
    const auto reply = get(target);
    QVERIFY(reply);
    QVERIFY2(reply->body.startsWith("OK:"), reply->body.constData());
    // The reply "OK:" is followed by the new message id, which locates the stored row.
    const qint64 id = reply->body.sliced(3).toLongLong();

    QSqlQuery q = query(u"SELECT text, name FROM message WHERE id = ?"_s, {id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), text);
    QCOMPARE(q.value(1).toString(), u"王"_s);
}

void EmulatorPagesTest::parameterNamesAndPathsMatchInAnyCase() {
    // Path in lower case, parameter names in upper case and SB in lower case. A + in the text must
    // still become a blank.
    const auto reply = get("/standard/sms.asp?RVG2C=1&VW2A=K&YHY=CASES0000001&MOVETEL=0987"
                           "&NAME=Bo&BF=&sb=case+test"_ba);
    QVERIFY(reply);
    QVERIFY2(reply->body.startsWith("OK:"), reply->body.constData());
    QSqlQuery q =
        query(u"SELECT movetel, name, text FROM message WHERE yhy = ?"_s, {u"CASES0000001"_s});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"0987"_s);
    QCOMPARE(q.value(1).toString(), u"Bo"_s);
    QCOMPARE(q.value(2).toString(), u"case test"_s);
}

void EmulatorPagesTest::billingPerMessagePart_data() {
    QTest::addColumn<QByteArray>("vw2a");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("parts");

    // Each pair sits on one side of a boundary. Big5 allows up to 70 characters in one part, 71 to
    // 134 in two and 135 in three. The GB rows use 65, 130 and 131 instead.
    for (const auto &[characters, parts] : {std::pair{70, 1}, {71, 2}, {134, 2}, {135, 3}})
        QTest::addRow("big5 %d", characters) << "K"_ba << characters << parts;
    for (const auto &[characters, parts] : {std::pair{65, 1}, {66, 2}, {130, 2}, {131, 3}})
        QTest::addRow("gb %d", characters) << "NILO-CH"_ba << characters << parts;
}

void EmulatorPagesTest::billingPerMessagePart() {
    QFETCH(QByteArray, vw2a);
    QFETCH(int, characters);
    QFETCH(int, parts);

    // Double-byte characters: counted as characters, not as bytes.
    const QByteArray one = vw2a.endsWith("-CH") ? kGbkZhong : kBig5Zhong;
    const QByteArray sb = one.repeated(characters);
    // A separate installation per row, such as PARTS0000070, so every row starts from 100 whatever
    // ran before.
    const QByteArray yhy = "PARTS" + QByteArray::number(characters).rightJustified(7, '0');

    // Registers the installation before sending, so the balance is known to be the starting 100.
    const qint64 before = balance(yhy, vw2a);
    QCOMPARE(before, 100);
    const auto reply = get(sendTarget(yhy, vw2a, sb));
    QVERIFY(reply);
    QVERIFY2(reply->body.startsWith("OK:"), reply->body.constData());
    QCOMPARE(balance(yhy, vw2a), before - parts);

    QSqlQuery q = query(u"SELECT parts, length(text) FROM message WHERE yhy = ?"_s,
                        {QString::fromLatin1(yhy)});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), parts);
    // length(text) counts characters, so each double-byte character counts as one.
    QCOMPARE(q.value(1).toInt(), characters);
}

void EmulatorPagesTest::sendBeyondBalanceStoresNothing() {
    ServiceProcess service;
    ServiceProcess::Options options;
    // This test starts its own service with a starting balance of 2 instead of using the one from
    // init().
    options.balance = 2;
    QVERIFY2(service.start(options), qPrintable(service.error()));
    const auto send = [&](int characters) {
        const auto reply =
            RawHttpClient::get(service.address(), sendTarget("POOR00000001", "K",
                                                             QByteArray("a").repeated(characters)));
        return reply ? reply->body : QByteArray("no answer");
    };

    // An unknown installation starts with the configured balance; three parts are too many.
    QVERIFY(send(135).startsWith("ERR:"));
    QVERIFY(send(71).startsWith("OK:"));
    QVERIFY(send(1).startsWith("ERR:"));
    const auto left = RawHttpClient::get(service.address(), registerTarget("POOR00000001", "K"));
    QVERIFY(left);
    QCOMPARE(left->body, "0"_ba);
    // Stopped before the database is opened, so the count reads what the service wrote.
    service.stop();

    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"poor"_s);
    db.setDatabaseName(QDir(service.dataDir()).filePath(u"service.db"_s));
    QVERIFY(db.open());
    {
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT count(*), sum(parts) FROM message"_s));
        QVERIFY(q.next());
        // Only the one accepted send was stored, with its two parts. Refused sends leave no row.
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 2);
    }
    db.close();
    // The handle is dropped before removeDatabase so that no copy of the connection is still in
    // use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"poor"_s);
}

void EmulatorPagesTest::sendWithoutNumberIsRefused() {
    QByteArray target = sendTarget("NONUMBER0001", "K", "hello");
    // A movetel of + decodes to a blank, which is refused like a missing number.
    target.replace("movetel=0912345678", "movetel=+");
    const auto reply = get(target);
    QVERIFY(reply);
    QVERIFY(reply->body.startsWith("ERR:"));
    // Nothing was charged and no message row exists, although balance() has registered the
    // installation by now.
    QCOMPARE(balance("NONUMBER0001", "K"), 100);
    QSqlQuery q = query(u"SELECT count(*) FROM message"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void EmulatorPagesTest::registrationStoresAndUpdatesValues() {
    // 王 in Big5; the same installation key in the simplified edition is another installation.
    QVERIFY(get(registerTarget("REGISTER0001", "K", "%A4%FD")));
    QVERIFY(get(sendTarget("REGISTER0001", "K", "x")));
    QCOMPARE(balance("REGISTER0001", "K"), 99);
    // Must come after the balance call above, which re-registers with at "Tester". The row checked
    // below therefore shows this last value, Li, and the balance of 99 after one single-part send.
    QVERIFY(get(registerTarget("REGISTER0001", "K", "Li")));
    // Same key with VW2A NILO-CH is a separate installation, so it starts at 100.
    QCOMPARE(balance("REGISTER0001", "NILO-CH"), 100);

    QSqlQuery q = query(u"SELECT at, address, vmove, tel, email, jdid, balance FROM installation "
                        "WHERE yhy = ? AND vw2a = ?"_s,
                        {u"REGISTER0001"_s, u"K"_s});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"Li"_s);
    QCOMPARE(q.value(1).toString(), u"Road 1"_s);
    QCOMPARE(q.value(2).toString(), u"0912000111"_s);
    QCOMPARE(q.value(3).toString(), u"02-1234"_s);
    QCOMPARE(q.value(4).toString(), u"a@b.c"_s);
    QCOMPARE(q.value(5).toString(), u"0A1B2C3D4E5F"_s);
    QCOMPARE(q.value(6).toInt(), 99);
}

void EmulatorPagesTest::storeOutlivesARestart() {
    QVERIFY(get(sendTarget("RESTART00001", "K", "kept")));
    // m_service keeps its data folder after stopping, so a second service can be started on the
    // same store.
    m_service->stop();

    ServiceProcess restarted;
    ServiceProcess::Options options;
    options.dataDir = m_service->dataDir();
    QVERIFY2(restarted.start(options), qPrintable(restarted.error()));
    const auto left = RawHttpClient::get(restarted.address(), registerTarget("RESTART00001", "K"));
    QVERIFY(left);
    // 99 proves the charge for the one send before the restart was kept.
    QCOMPARE(left->body, "99"_ba);
    const auto sent = RawHttpClient::get(
        restarted.address(),
        "/STANDARD/TVRVRE_A.ASP?VPN=&VW2A=K&rvg2c=1&YHY=RESTART00001&DC2A=1&sms_mv=BIG5");
    QVERIFY(sent);
    QVERIFY(decode(sent->body, "Big5").contains(u"kept"_s));
}

void EmulatorPagesTest::phrases_data() {
    QTest::addColumn<QByteArray>("edition");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<bool>("plusForBlank");

    QTest::newRow("traditional, blank as %20") << "BIG5"_ba
                                               << "Big5"_ba << false;
    QTest::newRow("traditional, blank as +") << "BIG5"_ba
                                             << "Big5"_ba << true;
    QTest::newRow("simplified, blank as %20") << "GB2"_ba
                                              << "GBK"_ba << false;
    QTest::newRow("simplified, blank as +") << "GB2"_ba
                                            << "GBK"_ba << true;
}

void EmulatorPagesTest::phrases() {
    QFETCH(QByteArray, edition);
    QFETCH(QByteArray, codePage);
    QFETCH(bool, plusForBlank);

    const auto list = get("/uig/wevv_1.asp?sms_mv=" + edition);
    QVERIFY(list);
    QVERIFY(list->body.startsWith("<P>"));
    // Every sample text fits the code page: nothing was replaced on the way out.
    QVERIFY(!list->body.contains('?'));
    const QStringList categories = splitParagraphs(decode(list->body, codePage.constData()));
    QCOMPARE(categories.size(), 7);
    QVERIFY(std::any_of(categories.cbegin(), categories.cend(),
                        [](const QString &name) { return name.contains(u' '); }));

    const auto first = get("/uig/wevv_3.asp?sms_mv=" + edition);
    QVERIFY(first);
    QVERIFY(categories.contains(decode(first->body, codePage.constData()).trimmed()));

    for (const QString &category : categories) {
        const auto reply = get("/uig/wevv_2.asp?sms_mv=" + edition +
                               "&ewx1=" + escaped(category, codePage.constData(), plusForBlank));
        QVERIFY(reply);
        QVERIFY(!reply->body.contains('?'));
        const QString body = decode(reply->body, codePage.constData());
        // Nothing stands between one paragraph and the next.
        QCOMPARE(body.count(u"</P>"_s), body.count(u"</P><P>"_s) + 1);
        QVERIFY(body.endsWith(u"</P>"_s));
        const QStringList items = splitParagraphs(body);
        QVERIFY2(items.size() >= 6 && items.size() <= 8, qPrintable(category));
        for (const QString &item : items)
            QVERIFY(!item.isEmpty() && !item.contains(u'<'));
    }

    const auto unknown = get("/uig/wevv_2.asp?sms_mv=" + edition + "&ewx1=nothing");
    QVERIFY(unknown);
    QVERIFY(splitParagraphs(decode(unknown->body, codePage.constData())).isEmpty());
}

void EmulatorPagesTest::messageListsAreEscapedAndNewestFirst() {
    const QByteArray yhy = "LISTS0000001";
    // The older message carries HTML signs in both text and name. The page must show them as
    // escaped text, never as markup.
    QByteArray older = sendTarget(yhy, "K", "older+%3Cb%3Ebold%3C%2Fb%3E+%26+%22q%22");
    older.replace("name=Amy", "name=%3Cscript%3Ealert(1)%3C%2Fscript%3E");
    QVERIFY(get(older));
    QVERIFY(get(sendTarget(yhy, "K", "newer")));
    // bf holds a time to send, which makes this a scheduled message. It belongs on the C page and
    // not on the A page with the sent messages.
    QVERIFY(get(sendTarget(yhy, "K", "later", "2031%2F1%2F2+08%3A30%3A00")));

    const QByteArray identity = "?VPN=&VW2A=K&rvg2c=1&YHY=" + yhy + "&DC2A=-12345&sms_mv=BIG5";
    const auto sent = get("/STANDARD/TVRVRE_A.ASP" + identity);
    QVERIFY(sent);
    QCOMPARE(sent->status, 200);
    const QString page = decode(sent->body, "Big5");
    QVERIFY(page.contains(u"<meta charset=\"Big5\">"_s));
    QVERIFY(!page.contains(u"<script>"_s));
    QVERIFY(!page.contains(u"<b>bold"_s));
    QVERIFY(page.contains(u"&lt;script&gt;alert(1)&lt;/script&gt;"_s));
    QVERIFY(page.contains(u"older &lt;b&gt;bold&lt;/b&gt; &amp; &quot;q&quot;"_s));
    // Newest first: the second send must come before the first on the page.
    QVERIFY(page.indexOf(u"newer"_s) < page.indexOf(u"older"_s));
    QVERIFY(!page.contains(u"later"_s));

    const auto scheduled = get("/STANDARD/TVRVRE_C.ASP" + identity);
    QVERIFY(scheduled);
    const QString planned = decode(scheduled->body, "Big5");
    QVERIFY(planned.contains(u"later"_s));
    QVERIFY(planned.contains(u"2031/1/2 08:30:00"_s));
    QVERIFY(!planned.contains(u"newer"_s));
}

void EmulatorPagesTest::toolboxLinksCarryTheIdentity() {
    // The at value ends in an escaped "<i>", which the toolbox page must escape when it shows the
    // name.
    QVERIFY(get(registerTarget("TOOLBOX00001", "K", "%A4%FD%3Ci%3E")));
    const auto reply =
        get("/11v/INDEX.asp?VPN=E&SMS_MV=BIG5&VW2A=K&rvg2c=1&YHY=TOOLBOX00001&DC2A=-12345");
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    const QString page = decode(reply->body, "Big5");
    QVERIFY(page.contains(u"王&lt;i&gt;"_s));
    QVERIFY(page.contains(u"<strong>100</strong>"_s));
    for (const QString &path :
         {u"/STANDARD/TVRVRE_C.ASP"_s, u"/STANDARD/TVRVRE_A.ASP"_s, u"/STANDARD/MTMK.asp"_s}) {
        // Each link repeats the installation's identity, with & escaped as &amp; inside the
        // attribute.
        const QString href = u"href=\""_s + path +
                             u"?VPN=E&amp;VW2A=K&amp;rvg2c=1&amp;YHY=TOOLBOX00001&amp;"
                             "DC2A=-12345&amp;sms_mv=BIG5\""_s;
        QVERIFY2(page.contains(href), qPrintable(href));
    }
}

void EmulatorPagesTest::topUpAddsOnceAndRejectsBadAmounts() {
    const QByteArray page = "/STANDARD/MTMK.asp?VPN=&VW2A=K&rvg2c=1&YHY=TOPUP0000001&DC2A=1"
                            "&sms_mv=BIG5";
    const auto form = get(page);
    QVERIFY(form);
    QVERIFY(decode(form->body, "Big5").contains(u"name=\"amount\""_s));

    // A valid amount answers 303 with a Location that drops the amount, so reloading that page
    // cannot add it again.
    const auto added = get(page + "&amount=50");
    QVERIFY(added);
    QCOMPARE(added->status, 303);
    const QByteArray location = added->headers.value("location");
    QVERIFY(location.startsWith("/STANDARD/MTMK.asp?"));
    QVERIFY(!location.contains("amount="));
    QCOMPARE(balance("TOPUP0000001", "K"), 150);

    // The page it leads to reports the top-up and can be reloaded without adding again.
    for (int i = 0; i < 2; ++i) {
        const auto shown = get(location);
        QVERIFY(shown);
        QVERIFY(decode(shown->body, "Big5").contains(u"<strong>150</strong>"_s));
    }
    QCOMPARE(balance("TOPUP0000001", "K"), 150);

    // Zero, negative, non-numeric, too large and empty amounts all give the form again with an
    // error and no change to the balance.
    for (const QByteArray &amount : {"0"_ba, "-5"_ba, "abc"_ba, "1000001"_ba, ""_ba}) {
        const auto refused = get(page + "&amount=" + amount);
        QVERIFY(refused);
        QCOMPARE(refused->status, 200);
        QVERIFY(decode(refused->body, "Big5").contains(u"class=\"error\""_s));
    }
    QCOMPARE(balance("TOPUP0000001", "K"), 150);
}

void EmulatorPagesTest::webPageFollowsEditionAndNeedsIdentity_data() {
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("title");

    QTest::newRow("traditional") << "VPN=&VW2A=K&YHY=EDITION00001&sms_mv=BIG5"_ba << 200
                                 << "Big5"_ba << u"發送記錄查詢"_s;
    QTest::newRow("simplified by VW2A")
        << "VPN=&VW2A=NILO-CH&YHY=EDITION00001&sms_mv="_ba << 200 << "GBK"_ba << u"发送记录查询"_s;
    QTest::newRow("simplified by edition")
        << "VPN=&VW2A=K&YHY=EDITION00001&sms_mv=GB2"_ba << 200 << "GBK"_ba << u"发送记录查询"_s;
    // An empty YHY gives 400, yet the page still follows the edition's charset and has its own
    // title.
    QTest::newRow("no identifier")
        << "VPN=&VW2A=K&YHY=&sms_mv=BIG5"_ba << 400 << "Big5"_ba << u"無法開啟頁面"_s;
}

void EmulatorPagesTest::webPageFollowsEditionAndNeedsIdentity() {
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QFETCH(QByteArray, charset);
    QFETCH(QString, title);

    const auto reply = get("/STANDARD/TVRVRE_A.ASP?" + query);
    QVERIFY(reply);
    QCOMPARE(reply->status, status);
    QCOMPARE(reply->headers.value("content-type"), "text/html; charset=" + charset);
    const QString page = decode(reply->body, charset.constData());
    QVERIFY(page.contains(u"<meta charset=\""_s + QString::fromLatin1(charset) + u"\">"_s));
    QVERIFY(page.contains(u"<title>"_s + title + u"</title>"_s));
}

void EmulatorPagesTest::downloads_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");

    QTest::newRow("traditional") << "/VOKA_WEB/UP_EXE/1/voka.exe"_ba << 200;
    QTest::newRow("simplified") << "/VOKA_WEB/UP_EXE/1/voka_cn.exe"_ba << 200;
    // Path matching ignores case, and the numbered folder may be any number. Other file names, or
    // a path without the folder, give 404.
    QTest::newRow("other folder, other case") << "/voka_web/up_exe/42/VOKA.EXE"_ba << 200;
    QTest::newRow("other file") << "/VOKA_WEB/UP_EXE/1/setup.exe"_ba << 404;
    QTest::newRow("no folder") << "/VOKA_WEB/UP_EXE/voka.exe"_ba << 404;
}

void EmulatorPagesTest::downloads() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);

    const auto reply = get(target);
    QVERIFY(reply);
    QCOMPARE(reply->status, status);
    if (status == 200) {
        QCOMPARE(reply->headers.value("content-type"), "application/octet-stream"_ba);
        QVERIFY(!reply->body.isEmpty());
    }
}

QTEST_GUILESS_MAIN(EmulatorPagesTest)
#include "EmulatorPagesTest.moc"
