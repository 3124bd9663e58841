// The main window's controls: how they are made, placed and tied to their texts and hints.

#include "FormYU.h"

#include "CalendarKeys.h"
#include "FontWarmUp.h"
#include "LanguageFile.h"
#include "MainLayout.h"
#include "MainWindowTexts.h"
#include "MessageEdit.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "SharedValues.h"
#include "Text.h"
#include "r2yx.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using mainwindow::editionText;
using mainwindow::messageBoxStyle;
using mainwindow::withShortcut;
using text::trimBlanks;

namespace {

QLabel *makeLabel(QWidget *parent, const QRect &where, const QString &style = {}) {
    auto *label = new QLabel(parent);
    label->setGeometry(where);
    label->setMouseTracking(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

} // namespace

// Order matters here: the fonts are awaited before the window font is set, Grid1 must exist before
// the list buttons are wired to it, all controls and labels must exist before the tab order and
// the hint handling use them, and the timers come last. Widgets made later stack above earlier
// siblings, so the labels made after Frame1 would cover it without the raise below.
void FormYU::createControls() {
    fontwarmup::wait();
    // The GB2 edition gets the Simplified Chinese face; any other edition value falls to the
    // Traditional one.
    const QString family =
        shared().gEdition == u"GB2" ? u"Noto Sans CJK SC"_s : u"Noto Sans CJK TC"_s;
    QFont base(family);
    // A pixel size keeps the text the same size as the fixed pixel layout in MainLayout, whatever
    // the point-to-pixel conversion is.
    base.setPixelSize(12);
    setFont(base);

    createSkinButtons();
    createMessageBox();
    createListButtons();
    createSendOptions();
    createLabels();
    // The options pop up over the controls beside the send button.
    Frame1->raise();
    setTabOrders();
    createShortcuts();
    // The application-wide signal reports every focus move, including moves into and out of the
    // options frame, which onFocusChanged needs to show or hide Frame1.
    connect(qApp, &QApplication::focusChanged, this, &FormYU::onFocusChanged);
    createTimers();
}

// Neither timer is started here. Timer1 repeats every 20 seconds once showHint starts it and hands
// the strip back to the notice. Timer2 runs Timer2_Timer every 100 ms whenever it is started
// elsewhere.
void FormYU::createTimers() {
    Timer1.setObjectName(u"Timer1"_s);
    Timer1.setParent(this);
    Timer1.setInterval(20000);
    connect(&Timer1, &QTimer::timeout, this, &FormYU::Timer1_Timer);
    Timer2.setObjectName(u"Timer2"_s);
    Timer2.setParent(this);
    Timer2.setInterval(100);
    connect(&Timer2, &QTimer::timeout, this, &FormYU::Timer2_Timer);
}

void FormYU::createSkinButtons() {
    // Buttons are numbered 1 to 16 and kept under that number, so index 0 is never used. Each
    // lambda captures its own n, so one handler serves all sixteen and still knows which button
    // spoke.
    for (int n = 1; n <= 16; ++n) {
        auto *button = new SkinButton(this);
        button->setObjectName(u"Image"_s + QString::number(n));
        m_images.insert(n, button);
        m_skins.add(n, button);
        connect(button, &SkinButton::hovered, this, [this, n] { onSkinHover(n); });
        connect(button, &SkinButton::clicked, this, [this, n] { clickImage(n); });
        // The keyboard's focus lights a button and shows its hint, as the mouse over it does.
        connect(button, &SkinButton::focused, this, [this, n] { onSkinHover(n); });
    }
}

void FormYU::createMessageBox() {
    // On every text change RNYG runs before TGRSB, the same pair and order Combo1 uses.
    Text2 = new MessageEdit(this);
    Text2->setObjectName(u"Text2"_s);
    Text2->setStyleSheet(messageBoxStyle(false));
    connect(Text2, &QPlainTextEdit::textChanged, this, [this] {
        RNYG();
        TGRSB();
    });
    connect(Text2, &MessageEdit::hovered, this, [this] {
        m_skins.CIMAG();
        setCommand3Grown(false);
        Frame1->hide();
        showHint(h(1));
    });

    // Every kind of model change, including edits, inserted or removed rows and a reset, funnels
    // into the one recountSoon slot.
    Grid1 = new RecipientGrid(this);
    Grid1->setObjectName(u"Grid1"_s);
    connect(Grid1, &RecipientGrid::recipientCountChanged, this, &FormYU::onRecipientCount);
    RecipientModel *rows = Grid1->model();
    connect(rows, &QAbstractItemModel::dataChanged, this, &FormYU::recountSoon);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &FormYU::recountSoon);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &FormYU::recountSoon);
    connect(rows, &QAbstractItemModel::modelReset, this, &FormYU::recountSoon);
    connect(Grid1, &RecipientGrid::hovered, this,
            [this](bool overEditor) { showHint(overEditor ? h(29) : h(14)); });
}

