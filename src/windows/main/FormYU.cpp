#include "FormYU.h"

#include "ABOUT_1.h"
#include "Account.h"
#include "BVYX.h"
#include "Browser.h"
#include "BusyGuard.h"
#include "CalendarKeys.h"
#include "Clock.h"
#include "CodePage.h"
#include "Dialogs.h"
#include "ExchangeFiles.h"
#include "FileBatch.h"
#include "FontWarmUp.h"
#include "LanguageFile.h"
#include "MainLayout.h"
#include "MessageCounter.h"
#include "MessageEdit.h"
#include "Notices.h"
#include "Outbox.h"
#include "ProgramFacts.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "Requests.h"
#include "SendBatch.h"
#include "SharedValues.h"
#include "TVBV.h"
#include "Text.h"
#include "TextFit.h"
#include "Url.h"
#include "WindowRegion.h"
#include "ewvv.h"
#include "fw20.h"
#include "outlookform.h"
#include "r2yx.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <map>

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace {

// A short text in the edition's script, for the few messages the language file has no key for.
QString editionText(const QString &traditional, const QString &simplified) {
    return shared().gEdition == u"GB2" ? simplified : traditional;
}

// The program's name as the edition's users know it: the main window's title and the title of
// every message box.
QString displayName() {
    return editionText(u"voka 簡訊發送系統"_s, u"voka 短信发送系统"_s);
}

// The message box keeps its pink look through its own style sheet: a palette colour set beside a
// style sheet is overridden by it.
QString messageBoxStyle(bool overOneMessage) {
    // The keyboard's focus shows as the skin's amber edge, as on the other boxes.
    return u"QPlainTextEdit { border: 1px solid #9fb7c9; border-radius: 3px; background: %1; }"
           " QPlainTextEdit:focus { border-color: #f4a73b; }"_s.arg(
               overOneMessage ? u"#ffc0ff"_s : u"palette(base)"_s);
}

// Keys read from the send section of the language file.
constexpr int kSendTexts = 34;
// Texts of the send section about numbers on more than one ticked row (the question is the
// send plan's).
enum RepeatTexts {
    kRepeatOnceEach = 31,
    kRepeatEveryRow = 32,
    kRepeatCancel = 33,
    kRepeatHint = 34,
};
// The rest of the load follows the first paint, or this long after the window is shown when no
// paint comes.
constexpr int kFinishWithoutPaintMs = 250;

// A tool tip followed by the keys that do the same.
QString withShortcut(const QString &tip, const QString &keys) {
    // Full-width brackets after Chinese text, in either edition.
    const QString trimmed = text::trimBlanks(tip);
    return trimmed + u'\uFF08' + keys + u'\uFF09';
}

QLabel *makeLabel(QWidget *parent, const QRect &where, const QString &style = {}) {
    auto *label = new QLabel(parent);
    label->setGeometry(where);
    label->setMouseTracking(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

} // namespace

FormYU::FormYU(QWidget *parent)
    : SkinnedWindow(parent, Closing::Manual) {
    setObjectName(u"FormYU"_s);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(displayName());
    QGuiApplication::setApplicationDisplayName(displayName());
    createControls();
    placeControls();
    connect(this, &SkinnedWindow::backgroundHovered, this, &FormYU::onBackgroundHover);
    Timer1.setObjectName(u"Timer1"_s);
    Timer1.setParent(this);
    Timer1.setInterval(20000);
    connect(&Timer1, &QTimer::timeout, this, &FormYU::Timer1_Timer);
    Timer2.setObjectName(u"Timer2"_s);
    Timer2.setParent(this);
    Timer2.setInterval(100);
    connect(&Timer2, &QTimer::timeout, this, &FormYU::Timer2_Timer);
}

FormYU::~FormYU() {
    // Controls are destroyed one by one below; focus moves among them must not reach us.
    disconnect(qApp, nullptr, this, nullptr);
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

QString FormYU::labelText(int number) const {
    const QLabel *label = m_labels.value(number);
    return label ? label->text() : QString();
}

bool FormYU::labelShown(int number) const {
    const QLabel *label = m_labels.value(number);
    return label && !label->isHidden();
}

QRadioButton *FormYU::option(int number) const {
    return number == 1 ? Option1 : number == 2 ? Option2 : Option3;
}

r2yx *FormYU::profileWindow() const {
    return m_profile;
}

void FormYU::createControls() {
    fontwarmup::wait();
    const QString family =
        shared().gEdition == u"GB2" ? u"Noto Sans CJK SC"_s : u"Noto Sans CJK TC"_s;
    QFont base(family);
    base.setPixelSize(12);
    setFont(base);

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

    Text2 = new MessageEdit(this);
    Text2->setObjectName(u"Text2"_s);
    Text2->setStyleSheet(messageBoxStyle(false));
    connect(Text2, &QPlainTextEdit::textChanged, this, &FormYU::textChanged);
    connect(Text2, &MessageEdit::hovered, this, [this] {
        m_skins.CIMAG();
        setCommand3Grown(false);
        Frame1->hide();
        showHint(h(1));
    });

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

    auto makeButton = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMouseTracking(true);
        b->installEventFilter(this);
        // Reached by Tab, pressed by Space or Enter; a click leaves the focus where it was.
        b->setFocusPolicy(Qt::TabFocus);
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
    connect(Command1, &QPushButton::clicked, Grid1, &RecipientGrid::selectAll);
    connect(Command2, &QPushButton::clicked, Grid1, &RecipientGrid::selectNone);
    connect(Command5, &QPushButton::clicked, Grid1, &RecipientGrid::reverseSelection);
    connect(Command4, &QPushButton::clicked, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Grid1->deleteSelected();
        QApplication::restoreOverrideCursor();
    });
    connect(Command3, &QPushButton::clicked, this, &FormYU::Command3_Click);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(u"Combo1"_s);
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
    Option1->setChecked(true);
    Frame1->hide();

    DTPicker1 = new QDateEdit(this);
    DTPicker1->setObjectName(u"DTPicker1"_s);
    DTPicker1->setCalendarPopup(true);
    calendar::addKeys(DTPicker1);
    DTPicker1->setDisplayFormat(u"yyyy/MM/dd"_s);
    DTPicker2 = new QTimeEdit(this);
    DTPicker2->setObjectName(u"DTPicker2"_s);
    DTPicker2->setDisplayFormat(u"HH:mm:ss"_s);
    for (QWidget *w : {static_cast<QWidget *>(DTPicker1), static_cast<QWidget *>(DTPicker2)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    const QString plain = u"color: #23384d;"_s;
    const QString value = u"color: #0b5c8a; font-weight: bold;"_s;
    // The links take the keyboard focus; the skin's amber marks the one that has it.
    const QString link = u"QLabel { color: #ffffff; text-decoration: underline; "
                         "border: 1px solid transparent; border-radius: 3px; } "
                         "QLabel:focus { border-color: #f4a73b; }"_s;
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
    for (int n : {5, 6, 8, 9, 11, 16})
        m_labels[n]->installEventFilter(this);
    for (int n : {8, 9, 11}) {
        m_labels[n]->setCursor(Qt::PointingHandCursor);
        m_labels[n]->setFocusPolicy(Qt::TabFocus);
    }
    // The options pop up over the controls beside the send button.
    Frame1->raise();
    setTabOrders();
    createShortcuts();
    connect(qApp, &QApplication::focusChanged, this, &FormYU::onFocusChanged);
}

void FormYU::setTabOrders() {
    // Reading order: the list, the message and what goes with it, the send options, the send
    // button and its character-set options; then the list's buttons, the side column, the
    // bottom row and the header links.
    QList<QWidget *> order{Grid1->view(), Grid1->editor()};
    order << Text2 << Command3 << m_images[14] << Combo1 << m_images[11] << m_images[10]
          << DTPicker1 << DTPicker2 << m_images[12] << Option1 << Option2 << Option3 << Command1
          << Command2 << Command5 << Command4;
    for (int n : {1, 4, 7, 8, 9, 2, 6, 3, 13, 16, 5, 15})
        order.append(m_images[n]);
    for (int n : {11, 9, 8})
        order.append(m_labels[n]);
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

bool FormYU::focusNextPrevChild(bool next) {
    // The options are hidden until the keyboard reaches the send button, and Tab passes hidden
    // controls by. Going forward the send button brings them up; going back the control after
    // them must, when the stop before it is one of them.
    bool shownHere = false;
    if (!next && !Frame1->isVisible()) {
        QWidget *before = focusWidget() ? focusWidget()->previousInFocusChain() : nullptr;
        while (before && before != focusWidget() && !(before->focusPolicy() & Qt::TabFocus))
            before = before->previousInFocusChain();
        if (before && Frame1->isAncestorOf(before)) {
            Frame1->show();
            shownHere = true;
        }
    }
    const bool moved = SkinnedWindow::focusNextPrevChild(next);
    QWidget *now = focusWidget();
    if (shownHere && !(now && (now == m_images[12] || Frame1->isAncestorOf(now))))
        Frame1->hide();
    return moved;
}

void FormYU::createShortcuts() {
    auto add = [this](const QKeySequence &keys, auto action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
        return shortcut;
    };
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
    if (isSkinButton(old) && !isSkinButton(now))
        m_skins.CIMAG();
}

void FormYU::placeControls() {
    using namespace MainLayout;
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
    Command3->setGeometry(command3Rest);
    Combo1->setGeometry(combo1);
    Frame1->setGeometry(frame1);
    DTPicker1->setGeometry(dtPicker1);
    DTPicker2->setGeometry(dtPicker2);
}

// ---------------------------------------------------------------------------------------------
// Load, activation, resize, unload

void FormYU::Form_Load() {
    SharedValues &g = shared();
    setLabel5(0);
    m_perRecipient = 0;

    m_network.chooseAtLoad(Inet2);

    uvag();
    uvaga();
    applyOptionCaptions();
    m_labels[3]->setText(g.gYHYC);

    setBackground(QString::number(g.gLocaleId));
    FE(region::mainWindow());

    QString version =
        u"%1.%2.%3"_s.arg(VOKA_VERSION_MAJOR).arg(VOKA_VERSION_MINOR).arg(VOKA_VERSION_PATCH);
    if (m_network.flag() == u"E")
        version += u"(VPN)"_s;
    m_labels[2]->setText(version);
    m_labels[1]->setText(g.gDriveSerial);

    Text2->setEdition(g.gEdition);
    IMAWU();
    CBR1YX();
    if (g.gUserName.isEmpty() || g.gUserAdd.isEmpty())
        m_skins.setBase(1, u"01_1_D"_s + g.gResSuffix);

    格子();

    const QString stored = GetRegValue(profileKeyWord(), u"TEXT2"_s);
    if (!stored.isEmpty())
        Text2->setWindowsText(stored);
    const QString storedBalance = GetRegValue(profileKeyWord(), u"QWGMK"_s);
    // A balance that was never fetched is unknown, not low: the top-up button stays at rest.
    m_balanceKnown = !trimBlanks(storedBalance).isEmpty();
    m_balance = text::leadingNumber(storedBalance);
    m_labels[13]->setText(text::shortestDecimal(m_balance));
    updateTopUp();

    const QDateTime now = clock_::now();
    DTPicker1->setDate(now.date().addDays(1));
    DTPicker2->setTime(now.time());
    chooseScheduled(false);

    // The basic data window opens once the main window is on screen, so that it stays on top.
    const bool askProfile = trimBlanks(g.gUserName).isEmpty() || trimBlanks(g.gUserAdd).isEmpty();

    const bool anySignature =
        !g.gUserFa.isEmpty() || !g.gUserFa2.isEmpty() || !g.gUserFa3.isEmpty();
    m_signatureOn = anySignature;
    m_skins.setBase(14, (anySignature ? u"14_1_D"_s : u"14_0_D"_s) + g.gResSuffix);
    rebuildSignatures();
    TGRSB();

    // A batch file in the exchange folder goes out before the window shows, and batches that a
    // crash left unfinished are asked about before it. Without one, the outbox waits until the
    // window has been painted.
    if (QFileInfo::exists(exchange::pathOf(u"FLE.TXT"_s)) ||
        QFileInfo::exists(exchange::pathOf(u"FLE_EXCEL.TXT"_s))) {
        openOutbox();
        offerUnfinished();
    }
    readBatch(u"FLE.TXT"_s, u' ');
    readBatch(u"FLE_EXCEL.TXT"_s, u'\t');
    centreOnScreen();
    show();
    startNotice();
    CBTXT();
    CBTXTS();

    Grid1->focusInputRow();
    m_loaded = true;
    m_askProfile = askProfile;
    if (closeIfPending()) {
        m_finishStarted = true;
        m_loadFinished = true;
        Q_EMIT loadCompleted();
        return;
    }
    finishLoadAfterPaint();
}

void FormYU::finishLoadAfterPaint() {
    if (m_painted) {
        // Painted already, while a request of the load waited for its answer.
        QTimer::singleShot(0, this, &FormYU::finishLoad);
        return;
    }
    m_finishScheduled = true;
    // A window that opens covered or minimised may not be painted for a while.
    QTimer::singleShot(kFinishWithoutPaintMs, this, &FormYU::finishLoad);
}

void FormYU::paintEvent(QPaintEvent *event) {
    SkinnedWindow::paintEvent(event);
    m_painted = true;
    if (m_finishScheduled) {
        m_finishScheduled = false;
        // The controls are painted and the window flushed in this same pass; the rest of the
        // load follows it.
        QTimer::singleShot(0, this, &FormYU::finishLoad);
    }
}

void FormYU::finishLoad() {
    if (m_finishStarted)
        return;
    m_finishStarted = true;
    m_finishScheduled = false;
    if (!m_closing && !m_closePending) {
        openOutbox();
        offerUnfinished();
    }
    // The basic data window opens on top of the main window, once it is on screen.
    if (!m_closing && !closeIfPending() && m_askProfile)
        clickImage(1);
    m_loadFinished = true;
    Q_EMIT loadCompleted();
}

void FormYU::Form_Activate() {
    SharedValues &g = shared();
    Command3->show();
    if (!g.gPickedPhrase.isEmpty()) {
        // The picked phrase is pasted at the caret, as Ctrl+V would, so the box's length limit
        // and any selected text are treated the same way as for a phrase the user pastes.
        QClipboard *clipboard = QApplication::clipboard();
        if (clipboard->text() != g.gPickedPhrase)
            clipboard->setText(g.gPickedPhrase);
        auto *focused = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
        if (!focused) {
            Text2->setFocus();
            focused = Text2;
        }
        focused->paste();
        g.gPickedPhrase.clear();
        clipboard->clear();
        return;
    }
    m_busy = false;
    // Back from another window with the focus nowhere (the list's editor closed when the other
    // window opened): the list takes it, so typing goes on where it left off.
    QWidget *focus = focusWidget();
    if (!focus || !focus->isVisible())
        Grid1->takeFocus();
    // The side button that opened the other window rests again (the mouse left it over that
    // window); one that still has the keyboard's focus stays lit, as the focus lights it.
    m_skins.CIMAG();
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it) {
        if (it.value() && it.value() == focusWidget())
            m_skins.hover(it.key());
    }
    if (g.gListHandOver == 1) {
        Grid1->recount();
        g.gListHandOver = 0;
    }
    rebuildSignatures();
    m_skins.setBase(1,
                    (!g.gUserName.isEmpty() && !g.gUserAdd.isEmpty() ? u"01_0_D"_s : u"01_1_D"_s) +
                        g.gResSuffix);
    TGRSB();
    升級處理();
}

void FormYU::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_loaded &&
        !BusyGuard::active())
        Form_Activate();
    SkinnedWindow::changeEvent(event);
}

void FormYU::resizeEvent(QResizeEvent *event) {
    SkinnedWindow::resizeEvent(event);
    if (m_loaded || isVisible())
        startNotice();
}

void FormYU::startNotice() {
    if (m_noticeStarted)
        return;
    m_noticeStarted = true;
    通告處理();
    Timer2.start();
}

void FormYU::saveState() {
    const QString key = profileKeyWord();
    saveRegValues({{key, u"TEXT2"_s, trimBlanks(Text2->windowsText())},
                   {key, u"QWGMK"_s, text::shortestDecimal(balance())}});
}

void FormYU::closeEvent(QCloseEvent *event) {
    // A close while a request runs waits for its answer: the action stops there (a batch keeps
    // what it did not send) and then closes the window. So does one during the load, unless a
    // message box is waiting for the user.
    if (m_running > 0 || (!m_loaded && !QApplication::activeModalWidget())) {
        m_closePending = true;
        if (m_batch)
            m_batch->stop();
        event->ignore();
        return;
    }
    m_closePending = false;
    m_closing = true;
    if (m_loaded)
        saveState();
    if (m_profile)
        m_profile->close();
    event->accept();
    QApplication::quit();
}

// ---------------------------------------------------------------------------------------------
// Texts and skin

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
    Grid1->model()->setRepeatHint(language::uvag(u"SEND"_s, kSendTexts).value(kRepeatHint));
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
    Grid1->view()->setToolTip(withShortcut(trimBlanks(t(26)), u"Ctrl+L"_s) + u'\n' +
                              editionText(u"新增收訊人（Ctrl+N）"_s, u"新增收信人（Ctrl+N）"_s));
    m_labels[8]->setText(editionText(u"離開本系統"_s, u"退出本系统"_s));
    m_labels[9]->setText(editionText(u"關於"_s, u"关于"_s));
    m_labels[11]->setText(editionText(u"使用說明"_s, u"使用说明"_s));
}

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
    const char *initial[] = {nullptr,  "01_0_D", "02_0_D", "03_0_D", "04_0_D", "05_0_D",
                             "06_0_D", "07_D",   "08_D",   "09_D",   "10_0_D", "11_1_D",
                             "12_0_D", "13_0_D", "14_0_D", "15_D",   "16_D"};
    for (int n = 1; n <= 16; ++n)
        m_skins.setBase(n, QString::fromLatin1(initial[n]) + s);
}

