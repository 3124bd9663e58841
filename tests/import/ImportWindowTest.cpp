// The import window and the contacts window driven on real widgets into the real main window:
// rows appended below what the user typed, the hand-over recount, the stored choices, errors in
// real message boxes, and a long import stopped part-way.

#include "Dialogs.h"
#include "FormYU.h"
#include "ImportFixtures.h"
#include "LanguageFile.h"
#include "MainWindowHarness.h"
#include "ProgramFacts.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "SharedValues.h"
#include "Skin.h"
#include "fw20.h"
#include "outlookform.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// The main window's list as "number|name" rows, the input row last.
QStringList listRows(const RecipientModel *m) {
    QStringList out;
    for (int row = 0; row <= m->lastRow(); ++row)
        out << m->text(row, RecipientModel::ColNumber) + u'|' +
                   m->text(row, RecipientModel::ColName);
    return out;
}

QStringList gridColumn(const QTableWidget *grid, int column) {
    QStringList out;
    for (int row = 0; row < grid->rowCount(); ++row)
        out << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
    return out;
}

// Presses OK on the next real message box and keeps its text.
void pressOkOnNextBox(QString *text) {
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        *text = box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        timer->deleteLater();
    });
    timer->start(20);
}

} // namespace

class ImportWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void textTransferBelowTypedNumber();
    void excelPreviewAndTransfer_data();
    void excelPreviewAndTransfer();
    void storedChoicesReopen_data();
    void storedChoicesReopen();
    void simplifiedEdition();
    void excelMessages_data();
    void excelMessages();
    void badFileInRealMessageBox_data();
    void badFileInRealMessageBox();
    void tabSeparatedTextTold();
    void longImportCancelled_data();
    void longImportCancelled();
    void contactsListedMarkedAndTransferred();
    void contactsAllUnmarked();
    void contactsWindowByKeyboard();
    void contactsListByKeyboard_data();
    void contactsListByKeyboard();
    void controlsStayInsideThePanel_data();
    void controlsStayInsideThePanel();
    void importByKeyboard_data();
    void importByKeyboard();
    void foldersByKeyboard();
    void placesAndTypedFolder();
    void otherCodePageWarned_data();
    void otherCodePageWarned();
    void contactsTransferShowsNewRows();

private:
    fw20 *openImport();
    outlookform *openContacts();
    QString path(const QString &name) const { return m_files->filePath(name); }
    void typeNumber(const QString &number);

    std::unique_ptr<MainWindowHarness> m_harness;
    std::unique_ptr<QTemporaryDir> m_files;
    FormYU *m_window = nullptr;
};

void ImportWindowTest::init() {
    m_harness = std::make_unique<MainWindowHarness>();
    // Refusals are read from recorded boxes; badFileInRealMessageBox presses a real one itself.
    MainWindowHarness::Setup setup;
    setup.cannedBoxes = true;
    QVERIFY2(m_harness->start(setup), qPrintable(m_harness->error()));
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(fixtures::writeFile(
        path(u"list.txt"_s),
        u"陳大文 0912345678\r\nLee 912000111,0212345678\r\n短號 12345678\r\n"_s.toUtf8()));
    QVERIFY(QFile::copy(fixtures::dataFile(u"recipients.xls"_s), path(u"book.xls"_s)));
    QVERIFY(fixtures::writeFile(path(u"page.xls"_s), "<html><body>not a workbook</body></html>"));
    {
        // The allocation table (at byte 8704) sends the workbook stream's first sector to itself.
        QFile good(fixtures::dataFile(u"recipients.xls"_s));
        QVERIFY(good.open(QIODevice::ReadOnly));
        QVERIFY(fixtures::writeFile(path(u"loop.xls"_s),
                                    good.readAll().replace(8704, 4, QByteArray(4, '\0'))));
    }
    m_window = m_harness->load();
    QVERIFY(m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_harness->boxes.clear();
}

void ImportWindowTest::cleanup() {
    outlookform::setFileChooser({});
    // Guarded: a window takes its own top-level pop-ups (a drop-down's list) with it.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<fw20 *>(w) || qobject_cast<outlookform *>(w))
            windows << w;
    }
    for (const QPointer<QWidget> &w : std::as_const(windows))
        delete w.data();
    m_window = nullptr;
    m_harness.reset();
    m_files.reset();
}

fw20 *ImportWindowTest::openImport() {
    m_window->clickImage(8);
    auto *w = m_window->findChild<fw20 *>();
    if (w)
        (void)QTest::qWaitForWindowExposed(w);
    return w;
}

outlookform *ImportWindowTest::openContacts() {
    m_window->clickImage(9);
    auto *w = m_window->findChild<outlookform *>();
    if (w)
        (void)QTest::qWaitForWindowExposed(w);
    return w;
}

void ImportWindowTest::typeNumber(const QString &number) {
    RecipientModel *m = m_window->recipients();
    m->setText(m->lastRow(), RecipientModel::ColNumber, number);
}

