// The exact request targets the client sends to the service, checked in the emulator's request
// log, and values with separators arriving intact in the emulator's store.

#include "Requests.h"
#include "ClientFixture.h"
#include "HttpChannel.h"
#include "ServiceProcess.h"
#include "SharedValues.h"
#include "Url.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Used as a one-character name and text to check that Big5 escaping reaches both the URL and the
// emulator's store.
const QString bigZhong = u"\u4E2D"_s; // Big5 A4 A4

// The URL of one kind of request, made against host with the fixture's values.
QByteArray urlFor(const QString &kind, const QString &host) {
    // The "registration, Big5 name" kind writes gUserName here before building, so that row sees a
    // changed shared name.
    SharedValues &g = shared();
    // Built with Plus for blanks; the file-row kind builds its own with Percent20, which is why
    // its target ends in "Hi%20there" and the others in "Hi+there".
    const QByteArray hiThere = url::escapeMessage(u"Hi there"_s, g.gEdition, url::BlankAs::Plus);
    if (kind == u"testvpn")
        return requests::testvpn(host);
    if (kind == u"smsip")
        return requests::smsip(host);
    if (kind == u"version")
        return requests::version(host);
    if (kind == u"notice")
        return requests::notice(host);
    // Both values are passed with blanks; the expected target shows them trimmed, as dc2a=-12345
    // and JDID=00AABBCCDDEE.
    if (kind == u"registration")
        return requests::registration(host, u" -12345 "_s, u" 00AABBCCDDEE "_s);
    if (kind == u"registration, Big5 name") {
        // The blanks are trimmed, then the character is escaped as %A4%A4, as the expected "at="
        // value shows.
        g.gUserName = u" "_s + bigZhong + u" "_s;
        return requests::registration(host, u"-12345"_s, u"00AABBCCDDEE"_s);
    }
    if (kind == u"registration from start-up")
        return requests::registrationFromStartup(host, u"00AABBCCDDEE"_s);
    if (kind == u"send at once") {
        // The first element of the last argument appears as sms_auto; in the scheduled kind the
        // third appears as sms_yu.
        return requests::sendMessage(host, u" -12345 "_s, u" 0912000111 "_s, u" Amy "_s, QString(),
                                     hiThere, {u"BIG5"_s, {}, {}});
    }
    if (kind == u"send scheduled, other script") {
        return requests::sendMessage(host, u"-12345"_s, u"0912000111"_s, u"Amy"_s,
                                     u"2026/12/13 08:30:00"_s, hiThere, {{}, {}, u"GB2"_s});
    }
    if (kind == u"send file row")
        return requests::sendFileRow(
            host, u"-12345"_s, u"0912000111"_s, u"Amy"_s, u"2026/12/13 08:30:00"_s,
            url::escapeMessage(u"Hi there"_s, g.gEdition, url::BlankAs::Percent20));
    if (kind == u"send password")
        return requests::sendPassword(host, u" pw1 "_s);
    // An unknown kind gives an empty URL, which can never match the expected target.
    return {};
}

} // namespace

// Builds each request, compares it with the expected bytes, then sends it to a real emulator to
// check that those exact bytes arrive.
class RequestsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void targets_data();
    void targets();
    void pages_data();
    void pages();
    void updateDownload_data();
    void updateDownload();
    void valuesArriveIntact_data();
    void valuesArriveIntact();

private:
    ClientFixture m_client;
    ServiceProcess m_service;
};

// One emulator with default options serves the whole test case.
void RequestsTest::initTestCase() {
    QVERIFY2(m_service.start({}), qPrintable(m_service.error()));
}

void RequestsTest::init() {
    QVERIFY(m_client.setUp());
}