void FormYU::格子() {
    Grid1->model()->格子();
}

void FormYU::showHint(const QString &hint) {
    QLabel *line = m_labels[12];
    line->setText(hint);
    const QRect strip = MainLayout::noticeStrip;
    line->setGeometry(strip.x(), strip.y(), strip.width(),
                      std::max(strip.height(), line->heightForWidth(strip.width())));
    line->raise();
    m_labels[6]->hide();
    line->show();
    Timer1.stop();
    Timer1.start();
}

void FormYU::Timer1_Timer() {
    if (m_busy)
        return;
    m_labels[6]->show();
    m_labels[12]->hide();
}

void FormYU::Timer2_Timer() {
    QLabel *notice = m_labels[6];
    const QString text = notice->text();
    if (text.size() > 1)
        notice->setText(text.mid(1) + text.at(0));
}

void FormYU::setCommand3Grown(bool grown) {
    Command3->setGeometry(grown ? MainLayout::command3Grown : MainLayout::command3Rest);
    Command3->setText(grown ? t(25) : t(60));
}

void FormYU::Command3_Click() {
    // The phrase window hands its pick back through the activation handler, which also shows
    // the button again and ends the busy state.
    Command3->hide();
    setCommand3Grown(false);
    Text2->setFocus();
    m_skins.CIMAG();
    m_busy = true;
    if (QWidget *w = ewvv::open(this))
        w->setWindowTitle(trimBlanks(t(60)));
}