void ImportWindowTest::textTransferBelowTypedNumber() {
    typeNumber(u"0900000000"_s);
    SaveRegValue(profileKeyWord(), u"SGBXRB"_s, m_files->path());
    SaveRegValue(profileKeyWord(), u"SGBXRC"_s, u"list.txt"_s);
    SaveRegValue(profileKeyWord(), u"SGBXRD"_s, u"TEXT"_s);
    fw20 *w = openImport();
    QVERIFY(w);
    QVERIFY(w->textMode());
    QCOMPARE(w->skins().base(1), u"FW_01_1_D"_s);
    QCOMPARE(gridColumn(w->grid(), 1),
             (QStringList{u"0912345678"_s, u"0912000111"_s, u"0212345678"_s}));
    QCOMPARE(gridColumn(w->grid(), 2), (QStringList{u"陳大文"_s, u"Lee"_s, QString()}));
    QVERIFY(w->transferButton()->isEnabled());
    // The count of accepted lines shows in text mode too, under its caption.
    QCOMPARE(w->recordCount(), u"3"_s);
    QVERIFY(w->findChild<QLabel *>(u"Label5"_s)->isVisible());
    QVERIFY(w->findChild<QLabel *>(u"Label4_3"_s)->isVisible());

    QPointer<fw20> guard(w);
    QTest::mouseClick(w->transferButton(), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    RecipientModel *m = m_window->recipients();
    QCOMPARE(listRows(m), (QStringList{u"0900000000|"_s, u"0912345678|陳大文"_s,
                                       u"0912000111|Lee"_s, u"0212345678|"_s, u"|"_s}));
    QCOMPARE(m->text(3, RecipientModel::ColNo), u"4"_s);
    QCOMPARE(m->text(4, RecipientModel::ColMark), u"V"_s);
    // The line of a short number is told, not lost silently.
    QCOMPARE(m_harness->messages(), QStringList{language::uvag(u"FW20"_s, 23).value(23).arg(1)});
    QCOMPARE(shared().gListHandOver, 1);
    QCOMPARE(m->markColour(2), RecipientModel::MarkColour::None);
    // The main window recounts when it is active again.
    m_window->Form_Activate();
    QCOMPARE(shared().gListHandOver, 0);
    QCOMPARE(m->markColour(2), RecipientModel::MarkColour::Green);
    // Four ticked numbers; the empty input row is no recipient.
    QTRY_COMPARE(m_window->labelText(14), u"4"_s);
    // The saved worksheet is none, so the window opens in Excel mode next time, in the same
    // folder.
    QCOMPARE(GetRegValue(profileKeyWord(), u"SGBXRD"_s), QString());
    w = openImport();
    QVERIFY(w);
    QVERIFY(!w->textMode());
    QCOMPARE(w->fileList()->count(), 3); // book.xls, loop.xls, page.xls
}

void ImportWindowTest::excelPreviewAndTransfer_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("records");
    QTest::addColumn<QStringList>("previewNo");
    QTest::addColumn<int>("appended");

    QTest::newRow("10 records") << u"名單"_s << u"10"_s
                                << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s,
                                               u"6"_s, u"7"_s, u"8"_s, u"9"_s}
                                << 9;
    // The first five and the last five, three "..." rows between, every row numbered in turn.
    QTest::newRow("11 records") << u"Eleven"_s << u"11"_s
                                << QStringList{u"1"_s,   u"2"_s,   u"3"_s,   u"4"_s, u"5"_s,
                                               u"..."_s, u"..."_s, u"..."_s, u"9"_s, u"10"_s,
                                               u"11"_s,  u"12"_s,  u"13"_s}
                                << 11;
}

