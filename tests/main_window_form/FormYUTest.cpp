// The main window's own behaviour on the offscreen platform: signature option, counts, paste
// of a picked phrase, hint line, canned-message button, option frame, send-mode toggles and the
// stored state. The service is unreachable here (a closed loopback port), so the window works
// from its stored values alone.

#include "FormYU.h"
#include "Browser.h"
#include "Dialogs.h"
#include "LanguageFile.h"
#include "MessageEdit.h"
#include "ProgramFacts.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "ServiceProcess.h"
#include "SharedValues.h"
#include "StartupSequence.h"
#include "r2yx.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// Fixture for the main window's own behaviour: QtTest runs each private slot between init and
// cleanup, so every test starts with a fresh home directory, fresh shared values and a dialog
// handler that records message texts instead of showing boxes.
class FormYUTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void signatureRefusedWithoutSignatures();
    void signatureAddsItsLengthAndOne();
    // Each "_data" slot fills a table by column name, and QtTest runs the slot of the same name
    // without the suffix once per row, with init and cleanup around each row.
    void countsFollowEdition_data();
    void countsFollowEdition();
    void pickedPhraseIsPastedOnActivation();
    void pastedTextIsCutToTheLimit();
    void hoverShowsHintAndOptionFrame();
    void cannedMessageButtonGrowsOnHover();
    void captionsClearOfTheirEdges();
    void scheduledChosenTwiceStaysScheduled();
    void garbageBalanceReadsAsZero();
    void messageAndBalanceStoredOnClose();

    void boxTurnsPinkAboveOneMessage_data();
    void boxTurnsPinkAboveOneMessage();
    void noticeLineShowsStoredNoticeAndScrolls();
    void topUpButtonLitOnlyWhenSomethingIsDue_data();
    void topUpButtonLitOnlyWhenSomethingIsDue();
    void failureSaysWhatHappenedInTheEditionsLanguage_data();
    void failureSaysWhatHappenedInTheEditionsLanguage();
    void eachKindOfFailureHasItsSentence_data();
    void eachKindOfFailureHasItsSentence();
    void simplifiedEditionLoadsSimplifiedImages();
    void optionFrameLeavesCountsAndSendButtonInSight();
    void gridShowsItsColumnsWhole();
    void longHintWrapsInsteadOfBeingCut();
    void windowsAndBoxesCarryTheProgramsName_data();
    void windowsAndBoxesCarryTheProgramsName();
    void windowOpensInTheMiddleOfTheScreen();
    void buttonAndOptionHints_data();
    void buttonAndOptionHints();
    void inputMethodTextIsCutToTheLimit_data();
    void inputMethodTextIsCutToTheLimit();
    void settingTooLongATextSaysSo();
    void cannedMessageButtonOpensThePhraseWindowAndComesBack();
    void addressShownWhenNoBrowserStarts_data();
    void addressShownWhenNoBrowserStarts();

private:
    // Test helpers: prepare sets the shared values for one edition, load builds a window, and
    // hover sends a plain mouse move.
    void prepare(const QString &edition);
    std::unique_ptr<FormYU> load();
    void hover(QWidget *widget);
    // Once a modal dialog is up, looks at it and presses its first button, as the user would.
    void answerModal(std::function<void(QWidget *)> look);

    // A new temporary directory for each test; VOKA_HOME and the exchange folder point into it,
    // and resetting it in cleanup removes it with what was written there.
    std::unique_ptr<QTemporaryDir> m_home;
    // The text of every dialog request the handler received during the current test, in order.
    QStringList m_messages;
};

// Only the exact string "GB2" selects the simplified setup; any other edition string, "BIG5"
// included, gets the other values.
void FormYUTest::prepare(const QString &edition) {
    SharedValues &g = shared();
    const bool gb = edition == u"GB2";
    StartupSequence::te1(gb ? 2052 : 1028);
    // The "_GB" suffix is what simplifiedEditionLoadsSimplifiedImages later finds at the end of
    // every skin image name.
    g.gResSuffix = gb ? u"_GB"_s : QString();
    g.gVW2A = u"K"_s;
    g.gRVG2C = 1;
    g.gYHYC = u"ABCDEFGHIJK9"_s;
    // Name and address are filled in, so the load does not treat this as a first run; the keyboard
    // tests show that empty values make the basic data window open over the main window.
    g.gUserName = u"王小明"_s;
    g.gUserAdd = u"台北市"_s;
    // The exchange folder lives under the temporary home, so nothing written there outlasts the
    // test.
    g.gExchangeDir = m_home->path() + u"/exchange/"_s;
}

void FormYUTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    // Set before anything reads the home, so stored values from one test are not seen by the next.
    qputenv("VOKA_HOME", m_home->path().toUtf8());
    // A closed port: the probe fails at once and the window carries on.
    qputenv("VOKA_PUBLIC_HOST", "127.0.0.1:1");
    // The private host is also given a closed port, so neither probe can reach a real service.
    qputenv("VOKA_PRIVATE_HOST", "127.0.0.3:1");
    // Shared values and the language cache are reset before prepare writes into them; the other
    // way round, the reset would wipe what prepare set.
    resetShared();
    language::clearCache();
    // The folder given here is what addressShownWhenNoBrowserStarts joins with a help file name to
    // build the address it expects.
    ProgramFacts::override({QStringLiteral(VOKA_PROGRAM_DIR), u"voka"_s});
    prepare(u"BIG5"_s);
    m_messages.clear();
    // Each request's text is recorded and the handler returns false, so tests compare m_messages
    // rather than answering real boxes.
    dialogs::setHandler([this](const dialogs::Request &request) {
        m_messages.append(request.text);
        return false;
    });
}

void FormYUTest::cleanup() {
    // The recording handler is removed before the home directory goes, so each test ends with
    // dialogs back to their default handling.
    dialogs::setHandler({});
    m_home.reset();
}

// Each test builds its own window; Form_Load is called right after construction, and the returned
// pointer destroys the window when the test's scope ends.
std::unique_ptr<FormYU> FormYUTest::load() {
    auto form = std::make_unique<FormYU>();
    form->Form_Load();
    return form;
}

// A single move with no buttons, three pixels inside the widget, with the global point mapped from
// the same local point so that handlers reading either coordinate agree.
void FormYUTest::hover(QWidget *widget) {
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), widget->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Must be called before the action that opens the box, because that action blocks in the box's own
// loop; the timer then fires every 20 ms inside that loop.
void FormYUTest::answerModal(std::function<void(QWidget *)> look) {
    auto *timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [timer, look] {
        QWidget *modal = QApplication::activeModalWidget();
        // The box may not be up yet on this tick, so the timer keeps polling.
        if (!modal || !modal->isVisible())
            return;
        // Stopped and scheduled for deletion before look runs, so it acts only once even though
        // the click below runs the event loop again.
        timer->stop();
        timer->deleteLater();
        look(modal);
        const auto buttons = modal->findChildren<QPushButton *>();
        // A failed check here is recorded, but it only returns from the lambda, not from the test.
        QVERIFY(!buttons.isEmpty());
        // Pressing the first button closes the box, so the call that opened it can return.
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
    });
    timer->start();
}

// With no signature stored, the signature button starts off ("14_0"), one click produces exactly
// the refusal (entry 53 of section 5UA) and the button stays off.
void FormYUTest::signatureRefusedWithoutSignatures() {
    auto form = load();
    const QString refusal = language::uvag(u"5UA"_s, 74).value(53);
    QVERIFY(form->skins().base(14).startsWith(u"14_0"_s));
    form->clickImage(14);
    QCOMPARE(m_messages, QStringList{refusal});
    QVERIFY(form->skins().base(14).startsWith(u"14_0"_s));
    QVERIFY(!form->signatureList()->isEnabled());
}

void FormYUTest::signatureAddsItsLengthAndOne() {
    // Set before load so the window starts with the signature switched on ("14_1").
    shared().gUserFa = u"王小明 0912"_s; // 8 characters
    auto form = load();
    QVERIFY(form->skins().base(14).startsWith(u"14_1"_s));
    form->setMessageText(u"Hello"_s);
    QCOMPARE(form->labelText(5), u"14"_s); // 5 + 8 + 1
    form->clickImage(14);                  // off
    // Switched off, the count falls back to the bare message length, and no dialog is raised.
    QCOMPARE(form->labelText(5), u"5"_s);
    QVERIFY(m_messages.isEmpty());
}