void FormYU::centreOnScreen() {
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void FormYU::onSkinHover(int number) {
    static const int hints[] = {0, 11, 7, 6, 5, 12, 13, 22, 21, 23, 8, 10, 3, 2, 16, 24, 0};
    m_skins.hover(number);
    setCommand3Grown(false);
    showHint(number == 16 ? t(54) : h(hints[number]));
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
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
            showHint(m_hints.value(watched));
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (clickLabel(watched))
            return true;
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool press = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                           key->key() == Qt::Key_Enter;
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
    return SkinnedWindow::eventFilter(watched, event);
}

bool FormYU::clickLabel(QObject *label) {
    if (label == m_labels[8]) {
        saveState();
        close();
        return true;
    }
    if (label == m_labels[11]) {
        openHelp();
        return true;
    }
    if (label == m_labels[9]) {
        Command3->hide();
        if (QWidget *w = ABOUT_1::open(this))
            w->setWindowTitle(editionText(u"關於本系統"_s, u"关于本系统"_s));
        return true;
    }
    return false;
}

void FormYU::openHelp() {
    openPage(helpPage(u"HELP.htm"_s));
}

QString FormYU::helpPage(const QString &file) const {
    // The help pages hold both editions; each opens at its own part. An installed copy keeps
    // them in the shared data folder beside the program folder.
    const QString folder = ProgramFacts::current().folder;
    QString path = folder + u"/help/"_s + file;
    if (!QFileInfo::exists(path)) {
        const QString installed = folder + u"/../share/voka/help/"_s + file;
        if (QFileInfo::exists(installed))
            path = QFileInfo(installed).absoluteFilePath();
    }
    return path + editionText(u"#zh-Hant"_s, u"#zh-Hans"_s);
}

// ---------------------------------------------------------------------------------------------
// Buttons

void FormYU::clickImage(int number) {
    switch (number) {
    case 1:
        if (!m_profile) {
            m_profile = new r2yx(this);
            m_profile->setAttribute(Qt::WA_DeleteOnClose);
            m_profile->setObjectName(u"r2yx"_s);
            m_profile->setWindowTitle(trimBlanks(t(12)));
            connect(m_profile, &r2yx::saved, this, &FormYU::profileSaved);
        }
        Command3->hide();
        m_profile->show();
        m_profile->raise();
        m_profile->activateWindow();
        break;
    case 2:
    case 3:
    case 6:
    case 13:
        pageRequest(number);
        break;
    case 4:
        // Each window its own title (from the tool tip of the button that opens it), so the
        // window list and Alt+Tab tell them apart.
        if (QWidget *w = BVYX::showFor(this)) // the address book
            w->setWindowTitle(trimBlanks(t(14)));
        break;
    case 7:
        if (QWidget *w = TVBV::showFor(this, recipients())) // the group and birthday picker
            w->setWindowTitle(trimBlanks(t(21)));
        break;
    case 5:
        Image5_Click();
        break;
    case 10:
        chooseScheduled(true);
        break;
    case 11:
        chooseScheduled(false);
        break;
    case 8:
    case 9: {
        // The file import and contacts windows, one of each at a time.
        SkinnedWindow *w = nullptr;
        if (number == 8) {
            w = findChild<fw20 *>() ? findChild<fw20 *>() : new fw20(recipients(), this);
        } else if (auto *contacts = findChild<outlookform *>()) {
            w = contacts;
        } else {
            contacts = new outlookform(recipients(), this);
            // After a transfer the list shows its input row at the top, under the rows taken.
            connect(contacts, &outlookform::transferred, this, [this] {
                QTableView *list = Grid1->view();
                list->doItemsLayout(); // the scroll range takes in the rows just added
                list->scrollTo(recipients()->index(recipients()->lastRow(), 0),
                               QAbstractItemView::PositionAtTop);
            });
            w = contacts;
        }
        w->setWindowTitle(trimBlanks(t(number == 8 ? 22 : 23)));
        w->show();
        w->raise();
        w->activateWindow();
        break;
    }
    case 12:
        Image12_Click();
        break;
    case 14:
        Image14_Click();
        break;
    case 15:
        openPage(helpPage(u"TOOL.htm"_s));
        break;
    case 16:
        Image16_Click();
        break;
    default:
        // The address book, picker and import windows open from here once they exist.
        break;
    }
}

void FormYU::chooseScheduled(bool on) {
    const QString s = shared().gResSuffix;
    m_skins.setBase(10, (on ? u"10_1_D"_s : u"10_0_D"_s) + s);
    m_skins.setBase(11, (on ? u"11_0_D"_s : u"11_1_D"_s) + s);
    if (m_loaded || isVisible())
        m_skins.show(on ? 10 : 11, skin::hoverName(m_skins.base(on ? 10 : 11)));
    DTPicker1->setEnabled(on);
    DTPicker2->setEnabled(on);
}

bool FormYU::scheduled() const {
    return DTPicker1->isEnabled();
}

// ---------------------------------------------------------------------------------------------
// Counting

void FormYU::onRecipientCount(int) {
    // Only ticked rows with a number are sent to, so only they are counted: the ticked input row
    // at the end of the list is no recipient (two numbers need two messages, not three).
    m_recipientCount = int(Grid1->model()->markedRowsWithNumber().size());
    m_labels[14]->setText(QString::number(m_recipientCount));
    updateNeeded();
}

void FormYU::recountSoon() {
    // Typing, pasting and appending change the rows in bursts; one count after the burst does.
    if (m_recountPending)
        return;
    m_recountPending = true;
    QTimer::singleShot(0, this, [this] {
        m_recountPending = false;
        onRecipientCount(0);
    });
}

MessageCounter::Input FormYU::counterInput() const {
    MessageCounter::Input in;
    in.message = Text2->windowsText();
    in.firstName = Grid1->model()->text(0, RecipientModel::ColName);
    in.signatureOn = m_signatureOn;
    in.signature = Combo1->currentText();
    in.edition = shared().gEdition;
    in.recipients = m_recipientCount;
    in.balance = balance();
    in.resSuffix = shared().gResSuffix;
    in.toolTipPrefix = t(29);
    return in;
}

void FormYU::textChanged() {
    m_labels[17]->setText(MessageCounter::effectiveText(
        Text2->windowsText(), Grid1->model()->text(0, RecipientModel::ColName)));
    RNYG();
    TGRSB();
}

void FormYU::RNYG() {
    const MessageCounter::Result counter = MessageCounter::count(counterInput());
    m_skins.setBase(12, counter.sendImage);
    setLabel5(counter.characters);
    m_perRecipient = counter.messagesPerRecipient;
    const bool over = counter.overOneMessage;
    m_labels[5]->setStyleSheet(over ? u"color: #ff0000; font-weight: bold;"_s
                                    : u"color: #8a96a3; font-weight: bold;"_s);
    if (over != m_overOneMessage) {
        m_overOneMessage = over;
        Text2->setStyleSheet(messageBoxStyle(over));
    }
    updateNeeded();
}

void FormYU::TGRSB() {
    Text2->setToolTip(MessageCounter::count(counterInput()).toolTip + u"\n(Ctrl+M)"_s);
}

void FormYU::setLabel5(int count) {
    m_labels[5]->setText(QString::number(count));
}

void FormYU::updateNeeded() {
    // The exact parts of the send: each name put in the placeholder counts with its own length.
    // Without a placeholder every message is the same, so one is counted for all.
    // A ticked row without a number (the input row) counts as a recipient without a name.
    const QString edition = shared().gEdition;
    const QString message = Text2->windowsText();
    const auto nameless = send::buttonMessages({{u"0"_s, {}}}, message, signatureText(), {}, {});
    const qint64 namelessParts = send::partsNeeded(nameless, edition);
    qint64 needed = 0;
    if (message.contains(u"%%%"_s) || message.contains(u"％％％"_s)) {
        const std::vector<send::OutgoingMessage> messages = batchMessages();
        needed = send::partsNeeded(messages, edition) +
                 std::max<qint64>(0, m_recipientCount - qint64(messages.size())) * namelessParts;
    } else {
        needed = qint64(m_recipientCount) * namelessParts;
    }
    m_needed = needed;
    m_labels[15]->setText(QString::number(needed));
    updateTopUp();
}

void FormYU::updateTopUp() {
    // Lit when the send would use up the balance; nothing due, or a balance never fetched, is
    // no reason to top up.
    const double needed = double(m_needed);
    const bool due = needed > 0 && !m_labels[17]->text().isEmpty();
    const bool low = m_balanceKnown && due && needed >= balance();
    m_skins.setBase(3, (low ? u"03_1_D"_s : u"03_0_D"_s) + shared().gResSuffix);
}

void FormYU::rebuildSignatures() {
    const SharedValues &g = shared();
    const QSignalBlocker block(Combo1);
    Combo1->clear();
    QString last;
    for (const QString &signature : {g.gUserFa3, g.gUserFa2, g.gUserFa}) {
        if (signature.isEmpty())
            continue;
        Combo1->addItem(signature);
        last = signature;
    }
    const bool any = !last.isEmpty();
    Combo1->setEnabled(any);
    Combo1->setEditText(last);
    m_signatureOn = any;
    m_skins.setBase(14, (any ? u"14_1_D"_s : u"14_0_D"_s) + g.gResSuffix);
    RNYG();
}

void FormYU::Image14_Click() {
    const SharedValues &g = shared();
    if (!m_signatureOn) {
        if (g.gUserFa.isEmpty() && g.gUserFa2.isEmpty() && g.gUserFa3.isEmpty()) {
            dialogs::message(this, t(53));
        } else {
            m_signatureOn = true;
            m_skins.setBase(14, u"14_1_D"_s + g.gResSuffix);
            m_skins.show(14, u"14_1_U"_s + g.gResSuffix);
            Combo1->setEnabled(true);
        }
    } else {
        m_signatureOn = false;
        m_skins.setBase(14, u"14_0_D"_s + g.gResSuffix);
        m_skins.show(14, u"14_0_U"_s + g.gResSuffix);
        Combo1->setEnabled(false);
    }
    RNYG();
    TGRSB();
}

// ---------------------------------------------------------------------------------------------
// Service: account exchange, send host, notices, pages, balance, update

double FormYU::balance() const {
    return m_balance;
}

void FormYU::setBalance(double value, bool show) {
    m_balance = value;
    m_balanceKnown = true;
    if (!show)
        return;
    m_labels[13]->setText(text::shortestDecimal(value));
    updateTopUp();
}

bool FormYU::profileMissing() const {
    return !send::profileSet();
}

QString FormYU::failureText(const HttpReply &failure) const {
    // Keys of section "FAIL": one sentence per kind of failure, in the edition's language.
    int key = 10; // any other failure
    switch (failure.errorNumber) {
    case HttpChannel::TimedOut:
        key = 1;
        break;
    case HttpChannel::NoHost:
        key = 2;
        break;
    case HttpChannel::CannotConnect:
        key = 3;
        break;
    case HttpChannel::ConnectionAborted:
        key = 4;
        break;
    case HttpChannel::BadReply:
        key = 5;
        break;
    case HttpChannel::TooLarge:
        key = 6;
        break;
    case HttpChannel::Busy:
        key = 7;
        break;
    case HttpChannel::BadUrl:
        key = 8;
        break;
    default:
        if (failure.errorNumber >= 400 && failure.errorNumber <= 599)
            key = 9;
        break;
    }
    const QString detail = QString::number(failure.errorNumber) + u':' + failure.error;
    const QString sentence = trimBlanks(m_fail.value(key));
    return sentence.isEmpty() ? detail : sentence + u'\n' + detail;
}

void FormYU::showFailure(const HttpReply &failure) {
    dialogs::message(this, failureText(failure));
}

void FormYU::openPage(const QString &address) {
    browser::openOrShow(this, address, trimBlanks(m_fail.value(11)));
}

bool FormYU::註冊(HttpReply *failure) {
    const AccountOutcome outcome = ::註冊(Inet1, shared().gDriveSerial);
    if (outcome.noticeChanged) {
        通告處理();
    }
    if (!outcome.ok) {
        *failure = outcome.failure;
        return false;
    }
    setBalance(outcome.balance);
    return true;
}

FormYU::Busy::Busy(FormYU *window)
    : m_window(window) {
    ++m_window->m_running;
    m_guard.letClose(window);
}

FormYU::Busy::~Busy() {
    --m_window->m_running;
}

bool FormYU::closeIfPending() {
    if (m_closing)
        return true;
    if (!m_closePending || m_running > 0)
        return false;
    close();
    return true;
}

void FormYU::通告處理() {
    QLabel *notice = m_labels[6];
    QString text = notices::通告處理(t(59));
    // Blanks after the notice let it scroll through the whole strip.
    notice->setText(
        textfit::padPastWidth(text, QFontMetrics(notice->font()), notice->width(), 2000));
}

void FormYU::升級處理() {
    const QString s = shared().gResSuffix;
    const bool newer = notices::升級處理(m_labels[2]->text());
    m_skins.setBase(5, (newer ? u"05_1_D"_s : u"05_0_D"_s) + s);
}

void FormYU::pageRequest(int number) {
    if (profileMissing()) {
        dialogs::message(this, t(52));
        return;
    }
    if (number == 3)
        dialogs::message(this, t(56));
    const requests::Page page = number == 13  ? requests::Page::Toolbox
                                : number == 2 ? requests::Page::Scheduled
                                : number == 3 ? requests::Page::TopUp
                                              : requests::Page::SentResults;
    HttpReply failure;
    const bool ok = askAccount(&failure);
    if (closeIfPending())
        return;
    if (!ok) {
        showFailure(failure);
        return;
    }
    openPage(QString::fromLatin1(
        requests::page(page, m_network.flag(), trimBlanks(m_labels[1]->text()))));
}

bool FormYU::askAccount(HttpReply *failure) {
    Busy busy(this);
    return 註冊(failure);
}

void FormYU::Image16_Click() {
    if (profileMissing()) {
        dialogs::message(this, t(52));
        return;
    }
    HttpReply failure;
    const bool ok = askAccount(&failure);
    if (closeIfPending())
        return;
    if (!ok)
        showFailure(failure);
    else
        dialogs::message(this, notices::balanceMessage(t(55), m_labels[13]->text()));
}

void FormYU::profileSaved() {
    if (m_balanceKnown || profileMissing())
        return;
    // After the profile window has closed: the request is the main window's own action.
    QTimer::singleShot(0, this, [this] {
        if (m_balanceKnown || profileMissing() || m_closing || m_closePending || m_running > 0)
            return;
        HttpReply failure;
        const bool ok = askAccount(&failure);
        if (closeIfPending())
            return;
        // Nobody asked here: a failure leaves the balance unknown, and the balance button asks.
        if (!ok)
            std::fprintf(stderr, "voka: %s\n", qPrintable(failureText(failure)));
    });
}

void FormYU::Image5_Click() {
    HttpReply failure;
    const bool ok = askAccount(&failure);
    if (closeIfPending())
        return;
    if (!ok) {
        showFailure(failure);
        return;
    }
    if (notices::upToDate(m_labels[2]->text())) {
        dialogs::message(this, t(57));
        return;
    }
    dialogs::message(this, t(58));
    openPage(requests::updateDownload());
}

// ---------------------------------------------------------------------------------------------
// Sending

QString FormYU::scheduleText() const {
    if (!scheduled())
        return {};
    return send::scheduleText(DTPicker1->date(), DTPicker2->time(), shared().gEdition);
}

QString FormYU::signatureText() const {
    return m_signatureOn ? Combo1->currentText() : QString();
}

int FormYU::characterOption() const {
    return Option1->isChecked() ? 1 : Option2->isChecked() ? 2 : Option3->isChecked() ? 3 : 0;
}

void FormYU::showBusyNotice(bool busy) {
    const QString s = shared().gResSuffix;
    if (busy) {
        m_skins.show(12, u"12_0_U"_s + s);
        m_labels[12]->setText(h(15));
        m_labels[12]->show();
        m_labels[6]->hide();
        Timer1.stop();
        Timer1.start();
    } else {
        m_skins.setBase(12, u"12_1_D"_s + s);
        // The notice line comes back at once; the hint timer would leave the busy text up.
        Timer1.stop();
        m_labels[12]->hide();
        m_labels[6]->show();
    }
}

void FormYU::Image12_Click() {
    m_send = language::uvag(u"SEND"_s, kSendTexts);
    Frame1->hide();
    // One message a row to send (the empty input row is nobody).
    const std::vector<int> rows = Grid1->model()->markedRowsWithNumber();
    send::SendPlan plan = [&] {
        Busy busy(this);
        return send::SendPlan(sendRequest(rows));
    }();
    if (!settlePlan(plan))
        return;
    // messageRows[i] is the grid row of message i; repeatsOf holds the later rows of a number
    // that its first row's message stands for.
    const std::vector<send::OutgoingMessage> &messages = plan.messages();
    std::vector<int> messageRows;
    messageRows.reserve(messages.size());
    QHash<int, QList<int>> repeatsOf;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const int row = rows[plan.recipientOf(i)];
        messageRows.push_back(row);
        for (const std::size_t later : plan.goingWith(i))
            repeatsOf[row].append(rows[later]);
    }
    const bool isScheduled = scheduled();

    m_busy = true;
    showBusyNotice(true);

    std::vector<int> sent; // rows reached: a message's row and the repeats it stood for
    int sentMessages = 0;
    BatchOutcome outcome;
    QString journalError;
    {
        Busy busy(this);
        QProgressDialog progress(this);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(700);
        progress.setRange(0, int(messages.size()));
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        progress.setCancelButtonText(sendText(3));
        progress.setLabelText(sendText(2).arg(0).arg(messages.size()));
        busy.allow(&progress);
        // The checks above ran in one go: the window paints before the batch is journalled.
        QCoreApplication::processEvents();
        outcome = runBatch(progress, [&](SendBatch &batch) {
            connect(&batch, &SendBatch::messageSent, this, [&](int index) {
                const int row = messageRows[std::size_t(index)];
                sent.push_back(row);
                for (const int repeat : repeatsOf.value(row))
                    sent.push_back(repeat);
                ++sentMessages;
            });
            connect(&batch, &SendBatch::journalProblem, this,
                    [&](const QString &error) { journalError = error; });
            const BatchOutcome done = batch.send(send::Kind::Button, messages);
            // The rows not sent stay in the list, the one in doubt unticked and named below:
            // the list has them back, so the outbox does not keep them too.
            if (!batch.handBack(done))
                m_handBackOwed.push_back(done);
            return done;
        });
        progress.close();
    }
    setBalance(balance());

    const bool stopped = outcome.status != BatchOutcome::Status::Sent;
    const bool failed = outcome.status == BatchOutcome::Status::Failed;
    const bool unrecorded = outcome.status == BatchOutcome::Status::Unrecorded;
    const int inDoubt = outcome.inDoubt ? messageRows[std::size_t(outcome.failedIndex)] : -1;

    m_labels[14]->setText(u"0"_s);
    showBusyNotice(false);
    QString doubtNumber;
    if (inDoubt >= 0) {
        // Left in the list but unticked, so a second press does not send it again unasked.
        RecipientModel *list = Grid1->model();
        doubtNumber = trimBlanks(list->text(inDoubt, RecipientModel::ColNumber));
        const QString name = trimBlanks(list->text(inDoubt, RecipientModel::ColName));
        if (!name.isEmpty())
            doubtNumber += u" ("_s + name + u')';
        list->toggleMark(inDoubt);
        for (const int repeat : repeatsOf.value(inDoubt))
            list->toggleMark(repeat);
    }
    if (!stopped)
        Grid1->deleteSelected();
    else
        Grid1->removeRows(sent);
    m_busy = false;
    const int count = sentMessages;
    if (!journalError.isEmpty())
        std::fprintf(stderr, "voka: outbox: %s\n", qPrintable(journalError));
    if (closeIfPending()) {
        Q_EMIT batchFinished(count);
        return;
    }
    if (stopped) {
        const int left = int(messages.size()) - count - (inDoubt >= 0 ? 1 : 0);
        QString text = sendText(4).arg(count).arg(left);
        if (inDoubt >= 0)
            text += u"\n\n"_s + sendText(5).arg(doubtNumber);
        if (failed)
            text = failureText(outcome.failure) + u"\n\n"_s + text;
        if (unrecorded)
            text = sendText(24).arg(outcome.journalError) + u"\n\n"_s + text;
        dialogs::message(this, text);
    } else if (outcome.total > 0) {
        dialogs::message(this, (isScheduled ? t(74) : t(69)) + u"\n"_s + sendText(1).arg(count));
    } else {
        dialogs::message(this, t(73));
    }
    Text2->setFocus();
    Q_EMIT batchFinished(count);
}