void ImportWindowTest::excelPreviewAndTransfer() {
    QFETCH(QString, sheet);
    QFETCH(QString, records);
    QFETCH(QStringList, previewNo);
    QFETCH(int, appended);
    fw20 *w = openImport();
    QVERIFY(w);
    w->Image2_Click();
    QVERIFY(!w->textMode());
    w->showFolder(m_files->path());
    QCOMPARE(w->fileList()->count(), 3); // book.xls, loop.xls, page.xls; not list.txt
    QVERIFY(w->chooseFile(u"book.xls"_s));
    QCOMPARE(w->sheetList()->count(), 4);
    QVERIFY(w->chooseSheet(sheet));
    QCOMPARE(w->recordCount(), records);
    QVERIFY(!w->numberColumn()->currentText().isEmpty()); // chosen by its name
    QVERIFY(!w->transferButton()->isEnabled());
    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    QCOMPARE(gridColumn(w->grid(), 0), previewNo);
    QVERIFY(w->transferButton()->isEnabled());
    // Every second row is light green from the number on.
    QCOMPARE(w->grid()->item(1, 1)->background().color(), QColor(0xC0, 0xFF, 0xC0));
    QCOMPARE(w->grid()->item(0, 1)->background().style(), Qt::NoBrush);

    QPointer<fw20> guard(w);
    QTest::mouseClick(w->transferButton(), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    QCOMPARE(m_window->recipients()->lastRow(), appended);
    QCOMPARE(GetRegValue(profileKeyWord(), u"SGBXRD"_s), sheet);
}

void ImportWindowTest::storedChoicesReopen_data() {
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("how"); // how the window is closed
    QTest::addColumn<bool>("kept");   // whether the choices are kept for the next opening
    QTest::newRow("text mode, close mark") << true << u"mark"_s << true;
    QTest::newRow("Excel mode, close mark") << false << u"mark"_s << true;
    QTest::newRow("text mode, close mark by the keyboard") << true << u"mark by Tab"_s << true;
    // Escape and losing the activation close the window as a cancel.
    QTest::newRow("Excel mode, Escape") << false << u"Escape"_s << false;
    QTest::newRow("text mode, Escape") << true << u"Escape"_s << false;
    QTest::newRow("Excel mode, window manager") << false << u"window manager"_s << false;
    QTest::newRow("text mode, another window active") << true << u"deactivate"_s << false;
}

void ImportWindowTest::storedChoicesReopen() {
    QFETCH(bool, text);
    QFETCH(QString, how);
    QFETCH(bool, kept);
    const QStringList keys{u"SGBXRA"_s, u"SGBXRB"_s, u"SGBXRC"_s,
                           u"SGBXRD"_s, u"SGBXRE"_s, u"SGBXRF"_s};
    QStringList before;
    for (const QString &key : keys)
        before << GetRegValue(profileKeyWord(), key);
    fw20 *w = openImport();
    QVERIFY(w);
    if (text)
        w->Image1_Click();
    else
        w->Image2_Click();
    w->showFolder(m_files->path());
    QVERIFY(w->chooseFile(text ? u"list.txt"_s : u"book.xls"_s));
    if (!text) {
        QVERIFY(w->chooseSheet(u"My Sheet"_s));
        w->nameColumn()->setCurrentText(QString()); // no names this time
    }
    QPointer<fw20> guard(w);
    QLabel *mark = w->findChild<QLabel *>(u"Label1"_s);
    if (how == u"mark") {
        QTest::mouseClick(mark, Qt::LeftButton);
    } else if (how == u"mark by Tab") {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        for (int i = 0; i < 40 && QApplication::focusWidget() != mark; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), mark);
        QTest::keyClick(mark, Qt::Key_Space);
    } else if (how == u"Escape") {
        QTest::keyClick(w->fileList(), Qt::Key_Escape);
    } else if (how == u"deactivate") {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        m_window->activateWindow();
    } else {
        QVERIFY(w->close()); // as the window manager's close button does
    }
    QTRY_VERIFY(!guard);
    QCOMPARE(m_window->recipients()->lastRow(), 0); // closing transfers nothing
    if (!kept) {
        QStringList after;
        for (const QString &key : keys)
            after << GetRegValue(profileKeyWord(), key);
        QCOMPARE(after, before);
        QVERIFY(m_harness->messages().isEmpty());
        return;
    }

    w = openImport();
    QVERIFY(w);
    // The worksheet is saved over the mode word: after text mode, which has no worksheet, the
    // window opens in Excel mode, in the same folder, no file chosen.
    QVERIFY(!w->textMode());
    if (text) {
        QCOMPARE(GetRegValue(profileKeyWord(), u"SGBXRD"_s), QString());
        QCOMPARE(w->fileList()->count(), 3);
        QVERIFY(!w->fileList()->currentItem());
        QCOMPARE(w->shownPath(), QString());
        QCOMPARE(w->grid()->rowCount(), 0);
    } else {
        QVERIFY(w->fileList()->currentItem());
        QCOMPARE(w->fileList()->currentItem()->text(), u"book.xls"_s);
        QCOMPARE(w->sheetList()->currentItem()->text(), u"My Sheet"_s);
        QCOMPARE(w->numberColumn()->currentText(), u"手機"_s);
        QCOMPARE(w->nameColumn()->currentText(), QString());
        // The preview runs on opening.
        QCOMPARE(gridColumn(w->grid(), 1), (QStringList{u"0912000001"_s, u"0912000002"_s}));
        QCOMPARE(gridColumn(w->grid(), 2), (QStringList{QString(), QString()}));
    }
    QVERIFY(m_harness->messages().isEmpty());
}

void ImportWindowTest::simplifiedEdition() {
    // The same window in the Simplified edition: its texts, its column names, GBK text files.
    m_window = nullptr;
    m_harness = std::make_unique<MainWindowHarness>();
    MainWindowHarness::Setup setup;
    setup.cannedBoxes = true;
    setup.edition = u"GB2"_s;
    QVERIFY2(m_harness->start(setup), qPrintable(m_harness->error()));
    QStringEncoder gbk("GBK");
    QVERIFY(fixtures::writeFile(path(u"gbk.txt"_s), gbk.encode(u"陈大文 0912345678\r\n"_s)));
    m_window = m_harness->load();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    fw20 *w = openImport();
    QVERIFY(w);
    QCOMPARE(w->transferButton()->text(), u"确定转入待发名单中"_s);
    w->Image1_Click();
    // The tabs of the edition, with its own captions; the mode is read from them all the same.
    QCOMPARE(w->skins().base(1), u"FW_01_1_D_GB"_s);
    QCOMPARE(w->skins().base(2), u"FW_02_0_D_GB"_s);
    QVERIFY(w->textMode());
    w->showFolder(m_files->path());
    QVERIFY(w->chooseFile(u"gbk.txt"_s));
    QCOMPARE(gridColumn(w->grid(), 2), QStringList{u"陈大文"_s});
    w->Image2_Click();
    QCOMPARE(w->skins().base(1), u"FW_01_0_D_GB"_s);
    QVERIFY(!w->textMode());
    QVERIFY(w->chooseFile(u"book.xls"_s));
    QVERIFY(w->chooseSheet(u"Eleven"_s));
    QCOMPARE(w->numberColumn()->currentText(), u"Mobile"_s);
    QCOMPARE(w->nameColumn()->currentText(), u"Name"_s);
    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    QPointer<fw20> guard(w);
    QTest::mouseClick(w->transferButton(), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    QCOMPARE(m_window->recipients()->lastRow(), 11);
    QCOMPARE(m_window->recipients()->text(10, RecipientModel::ColName), u"p11"_s);
}

void ImportWindowTest::excelMessages_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("clearNumber");
    QTest::addColumn<int>("key");
    QTest::newRow("no records") << u"Empty"_s << false << 3;
    QTest::newRow("no number column") << u"名單"_s << true << 4;
}