// Rows sit on each edition's boundary: BIG5 moves from one message to two between 70 and 71
// characters and gives three at 135; GB2 moves from one to two between 65 and 66.
void FormYUTest::countsFollowEdition_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("perRecipientTimesOne");
    QTest::newRow("BIG5 70") << u"BIG5"_s << 70 << u"1"_s;
    QTest::newRow("BIG5 71") << u"BIG5"_s << 71 << u"2"_s;
    QTest::newRow("BIG5 135") << u"BIG5"_s << 135 << u"3"_s;
    QTest::newRow("GB2 65") << u"GB2"_s << 65 << u"1"_s;
    QTest::newRow("GB2 66") << u"GB2"_s << 66 << u"2"_s;
}

// Label 5 shows the character count, label 14 the number of recipients and label 15 the total
// messages; with one recipient the total equals the per-recipient count.
void FormYUTest::countsFollowEdition() {
    QFETCH(QString, edition);
    QFETCH(int, length);
    QFETCH(QString, perRecipientTimesOne);
    prepare(edition);
    auto form = load();
    form->setMessageText(QString(length, u'字'));
    QCOMPARE(form->labelText(5), QString::number(length));
    // A fresh list's ticked input row holds no number: nobody to send to yet.
    QTRY_COMPARE(form->labelText(14), u"0"_s);
    QCOMPARE(form->labelText(15), u"0"_s);
    // A number with an empty name is enough to count as a recipient.
    form->appendRecipient(u"0912345678"_s, QString());
    QTRY_COMPARE(form->labelText(14), u"1"_s);
    QTRY_COMPARE(form->labelText(15), perRecipientTimesOne);
}

// On activation, with the message box focused, the picked phrase goes to the end of the text ("ab"
// becomes "ab新年快樂") and the shared phrase is emptied.
void FormYUTest::pickedPhraseIsPastedOnActivation() {
    auto form = load();
    form->setMessageText(u"ab"_s);
    shared().gPickedPhrase = u"新年快樂"_s;
    form->messageBox()->setFocus();
    form->Form_Activate();
    QCOMPARE(form->messageText(), u"ab新年快樂"_s);
    QVERIFY(shared().gPickedPhrase.isEmpty());
    // The clipboard is left empty after the paste.
    QVERIFY(QApplication::clipboard()->text().isEmpty());
}

// Pasting 400 characters leaves the message at the 335 limit, and a key typed at the limit adds
// nothing.
void FormYUTest::pastedTextIsCutToTheLimit() {
    auto form = load();
    auto *box = qobject_cast<QPlainTextEdit *>(form->messageBox());
    QApplication::clipboard()->setText(QString(400, u'x'));
    box->setFocus();
    box->paste();
    QCOMPARE(form->messageText().size(), 335);
    QTest::keyClick(box, Qt::Key_A);
    QCOMPARE(form->messageText().size(), 335);
}

// The option frame appears only while the send button (image 12) is hovered; its hint is entry 3
// of RGGA and its shown image carries the "_U" mark.
void FormYUTest::hoverShowsHintAndOptionFrame() {
    auto form = load();
    const QStringList hints = language::uvag(u"RGGA"_s, 29);
    auto *frame = form->findChild<QWidget *>(u"Frame1"_s);
    QVERIFY(frame->isHidden());
    hover(form->image(12));
    QVERIFY(!frame->isHidden());
    QCOMPARE(form->labelText(12), hints.value(3));
    QVERIFY(form->skins().shown(12).contains(u"_U"_s));
    hover(form->image(10));
    QVERIFY(frame->isHidden());
    // Moving to another button restores the first one's resting image.
    QCOMPARE(form->skins().shown(12), form->skins().base(12));
    // Hovering image 10 puts that button's hint, entry 8, in the hint line.
    QCOMPARE(form->labelText(12), hints.value(8));
}

// Hovering Command3 makes it taller and changes its caption; hovering any other control, here
// image 4, restores both exactly.
void FormYUTest::cannedMessageButtonGrowsOnHover() {
    auto form = load();
    auto *button = form->findChild<QPushButton *>(u"Command3"_s);
    const int restingHeight = button->height();
    const QString restingCaption = button->text();
    hover(button);
    QVERIFY(button->height() > restingHeight);
    QVERIFY(button->text() != restingCaption);
    hover(form->image(4));
    QCOMPARE(button->height(), restingHeight);
    QCOMPARE(button->text(), restingCaption);
}

