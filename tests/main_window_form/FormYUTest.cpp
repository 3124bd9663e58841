// The main window's own behaviour on the offscreen platform: signature option, counts, paste
// of a picked phrase, hint line, canned-message button, option frame, send-mode toggles and the
// stored state. The service is unreachable here (a closed loopback port), so the window works
// from its stored values alone.

#include "FormYU.h"
#include "Dialogs.h"
#include "LanguageFile.h"
#include "ProgramFacts.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "SharedValues.h"
#include "StartupSequence.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class FormYUTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void signatureRefusedWithoutSignatures();
    void signatureAddsItsLengthAndOne();
    void countsFollowEdition_data();
    void countsFollowEdition();
    void pickedPhraseIsPastedOnActivation();
    void pastedTextIsCutToTheLimit();
    void hoverShowsHintAndOptionFrame();
    void cannedMessageButtonGrowsOnHover();
    void scheduledChosenTwiceStaysScheduled();
    void garbageBalanceReadsAsZero();
    void messageAndBalanceStoredOnClose();

private:
    void prepare(const QString &edition);
    std::unique_ptr<FormYU> load();
    void hover(QWidget *widget);

    std::unique_ptr<QTemporaryDir> m_home;
    QStringList m_messages;
};

void FormYUTest::prepare(const QString &edition) {
    SharedValues &g = shared();
    const bool gb = edition == u"GB2";
    StartupSequence::te1(gb ? 2052 : 1028);
    g.gResSuffix = gb ? u"_GB"_s : QString();
    g.gVW2A = u"K"_s;
    g.gRVG2C = 1;
    g.gYHYC = u"ABCDEFGHIJK9"_s;
    g.gUserName = u"王小明"_s;
    g.gUserAdd = u"台北市"_s;
    g.gExchangeDir = m_home->path() + u"/exchange/"_s;
}

void FormYUTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("VOKA_HOME", m_home->path().toUtf8());
    // A closed port: the probe fails at once and the window carries on.
    qputenv("VOKA_PUBLIC_HOST", "127.0.0.1:1");
    qputenv("VOKA_PRIVATE_HOST", "127.0.0.3:1");
    resetShared();
    language::clearCache();
    ProgramFacts::override({QStringLiteral(VOKA_PROGRAM_DIR), u"voka"_s});
    prepare(u"BIG5"_s);
    m_messages.clear();
    dialogs::setHandler([this](const dialogs::Request &request) {
        m_messages.append(request.text);
        return false;
    });
}

void FormYUTest::cleanup() {
    dialogs::setHandler({});
    m_home.reset();
}

std::unique_ptr<FormYU> FormYUTest::load() {
    auto form = std::make_unique<FormYU>();
    form->Form_Load();
    return form;
}

void FormYUTest::hover(QWidget *widget) {
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), widget->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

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
    shared().gUserFa = u"王小明 0912"_s; // 8 characters
    auto form = load();
    QVERIFY(form->skins().base(14).startsWith(u"14_1"_s));
    form->setMessageText(u"Hello"_s);
    QCOMPARE(form->labelText(5), u"14"_s); // 5 + 8 + 1
    form->clickImage(14);                  // off
    QCOMPARE(form->labelText(5), u"5"_s);
    QVERIFY(m_messages.isEmpty());
}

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

void FormYUTest::countsFollowEdition() {
    QFETCH(QString, edition);
    QFETCH(int, length);
    QFETCH(QString, perRecipientTimesOne);
    prepare(edition);
    auto form = load();
    form->setMessageText(QString(length, u'字'));
    QCOMPARE(form->labelText(5), QString::number(length));
    // A fresh list counts its input row: one recipient.
    QCOMPARE(form->labelText(14), u"1"_s);
    QCOMPARE(form->labelText(15), perRecipientTimesOne);
}

void FormYUTest::pickedPhraseIsPastedOnActivation() {
    auto form = load();
    form->setMessageText(u"ab"_s);
    shared().gPickedPhrase = u"新年快樂"_s;
    form->messageBox()->setFocus();
    form->Form_Activate();
    QCOMPARE(form->messageText(), u"ab新年快樂"_s);
    QVERIFY(shared().gPickedPhrase.isEmpty());
    QVERIFY(QApplication::clipboard()->text().isEmpty());
}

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
    QCOMPARE(form->labelText(12), hints.value(8));
}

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
    QCOMPARE(GetRegValue(u"vokaK"_s, u"TEXT2"_s), u"明天\r\n見"_s);
    QCOMPARE(GetRegValue(u"vokaK"_s, u"QWGMK"_s), u"42"_s);
    auto again = load();
    QCOMPARE(again->messageText(), u"明天\r\n見"_s);
}

QTEST_MAIN(FormYUTest)
#include "FormYUTest.moc"