void ImportWindowTest::excelMessages() {
    QFETCH(QString, sheet);
    QFETCH(bool, clearNumber);
    QFETCH(int, key);
    const QString expected = language::uvag(u"FW20"_s, 22).value(key);
    QVERIFY(!expected.isEmpty());
    fw20 *w = openImport();
    w->Image2_Click();
    w->showFolder(m_files->path());
    QVERIFY(w->chooseFile(u"book.xls"_s));
    QVERIFY(w->chooseSheet(sheet));
    if (clearNumber)
        w->numberColumn()->setCurrentText(QString());
    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    QCOMPARE(m_harness->messages(), QStringList{expected});
    QCOMPARE(w->grid()->rowCount(), 0);
    QVERIFY(!w->transferButton()->isEnabled());
}

void ImportWindowTest::badFileInRealMessageBox_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("a web page named .xls") << u"page.xls"_s;
    QTest::newRow("an allocation table pointing to itself") << u"loop.xls"_s;
}

void ImportWindowTest::badFileInRealMessageBox() {
    QFETCH(QString, file);
    dialogs::setHandler({});
    typeNumber(u"0900000000"_s);
    fw20 *w = openImport();
    QVERIFY(w);
    w->Image2_Click();
    w->showFolder(m_files->path());
    QString shown;
    pressOkOnNextBox(&shown);
    QVERIFY(w->chooseFile(file));
    QVERIFY2(shown.contains(QDir::toNativeSeparators(path(file))), qPrintable(shown));
    QVERIFY(w->isVisible()); // the window stays for another file
    QCOMPARE(w->sheetList()->count(), 0);
    QVERIFY(!w->transferButton()->isEnabled());
    QCOMPARE(listRows(m_window->recipients()), QStringList{u"0900000000|"_s});
}