void FormYUTest::captionsClearOfTheirEdges() {
    // The phrase button's caption and the scrolling notice keep a margin inside their shapes:
    // the button's border, the notice bar's rounded ends.
    auto form = load();
    auto *button = form->findChild<QPushButton *>(u"Command3"_s);
    const int caption = button->fontMetrics().horizontalAdvance(button->text());
    // At least 6 pixels of free width on each side of the caption and 3 pixels above and below the
    // text height.
    QVERIFY2(button->width() - caption >= 2 * 6,
             qPrintable(u"%1 in %2"_s.arg(caption).arg(button->width())));
    QVERIFY2(button->height() - button->fontMetrics().height() >= 2 * 3,
             qPrintable(QString::number(button->height())));
    auto *notice = form->findChild<QLabel *>(u"Label6"_s);
    // The notice label's contents rect is inset by at least 8 pixels at both ends, clear of the
    // rounded bar ends.
    QVERIFY(notice->contentsRect().left() >= 8);
    QVERIFY(notice->width() - notice->contentsRect().right() >= 8);
}

// The date picker is disabled until "scheduled" (image 10) is chosen; a second click on image 10
// keeps it chosen instead of toggling it, and only image 11 switches back.
void FormYUTest::scheduledChosenTwiceStaysScheduled() {
    auto form = load();
    QVERIFY(!form->datePicker()->isEnabled());
    form->clickImage(10);
    form->clickImage(10);
    QCOMPARE(form->skins().base(10), u"10_1_D"_s);
    QCOMPARE(form->skins().base(11), u"11_0_D"_s);
    QVERIFY(form->datePicker()->isEnabled());
    form->clickImage(11);
    QCOMPARE(form->skins().base(10), u"10_0_D"_s);
    QVERIFY(!form->datePicker()->isEnabled());
}

void FormYUTest::garbageBalanceReadsAsZero() {
    // A stored balance that is not a number ("lots") is shown as 0 in label 13.
    SaveRegValue(u"vokaK"_s, u"QWGMK"_s, u"lots"_s);
    auto form = load();
    QCOMPARE(form->labelText(13), u"0"_s);
}

void FormYUTest::messageAndBalanceStoredOnClose() {
    SaveRegValue(u"vokaK"_s, u"QWGMK"_s, u"42"_s);
    {
        auto form = load();
        form->setMessageText(u"  明天\r\n見  "_s);
        form->saveState();
    }
    // Outer spaces are trimmed, while the inner CR LF is kept as typed.
    QCOMPARE(GetRegValue(u"vokaK"_s, u"TEXT2"_s), u"明天\r\n見"_s);
    // Saving leaves the stored balance (42) unchanged.
    QCOMPARE(GetRegValue(u"vokaK"_s, u"QWGMK"_s), u"42"_s);
    auto again = load();
    QCOMPARE(again->messageText(), u"明天\r\n見"_s);
}

// Same boundaries as countsFollowEdition: the box is pink only once the text needs more than one
// message.
void FormYUTest::boxTurnsPinkAboveOneMessage_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("pink");
    QTest::newRow("BIG5 70") << u"BIG5"_s << 70 << false;
    QTest::newRow("BIG5 71") << u"BIG5"_s << 71 << true;
    QTest::newRow("GB2 65") << u"GB2"_s << 65 << false;
    QTest::newRow("GB2 66") << u"GB2"_s << 66 << true;
}

void FormYUTest::boxTurnsPinkAboveOneMessage() {
    QFETCH(QString, edition);
    QFETCH(int, length);
    QFETCH(bool, pink);
    prepare(edition);
    auto form = load();
    auto *box = qobject_cast<QPlainTextEdit *>(form->messageBox());
    form->setMessageText(QString(length, u'a'));
    // A corner of the box well away from the text shows the box's colour.
    const QImage look = box->viewport()->grab().toImage();
    const QColor corner = look.pixelColor(look.width() - 6, look.height() - 6);
    QCOMPARE(corner == QColor(0xFF, 0xC0, 0xFF), pink);
    // Back within one message, the colour goes back too.
    form->setMessageText(u"a"_s);
    const QImage again = box->viewport()->grab().toImage();
    QVERIFY(again.pixelColor(again.width() - 6, again.height() - 6) != QColor(0xFF, 0xC0, 0xFF));
}