send::SendRequest FormYU::sendRequest(const std::vector<int> &rows) const {
    const SharedValues &g = shared();
    const RecipientModel *model = Grid1->model();
    send::SendRequest request;
    request.profileSet = send::profileSet();
    request.balance = balance();
    request.recipients.reserve(rows.size());
    for (const int row : rows)
        request.recipients.push_back({model->text(row, RecipientModel::ColNumber),
                                      model->text(row, RecipientModel::ColName)});
    request.message = Text2->windowsText();
    request.signature = signatureText();
    if (scheduled())
        request.scheduledAt = send::Schedule{DTPicker1->date(), DTPicker2->time()};
    request.characterSet = send::CharacterSet::forOption(characterOption(), g.gEdition);
    request.edition = g.gEdition;
    return request;
}

bool FormYU::settlePlan(send::SendPlan &plan) {
    for (;;) {
        send::Verdict verdict;
        {
            Busy busy(this);
            verdict = plan.next();
        }
        switch (verdict.kind) {
        case send::Verdict::Kind::Refused:
            dialogs::message(this, verdict.text);
            return false;
        case send::Verdict::Kind::AskRepeats:
            if (!chooseRepeats(plan, verdict.text))
                return false;
            break;
        case send::Verdict::Kind::RefreshBalance: {
            HttpReply failure;
            const bool ok = askAccount(&failure);
            if (closeIfPending())
                return false;
            if (!ok) {
                showFailure(failure);
                return false;
            }
            plan.balanceRefreshed(balance());
            break;
        }
        case send::Verdict::Kind::AskNight:
            if (!dialogs::askYesNo(this, verdict.text, verdict.title))
                return false;
            plan.acceptNight();
            break;
        case send::Verdict::Kind::Send:
            return true;
        }
    }
}

