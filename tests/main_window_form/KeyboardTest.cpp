// The main window with the keyboard alone, on the offscreen platform with real widgets and real
// message boxes: the Tab order, the focus mark, Space and Enter on every kind of control, the
// shortcuts, the list taking typed numbers after another window closed its editor, and a whole
// send to the service emulator with its result box closed by a key.

#include "Browser.h"
#include "Clock.h"
#include "Dialogs.h"
#include "FormYU.h"
#include "LanguageFile.h"
#include "ProgramFacts.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "ServiceProcess.h"
#include "SharedValues.h"
#include "Skin.h"
#include "StartupSequence.h"
#include "r2yx.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The name a Tab stop is known by in the expected orders below.
QString stopName(QWidget *w) {
    if (!w)
        return u"(none)"_s;
    if (qobject_cast<QTableView *>(w))
        return u"Grid1"_s;
    // An editable combo box and the pickers take the focus in their inner line edit.
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty())
            return p->objectName();
    }
    return QString::fromLatin1(w->metaObject()->className());
}

// Presses Return on whatever message box comes up next, as a user closing it from the keyboard,
// and keeps its text. A box that does not close on the key is closed by hand and reported.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QObject *parent)
        : QObject(parent) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    QStringList texts;
    QStringList stuck;

private:
    void poll() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            m_pressed = nullptr;
            return;
        }
        if (box != m_pressed) {
            m_pressed = box;
            m_tries = 0;
            texts << box->text();
            QWidget *target = QApplication::focusWidget();
            if (!target || target->window() != box)
                target = box;
            QTest::keyClick(target, Qt::Key_Return);
            return;
        }
        if (++m_tries > 100) { // two seconds
            // Hidden rather than closed: a box that refuses keys may refuse a close too.
            stuck << box->text();
            box->hide();
        }
    }
    QTimer m_timer;
    QMessageBox *m_pressed = nullptr;
    int m_tries = 0;
};

// Types text one key at a time into whatever has the focus, as a keyboard does.
void typeKeys(const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), char(c.unicode()));
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void tabVisitsEveryControlInReadingOrder_data();
    void tabVisitsEveryControlInReadingOrder();
    void focusedSkinButtonShowsARingAndLightsUp();
    void focusedMessageBoxShowsTheAmberEdge();
    void spaceAndEnterActAsClicks_data();
    void spaceAndEnterActAsClicks();
    void sendOptionsFollowTheSendButtonsFocus();
    void shortcutsAndTheirToolTips();
    void typedNumbersReachTheListAfterTheBasicDataWindow();
    void escapeInAListCellKeepsTheOldNumber();
    void wholeSendByKeyboard_data();
    void wholeSendByKeyboard();
    void listEditorShowsTheFocus_data();
    void listEditorShowsTheFocus();
    void hintFollowsTheKeyboard_data();
    void hintFollowsTheKeyboard();
    void childWindowsHaveTheirOwnTitles();
    void sideButtonRestsAfterItsWindowCloses();

private:
    void prepare(const QString &edition, bool signature = false);
    std::unique_ptr<FormYU> load();
    QStringList tabCycle(FormYU *form, int limit = 60);

    std::unique_ptr<QTemporaryDir> m_home;
    QStringList m_messages;
    QStringList m_opened;
};

void KeyboardTest::prepare(const QString &edition, bool signature) {
    SharedValues &g = shared();
    const bool gb = edition == u"GB2";
    StartupSequence::te1(gb ? 2052 : 1028);
    g.gResSuffix = gb ? u"_GB"_s : QString();
    g.gVW2A = u"K"_s;
    g.gRVG2C = 1;
    g.gYHYC = u"ABCDEFGHIJK9"_s;
    g.gUserName = u"王小明"_s;
    g.gUserAdd = u"台北市"_s;
    g.gUserFa = signature ? u"小明"_s : QString();
    g.gExchangeDir = m_home->path() + u"/exchange/"_s;
}