void FormYUTest::noticeLineShowsStoredNoticeAndScrolls() {
    // The notice is read from the stored value "WE" at load.
    SaveRegValue(u"vokaK"_s, u"WE"_s, u"本週六系統維護"_s);
    auto form = load();
    const QString first = form->labelText(6);
    QVERIFY2(first.startsWith(u"本週六系統維護"_s), qPrintable(first));
    // The line moves on: its first character goes to the end every tick.
    QTRY_VERIFY(form->labelText(6) != first);
    QVERIFY(!form->labelText(6).startsWith(u"本週六"_s));
    QVERIFY(QString(form->labelText(6) + form->labelText(6)).contains(u"本週六系統維護"_s));
}

// The rows show that nothing due leaves the button dark, a first start with no stored balance
// stays dark even with a message, a balance of 0 or 1 with one message due lights it, and 100 does
// not.
void FormYUTest::topUpButtonLitOnlyWhenSomethingIsDue_data() {
    QTest::addColumn<QString>("storedBalance"); // empty: never stored
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("topUpImage");
    QTest::newRow("first start, nothing typed") << QString() << QString() << u"03_0_D"_s;
    QTest::newRow("first start, message typed") << QString() << u"Hello"_s << u"03_0_D"_s;
    QTest::newRow("balance 0, nothing typed") << u"0"_s << QString() << u"03_0_D"_s;
    QTest::newRow("balance 0, message typed") << u"0"_s << u"Hello"_s << u"03_1_D"_s;
    QTest::newRow("balance 1, one message due") << u"1"_s << u"Hello"_s << u"03_1_D"_s;
    QTest::newRow("balance 100, one message due") << u"100"_s << u"Hello"_s << u"03_0_D"_s;
}

void FormYUTest::topUpButtonLitOnlyWhenSomethingIsDue() {
    QFETCH(QString, storedBalance);
    QFETCH(QString, message);
    QFETCH(QString, topUpImage);
    // An empty column leaves the balance key unwritten, as on a first start.
    if (!storedBalance.isEmpty())
        SaveRegValue(u"vokaK"_s, u"QWGMK"_s, storedBalance);
    auto form = load();
    // One number to send to: the message typed is what makes a send due.
    form->appendRecipient(u"0912345678"_s, QString());
    form->setMessageText(message);
    // QTRY, since the button's image may change only after the counts are recomputed.
    QTRY_COMPARE(form->skins().base(3), topUpImage);
}

void FormYUTest::failureSaysWhatHappenedInTheEditionsLanguage_data() {
    QTest::addColumn<QString>("edition");
    QTest::newRow("BIG5") << u"BIG5"_s;
    QTest::newRow("GB2") << u"GB2"_s;
}

// Against the closed port, the balance button raises one message of two lines: entry 3 of FAIL in
// the edition's language, then a detail line starting with "12029:".
void FormYUTest::failureSaysWhatHappenedInTheEditionsLanguage() {
    QFETCH(QString, edition);
    prepare(edition);
    auto form = load();
    // Cleared so that only messages from the click are counted.
    m_messages.clear();
    // The balance button asks a service that refuses the connection.
    form->clickImage(16);
    QCOMPARE(m_messages.size(), 1);
    const QStringList lines = m_messages.first().split(u'\n');
    QCOMPARE(lines.size(), 2);
    const QString sentence = language::uvag(u"FAIL"_s, 11).value(3);
    QVERIFY(!sentence.isEmpty());
    QCOMPARE(lines.at(0), sentence);
    QVERIFY2(lines.at(1).startsWith(u"12029:"_s), qPrintable(lines.at(1)));
}

// Each row gives a fault injected on the balance page, the FAIL entry expected as the first line
// and the start of the detail line.
void FormYUTest::eachKindOfFailureHasItsSentence_data() {
    QTest::addColumn<QString>("fault"); // of the first page the balance button asks for
    QTest::addColumn<int>("key");       // of section FAIL
    QTest::addColumn<QString>("detail");
    QTest::newRow("server error") << u"500"_s << 9 << u"500:"_s;
    QTest::newRow("connection closed") << u"close"_s << 4 << u"12030:"_s;
}

