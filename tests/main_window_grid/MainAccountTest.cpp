// What the main window's service buttons ask for and show, decided without widgets: the page a
// button opens and its address built from the shared values, the stored balance, and a failed
// request in words.

#include "MainAccount.h"

#include "SharedValues.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Data-driven QtTest cases for MainAccount's helpers, run without a GUI: each *_data slot adds
// named rows, and its partner slot fetches one row, builds the inputs and compares the result.
// pageAddress rewrites the process-wide SharedValues before every row, so each row sees the same
// host, edition and ids whatever ran before it. failureText builds its own sentence table, so the
// expected texts depend only on that table.
class MainAccountTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageAddress_data();
    void pageAddress();
    void storedBalance_data();
    void storedBalance();
    void failureText_data();
    void failureText();
};

// An empty expected address marks a button that maps to no page. Blanks around the serial are
// dropped, so " -12345 " still ends in DC2A=-12345, and the separators in "-1&x=2" come out
// percent-encoded.
void MainAccountTest::pageAddress_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("address");

    const QString host = u"http://127.0.0.3:18080"_s;
    // These id parameters are shared by every page and match the shared values that pageAddress
    // sets: VW2A, rvg2c, YHY, and the serial as DC2A.
    const QString ids = u"&VW2A=K&rvg2c=1&YHY=ABCDEFGHIJK9&DC2A=-12345"_s;
    QTest::newRow("2 scheduled") << 2 << QString() << u" -12345 "_s
                                 << host + u"/STANDARD/TVRVRE_C.ASP?VPN="_s + ids +
                                        u"&sms_mv=BIG5"_s;
    QTest::newRow("3 top-up, private network")
        << 3 << u"E"_s << u"-12345"_s
        << host + u"/STANDARD/MTMK.asp?VPN=E"_s + ids + u"&sms_mv=BIG5"_s;
    QTest::newRow("6 sent results")
        << 6 << QString() << u"-12345"_s
        << host + u"/STANDARD/TVRVRE_A.ASP?VPN="_s + ids + u"&sms_mv=BIG5"_s;
    // The toolbox page uses another path and puts SMS_MV before the ids instead of sms_mv after
    // them.
    QTest::newRow("13 toolbox") << 13 << QString() << u"-12345 "_s
                                << host + u"/11v/INDEX.asp?VPN=&SMS_MV=BIG5"_s + ids;
    // A serial taken from a damaged settings file cannot add parameters to the address.
    QTest::newRow("serial with separators")
        << 6 << QString() << u"-1&x=2"_s
        << host + u"/STANDARD/TVRVRE_A.ASP?VPN=&VW2A=K&rvg2c=1&YHY=ABCDEFGHIJK9&DC2A=-1%26x%3D2"
                  "&sms_mv=BIG5"_s;
    QTest::newRow("5 is no page") << 5 << QString() << u"-12345"_s << QString();
    QTest::newRow("16 is no page") << 16 << QString() << u"-12345"_s << QString();
}

void MainAccountTest::pageAddress() {
    QFETCH(int, button);
    QFETCH(QString, flag);
    QFETCH(QString, serial);
    QFETCH(QString, address);

    SharedValues &g = shared();
    g.gServerAddr = u"127.0.0.3:18080"_s;
    g.gEdition = u"BIG5"_s;
    g.gVW2A = u"K"_s;
    g.gRVG2C = 1;
    g.gYHYC = u"ABCDEFGHIJK9"_s;
    g.gDriveSerial = serial;
    const std::optional<requests::Page> page = MainAccount::pageOf(button);
    // A page exists exactly when the row gives an address, and the address is compared only for
    // buttons that have a page.
    QCOMPARE(page.has_value(), !address.isEmpty());
    if (page)
        QCOMPARE(MainAccount::pageAddress(*page, flag), address);
}

// Blank or missing stored text leaves the balance unknown at 0. Any leading number makes it known,
// even 0 or the 30 in "30 left".
void MainAccountTest::storedBalance_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("known");
    QTest::addColumn<double>("balance");

    QTest::newRow("never fetched") << QString() << false << 0.0;
    QTest::newRow("blanks only") << u"  "_s << false << 0.0;
    QTest::newRow("zero is known") << u"0"_s << true << 0.0;
    QTest::newRow("fraction") << u"12.5"_s << true << 12.5;
    QTest::newRow("number then text") << u"30 left"_s << true << 30.0;
}

void MainAccountTest::storedBalance() {
    QFETCH(QString, stored);
    QFETCH(bool, known);
    QFETCH(double, balance);

    HttpChannel channel;
    MainAccount account(channel);
    account.setStoredBalance(stored);
    QCOMPARE(account.balanceKnown(), known);
    QCOMPARE(account.balance(), balance);
    // An answer from the service makes any balance known.
    account.setBalance(7);
    QVERIFY(account.balanceKnown());
    QCOMPARE(account.balance(), 7.0);
}

// The expected text is the table sentence for the failure's key, a line break, then number:error.
// Channel errors have their own keys (time-out 1, no host 2, bad URL 8), HTTP 400 to 599 use key
// 9, and anything above uses 10.
void MainAccountTest::failureText_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("text");

    QTest::newRow("time-out") << int(HttpChannel::TimedOut) << u"late"_s
                              << u"F1\n%1:late"_s.arg(int(HttpChannel::TimedOut));
    QTest::newRow("no host") << int(HttpChannel::NoHost) << u"x"_s
                             << u"F2\n%1:x"_s.arg(int(HttpChannel::NoHost));
    QTest::newRow("bad address") << int(HttpChannel::BadUrl) << u"x"_s
                                 << u"F8\n%1:x"_s.arg(int(HttpChannel::BadUrl));
    QTest::newRow("HTTP 400") << 400 << u"Bad Request"_s << u"F9\n400:Bad Request"_s;
    QTest::newRow("HTTP 599") << 599 << u"x"_s << u"F9\n599:x"_s;
    QTest::newRow("HTTP 600 is another failure") << 600 << u"x"_s << u"F10\n600:x"_s;
    // Key 7 has no sentence in this table: the detail stands alone.
    QTest::newRow("no sentence") << int(HttpChannel::Busy) << u"busy"_s
                                 << u"%1:busy"_s.arg(int(HttpChannel::Busy));
}

void MainAccountTest::failureText() {
    QFETCH(int, number);
    QFETCH(QString, error);
    QFETCH(QString, text);

    // The empty first entry makes each index equal its key, from 1 to 11. Entries are padded with
    // blanks that the expected texts show trimmed, and key 7 is only blanks, so its sentence and
    // line break drop out.
    QStringList fail{QString()};
    for (int key = 1; key <= 11; ++key)
        fail << (key == 7 ? u"  "_s : u" F%1 "_s.arg(key));
    HttpReply failure;
    failure.errorNumber = number;
    failure.error = error;
    QCOMPARE(MainAccount::failureText(failure, fail), text);
}

QTEST_GUILESS_MAIN(MainAccountTest)
#include "MainAccountTest.moc"