void KeyboardTest::init() {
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
    m_opened.clear();
    dialogs::setHandler([this](const dialogs::Request &request) {
        m_messages.append(request.text);
        return false;
    });
    browser::setOpener([this](const QString &address) {
        m_opened << address;
        return true;
    });
}

void KeyboardTest::cleanup() {
    dialogs::setHandler({});
    browser::setOpener({});
    m_home.reset();
}

std::unique_ptr<FormYU> KeyboardTest::load() {
    auto form = std::make_unique<FormYU>();
    form->Form_Load();
    if (!QTest::qWaitFor([&form] { return form->loadFinished(); }))
        qWarning("the main window's load did not end");
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the main window did not become active");
    return form;
}

QStringList KeyboardTest::tabCycle(FormYU *form, int limit) {
    QStringList stops;
    QWidget *first = QApplication::focusWidget();
    stops << stopName(first);
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (now == first || !now || now->window() != form)
            break;
        stops << stopName(now);
    }
    return stops;
}

void KeyboardTest::tabVisitsEveryControlInReadingOrder_data() {
    QTest::addColumn<bool>("signature");
    QTest::addColumn<bool>("scheduled");
    QTest::addColumn<QStringList>("middle"); // the stops between the message and the send button

    QTest::newRow("immediate, no signature")
        << false << false << QStringList{u"Command3"_s, u"Image14"_s, u"Image11"_s, u"Image10"_s};
    QTest::newRow("scheduled, with a signature")
        << true
        << true
        // Tab steps through the pickers' fields (year, month, day; hours, minutes, seconds).
        << QStringList{u"Command3"_s,  u"Image14"_s,   u"Combo1"_s,    u"Image11"_s,
                       u"Image10"_s,   u"DTPicker1"_s, u"DTPicker1"_s, u"DTPicker1"_s,
                       u"DTPicker2"_s, u"DTPicker2"_s, u"DTPicker2"_s};
}

void KeyboardTest::tabVisitsEveryControlInReadingOrder() {
    QFETCH(bool, signature);
    QFETCH(bool, scheduled);
    QFETCH(QStringList, middle);
    prepare(u"BIG5"_s, signature);
    auto form = load();
    if (scheduled)
        form->clickImage(10);
    // The caret waits in the list's number cell; Tab leaves the open editor for the message.
    QCOMPARE(stopName(QApplication::focusWidget()), u"Text1"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->messageBox());

    QStringList expected{u"Text2"_s};
    expected << middle;
    expected << u"Image12"_s << u"Option1"_s; // the checked option of the group
    expected << u"Command1"_s << u"Command2"_s << u"Command5"_s << u"Command4"_s;
    for (int n : {1, 4, 7, 8, 9, 2, 6, 3, 13, 16, 5, 15})
        expected << u"Image%1"_s.arg(n);
    expected << u"Label11"_s << u"Label9"_s << u"Label8"_s << u"Grid1"_s;
    const QStringList forward = tabCycle(form.get());
    QVERIFY2(forward == expected, qPrintable(forward.join(u' ')));

    // Shift+Tab walks exactly the same stops backwards from the message box, the character-set
    // options included although they are hidden until the keyboard reaches them.
    QCOMPARE(QApplication::focusWidget(), form->messageBox());
    expected.append(expected.takeFirst());
    QStringList back{stopName(QApplication::focusWidget())};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(stopName(QApplication::focusWidget()));
    }
    QVERIFY2(back == expected, qPrintable(back.join(u' ')));
}