void FormYUTest::eachKindOfFailureHasItsSentence() {
    QFETCH(QString, fault);
    QFETCH(int, key);
    QFETCH(QString, detail);
    ServiceProcess service;
    ServiceProcess::Options options;
    // A fault is given as "path=kind"; the local service answers that path with it.
    options.faults = {u"/standard/vw11/vw11_NEW.ASP="_s + fault};
    QVERIFY2(service.start(options), qPrintable(service.error()));
    // The host is pointed at the local service before load, since the window is built against
    // whatever host is set when it loads.
    qputenv("VOKA_PUBLIC_HOST", service.address().toUtf8());
    auto form = load();
    m_messages.clear();
    form->clickImage(16);
    QCOMPARE(m_messages.size(), 1);
    const QStringList lines = m_messages.first().split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), language::uvag(u"FAIL"_s, 11).value(key));
    QVERIFY2(lines.at(1).startsWith(detail), qPrintable(lines.at(1)));
}

// In the GB2 edition all 16 skin base names end in "_GB", and the hover mark "_U" comes before
// that suffix.
void FormYUTest::simplifiedEditionLoadsSimplifiedImages() {
    prepare(u"GB2"_s);
    auto form = load();
    for (int n = 1; n <= 16; ++n)
        QVERIFY2(form->skins().base(n).endsWith(u"_GB"_s), qPrintable(form->skins().base(n)));
    form->clickImage(11);
    QCOMPARE(form->skins().shown(11), u"11_1_U_GB"_s);
}

// While hovered, the option frame lies inside the window and covers neither the count labels (4,
// 5, 7, 13, 15, 16) nor the send button.
void FormYUTest::optionFrameLeavesCountsAndSendButtonInSight() {
    auto form = load();
    hover(form->image(12));
    auto *frame = form->findChild<QWidget *>(u"Frame1"_s);
    QVERIFY(frame->isVisible());
    QVERIFY(form->rect().contains(frame->geometry()));
    for (int n : {4, 5, 7, 13, 15, 16}) {
        auto *label = form->findChild<QLabel *>(u"Label%1"_s.arg(n));
        QVERIFY(label && label->isVisible());
        QVERIFY2(!frame->geometry().intersects(label->geometry()),
                 qPrintable(u"Frame1 covers Label%1"_s.arg(n)));
    }
    QVERIFY(!frame->geometry().intersects(form->image(12)->geometry()));
    // The options' captions fit the frame, and nothing beside the send button is drawn over them.
    for (int n = 1; n <= 3; ++n) {
        QRadioButton *option = form->option(n);
        QVERIFY2(option->width() >= option->sizeHint().width(), qPrintable(option->text()));
        for (const QPoint &at :
             {option->rect().topLeft(), option->rect().center(), option->rect().bottomRight()}) {
            // childAt returns the topmost child at a point, so getting the option or one of its
            // children at three corners shows that no sibling is drawn over it.
            QWidget *top = form->childAt(option->mapTo(form.get(), at));
            QVERIFY2(top == option || option->isAncestorOf(top),
                     qPrintable(u"Option%1 is covered by %2"_s.arg(n).arg(top ? top->objectName()
                                                                              : QString())));
        }
    }
}

void FormYUTest::gridShowsItsColumnsWhole() {
    auto form = load();
    // A hundred rows force the vertical scroll bar, which takes width from the viewport that the
    // columns must still fit into.
    for (int i = 0; i < 100; ++i)
        form->appendRecipient(u"0912%1"_s.arg(i, 6, 10, QChar(u'0')), u"王小明"_s);
    QCoreApplication::processEvents();
    QTableView *view = form->grid()->view();
    QTRY_VERIFY(view->verticalScrollBar()->isVisible());
    // 500, 500, 1300 and 1300 twips in the window's own font.
    for (int column = 0; column < 4; ++column)
        QCOMPARE(view->horizontalHeader()->sectionSize(column), column < 2 ? 33 : 87);
    // The four columns (33 + 33 + 87 + 87 = 240 pixels) must fit beside the vertical scroll bar,
    // so the horizontal scroll bar has no range.
    QVERIFY2(view->horizontalHeader()->length() <= view->viewport()->width(),
             qPrintable(u"%1 > %2 (scroll bar %3)"_s.arg(view->horizontalHeader()->length())
                            .arg(view->viewport()->width())
                            .arg(view->verticalScrollBar()->width())));
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
}