bool FormYU::chooseRepeats(send::SendPlan &plan, const QString &question) {
    // A number on more than one ticked row would reach the same person twice, and cost twice:
    // the user chooses once to each number (the rows after the first go with it) or every row.
    QMessageBox box(this);
    box.setObjectName(u"repeatQuestion"_s);
    box.setWindowTitle(displayName());
    box.setIcon(QMessageBox::Question);
    box.setText(question);
    QPushButton *onceEach = box.addButton(sendText(kRepeatOnceEach), QMessageBox::AcceptRole);
    QPushButton *everyRow = box.addButton(sendText(kRepeatEveryRow), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(sendText(kRepeatCancel), QMessageBox::RejectRole);
    box.setDefaultButton(onceEach);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == everyRow)
        plan.sendEveryRow();
    else if (box.clickedButton() == onceEach)
        plan.sendOnceEach();
    else
        return false;
    return true;
}

std::vector<send::OutgoingMessage> FormYU::batchMessages() const {
    const RecipientModel *model = Grid1->model();
    std::vector<send::Recipient> recipients;
    for (const int row : model->markedRowsWithNumber())
        recipients.push_back({model->text(row, RecipientModel::ColNumber),
                              model->text(row, RecipientModel::ColName)});
    return send::buttonMessages(
        recipients, Text2->windowsText(), signatureText(), scheduleText(),
        send::CharacterSet::forOption(characterOption(), shared().gEdition));
}

