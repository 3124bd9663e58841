// While a request runs the windows ignore the user, except the one window that may stop it and
// any message box shown meanwhile.

#include "BusyGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// A window that counts the close requests it was given.
class Window : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override {
        ++closes;
        event->accept();
    }
};

// Closes a window the way the window manager does: through its native window.
void closeByWindowManager(QWidget *window) {
    QCloseEvent close;
    QCoreApplication::sendEvent(window->windowHandle(), &close);
}

} // namespace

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

    // A message box opened while a guard lives is answered by a click, Enter, Escape or the
    // window manager's close.
    void messageBoxUnderAGuardTakesInput_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("click OK") << 0;
        QTest::newRow("Enter") << 1;
        QTest::newRow("Escape") << 2;
        QTest::newRow("window manager's close") << 3;
    }

    void messageBoxUnderAGuardTakesInput() {
        QFETCH(int, how);
        QWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        BusyGuard guard;
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("voka"), QStringLiteral("done"),
                        QMessageBox::Ok, &main);
        bool pressed = false;
        QTimer::singleShot(0, &box, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            switch (how) {
            case 0: {
                QAbstractButton *ok = box.button(QMessageBox::Ok);
                QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
                break;
            }
            case 1:
                QTest::keyClick(&box, Qt::Key_Enter);
                break;
            case 2:
                QTest::keyClick(&box, Qt::Key_Escape);
                break;
            default:
                closeByWindowManager(&box);
                break;
            }
            pressed = true;
            // A box that swallowed the input would keep the test waiting: end it, and fail.
            QTimer::singleShot(2000, &box, [&box] {
                if (box.isVisible()) {
                    box.setResult(-1);
                    box.hide(); // ends exec() even where a blocker swallows the close
                }
            });
        });
        const int result = box.exec();
        QVERIFY(pressed);
        QVERIFY2(result != -1, "the box did not take the input");
        QVERIFY(BusyGuard::active());
    }

    // Other windows cannot be closed while busy, except the one that handles a close itself.
    void closeReachesOnlyTheWindowThatHandlesIt() {
        Window main;
        Window other;
        main.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        BusyGuard guard;
        guard.letClose(&main);
        closeByWindowManager(&other);
        QCOMPARE(other.closes, 0);
        QVERIFY(other.isVisible());
        closeByWindowManager(&main);
        QCOMPARE(main.closes, 1);
    }
};

QTEST_MAIN(BusyGuardTest)
#include "BusyGuardTest.moc"