// A spreadsheet saved as text: tabs between the columns. The name before the number is taken;
// the line with the number first gives none, which a real box says.
void ImportWindowTest::tabSeparatedTextTold() {
    dialogs::setHandler({});
    QVERIFY(fixtures::writeFile(path(u"sheet.txt"_s),
                                u"王\t0922333444\r\n0912345678\t李\r\n\t\r\n"_s.toUtf8()));
    fw20 *w = openImport();
    QVERIFY(w);
    w->Image1_Click();
    w->showFolder(m_files->path());
    QVERIFY(w->chooseFile(u"sheet.txt"_s));
    QCOMPARE(gridColumn(w->grid(), 1), QStringList{u"0922333444"_s});
    QCOMPARE(gridColumn(w->grid(), 2), QStringList{u"王"_s});
    QString shown;
    pressOkOnNextBox(&shown);
    QPointer<fw20> guard(w);
    QTest::mouseClick(w->transferButton(), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    const QString expected = language::uvag(u"FW20"_s, 23).value(23);
    QVERIFY(expected.contains(u"%1"_s));
    QCOMPARE(shown, QString(expected).arg(1));
    QCOMPARE(listRows(m_window->recipients()), (QStringList{u"0922333444|王"_s, u"|"_s}));
}

void ImportWindowTest::longImportCancelled_data() {
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("cancel button") << false;
    QTest::newRow("closing the window is refused") << true;
}

void ImportWindowTest::longImportCancelled() {
    QFETCH(bool, byClosing);
    QByteArray big;
    big.reserve(6 << 20);
    int lines = 0;
    for (; big.size() < (6 << 20); ++lines)
        big +=
            "p" + QByteArray::number(lines) + " 09" + QByteArray::number(10000000 + lines) + "\n";
    QVERIFY(fixtures::writeFile(path(u"big.txt"_s), big));
    QPointer<fw20> w = openImport();
    w->Image1_Click();
    w->showFolder(m_files->path());
    QVERIFY(w->chooseFile(u"big.txt"_s));
    QCOMPARE(w->grid()->rowCount(), 13 + 3);
    // At the first step of the progress bar the user presses the cancel button, or tries to
    // close the window (Escape, or the window losing its activation).
    bool pressed = false;
    bool closed = true;
    connect(w, &fw20::progressed, w, [&] {
        if (pressed || !w->cancelButton()->isVisible())
            return;
        pressed = true;
        QVERIFY(w->progressBar()->isVisible());
        QVERIFY(w->progressBar()->value() < 100);
        if (byClosing)
            closed = w->close();
        else
            QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w->transferButton(), Qt::LeftButton);
    QVERIFY(pressed);
    if (byClosing) {
        // The read went on to its end and the transfer closed the window.
        QVERIFY(!closed);
        QTRY_VERIFY(!w);
        QCOMPARE(m_window->recipients()->lastRow(), lines);
        QCOMPARE(shared().gListHandOver, 1);
        return;
    }
    QVERIFY(w->isVisible());
    QVERIFY(!w->progressBar()->isVisible());
    QVERIFY(w->transferButton()->isEnabled());
    QCOMPARE(m_window->recipients()->lastRow(), 0);
    QCOMPARE(shared().gListHandOver, 0);
    QVERIFY(m_harness->messages().isEmpty());
}

void ImportWindowTest::contactsListedMarkedAndTransferred() {
    QVERIFY(fixtures::writeFile(
        path(u"people.vcf"_s),
        "BEGIN:VCARD\nVERSION:3.0\nFN:bob\nTEL;TYPE=CELL:912345678\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nFN:Amy\nTEL;TYPE=CELL:+886922333444\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nFN:BOB\nTEL;TYPE=CELL:(02) 2345 6789\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nFN:carl\nTEL;TYPE=CELL:0933000000\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Friends\nEND:VCARD\n"));
    typeNumber(u"0900000000"_s);
    QString askedIn;
    outlookform::setFileChooser([&](QWidget *, const QString &folder) {
        askedIn = folder;
        return path(u"people.vcf"_s);
    });
    outlookform *w = openContacts();
    QVERIFY(w);
    QCOMPARE(w->grid()->rowCount(), 0);
    QTest::mouseClick(w->fileButton(), Qt::LeftButton);
    QCOMPARE(askedIn, QDir::homePath());
    QCOMPARE(gridColumn(w->grid(), 0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QCOMPARE(gridColumn(w->grid(), 1), (QStringList{u"V"_s, u"V"_s, u"V"_s, u"V"_s}));
    QCOMPARE(gridColumn(w->grid(), 2), (QStringList{u"Amy"_s, u"bob"_s, u"BOB"_s, u"carl"_s}));
    const QColor green(0xC0, 0xFF, 0xC0);
    const QColor pink(0xFF, 0xC0, 0xFF);
    QCOMPARE(w->grid()->item(0, 2)->background().style(), Qt::NoBrush); // row 1: mark only
    QCOMPARE(w->grid()->item(1, 2)->background().color(), green);       // row 2: whole row

    // A click anywhere on the row toggles its mark.
    const QRect cell = w->grid()->visualItemRect(w->grid()->item(3, 3));
    QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(w->grid()->item(3, 1)->text(), QString());
    QCOMPARE(w->grid()->item(3, 1)->background().color(), pink);

    QPointer<outlookform> guard(w);
    QTest::mouseClick(w->button(1), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    // Amy as stored, bob with his 0 back, BOB's number in parentheses skipped, carl unmarked.
    QCOMPARE(listRows(m_window->recipients()),
             (QStringList{u"0900000000|"_s, u"+886922333444|Amy"_s, u"0912345678|bob"_s, u"|"_s}));
    QCOMPARE(shared().gListHandOver, 1);

    // The window remembers the file and lists it again when it opens.
    w = openContacts();
    QCOMPARE(w->grid()->rowCount(), 4);
    QTest::mouseClick(w->fileButton(), Qt::LeftButton);
    QCOMPARE(askedIn, m_files->path());
}

void ImportWindowTest::contactsAllUnmarked() {
    QVERIFY(fixtures::writeFile(path(u"people.csv"_s),
                                "First Name,Last Name,Mobile Phone\nAmy,Lee,0912345678\n"
                                "Bob,Chen,0922333444\n"));
    outlookform::setFileChooser([&](QWidget *, const QString &) { return path(u"people.csv"_s); });
    outlookform *w = openContacts();
    QTest::mouseClick(w->fileButton(), Qt::LeftButton);
    QCOMPARE(gridColumn(w->grid(), 2), (QStringList{u"Amy Lee"_s, u"Bob Chen"_s}));
    w->Grid1_Click(0);
    QCOMPARE(gridColumn(w->grid(), 1), (QStringList{QString(), u"V"_s}));
    QTest::mouseClick(w->button(5), Qt::LeftButton);
    QCOMPARE(gridColumn(w->grid(), 1), (QStringList{u"V"_s, QString()}));
    QTest::mouseClick(w->button(3), Qt::LeftButton);
    QCOMPARE(gridColumn(w->grid(), 1), (QStringList{u"V"_s, u"V"_s}));
    QTest::mouseClick(w->button(2), Qt::LeftButton);
    QCOMPARE(gridColumn(w->grid(), 1), (QStringList{QString(), QString()}));
    QPointer<outlookform> guard(w);
    QTest::mouseClick(w->button(1), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    QCOMPARE(listRows(m_window->recipients()), QStringList{u"|"_s});
}

void ImportWindowTest::contactsWindowByKeyboard() {
    // The contacts window opens with the keyboard on its file button, the first control in
    // reading order; Tab goes on to the list, then the buttons under the list and the close
    // mark, and comes round to the button; Shift+Tab walks back; Escape closes the window.
    outlookform *w = openContacts();
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(QApplication::focusWidget(), w->fileButton());
    QStringList stops;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(stops, (QStringList{u"Grid1"_s, u"Command3"_s, u"Command2"_s, u"Command5"_s,
                                 u"Command1"_s, u"Label1"_s, u"fileButton"_s}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w->button(1));
    QPointer<outlookform> guard(w);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!guard || !guard->isVisible());
}

void ImportWindowTest::contactsListByKeyboard_data() {
    QTest::addColumn<QList<int>>("keys");   // pressed on the list after Tab reached it
    QTest::addColumn<QStringList>("marks"); // column 1 afterwards, rows sorted by name
    QTest::addColumn<QPoint>("current");    // the current cell afterwards (column, row)
    const QString v = u"V"_s;
    QTest::newRow("Space marks the first row's mark cell")
        << QList<int>{Qt::Key_Space} << QStringList{QString(), v, v, v} << QPoint(1, 0);
    QTest::newRow("Space twice puts the mark back")
        << QList<int>{Qt::Key_Space, Qt::Key_Space} << QStringList{v, v, v, v} << QPoint(1, 0);
    QTest::newRow("Down moves to the next row")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Space} << QStringList{v, v, QString(), v}
        << QPoint(1, 2);
    QTest::newRow("Up moves back")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Space}
        << QStringList{v, QString(), v, v} << QPoint(1, 1);
    QTest::newRow("Down stops at the last row")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                      Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}
        << QStringList{v, v, v, QString()} << QPoint(1, 3);
    QTest::newRow("Space on the name marks its row, as a click there does")
        << QList<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Space} << QStringList{v, QString(), v, v}
        << QPoint(2, 1);
    QTest::newRow("End goes to the number, Enter marks as Space does")
        << QList<int>{Qt::Key_End, Qt::Key_Return} << QStringList{QString(), v, v, v}
        << QPoint(3, 0);
}

void ImportWindowTest::contactsListByKeyboard() {
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, marks);
    QFETCH(QPoint, current);
    QVERIFY(fixtures::writeFile(path(u"people.vcf"_s),
                                "BEGIN:VCARD\nVERSION:3.0\nFN:Dan\nTEL;TYPE=CELL:0944000000\n"
                                "END:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:amy\nTEL;TYPE=CELL:"
                                "0911000000\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:Carl\n"
                                "TEL;TYPE=CELL:0933000000\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\n"
                                "FN:Bob\nTEL;TYPE=CELL:0922000000\nEND:VCARD\n"));
    outlookform::setFileChooser([&](QWidget *, const QString &) { return path(u"people.vcf"_s); });
    outlookform *w = openContacts();
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->fileButton(), Qt::Key_Space); // the file button, pressed by the keyboard
    QCOMPARE(gridColumn(w->grid(), 2), (QStringList{u"amy"_s, u"Bob"_s, u"Carl"_s, u"Dan"_s}));
    QCOMPARE(QApplication::focusWidget(), w->fileButton());
    const QImage before = w->grid()->grab().toImage();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->grid());
    // The focus shows: the list's frame turns the skin's amber.
    const QImage focused = w->grid()->grab().toImage();
    const QPoint edge(focused.width() / 2, 0);
    QVERIFY2(before.pixelColor(edge) != focused.pixelColor(edge),
             qPrintable(focused.pixelColor(edge).name()));
    QCOMPARE(focused.pixelColor(edge), QColor(0xF4, 0xA7, 0x3B));

    for (int key : keys)
        QTest::keyClick(w->grid(), Qt::Key(key));
    QCOMPARE(gridColumn(w->grid(), 1), marks);
    QCOMPARE(QPoint(w->grid()->currentColumn(), w->grid()->currentRow()), current);
    // A mark given by the keyboard is coloured as one given by a click.
    for (int row = 0; row < marks.size(); ++row) {
        const QColor expected =
            marks[row] == u"V" ? QColor(0xC0, 0xFF, 0xC0) : QColor(0xFF, 0xC0, 0xFF);
        QCOMPARE(w->grid()->item(row, 1)->background().color(), expected);
    }
    QVERIFY(w->isVisible());

    // Escape in the list closes the window, which transfers nothing.
    QPointer<outlookform> guard(w);
    QTest::keyClick(w->grid(), Qt::Key_Escape);
    QTRY_VERIFY(!guard || !guard->isVisible());
    QCOMPARE(listRows(m_window->recipients()), QStringList{u"|"_s});
}