BatchOutcome FormYU::runBatch(QProgressDialog &progress,
                              const std::function<BatchOutcome(SendBatch &)> &start) {
    // A send that comes before the load has opened the outbox opens it here.
    openOutbox();
    SendBatch batch(Inet1, m_network, m_outbox.get());
    // Rows a stopped batch left in the list while the outbox could not record it: they leave the
    // outbox now, before the list can send them again, so no later start offers them too.
    std::erase_if(m_handBackOwed, [&](const BatchOutcome &owed) { return batch.handBack(owed); });
    batch.setDc2a(shared().gDriveSerial);
    m_batch = &batch;
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    bool first = true;
    // The dialog's stop (its button, Escape, or cancel()) is looked at before each message.
    connect(&progress, &QProgressDialog::canceled, &batch, &SendBatch::stop);
    connect(&batch, &SendBatch::accountExchanged, this, [&](const AccountOutcome &account) {
        if (account.noticeChanged)
            通告處理();
        if (progress.wasCanceled())
            batch.stop();
    });
    // The count goes down by one a message; the label and the dialog show it a few times a
    // second, as fast as anyone can read it.
    connect(&batch, &SendBatch::balanceChanged, this, [&](double value) {
        setBalance(value, first);
        first = false;
    });
    connect(&batch, &SendBatch::progress, this, [&](int done, int total) {
        if (progress.wasCanceled())
            batch.stop();
        if (sinceUpdate.elapsed() < 50)
            return;
        setBalance(balance());
        progress.setValue(done);
        progress.setLabelText(sendText(2).arg(done).arg(total));
        sinceUpdate.restart();
    });
    // A close that came before the batch started stops it before its first message.
    if (m_closePending)
        QTimer::singleShot(0, &batch, &SendBatch::stop);
    const BatchOutcome outcome = start(batch);
    m_batch = nullptr;
    return outcome;
}