// Parameters not passed by urlFor, such as at, add, vmove and tel, come from the fixture's shared
// values.
void RequestsTest::targets_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("target");

    // The id pair shared by every send target, in lower case unlike the registration targets.
    const QByteArray ids = "rvg2c=1&vw2a=K";
    QTest::newRow("testvpn") << u"testvpn"_s << "/standard/testvpn.asp"_ba;
    QTest::newRow("smsip") << u"smsip"_s << "/STANDARD/SMSIP.ASP"_ba;
    QTest::newRow("version") << u"version"_s << "/standard/vw11/vw11_NEW.ASP?VW2A=K"_ba;
    QTest::newRow("notice") << u"notice"_s << "/standard/WE_OUT.ASP?sms_mv=BIG5&VW2A=K"_ba;
    QTest::newRow("registration")
        << u"registration"_s
        << "/STANDARD/SMS5H.ASP?RVG2C=1&VW2A=K&cuvv=1&YHY=ABCDEFGHIJK9&JDID=00AABBCCDDEE"
           "&dc2a=-12345&at=Wang&add=Taipei%201&vmove=0912345678&tel=02-1234&email="_ba;
    QTest::newRow("registration, Big5 name")
        << u"registration, Big5 name"_s
        << "/STANDARD/SMS5H.ASP?RVG2C=1&VW2A=K&cuvv=1&YHY=ABCDEFGHIJK9&JDID=00AABBCCDDEE"
           "&dc2a=-12345&at=%A4%A4&add=Taipei%201&vmove=0912345678&tel=02-1234&email="_ba;
    // Same values as a plain registration, but in a different parameter order, which the byte
    // comparison checks.
    QTest::newRow("registration from start-up")
        << u"registration from start-up"_s
        << "/STANDARD/SMS5H.ASP?RVG2C=1&VW2A=K&cuvv=1&YHY=ABCDEFGHIJK9&dc2a=-12345&at=Wang"
           "&add=Taipei%201&tel=02-1234&JDID=00AABBCCDDEE&vmove=0912345678&email="_ba;
    QTest::newRow("send at once")
        << u"send at once"_s
        << "/STANDARD/SMS.ASP?" + ids +
               "&sms_auto=BIG5&sms_mv=&sms_yu=&sms_end=2&yhy=ABCDEFGHIJK9&dc2a=-12345"
               "&movetel=0912000111&name=Amy&bf=&SB=Hi+there";
    // The scheduled time is escaped: slashes as %2F, the space as %20 and colons as %3A.
    QTest::newRow("send scheduled, other script")
        << u"send scheduled, other script"_s
        << "/STANDARD/SMS.ASP?" + ids +
               "&sms_auto=&sms_mv=&sms_yu=GB2&sms_end=2&yhy=ABCDEFGHIJK9&dc2a=-12345"
               "&movetel=0912000111&name=Amy&bf=2026%2F12%2F13%2008%3A30%3A00&SB=Hi+there";
    QTest::newRow("send file row")
        << u"send file row"_s
        << "/STANDARD/SMS.ASP?" + ids +
               "&sms_end=2&yhy=ABCDEFGHIJK9&dc2a=-12345&movetel=0912000111&name=Amy"
               "&bf=2026%2F12%2F13%2008%3A30%3A00&SB=Hi%20there";
    // Here movetel and name come from the fixture, and the password argument is trimmed and
    // escaped into SB.
    QTest::newRow("send password")
        << u"send password"_s
        << "/STANDARD/SMS.ASP?" + ids +
               "&sms_end=2&yhy=ABCDEFGHIJK9&dc2a=-12345&movetel=0912345678&name=Wang"
               "&SB=VOKa%20password%3Apw1";
}

void RequestsTest::targets() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, target);

    const QString host = m_service.address();
    const QByteArray url = urlFor(kind, host);
    QCOMPARE(url, "http://" + host.toLatin1() + target);

    HttpChannel channel;
    const HttpReply reply = channel.get(url);
    QVERIFY2(reply.ok, qPrintable(reply.error));
    const QList<QByteArray> seen = m_service.targets();
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last(), target);
}

// Page URLs are only built, never fetched. The flag appears as VPN and the edition as SMS_MV or
// sms_mv, depending on the page.
void RequestsTest::pages_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QByteArray>("url");

    const QByteArray ids = "&VW2A=K&rvg2c=1&YHY=ABCDEFGHIJK9&DC2A=-12345";
    QTest::newRow("toolbox, private network")
        << int(requests::Page::Toolbox) << u"E"_s << u"BIG5"_s
        << "http://127.0.0.3:18080/11v/INDEX.asp?VPN=E&SMS_MV=BIG5" + ids;
    QTest::newRow("toolbox, simplified")
        << int(requests::Page::Toolbox) << QString() << u"GB2"_s
        << "http://127.0.0.3:18080/11v/INDEX.asp?VPN=&SMS_MV=GB2" + ids;
    QTest::newRow("scheduled") << int(requests::Page::Scheduled) << QString() << u"BIG5"_s
                               << "http://127.0.0.3:18080/STANDARD/TVRVRE_C.ASP?VPN=" + ids +
                                      "&sms_mv=BIG5";
    QTest::newRow("top-up, simplified")
        << int(requests::Page::TopUp) << QString() << u"GB2"_s
        << "http://127.0.0.3:18080/STANDARD/MTMK.asp?VPN=" + ids + "&sms_mv=GB2";
    QTest::newRow("sent results, private network")
        << int(requests::Page::SentResults) << u"E"_s << u"BIG5"_s
        << "http://127.0.0.3:18080/STANDARD/TVRVRE_A.ASP?VPN=E" + ids + "&sms_mv=BIG5";
}