void FormYUTest::longHintWrapsInsteadOfBeingCut() {
    auto form = load();
    // The viewport is the part of a QPlainTextEdit that receives mouse moves, so the hover is sent
    // there.
    hover(qobject_cast<QPlainTextEdit *>(form->messageBox())->viewport());
    const QString hint = language::uvag(u"RGGA"_s, 29).value(1);
    QCOMPARE(form->labelText(12), hint);
    auto *line = form->findChild<QLabel *>(u"Label12"_s);
    QVERIFY(line && line->isVisible());
    QVERIFY(line->wordWrap());
    // The label is at least as tall as word wrap needs at its width, and the hint is wider than
    // one line, so it really spans two lines.
    QVERIFY(line->height() >= line->heightForWidth(line->width()));
    QVERIFY(line->fontMetrics().horizontalAdvance(hint) > line->width()); // it needs two lines
    QVERIFY(form->rect().contains(line->geometry()));
}

void FormYUTest::windowsAndBoxesCarryTheProgramsName_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("name");
    QTest::newRow("BIG5") << u"BIG5"_s << u"voka 簡訊發送系統"_s;
    QTest::newRow("GB2") << u"GB2"_s << u"voka 短信发送系统"_s;
}

// The title is checked on the main window, on the profile window (entry 12 of 5UA, trimmed) and on
// a real message box.
void FormYUTest::windowsAndBoxesCarryTheProgramsName() {
    QFETCH(QString, edition);
    QFETCH(QString, name);
    prepare(edition);
    auto form = load();
    QCOMPARE(form->windowTitle(), name);

    form->clickImage(1);
    QVERIFY(form->profileWindow());
    QCOMPARE(form->profileWindow()->windowTitle(),
             language::uvag(u"5UA"_s, 74).value(12).trimmed());
    form->profileWindow()->close();

    // A real message box: the signature refusal.
    dialogs::setHandler({});
    QString title;
    answerModal([&title](QWidget *box) { title = box->windowTitle(); });
    form->clickImage(14);
    QCOMPARE(title, name);
}

void FormYUTest::windowOpensInTheMiddleOfTheScreen() {
    auto form = load();
    const QRect screen = form->screen()->availableGeometry();
    // Within two pixels of the screen's centre, allowing for rounding when the frame is centred.
    QVERIFY((form->frameGeometry().center() - screen.center()).manhattanLength() <= 2);
}

// Each control's RGGA hint key; the option frame and all three options share entry 28.
void FormYUTest::buttonAndOptionHints_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::newRow("select all") << u"Command1"_s << 17;
    QTest::newRow("select none") << u"Command2"_s << 19;
    QTest::newRow("delete selected") << u"Command4"_s << 20;
    QTest::newRow("reverse") << u"Command5"_s << 18;
    QTest::newRow("option frame") << u"Frame1"_s << 28;
    QTest::newRow("option 1") << u"Option1"_s << 28;
    QTest::newRow("option 2") << u"Option2"_s << 28;
    QTest::newRow("option 3") << u"Option3"_s << 28;
}

void FormYUTest::buttonAndOptionHints() {
    QFETCH(QString, control);
    QFETCH(int, key);
    auto form = load();
    const QString hint = language::uvag(u"RGGA"_s, 29).value(key);
    QVERIFY(!hint.isEmpty());
    hover(form->findChild<QWidget *>(control));
    QCOMPARE(form->labelText(12), hint);
}

// Commits are cut to the 335 limit: 330 typed plus 10 committed keeps 5, and 334 plus "\n字" keeps
// nothing, since the break alone already needs two places and 334 + 2 = 336.
void FormYUTest::inputMethodTextIsCutToTheLimit_data() {
    QTest::addColumn<int>("typed");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<int>("length");
    QTest::newRow("330 typed, 10 committed") << 330 << QString(10, u'字') << 335;
    QTest::newRow("330 typed, 5 committed") << 330 << QString(5, u'字') << 335;
    QTest::newRow("335 typed, 1 committed") << 335 << u"字"_s << 335;
    QTest::newRow("nothing typed, 400 committed") << 0 << QString(400, u'字') << 335;
    QTest::newRow("334 typed, a line break committed") << 334 << u"\n字"_s << 334;
}