// ---------------------------------------------------------------------------------------------
// Exchange files

void FormYU::CBR1YX() {
    const auto contents = exchange::takeFile(exchange::pathOf(u"USER.TXT"_s), shared().gEdition);
    if (!contents)
        return;
    const auto user = exchange::parseUser(*contents);
    if (!user)
        return;
    SharedValues &g = shared();
    SaveRegValue(profileKeyWord(), u"USERNAME"_s, user->name);
    SaveRegValue(profileKeyWord(), u"USERADD"_s, user->address);
    SaveRegValue(profileKeyWord(), u"USERMOT"_s, user->mobile);
    g.gUserName = user->name;
    g.gUserAdd = user->address;
    g.gUserMot = user->mobile;
}

void FormYU::openOutbox() {
    if (m_outbox)
        return;
    m_outbox = std::make_unique<Outbox>();
    // Without a journal sending goes on as before; the reason is told once.
    const bool open = m_outbox->open();
    if (!m_outbox->notice().isEmpty())
        std::fprintf(stderr, "voka: outbox: %s\n", qPrintable(m_outbox->notice()));
    if (!open)
        std::fprintf(stderr, "voka: outbox: %s\n", qPrintable(m_outbox->error()));
    const auto &aside = m_outbox->setAside();
    if (!aside)
        return;
    // The user hears of it: where the old file is, and what became of the messages it held.
    m_send = language::uvag(u"SEND"_s, kSendTexts);
    QString text = sendText(25).arg(QDir::toNativeSeparators(aside->path),
                                    QDir::toNativeSeparators(aside->aside));
    if (!aside->read)
        text += u"\n\n"_s + sendText(27).arg(aside->readError);
    else if (aside->pending + aside->inDoubt == 0)
        text += u"\n\n"_s + sendText(28);
    else if (aside->restored && open)
        text += u"\n\n"_s + sendText(26).arg(aside->pending).arg(aside->inDoubt);
    else
        text += u"\n\n"_s + sendText(29).arg(aside->pending).arg(aside->inDoubt);
    dialogs::message(this, text);
}