void RequestsTest::pages() {
    QFETCH(int, page);
    QFETCH(QString, flag);
    QFETCH(QString, edition);
    QFETCH(QByteArray, url);

    SharedValues &g = shared();
    // This address is only placed into the built URL; no request is sent to it.
    g.gServerAddr = u"127.0.0.3:18080"_s;
    g.gEdition = edition;
    g.gYHYC = u" ABCDEFGHIJK9 "_s; // trimmed on the way
    // The blanks around the id argument are trimmed to DC2A=-12345.
    QCOMPARE(requests::page(requests::Page(page), flag, u" -12345 "_s), url);
}

// The file name follows the edition (voka.exe for BIG5, voka_cn.exe for GB2) under "1/" of the
// base taken from the environment.
void RequestsTest::updateDownload_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("url");

    QTest::newRow("traditional") << u"BIG5"_s << u"HTTP://127.0.0.9:1/VOKA_WEB/UP_EXE/1/voka.exe"_s;
    QTest::newRow("simplified") << u"GB2"_s
                                << u"HTTP://127.0.0.9:1/VOKA_WEB/UP_EXE/1/voka_cn.exe"_s;
}

void RequestsTest::updateDownload() {
    QFETCH(QString, edition);
    QFETCH(QString, url);

    // Set only for this call and removed afterwards, so other tests see no base override.
    qputenv("VOKA_UPDATE_BASE_URL", "HTTP://127.0.0.9:1/VOKA_WEB/UP_EXE/");
    shared().gEdition = edition;
    QCOMPARE(requests::updateDownload(), url);
    qunsetenv("VOKA_UPDATE_BASE_URL");
}

// storedMessage differs from message only where a CRLF is stored as a bare LF.
void RequestsTest::valuesArriveIntact_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedMessage");

    QTest::newRow("separators in the name") << u"a&b=c d#"_s << u"Hi there"_s << u"Hi there"_s;
    QTest::newRow("escapes in the name, plus in the text")
        << u"x+y %41;"_s << u"1+1=2 & 50%"_s << u"1+1=2 & 50%"_s;
    QTest::newRow("Big5 name and text, line break")
        << u"\u9673 & \u6797"_s << (bigZhong + u"\u6587 ok\r\nnext"_s)
        << (bigZhong + u"\u6587 ok\nnext"_s);
    // A null name must still give a send and a registration with the expected parameter counts.
    QTest::newRow("empty name") << QString() << u"x"_s << u"x"_s;
}

void RequestsTest::valuesArriveIntact() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, storedMessage);

    SharedValues &g = shared();
    // The registration sent below reads the name from shared values, so it must carry the same
    // awkward name as the send.
    g.gUserName = name;
    HttpChannel channel;
    const QString host = m_service.address();
    const QByteArray send =
        requests::sendMessage(host, u"-12345"_s, u"0912000111"_s, name, QString(),
                              url::escapeMessage(message, g.gEdition, url::BlankAs::Plus), {});
    // The send and then the registration become the last two logged targets, which the count check
    // below relies on.
    const HttpReply sent = channel.get(send);
    QVERIFY2(sent.ok, qPrintable(sent.error));
    QVERIFY2(sent.body.startsWith("OK:"), sent.body.constData());
    // The reply "OK:<id>" gives the id of the stored message row.
    const qint64 id = sent.body.mid(3).trimmed().toLongLong();
    const HttpReply registered =
        channel.get(requests::registration(host, u"-12345"_s, u"00AABBCCDDEE"_s));
    QVERIFY2(registered.ok, qPrintable(registered.error));

    // Neither value added or split a parameter.
    const QList<QByteArray> seen = m_service.targets();
    QVERIFY(seen.size() >= 2);
    // A send with empty options has 12 parameters and a registration 11; an unescaped "&" in any
    // value would raise these counts.
    QCOMPARE(seen.at(seen.size() - 2).split('&').size(), 12);
    QCOMPARE(seen.last().split('&').size(), 11);

    // A named connection, opened inside a block so that db and query are destroyed before
    // removeDatabase drops it.
    const QString connection = u"service-store"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(m_service.dataDir() + u"/service.db"_s);
        // Read-only, so the check cannot alter the emulator's store.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.prepare(u"SELECT name, text, movetel FROM message WHERE id = ?"_s));
        query.addBindValue(id);
        QVERIFY(query.exec());
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), name);
        QCOMPARE(query.value(1).toString(), storedMessage);
        QCOMPARE(query.value(2).toString(), u"0912000111"_s);

        // The installation row, found by the fixture's yhy and the "K" value, must hold the name
        // in its at column, matching what the send stored.
        QVERIFY(query.prepare(u"SELECT at FROM installation WHERE yhy = ? AND vw2a = ?"_s));
        query.addBindValue(QString::fromLatin1(ClientFixture::yhy));
        query.addBindValue(u"K"_s);
        QVERIFY(query.exec());
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), name);
    }
    QSqlDatabase::removeDatabase(connection);
}

QTEST_GUILESS_MAIN(RequestsTest)
#include "RequestsTest.moc"
