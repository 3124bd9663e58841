// The about box: its page built from section "ABOUT", and the box itself from a language file
// in a temporary folder.
#include "ABOUT_1.h"
#include "AboutPage.h"
#include "LanguageFile.h"
#include "SharedValues.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Tabs from the focused control round to the close mark and presses it with Space.
void pressByKeyboard(QWidget *mark) {
    // The loop stops after 60 Tab presses, so a focus chain that never reaches the mark cannot
    // loop forever. The check after it then fails the test instead.
    for (int i = 0; i < 60 && QApplication::focusWidget() != mark; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), mark);
    // Space only acts on the mark if the Tab loop left the focus on it. That is the keyboard press
    // the "tab" row of closes() needs.
    QTest::keyClick(mark, Qt::Key_Space);
}

} // namespace

class AboutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The texts list is indexed by key, and index 0 is never shown. The rows expect these rules: a
    // text starting with a digit 1 to 9 stays at the margin. Any other text gets six leading
    // spaces, including one starting with 0, with a Latin letter or with a full-width digit. Every
    // shown text ends with CRLF, and empty keys add nothing. Example: {"", "1. 關於", "說明"} gives
    // "1. 關於\r\n" followed by six spaces, "說明" and "\r\n".
    void page_data() {
        QTest::addColumn<QStringList>("texts"); // index = key
        QTest::addColumn<QString>("page");
        QTest::newRow("only key 1")
            << QStringList{QString(), u"關於本程式"_s} << u"      關於本程式\r\n"_s;
        QTest::newRow("numbered heading at the margin")
            << QStringList{QString(), u"1. 關於"_s, u"說明"_s} << u"1. 關於\r\n      說明\r\n"_s;
        QTest::newRow("9 at the margin")
            << QStringList{QString(), u"9. 感謝"_s} << u"9. 感謝\r\n"_s;
        QTest::newRow("0 is indented")
            << QStringList{QString(), u"0800-000-000"_s} << u"      0800-000-000\r\n"_s;
        QTest::newRow("Latin letter is indented")
            << QStringList{QString(), u"voka 3.6"_s} << u"      voka 3.6\r\n"_s;
        QTest::newRow("full-width digit is indented")
            << QStringList{QString(), u"１號"_s} << u"      １號\r\n"_s;
        QTest::newRow("empty keys add nothing")
            << QStringList{QString(), QString(), u"2. 功能"_s, QString(), u"發送"_s, QString()}
            << u"2. 功能\r\n      發送\r\n"_s;
        // QStringList(49) holds 49 empty strings, so nothing is shown and the page is an empty
        // string.
        QTest::newRow("nothing at all") << QStringList(49) << QString();
        // A text at index 0 is skipped, so a list holding only that entry gives an empty page.
        QTest::newRow("index 0 is never used") << QStringList{u"1. 不顯示"_s} << QString();
    }
    void page() {
        QFETCH(QStringList, texts);
        QFETCH(QString, page);
        // The whole page is compared, line ends included, so a change in indent width or in CRLF
        // shows up here.
        QCOMPARE(about::page(texts), page);
    }

    // Each row gives the edition, the raw section as UTF-8 (re-encoded for the file below) and the
    // lines the box should show. The second row expects trailing blanks trimmed, the surrounding
    // quotes removed, keys 1, 7 and 48 shown in key order, and key 49 left out.
    void showsTheLanguageFilesPage_data() {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one key") << u"BIG5"_s << QByteArray("[ABOUT]\r\n1=關於 voka\r\n")
                                 << QStringList{u"      關於 voka"_s};
        QTest::newRow("keys with gaps, trailing blanks and quotes")
            << u"GB2"_s
            << QByteArray("[ABOUT]\r\n1=1. 关于   \r\n7=\"第二行\"\r\n48=3. 最后\r\n49=不读\r\n")
            << QStringList{u"1. 关于"_s, u"      第二行"_s, u"3. 最后"_s};
        QTest::newRow("no section")
            << u"BIG5"_s << QByteArray("[ewvv]\r\n1=x\r\n") << QStringList();
    }
    void showsTheLanguageFilesPage() {
        QFETCH(QString, edition);
        QFETCH(QByteArray, section);
        QFETCH(QStringList, lines);
        // Each row writes its own language file into a fresh temporary folder, which is removed
        // with dir at the end of the row.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"voka_font.INI"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A GB2 edition's file is written as GBK and any other edition's as Big5. The box must
        // therefore decode the file by the edition set below.
        QStringEncoder encoder(edition == u"GB2" ? "GBK" : "Big5");
        file.write(encoder.encode(QString::fromUtf8(section)));
        file.close();
        // Shared values and cached sections are cleared before edition and path are set, so a
        // section read in an earlier row cannot answer this one.
        resetShared();
        language::clearCache();
        shared().gEdition = edition;
        shared().gIniPath = path;

        ABOUT_1 *box = ABOUT_1::open(nullptr);
        // The QPointer turns null when the box is deleted, and the end of the test waits for
        // exactly that.
        QPointer<ABOUT_1> guard(box);
        auto *Text1 = box->findChild<QPlainTextEdit *>(u"Text1"_s);
        QVERIFY(Text1);
        // The expected text joins the lines with \n and ends with one \n. An empty list expects an
        // empty text box.
        const QString page = lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
        QCOMPARE(Text1->toPlainText(), page);
        // The box is expected at a fixed 618 by 380 size whatever the page holds.
        QCOMPARE(box->size(), QSize(618, 380));
        // A second open shows the same box.
        QCOMPARE(ABOUT_1::open(nullptr), box);
        box->close();
        // QTRY_VERIFY keeps the event loop running while it polls. A deferred deletion after
        // close() can therefore run, and closing must delete the box, not only hide it.
        QTRY_VERIFY(!guard);
    }

    // Each row names one way the box must close itself: Escape on the text, Escape on the window,
    // a click on the close label, the label pressed from the keyboard, or losing activation.
    void closes_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape in the page") << u"escape-text"_s;
        QTest::newRow("Escape on the window") << u"escape-window"_s;
        QTest::newRow("close label") << u"label"_s;
        QTest::newRow("close label by the keyboard") << u"tab"_s;
        QTest::newRow("a click outside") << u"deactivate"_s;
    }
    void closes() {
        QFETCH(QString, how);
        resetShared();
        language::clearCache();
        shared().gEdition = u"BIG5"_s;
        // This test reads the language file shipped beside the program, not a temporary one.
        shared().gIniPath = QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka_font_1028.INI"_s;
        // The second shown window gives activation somewhere to go for the "deactivate" row.
        QWidget other;
        other.resize(100, 100);
        other.show();
        ABOUT_1 *box = ABOUT_1::open(nullptr);
        QPointer<ABOUT_1> guard(box);
        // The test waits until the box is the active window. Before that, key clicks could land
        // elsewhere and activating the other window would not deactivate the box.
        QVERIFY(QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }));
        if (how == u"escape-text")
            QTest::keyClick(box->findChild<QPlainTextEdit *>(u"Text1"_s), Qt::Key_Escape);
        else if (how == u"escape-window")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (how == u"label")
            QTest::mouseClick(box->findChild<QLabel *>(u"Label1"_s), Qt::LeftButton);
        else if (how == u"tab")
            pressByKeyboard(box->findChild<QLabel *>(u"Label1"_s));
        else
            other.activateWindow();
        // Every way of closing must end with the box deleted, not just hidden.
        QTRY_VERIFY(!guard);
    }
};

// QTEST_MAIN makes a QApplication here, since the test shows widgets.
QTEST_MAIN(AboutTest)
#include "AboutTest.moc"