void ImportWindowTest::controlsStayInsideThePanel_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("edition");
    for (const QString &edition : {u"BIG5"_s, u"GB2"_s}) {
        for (const QString &window :
             {u"import, text mode"_s, u"import, Excel mode"_s, u"contacts"_s})
            QTest::newRow(qPrintable(window + u", "_s + edition)) << window << edition;
    }
}

void ImportWindowTest::controlsStayInsideThePanel() {
    // Every control below the header band lies inside the background's light panel (x 26..576,
    // y 52..347) and clear of its edge, with the same margin on the left and on the right.
    QFETCH(QString, window);
    QFETCH(QString, edition);
    if (edition == u"GB2") {
        m_harness.reset();
        m_harness = std::make_unique<MainWindowHarness>();
        MainWindowHarness::Setup setup;
        setup.cannedBoxes = true;
        setup.edition = edition;
        QVERIFY2(m_harness->start(setup), qPrintable(m_harness->error()));
        m_window = m_harness->load();
        QVERIFY(m_window);
        m_window->show();
    }
    QWidget *w = nullptr;
    if (window == u"contacts") {
        outlookform::setFileChooser([&](QWidget *, const QString &) { return QString(); });
        w = openContacts();
    } else {
        fw20 *import = openImport();
        QVERIFY(import);
        window.endsWith(u"text mode") ? import->Image1_Click() : import->Image2_Click();
        import->showFolder(m_files->path());
        QVERIFY(import->chooseFile(window.endsWith(u"text mode") ? u"list.txt"_s : u"book.xls"_s));
        w = import;
    }
    QVERIFY(w);
    const QRect panel(26, 52, 550, 295); // its edge lines run along x 26 and 576, y 52 and 347
    const QRect inside = panel.adjusted(4, 4, -4, -4);
    int left = panel.x() + panel.width(); // the controls' leftmost and rightmost extent
    int right = panel.x();
    for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden() || child->geometry().top() < 44)
            continue; // the tabs and the close mark sit in the header band
        const QRect g = child->geometry();
        QVERIFY2(inside.contains(g), qPrintable(u"%1 at %2,%3 %4x%5"_s.arg(child->objectName())
                                                    .arg(g.x())
                                                    .arg(g.y())
                                                    .arg(g.width())
                                                    .arg(g.height())));
        left = std::min(left, g.x());
        right = std::max(right, g.x() + g.width());
    }
    QCOMPARE(panel.x() + panel.width() - right, left - panel.x());
}