void FormYU::createListButtons() {
    // The event filter routes the buttons' mouse-move, enter and key events to eventFilter, which
    // shows their hints and grows Command3.
    auto makeButton = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMouseTracking(true);
        b->installEventFilter(this);
        // Reached by Tab, pressed by Space or Enter; a click leaves the focus where it was.
        b->setFocusPolicy(Qt::TabFocus);
        // QPushButton acts on Return or Enter only when it is auto-default or default, so without
        // this only Space would press a focused button.
        b->setAutoDefault(true);
        return b;
    };
    Command1 = makeButton("Command1");
    Command2 = makeButton("Command2");
    Command3 = makeButton("Command3");
    // The phrase button in the skin's colours, like the pane it sits on, its caption clear of
    // its edges; amber under the mouse and with the keyboard's focus.
    Command3->setStyleSheet(
        u"QPushButton#Command3 { color: #23384d; border: 1px solid #9db6c1; border-radius: 5px;"
        " padding: 1px 5px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #ffffff, stop:1 #e3edf2); }"
        " QPushButton#Command3:hover { border-color: #f4a73b; background: #fff6e6; }"
        " QPushButton#Command3:focus { border: 2px solid #f4a73b; }"
        " QPushButton#Command3:pressed { background: #f9e2bd; }"_s);
    Command4 = makeButton("Command4");
    Command5 = makeButton("Command5");
    // Select-all, select-none and reverse go straight to the grid. Command3 goes through
    // Command3_Click.
    connect(Command1, &QPushButton::clicked, Grid1, &RecipientGrid::selectAll);
    connect(Command2, &QPushButton::clicked, Grid1, &RecipientGrid::selectNone);
    connect(Command5, &QPushButton::clicked, Grid1, &RecipientGrid::reverseSelection);
    connect(Command4, &QPushButton::clicked, this, [this] {
        // The override cursor stack must stay balanced: each set here is undone by the restore
        // after the deletion.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Grid1->deleteSelected();
        QApplication::restoreOverrideCursor();
    });
    connect(Command3, &QPushButton::clicked, this, &FormYU::Command3_Click);
}

