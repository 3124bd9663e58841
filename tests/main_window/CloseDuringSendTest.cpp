// Closing the main window while the send button's batch runs (the window manager's close, or
// SIGTERM, which closes it the same way): the message in flight is answered, the batch stops
// there, the rows sent leave the list, the message and balance are stored, and the window
// closes without a box. Closing ends the program, so this runs in a process of its own.

#include "FormYU.h"
#include "MainWindowHarness.h"
#include "ProgramFacts.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "SharedValues.h"

#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

class CloseDuringSendTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closeStopsTheBatchAfterTheMessageInFlight() {
        MainWindowHarness h;
        MainWindowHarness::Setup setup;
        setup.faults = {u"/STANDARD/SMS.ASP=delay:100"_s};
        QVERIFY2(h.start(setup), qPrintable(h.error()));
        FormYU *window = h.load();
        QList<QPair<QString, QString>> rows;
        for (int i = 1; i <= 30; ++i)
            rows.append({u"09120000%1"_s.arg(i, 2, 10, QChar(u'0')), u"客戶%1"_s.arg(i)});
        window->recipients()->appendMany(rows);
        shared().gListHandOver = 1;
        window->Form_Activate();
        window->setMessageText(u"會議通知"_s);

        QTimer closer;
        closer.setInterval(20);
        bool closed = false;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (h.targetsSince(0, "/STANDARD/SMS.ASP").size() >= 2) {
                // As the window manager closes a window: through its native window.
                QCloseEvent close;
                QCoreApplication::sendEvent(window->windowHandle(), &close);
                closed = true;
                closer.stop();
            }
        });
        closer.start();
        QSignalSpy finished(window, &FormYU::batchFinished);
        window->Image12_Click();
        QVERIFY(closed);
        QCOMPARE(finished.size(), 1);
        const int sent = finished.first().first().toInt();
        QCOMPARE(h.targetsSince(0, "/STANDARD/SMS.ASP").size(), sent);
        QVERIFY2(sent >= 2 && sent < rows.size(), qPrintable(QString::number(sent)));
        QVERIFY(!window->isVisible());
        QVERIFY(h.boxes.isEmpty());
        QCOMPARE(window->recipients()->lastRow(),
                 int(rows.size()) - sent); // the rest and the input row
        QCOMPARE(GetRegValue(profileKeyWord(), u"TEXT2"_s), u"會議通知"_s);
        QCOMPARE(GetRegValue(profileKeyWord(), u"QWGMK"_s), QString::number(100 - sent));
    }
};

QTEST_MAIN(CloseDuringSendTest)
#include "CloseDuringSendTest.moc"