void ImportWindowTest::importByKeyboard_data() {
    QTest::addColumn<bool>("text");
    QTest::newRow("text mode") << true;
    QTest::newRow("Excel mode") << false;
}

void ImportWindowTest::importByKeyboard() {
    // No mouse: the folder typed into the path box, the tab, the file, the worksheet and the
    // buttons reached by Tab, the lists moved by arrow keys; whatever becomes current is read.
    QFETCH(bool, text);
    typeNumber(u"0900000000"_s);
    fw20 *w = openImport();
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(QApplication::focusWidget(), w->folderTree()); // no file chosen yet
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    };
    const auto tabTo = [&](QWidget *target) {
        for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), target);
    };
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w->placeBox());
    w->placeBox()->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), m_files->path());
    press(Qt::Key_Return);
    QCOMPARE(w->fileList()->count(), 3); // book.xls, loop.xls, page.xls
    if (text) {
        auto *tab = w->findChild<SkinButton *>(u"Image1"_s);
        for (int i = 0; i < 5 && QApplication::focusWidget() != tab; ++i)
            press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), tab);
        press(Qt::Key_Space);
        QVERIFY(w->textMode());
    }
    tabTo(w->fileList());
    if (text) {
        press(Qt::Key_Home); // the only text file: current, and read
        QCOMPARE(w->fileList()->currentItem()->text(), u"list.txt"_s);
    } else {
        press(Qt::Key_End);
        QCOMPARE(w->fileList()->currentItem()->text(), u"page.xls"_s);
        QCOMPARE(m_harness->messages().size(), 1); // not a workbook: said, and nothing listed
        press(Qt::Key_Home);
        QCOMPARE(w->fileList()->currentItem()->text(), u"book.xls"_s);
        QCOMPARE(w->sheetList()->count(), 4);
        tabTo(w->sheetList());
        for (int i = 0; i < 6 && (!w->sheetList()->currentItem() ||
                                  w->sheetList()->currentItem()->text() != u"Eleven");
             ++i)
            press(Qt::Key_Down);
        QCOMPARE(w->sheetList()->currentItem()->text(), u"Eleven"_s);
        QCOMPARE(w->recordCount(), u"11"_s);
        tabTo(w->previewButton());
        press(Qt::Key_Space);
    }
    QCOMPARE(w->shownPath(), QDir::toNativeSeparators(path(text ? u"list.txt"_s : u"book.xls"_s)));
    QVERIFY(w->grid()->rowCount() > 0);
    QVERIFY(w->transferButton()->isEnabled());
    QPointer<fw20> guard(w);
    tabTo(w->transferButton());
    press(Qt::Key_Space);
    QTRY_VERIFY(!guard);
    QCOMPARE(m_window->recipients()->lastRow(), text ? 4 : 12);
    QCOMPARE(m_window->recipients()->text(text ? 1 : 11, RecipientModel::ColName),
             text ? u"陳大文"_s : u"p11"_s);
}

void ImportWindowTest::foldersByKeyboard() {
    // Moving in the folder tree lists the files of the folder moved to; Space reads the file
    // list's current file again after it changed on disk.
    QDir(m_files->path()).mkdir(u"inner"_s);
    QVERIFY(fixtures::writeFile(path(u"inner/one.txt"_s), "Amy 0911000000\n"));
    fw20 *w = openImport();
    QVERIFY(w);
    w->Image1_Click();
    w->showFolder(m_files->path());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTreeView *tree = w->folderTree();
    tree->setFocus(Qt::TabFocusReason);
    QCOMPARE(QDir(w->folderTree()
                      ->model()
                      ->data(tree->currentIndex(), QFileSystemModel::FilePathRole)
                      .toString()),
             QDir(m_files->path()));
    QTest::keyClick(tree, Qt::Key_Right); // opens the folder
    QTRY_VERIFY(tree->model()->rowCount(tree->currentIndex()) == 1);
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(w->fileList()->count(), 1);
    QCOMPARE(w->fileList()->item(0)->text(), u"one.txt"_s);
    QTest::keyClick(tree, Qt::Key_Up);
    QCOMPARE(w->fileList()->count(), 1);
    QCOMPARE(w->fileList()->item(0)->text(), u"list.txt"_s);

    QVERIFY(w->chooseFile(u"list.txt"_s));
    w->fileList()->setFocus(Qt::TabFocusReason);
    QCOMPARE(w->grid()->rowCount(), 3);
    QVERIFY(fixtures::writeFile(path(u"list.txt"_s), "Bob 0922000000\n"));
    QTest::keyClick(w->fileList(), Qt::Key_Space);
    QCOMPARE(gridColumn(w->grid(), 2), QStringList{u"Bob"_s});
    QTest::keyClick(w->fileList(), Qt::Key_Return);
    QCOMPARE(gridColumn(w->grid(), 2), QStringList{u"Bob"_s});
}

