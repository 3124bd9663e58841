// The main window's button 04 opens the address book, one window however often it is pressed.

#include "BVYX.h"
#include "FormYU.h"
#include "MainWindowHarness.h"
#include "Skin.h"

#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

class OpenFromMainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void button04OpensTheAddressBook_data() {
        QTest::addColumn<QString>("edition");
        QTest::newRow("Traditional") << u"BIG5"_s;
        QTest::newRow("Simplified") << u"GB2"_s;
    }
    void button04OpensTheAddressBook() {
        QFETCH(QString, edition);
        MainWindowHarness h;
        MainWindowHarness::Setup setup;
        setup.edition = edition;
        QVERIFY2(h.start(setup), qPrintable(h.error()));
        FormYU *main = h.load();
        auto *image4 = main->findChild<SkinButton *>(u"Image4"_s);
        QVERIFY(image4);
        QTest::mouseClick(image4, Qt::LeftButton);
        BVYX *book = main->findChild<BVYX *>();
        QVERIFY(book);
        QTRY_VERIFY(book->isVisible());
        QVERIFY(h.messages().isEmpty());
        // The book was made in the settings folder, and lists the two pseudo-groups.
        QCOMPARE(book->store().path(), h.home() + u"/rvwk/rvwk.db"_s);
        QCOMPARE(book->findChild<QTableView *>(u"Grid1"_s)->model()->rowCount(), 2);
        QTest::mouseClick(image4, Qt::LeftButton);
        QCOMPARE(main->findChildren<BVYX *>().size(), 1);
        QVERIFY(book->close());
    }
};

QTEST_MAIN(OpenFromMainWindowTest)
#include "OpenFromMainWindowTest.moc"
