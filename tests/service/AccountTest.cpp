// The main window's account exchange against the emulator: what it stores, the balance it
// brings back, and where it stops when a page fails or answers nothing.

#include "Account.h"
#include "ClientFixture.h"
#include "HttpChannel.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "ServiceProcess.h"
#include "SharedValues.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The version the emulator reports; rows where the version page answers expect it stored under GR.
const QString version = u"3.6.2"_s;
// Seeded under GR before each run, so a row that still reads it back shows the version page's
// answer was not stored.
const QString earlierVersion = u"1.0.0"_s;
const QString earlierNotice = u"old notice"_s;

} // namespace

class AccountTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every data row, so each row gets a fresh settings folder and
    // freshly reset shared values.
    void init();

    void registration_data();
    void registration();
    void startupRegistration();

private:
    ClientFixture m_client;
};

void AccountTest::init() {
    QVERIFY(m_client.setUp());
}

void AccountTest::registration_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QString>("storedVersion");
    QTest::addColumn<QString>("storedNotice");
    QTest::addColumn<bool>("noticeChanged");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QByteArray>("lastPage"); // lower-case path of the last request made

    // Holds non-ASCII characters together with '&' and '%', which must come back unchanged in WE.
    const QString bigNotice = u"\u65B0\u5E74\u5FEB\u6A02 & 50%"_s;
    const QString gbNotice = u"\u65B0\u5E74\u5FEB\u4E50"_s;
    // Lower-case paths in the order the rows show the pages being requested. A failure on one page
    // leaves it as the last target and stops before the next page.
    const QByteArray versionPage = "/standard/vw11/vw11_new.asp";
    const QByteArray noticePage = "/standard/we_out.asp";
    const QByteArray registrationPage = "/standard/sms5h.asp";

    // Each page answers: GR and WE take the emulator's values, noticeChanged is true because WE
    // differed before, and the balance is options.balance, 125.
    QTest::newRow("all answered") << u"BIG5"_s << bigNotice << QStringList() << true << 0 << version
                                  << bigNotice << true << 125.0 << registrationPage;
    QTest::newRow("simplified notice in GB")
        << u"GB2"_s << gbNotice << QStringList() << true << 0 << version << gbNotice << true
        << 125.0 << registrationPage;
    // An empty version reply is not a failure: GR keeps earlierVersion and the exchange goes on to
    // the registration page.
    QTest::newRow("empty version reply keeps GR")
        << u"BIG5"_s << bigNotice << QStringList{u"/standard/vw11/vw11_NEW.ASP=empty"_s} << true
        << 0 << earlierVersion << bigNotice << true << 125.0 << registrationPage;
    // An empty notice leaves WE at earlierNotice and reports no change, while registration still
    // succeeds.
    QTest::newRow("empty notice reply keeps WE")
        << u"BIG5"_s << bigNotice << QStringList{u"/standard/WE_OUT.ASP=empty"_s} << true << 0
        << version << earlierNotice << false << 125.0 << registrationPage;
    // An empty page is no figure: a failure, and the balance kept before stays.
    QTest::newRow("empty registration reply fails, balance kept")
        << u"BIG5"_s << bigNotice << QStringList{u"/STANDARD/SMS5H.ASP=empty"_s} << false
        << int(HttpChannel::BadReply) << version << bigNotice << true << 0.0 << registrationPage;
    // The error number is the HTTP status itself, 500, and the exchange stops at the first page
    // with both values unchanged.
    QTest::newRow("version page fails: nothing stored, stops")
        << u"BIG5"_s << bigNotice << QStringList{u"/standard/vw11/vw11_NEW.ASP=500"_s} << false
        << 500 << earlierVersion << earlierNotice << false << 0.0 << versionPage;
    // The version was stored before the notice page failed, so GR holds the new value while WE
    // keeps the old one.
    QTest::newRow("notice page closes: GR stored, stops")
        << u"BIG5"_s << bigNotice << QStringList{u"/standard/WE_OUT.ASP=close"_s} << false
        << int(HttpChannel::ConnectionAborted) << version << earlierNotice << false << 0.0
        << noticePage;
    // The notice is stored and flagged as changed, but the failed registration page leaves the
    // balance at 0.
    QTest::newRow("registration page fails: notice kept, no balance")
        << u"BIG5"_s << bigNotice << QStringList{u"/STANDARD/SMS5H.ASP=500"_s} << false << 500
        << version << bigNotice << true << 0.0 << registrationPage;
}