void FormYU::createSendOptions() {
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(u"Combo1"_s);
    // Because the box is editable, currentTextChanged fires on each keystroke, not only on a
    // choice from the list.
    Combo1->setEditable(true);
    connect(Combo1, &QComboBox::currentTextChanged, this, [this] {
        RNYG();
        TGRSB();
    });

    Frame1 = new QFrame(this);
    Frame1->setObjectName(u"Frame1"_s);
    Frame1->setStyleSheet(u"QFrame#Frame1 { background: #fdfcf7; border: 1px solid #c9a55a; "
                          "border-radius: 6px; }"_s);
    Frame1->setMouseTracking(true);
    // The frame and its three options all report to eventFilter, which finds their shared hint in
    // m_hints and lets Enter check an option.
    Frame1->installEventFilter(this);
    auto *frameLayout = new QVBoxLayout(Frame1);
    frameLayout->setContentsMargins(8, 4, 8, 4);
    frameLayout->setSpacing(1);
    Option1 = new QRadioButton(Frame1);
    Option2 = new QRadioButton(Frame1);
    Option3 = new QRadioButton(Frame1);
    for (QRadioButton *o : {Option1, Option2, Option3}) {
        o->setMouseTracking(true);
        o->installEventFilter(this);
        frameLayout->addWidget(o);
    }
    Option1->setObjectName(u"Option1"_s);
    Option2->setObjectName(u"Option2"_s);
    Option3->setObjectName(u"Option3"_s);
    // The three options share Frame1 as parent and are auto-exclusive, so checking Option1 at
    // start means exactly one is checked.
    Option1->setChecked(true);
    // The frame starts hidden. onSkinHover(12) and focus on the send button or an option bring it
    // up.
    Frame1->hide();

    DTPicker1 = new QDateEdit(this);
    DTPicker1->setObjectName(u"DTPicker1"_s);
    DTPicker1->setCalendarPopup(true);
    calendar::addKeys(DTPicker1);
    // Four-digit year and a 24-hour clock with seconds.
    DTPicker1->setDisplayFormat(u"yyyy/MM/dd"_s);
    DTPicker2 = new QTimeEdit(this);
    DTPicker2->setObjectName(u"DTPicker2"_s);
    DTPicker2->setDisplayFormat(u"HH:mm:ss"_s);
    for (QWidget *w : {static_cast<QWidget *>(DTPicker1), static_cast<QWidget *>(DTPicker2)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

void FormYU::createLabels() {
    const QString plain = u"color: #23384d;"_s;
    const QString value = u"color: #0b5c8a; font-weight: bold;"_s;
    // The links take the keyboard focus; the skin's amber marks the one that has it.
    const QString link = u"QLabel { color: #ffffff; text-decoration: underline; "
                         "border: 1px solid transparent; border-radius: 3px; } "
                         "QLabel:focus { border-color: #f4a73b; }"_s;
    // Labels are keyed by number. Numbers 10 and 18 are never made, and labelText and labelShown
    // use value() so those numbers read as empty and hidden.
    m_labels.insert(1, makeLabel(this, MainLayout::label1Serial, u"color: #e8f1f7;"_s));
    m_labels.insert(2, makeLabel(this, MainLayout::label2Version, u"color: #e8f1f7;"_s));
    m_labels.insert(3, makeLabel(this, MainLayout::label3Account, u"color: #e8f1f7;"_s));
    m_labels.insert(4, makeLabel(this, MainLayout::label4NeededCaption, plain));
    m_labels.insert(5, makeLabel(this, MainLayout::label5Chars, value));
    // The notice scrolls inside the bar's straight part, clear of its rounded ends.
    m_labels.insert(6, makeLabel(this, MainLayout::noticeStrip,
                                 u"QLabel { color: #5a3d00; padding: 0px 10px; }"_s));
    m_labels.insert(7, makeLabel(this, MainLayout::label7BalanceCaption, plain));
    m_labels.insert(8, makeLabel(this, MainLayout::label8Exit, link));
    m_labels.insert(9, makeLabel(this, MainLayout::label9About, link));
    m_labels.insert(11, makeLabel(this, MainLayout::label11Help, link));
    m_labels.insert(12, makeLabel(this, MainLayout::noticeStrip, u"color: #0b5c8a;"_s));
    m_labels.insert(13, makeLabel(this, MainLayout::label13Balance, value));
    m_labels.insert(14, makeLabel(this, MainLayout::label14RecipientCount, value));
    m_labels.insert(15, makeLabel(this, MainLayout::label15Needed, value));
    m_labels.insert(16, makeLabel(this, MainLayout::label16CharsCaption, plain));
    // Label 17 has no geometry and no style, and it is hidden below.
    m_labels.insert(17, makeLabel(this, QRect()));
    m_labels.insert(19, makeLabel(this, MainLayout::label19VersionCaption, u"color: #e8f1f7;"_s));
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it)
        it.value()->setObjectName(u"Label"_s + QString::number(it.key()));
    m_labels[14]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labels[8]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A hint longer than the strip wraps at word and character boundaries and the label grows
    // downwards over what lies below, on a background of its own.
    m_labels[12]->setWordWrap(true);
    m_labels[12]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labels[12]->setStyleSheet(u"QLabel { color: #0b5c8a; background: #f7fafb; "
                                "border-radius: 6px; padding: 0px 6px; }"_s);
    m_labels[12]->hide();
    m_labels[17]->hide();
    // These labels report to eventFilter: 5 and 16 show a hint on hover, and a release or a plain
    // Space or Enter on any of them goes to clickLabel.
    for (int n : {5, 6, 8, 9, 11, 16})
        m_labels[n]->installEventFilter(this);
    // Tab focus on the three links lets the QLabel:focus border in their style appear and lets
    // Space or Enter open them through eventFilter.
    for (int n : {8, 9, 11}) {
        m_labels[n]->setCursor(Qt::PointingHandCursor);
        m_labels[n]->setFocusPolicy(Qt::TabFocus);
    }
}

void FormYU::setTabOrders() {
    // Reading order: the list, the message and what goes with it, the send options, the send
    // button and its character-set options; then the list's buttons, the side column, the
    // bottom row and the header links.
    QList<QWidget *> order{Grid1->view(), Grid1->editor()};
    // The options follow the send button, m_images[12], directly in the chain, which is what
    // focusNextPrevChild relies on when it shows them.
    order << Text2 << Command3 << m_images[14] << Combo1 << m_images[11] << m_images[10]
          << DTPicker1 << DTPicker2 << m_images[12] << Option1 << Option2 << Option3 << Command1
          << Command2 << Command5 << Command4;
    for (int n : {1, 4, 7, 8, 9, 2, 6, 3, 13, 16, 5, 15})
        order.append(m_images[n]);
    for (int n : {11, 9, 8})
        order.append(m_labels[n]);
    // Each neighbouring pair is linked once, so n widgets take n - 1 calls and the chain runs in
    // list order.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

bool FormYU::focusNextPrevChild(bool next) {
    // The options are hidden until the keyboard reaches the send button, and Tab passes hidden
    // controls by. Going forward the send button brings them up; going back the control after
    // them must, when the stop before it is one of them.
    bool shownHere = false;
    // Only a backward move with the options hidden needs help; a forward move reaches the send
    // button first, and its focus brings the frame up.
    if (!next && !Frame1->isVisible()) {
        // This walks back to the nearest control that takes Tab focus and stops if the walk comes
        // round to the current widget. For example, from Command1 the stop before it is Option3.
        QWidget *before = focusWidget() ? focusWidget()->previousInFocusChain() : nullptr;
        while (before && before != focusWidget() && !(before->focusPolicy() & Qt::TabFocus))
            before = before->previousInFocusChain();
        if (before && Frame1->isAncestorOf(before)) {
            // Shown before the base class moves, so the hidden-widget skip does not pass Option3
            // by.
            Frame1->show();
            shownHere = true;
        }
    }
    const bool moved = SkinnedWindow::focusNextPrevChild(next);
    QWidget *now = focusWidget();
    // If the move landed anywhere but the send button or an option, the frame shown here goes away
    // again.
    if (shownHere && !(now && (now == m_images[12] || Frame1->isAncestorOf(now))))
        Frame1->hide();
    return moved;
}

void FormYU::createShortcuts() {
    // WindowShortcut makes each key work wherever the focus is inside this window. action may be a
    // member function or a lambda.
    auto add = [this](const QKeySequence &keys, auto action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
        return shortcut;
    };
    // Return and Enter are both bound so that both the main and the keypad key send. The
    // "Ctrl+Enter" text in the send button's tool tip must follow these bindings.
    add(QKeySequence(Qt::CTRL | Qt::Key_Return), &FormYU::Image12_Click);
    add(QKeySequence(Qt::CTRL | Qt::Key_Enter), &FormYU::Image12_Click);
    add(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { Grid1->newRow(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { Grid1->takeFocus(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_M), [this] { Text2->setFocus(Qt::ShortcutFocusReason); });
    add(QKeySequence(Qt::Key_F1), &FormYU::openHelp);
}

void FormYU::onFocusChanged(QWidget *old, QWidget *now) {
    auto withSend = [this](QWidget *w) {
        return w && (w == m_images[12] || Frame1->isAncestorOf(w));
    };
    // The character-set options stay up while the keyboard is on the send button or on them.
    if (withSend(now))
        Frame1->show();
    else if (withSend(old))
        Frame1->hide();
    auto isSkinButton = [this](QWidget *w) {
        return w && w->parentWidget() == this && qobject_cast<SkinButton *>(w);
    };
    // Focus moving from one skin button to another keeps the lit state. Only leaving them for some
    // other widget runs CIMAG, the same call made when the mouse reaches the background.
    if (isSkinButton(old) && !isSkinButton(now))
        m_skins.CIMAG();
}

void FormYU::placeControls() {
    using namespace MainLayout;
    // The empty first entry lets the button number index the array directly.
    const QRect images[] = {{},      image1,  image2,  image3,  image4,  image5,
                            image6,  image7,  image8,  image9,  image10, image11,
                            image12, image13, image14, image15, image16};
    for (int n = 1; n <= 16; ++n) {
        m_images[n]->move(images[n].topLeft());
        m_images[n]->resize(images[n].size());
    }
    Text2->setGeometry(text2);
    Grid1->setGeometry(grid1);
    Command1->setGeometry(command1SelectAll);
    Command2->setGeometry(command2SelectNone);
    Command4->setGeometry(command4DeleteSelected);
    Command5->setGeometry(command5Reverse);
    // Command3 is placed at its resting size; setCommand3Grown swaps it with the grown rectangle
    // later.
    Command3->setGeometry(command3Rest);
    Combo1->setGeometry(combo1);
    Frame1->setGeometry(frame1);
    DTPicker1->setGeometry(dtPicker1);
    DTPicker2->setGeometry(dtPicker2);
}
// All captions and tool tips are set from one table read here, so calling it again after a
// language change relabels everything. The shortcut names passed to withShortcut must match the
// keys bound in createShortcuts.
void FormYU::uvag() {
    m_t = language::uvag(u"5UA"_s, 74);
    m_labels[19]->setText(t(1));
    m_labels[7]->setText(t(2));
    m_labels[4]->setText(t(3));
    Command1->setText(t(4));
    Command2->setText(t(5));
    Command5->setText(t(6));
    Command4->setText(t(7));
    m_labels[16]->setText(t(8));
    Grid1->model()->setHeaders(t(9), t(10), t(11));
    Grid1->setTexts(t(41), t(61));
    m_images[1]->setToolTip(t(12));
    m_images[3]->setToolTip(t(13));
    m_images[4]->setToolTip(t(14));
    m_images[5]->setToolTip(t(15));
    m_images[2]->setToolTip(t(16));
    m_images[6]->setToolTip(t(17));
    m_labels[2]->setToolTip(t(18));
    m_labels[19]->setToolTip(t(18));
    m_labels[3]->setToolTip(t(19));
    m_labels[1]->setToolTip(t(20));
    m_images[7]->setToolTip(t(21));
    m_images[8]->setToolTip(t(22));
    m_images[9]->setToolTip(t(23));
    m_images[15]->setToolTip(t(24));
    Command3->setToolTip(t(25));
    m_labels[6]->setText(t(27));
    m_labels[6]->setToolTip(t(28));
    Text2->setToolTip(t(29));
    m_images[14]->setToolTip(t(33));
    m_images[11]->setToolTip(t(34));
    m_images[10]->setToolTip(t(35));
    m_images[13]->setToolTip(t(37));
    m_images[12]->setToolTip(withShortcut(t(38), u"Ctrl+Enter"_s));
    m_labels[11]->setToolTip(withShortcut(t(39), u"F1"_s));
    m_labels[8]->setToolTip(t(40));
    m_images[16]->setToolTip(t(54));
    Command3->setText(t(60));
    m_labels[5]->setToolTip(t(70));
    m_labels[13]->setToolTip(t(71));
    m_labels[15]->setToolTip(t(72));
    // The grid's tool tip is two lines: the trimmed caption with Ctrl+L, then the edition's
    // new-row wording with Ctrl+N.
    Grid1->view()->setToolTip(withShortcut(trimBlanks(t(26)), u"Ctrl+L"_s) + u'\n' +
                              editionText(u"新增收訊人（Ctrl+N）"_s, u"新增收信人（Ctrl+N）"_s));
    m_labels[8]->setText(editionText(u"離開本系統"_s, u"退出本系统"_s));
    m_labels[9]->setText(editionText(u"關於"_s, u"关于"_s));
    m_labels[11]->setText(editionText(u"使用說明"_s, u"使用说明"_s));
}

// m_hints is keyed by widget pointers and reads m_labels, so this must run after createControls.
// For labels 5 and 16 the mouse case is taken by earlier branches in eventFilter, and the table
// serves only the focus case.
void FormYU::uvaga() {
    m_h = language::uvag(u"RGGA"_s, 29);
    m_fail = language::uvag(u"FAIL"_s, failureKeys);
    // The hint table needs the texts of both sections, so it is built once both are read.
    m_hints = {{Command1, h(17)},
               {Command2, h(19)},
               {Command3, h(4)},
               {Command4, h(20)},
               {Command5, h(18)},
               {Frame1, h(28)},
               {Option1, h(28)},
               {Option2, h(28)},
               {Option3, h(28)},
               {DTPicker1, h(9)},
               {DTPicker2, h(9)},
               {m_labels[5], t(62)},
               {m_labels[16], t(62)},
               // The links at the bottom say what they do, as their tool tips do.
               {m_labels[8], trimBlanks(t(40))},
               {m_labels[9], editionText(u"關於本系統"_s, u"关于本系统"_s)},
               {m_labels[11], withShortcut(trimBlanks(t(39)), u"F1"_s)}};
}

// Each option caption is five texts trimmed and joined without spaces. The GB2 edition uses 67
// where others use 66: GB2 gives Option2 caption(67, 67) and Option3 caption(67, 66), others
// caption(66, 66) and caption(66, 67).
void FormYU::applyOptionCaptions() {
    Option1->setText(t(65));
    auto caption = [this](int first, int second) -> QString {
        return trimBlanks(t(63)) + trimBlanks(t(first)) + trimBlanks(t(64)) +
               trimBlanks(t(second)) + trimBlanks(t(68));
    };
    const bool gb = shared().gEdition == u"GB2";
    Option2->setText(gb ? caption(67, 67) : caption(66, 66));
    Option3->setText(gb ? caption(67, 66) : caption(66, 67));
}

void FormYU::IMAWU() {
    const QString s = shared().gResSuffix;
    // Entry 0 is a null placeholder, so only 1 to 16 are read.
    const char *initial[] = {nullptr,  "01_0_D", "02_0_D", "03_0_D", "04_0_D", "05_0_D",
                             "06_0_D", "07_D",   "08_D",   "09_D",   "10_0_D", "11_1_D",
                             "12_0_D", "13_0_D", "14_0_D", "15_D",   "16_D"};
    for (int n = 1; n <= 16; ++n)
        m_skins.setBase(n, QString::fromLatin1(initial[n]) + s);
}

void FormYU::showHint(const QString &hint) {
    QLabel *line = m_labels[12];
    line->setText(hint);
    const QRect strip = MainLayout::noticeStrip;
    // The width stays that of the strip. The height is the larger of the strip's and what word
    // wrap needs at that width, so a long hint grows downwards only.
    line->setGeometry(strip.x(), strip.y(), strip.width(),
                      std::max(strip.height(), line->heightForWidth(strip.width())));
    // Raised so the grown hint covers the controls below it.
    line->raise();
    m_labels[6]->hide();
    line->show();
    // The 20-second countdown begins afresh with each hint, so a hint disappears only 20 seconds
    // after the last one.
    Timer1.stop();
    Timer1.start();
}

// Position and caption change together, so the grown button never shows the resting caption.
void FormYU::setCommand3Grown(bool grown) {
    Command3->setGeometry(grown ? MainLayout::command3Grown : MainLayout::command3Rest);
    Command3->setText(grown ? t(25) : t(60));
}

void FormYU::onSkinHover(int number) {
    // Indexed by button number. Entry 0 is unused and entry 16 is never read, because button 16
    // takes t(54); for example, hovering button 12 shows h(3) and brings up the options.
    static const int hints[] = {0, 11, 7, 6, 5, 12, 13, 22, 21, 23, 8, 10, 3, 2, 16, 24, 0};
    m_skins.hover(number);
    setCommand3Grown(false);
    showHint(number == 16 ? t(54) : h(hints[number]));
    // Buttons 10, 11, 13 and 14 hide the options; the other buttons leave the frame as it is.
    if (number == 12)
        Frame1->show();
    else if (number == 10 || number == 11 || number == 13 || number == 14)
        Frame1->hide();
}

void FormYU::onBackgroundHover() {
    m_skins.CIMAG();
    setCommand3Grown(false);
    Frame1->hide();
}

bool FormYU::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        // Enter and each mouse move both refresh the hint, so it comes back after Timer1 has
        // handed the strip to the notice.
        if (watched == Command3) {
            setCommand3Grown(true);
            showHint(h(4));
        } else if (watched == DTPicker1 || watched == DTPicker2) {
            m_skins.CIMAG();
            if (watched == DTPicker1)
                Frame1->hide();
            showHint(h(9));
        } else if (watched == m_labels[5] || watched == m_labels[16]) {
            if (watched == m_labels[5])
                m_skins.CIMAG();
            showHint(t(62));
        } else if (m_hints.contains(watched)) {
            showHint(m_hints.value(watched));
        }
    } else if (event->type() == QEvent::FocusIn && m_hints.contains(watched)) {
        // The keyboard arriving on a control shows its hint, as the mouse over it does.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Only Tab, Backtab and shortcut focus show the hint; a click that gives focus does not
        // show it a second time.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
            showHint(m_hints.value(watched));
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (clickLabel(watched))
            return true;
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out so that the keypad's Enter counts as an unmodified key.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool press = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                           key->key() == Qt::Key_Enter;
        // Auto-repeat is ignored so that a held key acts once. Returning true below consumes the
        // key so the control does not act on it a second time.
        if (plain && press && !key->isAutoRepeat()) {
            if (clickLabel(watched))
                return true;
            // Enter chooses a character-set option as Space and a click do.
            if (auto *choice = qobject_cast<QRadioButton *>(watched);
                choice && key->key() != Qt::Key_Space) {
                choice->setChecked(true);
                return true;
            }
        }
    }
    // Everything not consumed above goes on to the base class's filter.
    return SkinnedWindow::eventFilter(watched, event);
}

void FormYU::Timer1_Timer() {
    // While m_busy is set the hint stays. The timer repeats, so the strip is handed back at a
    // later tick.
    if (m_busy)
        return;
    m_labels[6]->show();
    m_labels[12]->hide();
}

void FormYU::centreOnScreen() {
    // The window's own screen is preferred, with the primary screen as fallback; with neither, the
    // window stays where it is.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // frameGeometry includes the title bar, so the whole window is centred within the available
    // area, which leaves out the taskbar.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

RecipientModel *FormYU::recipients() const {
    return Grid1->model();
}

QWidget *FormYU::messageBox() const {
    return Text2;
}

QString FormYU::messageText() const {
    return Text2->windowsText();
}

void FormYU::setMessageText(const QString &text) {
    Text2->setWindowsText(text);
}

// A number with no label, such as 10 or 18, gives an empty string.
QString FormYU::labelText(int number) const {
    const QLabel *label = m_labels.value(number);
    return label ? label->text() : QString();
}

// isHidden checks the label's own flag, so a label not hidden explicitly counts as shown even
// while the window itself is not visible.
bool FormYU::labelShown(int number) const {
    const QLabel *label = m_labels.value(number);
    return label && !label->isHidden();
}

QRadioButton *FormYU::option(int number) const {
    // Any number other than 1 or 2, including 0, returns Option3.
    return number == 1 ? Option1 : number == 2 ? Option2 : Option3;
}

r2yx *FormYU::profileWindow() const {
    return m_profile;
}