void ImportWindowTest::placesAndTypedFolder() {
    fw20 *w = openImport();
    QVERIFY(w);
    // Without stored choices the window starts in the home folder, which the places list
    // offers beside the file system's root.
    QComboBox *places = w->placeBox();
    QVERIFY(places->findData(QDir::homePath()) >= 0);
    QVERIFY(places->findData(QDir::rootPath()) >= 0);
    QCOMPARE(places->currentText(), QDir::toNativeSeparators(QDir::homePath()));
    // A folder typed into the box (Enter) is shown; one that does not exist changes nothing.
    w->Image2_Click();
    places->lineEdit()->setText(m_files->path() + u"/"_s);
    QTest::keyClick(places->lineEdit(), Qt::Key_Return);
    QCOMPARE(w->fileList()->count(), 3);
    QVERIFY(w->chooseFile(u"book.xls"_s));
    QCOMPARE(w->shownPath(), QDir::toNativeSeparators(path(u"book.xls"_s)));
    places->lineEdit()->setText(path(u"missing"_s));
    QTest::keyClick(places->lineEdit(), Qt::Key_Return);
    QCOMPARE(w->fileList()->count(), 3);
    QCOMPARE(w->fileList()->currentItem()->text(), u"book.xls"_s);
    // The text tab shows no path chosen on the Excel tab.
    w->Image1_Click();
    QCOMPARE(w->shownPath(), QString());
    QCOMPARE(w->findChild<QLabel *>(u"Label3"_s)->text(), QString());
}

void ImportWindowTest::otherCodePageWarned_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("warned");
    QTest::newRow("Big5 in the Simplified edition") << u"GB2"_s << QByteArray("Big5") << true;
    QTest::newRow("GBK in the Simplified edition") << u"GB2"_s << QByteArray("GBK") << false;
    QTest::newRow("UTF-8 in the Simplified edition") << u"GB2"_s << QByteArray("UTF-8") << false;
    QTest::newRow("Big5 in the Traditional edition") << u"BIG5"_s << QByteArray("Big5") << false;
}

void ImportWindowTest::otherCodePageWarned() {
    QFETCH(QString, edition);
    QFETCH(QByteArray, codec);
    QFETCH(bool, warned);
    m_window = nullptr;
    m_harness = std::make_unique<MainWindowHarness>();
    MainWindowHarness::Setup setup;
    setup.cannedBoxes = true;
    setup.edition = edition;
    QVERIFY2(m_harness->start(setup), qPrintable(m_harness->error()));
    // Names a Traditional edition user writes; in Simplified and Big5 alike where they can be.
    const QString names = codec == "Big5" ? u"陳大文 0912345678\r\n王小明 0922333444\r\n"_s
                                          : u"陈大文 0912345678\r\n王小明 0922333444\r\n"_s;
    QStringEncoder encoder(codec.constData());
    QVERIFY(fixtures::writeFile(path(u"names.txt"_s), encoder.encode(names)));
    m_window = m_harness->load();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_harness->boxes.clear();
    fw20 *w = openImport();
    QVERIFY(w);
    w->Image1_Click();
    w->showFolder(m_files->path());
    QVERIFY(w->chooseFile(u"names.txt"_s));
    QCOMPARE(w->grid()->rowCount(), 2); // the numbers are read all the same
    const QStringList shown = m_harness->messages();
    QCOMPARE(shown.size(), warned ? 1 : 0);
    if (warned) {
        QVERIFY2(shown.first().contains(u"GBK"_s) && shown.first().contains(u"Big5"_s),
                 qPrintable(shown.first()));
        QVERIFY(shown.first().contains(QDir::toNativeSeparators(path(u"names.txt"_s))));
        QVERIFY(w->transferButton()->isEnabled()); // a warning, not a refusal
    }
}

void ImportWindowTest::contactsTransferShowsNewRows() {
    // After the transfer the main list is scrolled to its end: the rows taken and the input row
    // are in sight, however long the list was.
    RecipientModel *m = m_window->recipients();
    for (int i = 0; i < 60; ++i) {
        typeNumber(u"09000000%1"_s.arg(i, 2, 10, QChar(u'0')));
        m->addInputRow();
    }
    QTableView *list = m_window->grid()->view();
    list->scrollToTop();
    QVERIFY(fixtures::writeFile(path(u"people.vcf"_s),
                                "BEGIN:VCARD\nVERSION:3.0\nFN:Amy\nTEL;TYPE=CELL:0911000000\n"
                                "END:VCARD\n"));
    outlookform::setFileChooser([&](QWidget *, const QString &) { return path(u"people.vcf"_s); });
    outlookform *w = openContacts();
    QVERIFY(w);
    QTest::mouseClick(w->fileButton(), Qt::LeftButton);
    QPointer<outlookform> guard(w);
    QTest::mouseClick(w->button(1), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    QCOMPARE(m->text(m->lastRow() - 1, RecipientModel::ColName), u"Amy"_s);
    const QRect viewport = list->viewport()->rect();
    for (int row : {m->lastRow() - 1, m->lastRow()})
        QVERIFY2(viewport.contains(list->visualRect(m->index(row, 2))),
                 qPrintable(QString::number(row)));
}

QTEST_MAIN(ImportWindowTest)
#include "ImportWindowTest.moc"