void AccountTest::registration() {
    QFETCH(QString, edition);
    QFETCH(QString, notice);
    QFETCH(QStringList, faults);
    QFETCH(bool, ok);
    QFETCH(int, errorNumber);
    QFETCH(QString, storedVersion);
    QFETCH(QString, storedNotice);
    QFETCH(bool, noticeChanged);
    QFETCH(double, balance);
    QFETCH(QByteArray, lastPage);
    // Seeded under QWGMK so that failing rows can show the stored balance was left alone.
    const QString earlierBalance = u"37"_s;

    ServiceProcess service;
    ServiceProcess::Options options;
    // The figure the emulator answers on the registration page; successful rows expect exactly
    // 125.0 back.
    options.balance = 125;
    options.version = version;
    options.notice = notice;
    options.faults = faults;
    QVERIFY2(service.start(options), qPrintable(service.error()));

    // The row's edition and the emulator's address go into the shared values the exchange is
    // expected to use.
    shared().gEdition = edition;
    shared().gServerAddr = service.address();
    SaveRegValue(profileKeyWord(), u"GR"_s, earlierVersion);
    SaveRegValue(profileKeyWord(), u"WE"_s, earlierNotice);
    SaveRegValue(profileKeyWord(), u"QWGMK"_s, earlierBalance);

    HttpChannel channel;
    // gDriveSerial is "-12345", set by the fixture.
    const AccountOutcome outcome = 註冊(channel, shared().gDriveSerial);

    QCOMPARE(outcome.ok, ok);
    QCOMPARE(outcome.failure.errorNumber, errorNumber);
    // A failure must always carry a message, whatever its number.
    if (!ok)
        QVERIFY(!outcome.failure.error.isEmpty());
    QCOMPARE(GetRegValue(profileKeyWord(), u"GR"_s), storedVersion);
    QCOMPARE(GetRegValue(profileKeyWord(), u"WE"_s), storedNotice);
    QCOMPARE(outcome.noticeChanged, noticeChanged);
    QCOMPARE(outcome.balance, balance);
    // The service's figure is kept as soon as it came; a failure keeps the one before.
    QCOMPARE(GetRegValue(profileKeyWord(), u"QWGMK"_s),
             ok ? QString::number(balance) : earlierBalance);

    // Strips the query and lower-cases the path of the last target. For example
    // "/STANDARD/SMS5H.ASP?RVG2C=1…" becomes "/standard/sms5h.asp", which shows the page where the
    // exchange stopped.
    const QList<QByteArray> targets = service.targets();
    QVERIFY(!targets.isEmpty());
    QCOMPARE(targets.last().split('?').first().toLower(), lastPage);
}

// The start-up path with default emulator options: only the registration page may be requested,
// and GR must stay untouched.
void AccountTest::startupRegistration() {
    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));
    shared().gServerAddr = service.address();
    SaveRegValue(profileKeyWord(), u"GR"_s, earlierVersion);

    HttpChannel channel;
    const HttpReply reply = 註冊FromStartup(channel);
    QVERIFY2(reply.ok, qPrintable(reply.error));

    // The registration alone, in the start-up order, with the adapter address of this machine.
    const QList<QByteArray> targets = service.targets();
    QCOMPARE(targets.size(), 1);
    // RVG2C=1 and VW2A=K come from the fixture's gRVG2C and gVW2A values.
    QVERIFY(targets.first().startsWith("/STANDARD/SMS5H.ASP?RVG2C=1&VW2A=K&cuvv=1&YHY="));
    // The fixture's phone "02-1234" directly precedes the adapter address it put in
    // VOKA_ADAPTER_ADDRESS.
    const QByteArray adapterPair =
        QByteArray("&tel=02-1234&JDID=") + ClientFixture::adapter + QByteArray("&vmove=");
    QVERIFY(targets.first().contains(adapterPair));
    // No version page was requested, so GR keeps the seeded value.
    QCOMPARE(GetRegValue(profileKeyWord(), u"GR"_s), earlierVersion);
}

QTEST_GUILESS_MAIN(AccountTest)
#include "AccountTest.moc"
