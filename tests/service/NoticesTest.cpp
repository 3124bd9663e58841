// The update indicator and the update button's check against the stored newest version, and the
// notice line against the stored notice.

#include "Notices.h"
#include "ClientFixture.h"
#include "ProgramFacts.h"
#include "Registry.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each row stores registry values first, then calls the notices functions, which read them back
// through profileKeyWord().
class NoticesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void update_data();
    void update();
    void notice_data();
    void notice();

private:
    ClientFixture m_client;
};

void NoticesTest::init() {
    QVERIFY(m_client.setUp());
}

// The "(VPN)" mark is dropped only when it ends the label, and blanks are trimmed on both sides
// before the label is compared with the stored newest version.
void NoticesTest::update_data() {
    QTest::addColumn<QString>("label");    // the version label as shown
    QTest::addColumn<bool>("storeNewest"); // whether "GR" is stored at all
    QTest::addColumn<QString>("newest");   // the stored "GR"
    QTest::addColumn<bool>("badge");       // 升級處理: a newer version is due
    QTest::addColumn<bool>("upToDate");    // the update button's check

    QTest::newRow("same version") << u"3.6.2"_s << true << u"3.6.2"_s << false << true;
    QTest::newRow("newer version") << u"3.6.2"_s << true << u"3.7.0"_s << true << false;
    QTest::newRow("blanks around both") << u" 3.6.2 "_s << true << u" 3.6.2"_s << false << true;
    QTest::newRow("private network, same version")
        << u"3.6.2(VPN)"_s << true << u"3.6.2"_s << false << true;
    QTest::newRow("private network, newer version")
        << u"3.6.2(VPN)"_s << true << u"3.7.0"_s << true << false;
    // The leading mark stays, so "(VPN)3.6.2" differs from "3.6.2": the badge shows and the button
    // does not report up to date.
    QTest::newRow("mark only at the end is dropped")
        << u"(VPN)3.6.2"_s << true << u"3.6.2"_s << true << false;
    // With no stored version, neither check reports anything: no badge, and not up to date.
    QTest::newRow("nothing stored yet") << u"3.6.2"_s << false << QString() << false << false;
    QTest::newRow("nothing stored yet, private network")
        << u"3.6.2(VPN)"_s << false << QString() << false << false;
    // Blanks alone count as nothing stored, so both checks are false, as in the rows with no
    // value.
    QTest::newRow("stored blanks") << u"3.6.2"_s << true << u"   "_s << false << false;
}

void NoticesTest::update() {
    QFETCH(QString, label);
    QFETCH(bool, storeNewest);
    QFETCH(QString, newest);
    QFETCH(bool, badge);
    QFETCH(bool, upToDate);

    // When storeNewest is false, GR is never written, so the row sees only what the fixture left.
    if (storeNewest)
        SaveRegValue(profileKeyWord(), u"GR"_s, newest);

    QCOMPARE(notices::升級處理(label), badge);
    QCOMPARE(notices::upToDate(label), upToDate);
}

// A blank, empty or missing notice falls back to the text passed in, trimmed; a real notice is
// shown trimmed.
void NoticesTest::notice_data() {
    QTest::addColumn<QString>("stored"); // "WE"; a null text stores nothing
    QTest::addColumn<QString>("shown");

    const QString fallback = u"Welcome"_s;
    QTest::newRow("stored notice") << u"Sale today"_s << u"Sale today"_s;
    QTest::newRow("stored notice trimmed") << u"  Sale today "_s << u"Sale today"_s;
    QTest::newRow("blanks only") << u"   "_s << fallback;
    QTest::newRow("empty") << u""_s << fallback;
    // The null text skips the write below, while the "empty" row stores an empty value; both must
    // fall back.
    QTest::newRow("nothing stored") << QString() << fallback;
}

void NoticesTest::notice() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);

    // isNull, not isEmpty, tells the "nothing stored" row from the "empty" one.
    if (!stored.isNull())
        SaveRegValue(profileKeyWord(), u"WE"_s, stored);
    // The fallback is passed with blanks around it; the expected "Welcome" shows it is trimmed
    // too.
    QCOMPARE(notices::通告處理(u" Welcome "_s), shown);
}

QTEST_GUILESS_MAIN(NoticesTest)
#include "NoticesTest.moc"
