// While a request runs the windows ignore the user, except the one window that may stop it.

#include "BusyGuard.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class BusyGuardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clicksReachOnlyTheAllowedWindow() {
        QPushButton main(QStringLiteral("send"));
        QPushButton stop(QStringLiteral("stop"));
        main.show();
        stop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(QTest::qWaitForWindowExposed(&stop));
        QSignalSpy mainClicks(&main, &QPushButton::clicked);
        QSignalSpy stopClicks(&stop, &QPushButton::clicked);
        {
            BusyGuard guard(&stop);
            QVERIFY(BusyGuard::active());
            QTest::mouseClick(main.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              main.rect().center());
            QTest::mouseClick(stop.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              stop.rect().center());
            QCOMPARE(mainClicks.count(), 0);
            QCOMPARE(stopClicks.count(), 1);
        }
        QVERIFY(!BusyGuard::active());
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          main.rect().center());
        QCOMPARE(mainClicks.count(), 1);
    }
};

QTEST_MAIN(BusyGuardTest)
#include "BusyGuardTest.moc"