void KeyboardTest::focusedSkinButtonShowsARingAndLightsUp() {
    auto form = load();
    SkinButton *send = form->image(12);
    SkinButton *balance = form->image(16);
    const QImage before = send->grab().toImage();
    send->setFocus(Qt::TabFocusReason);
    // Lit as under the mouse, its hint shown, and a ring round it.
    QCOMPARE(form->skins().shown(12), skin::hoverName(form->skins().base(12)));
    QCOMPARE(form->labelText(12), language::uvag(u"RGGA"_s, 29).value(3));
    const QImage focused = send->grab().toImage();
    QCOMPARE(focused.size(), before.size());
    // The ring runs along the edge, amber on the middle of the top edge.
    const QPoint edge(focused.width() / 2 * focused.devicePixelRatio(), 1);
    const QColor ring = focused.pixelColor(edge);
    QVERIFY2(ring.red() > 150 && ring.blue() < 150,
             qPrintable(u"no amber ring at the top edge: %1"_s.arg(ring.name())));
    balance->setFocus(Qt::TabFocusReason);
    QCOMPARE(form->skins().shown(12), form->skins().base(12));
    QCOMPARE(form->skins().shown(16), skin::hoverName(form->skins().base(16)));
    const QColor after = send->grab().toImage().pixelColor(edge);
    QVERIFY2(
        !(after.red() > 150 && after.blue() < 150 && after.green() > 100 && after.green() < 200),
        qPrintable(after.name()));
    // Leaving the buttons for a text box puts every button back to rest.
    form->messageBox()->setFocus(Qt::TabFocusReason);
    QCOMPARE(form->skins().shown(16), form->skins().base(16));
}

// The message box marks the keyboard's focus with the skin's amber edge, as the other boxes do,
// and loses it with the focus.
void KeyboardTest::focusedMessageBoxShowsTheAmberEdge() {
    auto form = load();
    QWidget *box = form->messageBox();
    const auto edge = [box] {
        const QImage image = box->grab().toImage();
        return image.pixelColor(0, image.height() / 2);
    };
    const auto amber = [](const QColor &c) {
        return c.red() > 200 && c.green() > 130 && c.green() < 200 && c.blue() < 110;
    };
    form->image(12)->setFocus(Qt::TabFocusReason);
    QVERIFY2(!amber(edge()), qPrintable(edge().name()));
    box->setFocus(Qt::TabFocusReason);
    QVERIFY2(amber(edge()), qPrintable(edge().name()));
    form->image(12)->setFocus(Qt::TabFocusReason);
    QVERIFY2(!amber(edge()), qPrintable(edge().name()));
}

void KeyboardTest::spaceAndEnterActAsClicks_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void KeyboardTest::spaceAndEnterActAsClicks() {
    QFETCH(int, key);
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    auto press = [&](QWidget *w) {
        w->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key(key), modifiers);
    };
    auto form = load();

    // Skin toggles: scheduled, then immediate again.
    press(form->image(10));
    QVERIFY(form->datePicker()->isEnabled());
    QCOMPARE(form->skins().base(10), u"10_1_D"_s);
    press(form->image(11));
    QVERIFY(!form->datePicker()->isEnabled());

    // A skin button with a message: the signature refused without signatures.
    press(form->image(14));
    QCOMPARE(m_messages.size(), 1);

    // A text button under the list: select none.
    form->grid()->model()->append(u"0912000001"_s, QString());
    press(form->findChild<QPushButton *>(u"Command2"_s));
    QCOMPARE(form->grid()->model()->text(0, RecipientModel::ColMark), QString());

    // A character-set option.
    form->image(12)->setFocus(Qt::TabFocusReason);
    press(form->option(3));
    QVERIFY(form->option(3)->isChecked());

    // The help link.
    press(form->findChild<QLabel *>(u"Label11"_s));
    QCOMPARE(m_opened.size(), 1);
    QVERIFY2(m_opened.first().endsWith(u"/help/HELP.htm#zh-Hant"_s), qPrintable(m_opened.first()));
}