void FormYUTest::inputMethodTextIsCutToTheLimit() {
    QFETCH(int, typed);
    QFETCH(QString, committed);
    QFETCH(int, length);
    auto form = load();
    auto *box = qobject_cast<QPlainTextEdit *>(form->messageBox());
    form->setMessageText(QString(typed, u'a'));
    box->setFocus();
    // A composition is sent first and then a commit with no composition text, as an input method
    // finishes a word.
    QInputMethodEvent compose(u"zi"_s, {});
    QApplication::sendEvent(box, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(committed);
    QApplication::sendEvent(box, &commit);
    QCOMPARE(form->messageText().size(), length);
    // The committed text goes after the typed letters, which remain at the start.
    QVERIFY(form->messageText().startsWith(QString(typed, u'a')));
}

void FormYUTest::settingTooLongATextSaysSo() {
    auto form = load();
    auto *box = qobject_cast<MessageEdit *>(form->messageBox());
    QVERIFY(box);
    // setWindowsText reports whether the text fits; 336 characters are refused and the previous
    // 335-character text stays.
    QVERIFY(box->setWindowsText(QString(335, u'a')));
    QVERIFY(!box->setWindowsText(QString(336, u'a')));
    QCOMPARE(form->messageText().size(), 335);
    // A line break counts as two.
    QVERIFY(!MessageEdit::fits(QString(334, u'a') + u"\r\nb"_s));
    QVERIFY(MessageEdit::fits(QString(333, u'a') + u"\r\n"_s));
}

// Hovered first, as a user would before clicking; the phrase window must become active with object
// name "ewvv".
void FormYUTest::cannedMessageButtonOpensThePhraseWindowAndComesBack() {
    auto form = load();
    auto *button = form->findChild<QPushButton *>(u"Command3"_s);
    hover(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // The button steps aside while the phrase window is open, and the caret waits in the message.
    QVERIFY(!button->isVisible());
    QCOMPARE(form->focusWidget(), form->messageBox());
    QWidget *phrases = nullptr;
    QTRY_VERIFY((phrases = QApplication::activeWindow()) && phrases != form.get());
    QCOMPARE(phrases->objectName(), u"ewvv"_s);
    // Back in the main window, the button is there again and the hint line ends in its time.
    phrases->close();
    form->activateWindow();
    QTRY_VERIFY(button->isVisible());
    auto *timer = form->findChild<QTimer *>(u"Timer1"_s);
    QVERIFY(timer);
    auto *notice = form->findChild<QLabel *>(u"Label6"_s);
    auto *hint = form->findChild<QLabel *>(u"Label12"_s);
    // A 1 ms interval makes Timer1 tick almost at once, so its effect can be checked here.
    timer->start(1);
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(!hint->isVisible());
}

// Button 15 opens the tools page, whose address ends in the traditional-Chinese anchor for the
// BIG5 edition.
void FormYUTest::addressShownWhenNoBrowserStarts_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("file");
    QTest::newRow("tools page") << 15 << u"/help/TOOL.htm#zh-Hant"_s;
}

void FormYUTest::addressShownWhenNoBrowserStarts() {
    QFETCH(int, button);
    QFETCH(QString, file);
    auto form = load();
    QStringList tried;
    // The opener reports failure, so the window must fall back to showing the address itself.
    browser::setOpener([&tried](const QString &address) {
        tried << address;
        return false;
    });
    QString shown;
    QString selected;
    bool readOnly = false;
    QString explanation;
    answerModal([&](QWidget *box) {
        auto *field = box->findChild<QLineEdit *>(u"address"_s);
        QVERIFY(field);
        shown = field->text();
        selected = field->selectedText();
        readOnly = field->isReadOnly();
        for (QLabel *label : box->findChildren<QLabel *>())
            explanation += label->text();
    });
    form->clickImage(button);
    // Cleared right after the click, while "tried", which the lambda holds by reference, is still
    // alive.
    browser::setOpener({});
    const QString address = ProgramFacts::current().folder + file;
    QCOMPARE(tried, QStringList{address});
    QCOMPARE(shown, address);
    QCOMPARE(selected, address);
    QVERIFY(readOnly);
    // The labels' text together is entry 11 of FAIL, and the address field is read-only with all
    // of its text selected.
    QCOMPARE(explanation, language::uvag(u"FAIL"_s, 11).value(11));
}

// QTEST_MAIN creates the application and runs every slot; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(FormYUTest)
#include "FormYUTest.moc"