void FormYU::offerUnfinished() {
    // Asked once a run, whichever of the load's paths comes to it first.
    if (m_unfinishedOffered || !m_outbox || !m_outbox->isOpen() || m_closing || m_closePending)
        return;
    m_unfinishedOffered = true;
    // Each batch offered is locked until the answer has been carried out, so that voka-cli
    // cannot start on it meanwhile; one that a running process holds is not offered at all.
    QList<Outbox::BatchSummary> batches;
    std::map<qint64, std::unique_ptr<QLockFile>> locks;
    for (const Outbox::BatchSummary &batch : m_outbox->unfinished()) {
        std::unique_ptr<QLockFile> lock = m_outbox->lockBatch(batch.id);
        if (!lock)
            continue;
        locks.emplace(batch.id, std::move(lock));
        batches << batch;
    }
    if (batches.isEmpty())
        return;
    m_send = language::uvag(u"SEND"_s, kSendTexts);
    int pending = 0;
    int inDoubt = 0;
    QStringList doubtful;
    for (const Outbox::BatchSummary &batch : batches) {
        pending += batch.pending;
        inDoubt += batch.inDoubt;
        if (batch.inDoubt == 0)
            continue;
        for (const Outbox::Entry &e :
             m_outbox->entries(batch.id).value_or(QList<Outbox::Entry>{})) {
            if (e.state != Outbox::State::InDoubt)
                continue;
            QString text = e.message.text;
            text.replace(u"\r\n"_s, u" "_s);
            if (text.size() > 40)
                text = text.left(39) + u'…';
            doubtful << e.message.number + u"  "_s + e.message.name + u"  "_s + text;
        }
    }
    // A long list shows its start; the count above says how many there are.
    constexpr qsizetype shown = 20;
    if (doubtful.size() > shown)
        doubtful = doubtful.mid(0, shown) << u"…"_s;

    QMessageBox box(this);
    box.setObjectName(u"outboxQuestion"_s);
    box.setWindowTitle(displayName());
    box.setIcon(QMessageBox::Question);
    box.setText(sendText(16).arg(pending).arg(inDoubt));
    if (!doubtful.isEmpty())
        box.setInformativeText(sendText(17) + u'\n' + doubtful.join(u'\n'));
    QPushButton *sendButton = nullptr;
    if (pending > 0)
        sendButton = box.addButton(sendText(18), QMessageBox::AcceptRole);
    QPushButton *keep = box.addButton(sendText(19), QMessageBox::RejectRole);
    QPushButton *discard = box.addButton(sendText(20), QMessageBox::DestructiveRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    if (box.clickedButton() == discard) {
        for (const Outbox::BatchSummary &batch : batches)
            m_outbox->discard(batch.id);
        return;
    }
    if (!sendButton || box.clickedButton() != sendButton)
        return; // kept for later: asked again at the next start

    m_send = language::uvag(u"SEND"_s, kSendTexts);
    int sent = 0;
    int left = 0;
    BatchOutcome last;
    {
        Busy busy(this);
        QProgressDialog progress(this);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        progress.setRange(0, pending);
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        progress.setCancelButtonText(sendText(3));
        progress.setLabelText(sendText(2).arg(0).arg(pending));
        busy.allow(&progress);
        for (const Outbox::BatchSummary &batch : batches) {
            if (batch.pending == 0)
                continue;
            if (last.status != BatchOutcome::Status::Sent) {
                left += batch.pending;
                continue;
            }
            last = runBatch(progress, [&](SendBatch &run) {
                return run.resume(batch.id, std::move(locks[batch.id]));
            });
            sent += last.sent;
            left += last.total - last.sent - (last.inDoubt ? 1 : 0);
        }
        progress.close();
    }
    setBalance(balance());
    if (closeIfPending())
        return;
    // What was not sent stays pending in the outbox for the next start.
    if (last.status == BatchOutcome::Status::Sent) {
        dialogs::message(this, sendText(1).arg(sent));
        return;
    }
    QString text = sendText(23).arg(sent).arg(left);
    if (last.status == BatchOutcome::Status::Failed)
        text = failureText(last.failure) + u"\n\n"_s + text;
    if (last.status == BatchOutcome::Status::Unrecorded)
        text = sendText(24).arg(last.journalError) + u"\n\n"_s + text;
    dialogs::message(this, text);
}

void FormYU::readBatch(const QString &suffix, QChar separator) {
    // A close that came meanwhile leaves the file for the next start.
    if (m_closing || m_closePending)
        return;
    m_send = language::uvag(u"SEND"_s, kSendTexts);
    const QString path = exchange::pathOf(suffix);
    exchange::Taken taken = exchange::take(path);
    if (taken.error == exchange::TakeError::Missing)
        return;
    if (!taken.ok()) {
        // Read only what could be taken: a file left in the folder would be sent again at the
        // next start.
        const int reason = taken.error == exchange::TakeError::TooLarge     ? 11
                           : taken.error == exchange::TakeError::Unreadable ? 12
                                                                            : 13;
        QString text = sendText(10).arg(path, sendText(reason));
        if (!taken.detail.isEmpty())
            text += u'\n' + taken.detail;
        std::fprintf(stderr, "voka: %s\n", qPrintable(text));
        dialogs::message(this, text);
        return;
    }
    // Each file is its own batch: rows of one file are never sent again with the next. The rows
    // stay in the file's bytes until each is sent.
    const exchange::BatchFile rows(taken.bytes, shared().gEdition, separator);
    // The taken copy goes once every row is sent or kept; otherwise it is the rows' last copy.
    if (rows.empty() || SMS(rows, suffix, &taken.copy))
        exchange::release(taken);
}

bool FormYU::SMS(const exchange::BatchFile &rows, const QString &suffix, QString *copy) {
    exchange::FileBatchResult result;
    {
        Busy busy(this);
        // Nothing else is on screen while a batch from a file goes out.
        QProgressDialog progress(this);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        progress.setRange(0, int(rows.size()));
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        progress.setCancelButtonText(sendText(3));
        progress.setLabelText(sendText(2).arg(0).arg(rows.size()));
        busy.allow(&progress);
        runBatch(progress, [&](SendBatch &batch) {
            result = exchange::sendFileBatch(batch, m_outbox.get(), rows, suffix, copy);
            return result.outcome;
        });
        progress.close();
    }
    setBalance(balance());
    const BatchOutcome &outcome = result.outcome;
    if (outcome.status == BatchOutcome::Status::Sent) {
        closeIfPending();
        return true;
    }

    // The rows not sent were kept before anything is shown: say where.
    QStringList report;
    if (outcome.status == BatchOutcome::Status::Failed)
        report << failureText(outcome.failure);
    if (outcome.status == BatchOutcome::Status::Unrecorded)
        report << sendText(24).arg(outcome.journalError);
    report << sendText(6).arg(outcome.sent);
    if (const auto &kept = result.inDoubt) {
        report << (kept->path.isEmpty() ? sendText(9).arg(1).arg(kept->error)
                                        : sendText(8).arg(kept->number, kept->path));
        if (!kept->error.isEmpty() && !kept->path.isEmpty())
            report << sendText(14).arg(kept->error);
    }
    if (const auto &kept = result.unsent) {
        report << (kept->path.isEmpty() ? sendText(9).arg(kept->rows).arg(kept->error)
                                        : sendText(7).arg(kept->rows).arg(kept->path));
        if (!kept->error.isEmpty() && !kept->path.isEmpty())
            report << sendText(14).arg(kept->error);
    }
    if (!result.allKept)
        report << sendText(15).arg(*copy);
    std::fprintf(stderr, "voka: %s\n", qPrintable(report.join(u"\nvoka: "_s)));
    if (closeIfPending())
        return result.allKept;
    dialogs::message(this, report.join(u"\n\n"_s));
    return result.allKept;
}

void FormYU::CBTXT() {
    const auto contents = exchange::takeFile(exchange::pathOf(u"RUN.TXT"_s), shared().gEdition);
    if (!contents)
        return;
    // The file gives (name, number); the list takes (number, name).
    QList<QPair<QString, QString>> rows = exchange::parseRecipients(*contents);
    for (auto &row : rows)
        std::swap(row.first, row.second);
    Grid1->model()->appendMany(rows);
}

void FormYU::CBTXTS() {
    const auto contents = exchange::takeFile(exchange::pathOf(u"SB.TXT"_s), shared().gEdition);
    if (!contents)
        return;
    const auto message = exchange::parseMessage(*contents);
    if (message && !Text2->setWindowsText(*message)) {
        m_send = language::uvag(u"SEND"_s, kSendTexts);
        dialogs::message(this, sendText(22).arg(exchange::pathOf(u"SB.TXT"_s)));
    }
}

void FormYU::appendRecipient(const QString &number, const QString &name) {
    Grid1->model()->append(number, name);
}