void KeyboardTest::sendOptionsFollowTheSendButtonsFocus() {
    auto form = load();
    auto *frame = form->findChild<QWidget *>(u"Frame1"_s);
    QVERIFY(!frame->isVisible());
    form->image(12)->setFocus(Qt::TabFocusReason);
    QVERIFY(frame->isVisible());
    QTest::keyClick(form->image(12), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->option(1));
    QVERIFY(frame->isVisible());
    // Arrow keys move within the group and choose.
    QTest::keyClick(form->option(1), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), form->option(2));
    QTest::keyClick(form->option(2), Qt::Key_Return);
    QVERIFY(form->option(2)->isChecked());
    QTest::keyClick(form->option(2), Qt::Key_Tab);
    QCOMPARE(stopName(QApplication::focusWidget()), u"Command1"_s);
    QVERIFY(!frame->isVisible());
    // Back again: Shift+Tab brings the options up on the chosen one, then the send button; the
    // options go once the keyboard leaves both.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form->option(2));
    QVERIFY(frame->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form->image(12));
    QVERIFY(frame->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(stopName(QApplication::focusWidget()), u"Image10"_s);
    QVERIFY(!frame->isVisible());
}

void KeyboardTest::shortcutsAndTheirToolTips() {
    SaveRegValue(profileKeyWord(), u"QWGMK"_s, u"100"_s);
    auto form = load();
    RecipientGrid *grid = form->grid();
    QTest::keyClicks(grid->editor(), u"0912345678"_s);

    // Ctrl+N: a new recipient row under the number just typed.
    QTest::keyClick(grid->editor(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(grid->model()->lastRow(), 1);
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(QApplication::focusWidget(), grid->editor());

    // Ctrl+M: the message; Ctrl+L: back to the list.
    QTest::keyClick(grid->editor(), Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), form->messageBox());
    QTest::keyClick(form->messageBox(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(stopName(QApplication::focusWidget()), u"Grid1"_s);
    typeKeys(u"0922"_s);
    QCOMPARE(grid->model()->text(1, RecipientModel::ColNumber), u"0922"_s);

    // F1: the help page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_opened.first().endsWith(u"/help/HELP.htm#zh-Hant"_s));

    // Ctrl+Enter from the message box: the send (refused here: no text).
    m_messages.clear();
    QTest::keyClick(form->messageBox(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(m_messages, QStringList{language::uvag(u"5UA"_s, 74).value(44)});
    QCOMPARE(qobject_cast<QPlainTextEdit *>(form->messageBox())->toPlainText(), QString());

    // Each shortcut is named in the tool tip of what it reaches.
    QVERIFY(form->image(12)->toolTip().contains(u"Ctrl+Enter"_s));
    QVERIFY(grid->view()->toolTip().contains(u"Ctrl+L"_s));
    QVERIFY(grid->view()->toolTip().contains(u"Ctrl+N"_s));
    QVERIFY(form->messageBox()->toolTip().contains(u"Ctrl+M"_s));
    QVERIFY(form->findChild<QLabel *>(u"Label11"_s)->toolTip().contains(u"F1"_s));
}

void KeyboardTest::listEditorShowsTheFocus_data() {
    QTest::addColumn<QString>("how"); // how the editor came to the input row
    QTest::newRow("at start-up") << u"start"_s;
    QTest::newRow("Enter on a name") << u"Enter"_s;
    QTest::newRow("Ctrl+N from the message") << u"Ctrl+N"_s;
}

void KeyboardTest::listEditorShowsTheFocus() {
    // Where typing goes shows as the amber edge, also over an empty cell.
    QFETCH(QString, how);
    auto form = load();
    RecipientGrid *grid = form->grid();
    if (how == u"Enter") {
        typeKeys(u"0912345678"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeKeys(u"Amy"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(grid->currentRow(), 1);
    } else if (how == u"Ctrl+N") {
        form->messageBox()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->messageBox(), Qt::Key_N, Qt::ControlModifier);
    }
    QCOMPARE(QApplication::focusWidget(), grid->editor());
    QCOMPARE(grid->currentColumn(), int(RecipientModel::ColNumber));
    QCOMPARE(grid->editor()->text(), QString());
    const QImage shown = grid->editor()->grab().toImage();
    const QColor top = shown.pixelColor(shown.width() / 2, 0);
    QCOMPARE(top, QColor(0xF4, 0xA7, 0x3B));
}

void KeyboardTest::hintFollowsTheKeyboard_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("key");
    QTest::newRow("select all") << u"Command1"_s << u"RGGA"_s << 17;
    QTest::newRow("select none") << u"Command2"_s << u"RGGA"_s << 19;
    QTest::newRow("reverse") << u"Command5"_s << u"RGGA"_s << 18;
    QTest::newRow("delete") << u"Command4"_s << u"RGGA"_s << 20;
    QTest::newRow("help link") << u"Label11"_s << u"5UA"_s << 39;
    QTest::newRow("exit link") << u"Label8"_s << u"5UA"_s << 40;
    QTest::newRow("about link") << u"Label9"_s << QString() << 0;
}

void KeyboardTest::hintFollowsTheKeyboard() {
    // Tab onto each list button and bottom link puts its own hint in the hint line, in place of
    // the previous control's.
    QFETCH(QString, control);
    QFETCH(QString, section);
    QFETCH(int, key);
    auto form = load();
    form->image(12)->setFocus(Qt::TabFocusReason);
    const QString sendHint = form->labelText(12);
    QVERIFY(!sendHint.isEmpty());
    for (int i = 0; i < 60 && stopName(QApplication::focusWidget()) != control; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(stopName(QApplication::focusWidget()), control);
    QVERIFY(form->labelShown(12));
    const QString hint = form->labelText(12);
    QVERIFY2(hint != sendHint && !hint.isEmpty(), qPrintable(hint));
    if (!section.isEmpty()) {
        const QString expected =
            language::uvag(section, section == u"RGGA" ? 29 : 74).value(key).trimmed();
        QVERIFY2(hint.contains(expected), qPrintable(hint + u" / "_s + expected));
    } else {
        QVERIFY2(hint.contains(u"關於"_s), qPrintable(hint));
    }
}

void KeyboardTest::childWindowsHaveTheirOwnTitles() {
    // Each window opened from the main window has a title of its own, so the window list and
    // Alt+Tab tell them apart.
    auto form = load();
    QStringList titles{form->windowTitle()};
    for (int number : {1, 4, 7, 8, 9}) {
        form->clickImage(number);
        QWidget *opened = QApplication::activeWindow();
        QTRY_VERIFY((opened = QApplication::activeWindow()) && opened != form.get());
        const QString title = opened->windowTitle();
        QVERIFY2(!title.isEmpty() && !titles.contains(title),
                 qPrintable(u"%1: %2"_s.arg(number).arg(title)));
        titles << title;
        opened->close();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
}

void KeyboardTest::sideButtonRestsAfterItsWindowCloses() {
    // The mouse lights a side button and clicks it; it leaves over the window that opens. Back
    // in the main window the button rests again.
    auto form = load();
    SkinButton *import = form->image(8);
    QTest::mouseMove(import, import->rect().center());
    QCOMPARE(form->skins().shown(8), skin::hoverName(form->skins().base(8)));
    QTest::mouseClick(import, Qt::LeftButton);
    QWidget *opened = nullptr;
    QTRY_VERIFY((opened = QApplication::activeWindow()) && opened != form.get());
    QTest::keyClick(opened, Qt::Key_Escape);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(form->skins().shown(8), form->skins().base(8));
}

void KeyboardTest::typedNumbersReachTheListAfterTheBasicDataWindow() {
    // A first run: no basic data, so the basic data window opens over the main window and the
    // list's editor closes. Escape closes that window; the number typed next is kept.
    shared().gUserName.clear();
    shared().gUserAdd.clear();
    auto form = std::make_unique<FormYU>();
    form->Form_Load();
    // It opens once the main window has been painted, as the load ends.
    QVERIFY(QTest::qWaitFor([&form] { return form->loadFinished(); }));
    QPointer<r2yx> profile = form->profileWindow();
    QVERIFY(profile);
    QVERIFY(QTest::qWaitForWindowActive(profile));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!profile);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && focus->window() == form.get() && focus->isVisible());
    typeKeys(u"0912345678"_s);
    QCOMPARE(form->recipients()->text(0, RecipientModel::ColNumber), u"0912345678"_s);
    QCOMPARE(QApplication::focusWidget(), form->grid()->editor());
}

void KeyboardTest::escapeInAListCellKeepsTheOldNumber() {
    const auto form = load();
    RecipientModel *list = form->recipients();
    typeKeys(u"0911"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    typeKeys(u"0922"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), form->grid()->editor());
    typeKeys(u"0999"_s);
    QCOMPARE(list->text(0, RecipientModel::ColNumber), u"0999"_s);

    // Escape while a cell is being edited: the number typed over is back, the row stays ticked.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(list->text(0, RecipientModel::ColNumber), u"0911"_s);
    QCOMPARE(list->text(0, RecipientModel::ColMark), u"V"_s);
    QVERIFY(!form->grid()->editor()->isVisible());
    QCOMPARE(QApplication::focusWidget(), form->grid()->view());
    // Escape with no cell being edited ticks and unticks the row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(list->text(0, RecipientModel::ColMark), QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(list->text(0, RecipientModel::ColMark), u"V"_s);
    QCOMPARE(list->text(1, RecipientModel::ColNumber), u"0922"_s);
    QVERIFY(m_messages.isEmpty());
}

void KeyboardTest::wholeSendByKeyboard_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("ctrlEnter"); // else Tab to the send button and Enter
    QTest::newRow("BIG5, Tab and Enter") << u"BIG5"_s << false;
    QTest::newRow("GB2, Ctrl+Enter") << u"GB2"_s << true;
}

void KeyboardTest::wholeSendByKeyboard() {
    QFETCH(QString, edition);
    QFETCH(bool, ctrlEnter);
    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));
    qputenv("VOKA_PUBLIC_HOST", service.address().toUtf8());
    prepare(edition);
    SaveRegValue(profileKeyWord(), u"QWGMK"_s, u"100"_s);
    // Midday, so no night-time question comes before the send.
    clock_::set([] { return QDateTime(QDate::currentDate(), QTime(12, 0)); });
    // Real message boxes, closed by a key.
    dialogs::setHandler({});
    auto *answerer = new BoxAnswerer(this);

    auto form = load();
    QCOMPARE(QApplication::focusWidget(), form->grid()->editor());
    typeKeys(u"0912345678"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // to the name cell
    typeKeys(u"Amy"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->messageBox());
    typeKeys(u"Hello %%%"_s);

    if (ctrlEnter) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    } else {
        for (int i = 0; i < 10 && QApplication::focusWidget() != form->image(12); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->image(12));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QTRY_COMPARE(answerer->texts.size(), 1);
    QVERIFY2(answerer->stuck.isEmpty(), "the result box did not close on Return");
    // The result box: "sent", then how many went out.
    QVERIFY2(answerer->texts.first().startsWith(language::uvag(u"5UA"_s, 74).value(69)),
             qPrintable(answerer->texts.first()));

    QList<QByteArray> sends;
    for (const QByteArray &target : service.targets()) {
        if (target.toUpper().startsWith("/STANDARD/SMS.ASP?"))
            sends << target;
    }
    QCOMPARE(sends.size(), 1);
    QVERIFY2(sends.first().contains("0912345678"), sends.first().constData());
    // The sent row left the list; the caret is back in the message box for the next one.
    QCOMPARE(form->recipients()->text(0, RecipientModel::ColNumber), QString());
    QTRY_COMPARE(form->focusWidget(), form->messageBox());
    delete answerer;
    clock_::set({});
}

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
