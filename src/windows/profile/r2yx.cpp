/*
 * Shows and saves the basic data window. The constructor builds the controls at fixed places over
 * a 618 x 380 background, puts the R2YX texts on them, then fills the boxes from
 * ProfileForm::fromShared(). That order matters: uvag() and fillFromShared() write into widgets
 * that buildControls() made. Command1 collects the boxes through entry(), checks them with
 * ProfileForm::blockingMessage(), saves them with ProfileForm::save(), then emits saved() and
 * closes. The password boxes may hold storedPasswordMask() instead of typed text; entry() turns
 * that mask into std::nullopt, so save() keeps the stored hash.
 */
#include "r2yx.h"

#include "CloseMark.h"
#include "Dialogs.h"
#include "LanguageFile.h"
#include "PunctuationFilter.h"
#include "Registry.h"
#include "SharedValues.h"
#include "WindowRegion.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace {

// Where the controls sit over the 618 x 380 background: a header band (y 0..44) with the close
// mark at its right end, then two columns on the content panel, kept inside the window outline.
namespace layout {
constexpr QRect label1{518, 12, 24, 24};

constexpr int rowHeight = 24;
constexpr int rowPitch = 28;
constexpr int firstRow = 58;
// Row 0 starts at y 58 and row 2 at 58 + 2 * 28 = 114; a 24-pixel box leaves 4 pixels before the
// next row.
constexpr int rowTop(int row) {
    return firstRow + row * rowPitch;
}

// Left column: name, address, mobile, telephone, e-mail; the privacy note below.
constexpr int leftLabelX = 30;
constexpr int leftLabelWidth = 84;
constexpr int leftBoxX = 118;
constexpr int leftBoxWidth = 148;
constexpr int requiredX = 270;
constexpr int requiredWidth = 38;
constexpr QRect label3{36, 206, 270, 76}; // 10 pixels inside the panel, as the right column

// Right column: three signatures, the password note, the two password boxes and their notes.
constexpr int rightLabelX = 318;
constexpr int rightLabelWidth = 84;
constexpr int rightBoxX = 406;
constexpr int rightBoxWidth = 160;
// Starts below the third signature row, which ends at 114 + 24 = 138.
constexpr QRect passwordNote{318, 142, 248, 50};
constexpr int passwordRow = 194;
constexpr int passwordAgainRow = 222;
constexpr QRect passwordSetNote{318, 249, 248, 18};
constexpr QRect forgottenNote{318, 268, 248, 38};

constexpr QRect command1{259, 314, 100, 28};
} // namespace layout

// Boxes that stop typing at a length: the limit of each.
constexpr int nameLimit = 40;
constexpr int addressLimit = 50;
constexpr int mobileLimit = 20;
constexpr int telephoneLimit = 20;
constexpr int emailLimit = 40;

// Edition "GB2" picks the simplified-character notes made in this file; any other edition gets the
// traditional ones.
bool simplified() {
    return shared().gEdition == u"GB2"_s;
}

QString passwordSetText() {
    return simplified() ? u"已设置密码（清空两栏即取消）"_s : u"已設定密碼（清空兩欄即取消）"_s;
}

// The settings path is appended so the user sees which file could not be written.
QString saveFailedText() {
    return (simplified() ? u"基本资料无法保存，请确认设置文件可以写入：\n"_s
                         : u"基本資料無法儲存，請確認設定檔可以寫入：\n"_s) +
           registryPath();
}

QLabel *makeLabel(QWidget *parent, const QString &objectName, const QRect &geometry,
                  Qt::Alignment alignment) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

// Notes wrap and sit at the top left in small grey text; callers may set their own colour
// afterwards, as the password-set note does.
QLabel *makeNote(QWidget *parent, const QString &objectName, const QRect &geometry) {
    QLabel *note = makeLabel(parent, objectName, geometry, Qt::AlignLeft | Qt::AlignTop);
    note->setWordWrap(true);
    note->setStyleSheet(u"color: #5a6470; font-size: 12px;"_s);
    return note;
}

QLineEdit *makeBox(QWidget *parent, const QString &objectName, const QRect &geometry) {
    auto *box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setGeometry(geometry);
    return box;
}

// A stored value longer than its box's limit (written by an older version or another program)
// is shown and saved whole; the limit only stops typing.
void setLimitedText(QLineEdit *box, int limit, const QString &text) {
    // setText cuts text to the max length, so the limit is raised first: with limit 20 and a
    // stored 26-character value, the max length becomes 26 and all of it is kept. home(false)
    // shows the start of the text.
    box->setMaxLength(qMax(limit, int(text.size())));
    box->setText(text);
    box->home(false);
}

} // namespace

r2yx::r2yx(QWidget *parent)
    : SkinnedWindow(parent, Closing::OnEscapeOrDeactivate) {
    // Every way this window closes also deletes it, so nothing may use it after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"r2yx"_s);
    QFont base = font();
    base.setPixelSize(13);
    setFont(base);

    // Must run before uvag() and fillFromShared(), which only set texts on these widgets.
    buildControls();
    uvag();
    setFixedSize(618, 380);
    setBackground(u"102_"_s + shared().gEdition);
    FE(region::childWindow(614));
    fillFromShared();
    Text1->setFocus();
}

// Eight U+E000 characters; passwordEdited() looks only for the first one.
QString r2yx::storedPasswordMask() {
    return QString(8, QChar(0xE000));
}

void r2yx::buildControls() {
    buildLeftColumn();
    buildRightColumn();

    Command1 = new QPushButton(this);
    Command1->setObjectName(u"Command1"_s);
    Command1->setGeometry(layout::command1);
    Command1->setAutoDefault(true); // Enter on the focused button saves, as Space does
    connect(Command1, &QPushButton::clicked, this, &r2yx::Command1_Click);

    auto *mark = new CloseMark(this);
    mark->setGeometry(layout::label1);
    connect(mark, &CloseMark::clicked, this, &r2yx::Label1_Click);
    Label1 = mark;

    Text1->setMaxLength(nameLimit);
    Text2->setMaxLength(addressLimit);
    Text3->setMaxLength(mobileLimit);
    Text4->setMaxLength(telephoneLimit);
    Text5->setMaxLength(emailLimit);

    for (QLineEdit *box : {Text1, Text2, Text6, Text9, Text10})
        PunctuationFilter::attach(box);

    // The start-up prompt refuses ' and ", so a password holding them could never be entered.
    const QRegularExpression noQuotes(u"[^'\"]*"_s);
    for (QLineEdit *box : {Text7, Text8}) {
        box->setEchoMode(QLineEdit::Password);
        // The validator is a child of the box and is deleted with it; it blocks quotes while the
        // user types.
        box->setValidator(new QRegularExpressionValidator(noQuotes, box));
        // textEdited fires only for user edits, not for setText(), so filling in the mask does not
        // start passwordEdited().
        connect(box, &QLineEdit::textEdited, this, [this, box] { passwordEdited(box); });
    }

    // Enter moves on as Tab does, in the order of the form.
    const QList<QWidget *> order = {Text1, Text2,  Text3, Text4, Text5,    Text6,
                                    Text9, Text10, Text7, Text8, Command1, Label1};
    // Each pair links one widget to the next, so the password boxes come after signatures 2 and 3,
    // as on screen.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    // Command1 is left out: Enter there reaches the auto-default button and saves.
    for (QLineEdit *box : {Text1, Text2, Text3, Text4, Text5, Text6, Text9, Text10, Text7, Text8})
        connect(box, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
}

void r2yx::buildLeftColumn() {
    using namespace layout;
    const Qt::Alignment labelAlign = Qt::AlignRight | Qt::AlignVCenter;
    const auto leftLabel = [&](const QString &name, int row) {
        return makeLabel(this, name, {leftLabelX, rowTop(row), leftLabelWidth, rowHeight},
                         labelAlign);
    };
    const auto leftBox = [&](const QString &name, int row) {
        return makeBox(this, name, {leftBoxX, rowTop(row), leftBoxWidth, rowHeight});
    };

    m_nameLabel = leftLabel(u"nameLabel"_s, 0);
    Text1 = leftBox(u"Text1"_s, 0);
    m_addressLabel = leftLabel(u"addressLabel"_s, 1);
    Text2 = leftBox(u"Text2"_s, 1);
    m_mobileLabel = leftLabel(u"mobileLabel"_s, 2);
    Text3 = leftBox(u"Text3"_s, 2);
    m_telephoneLabel = leftLabel(u"telephoneLabel"_s, 3);
    Text4 = leftBox(u"Text4"_s, 3);
    m_emailLabel = leftLabel(u"emailLabel"_s, 4);
    Text5 = leftBox(u"Text5"_s, 4);
    // Only rows 0 to 2 get a required mark (name, address, mobile), the same fields that
    // blockingMessage() codes 15 to 17 demand.
    for (int i = 0; i < 3; ++i) {
        m_required[i] = makeLabel(this, u"required%1"_s.arg(i + 1),
                                  {requiredX, rowTop(i), requiredWidth, rowHeight},
                                  Qt::AlignLeft | Qt::AlignVCenter);
        m_required[i]->setStyleSheet(u"color: #c0392b; font-size: 12px;"_s);
    }
    Label3 = makeNote(this, u"Label3"_s, label3);
}

void r2yx::buildRightColumn() {
    using namespace layout;
    const Qt::Alignment labelAlign = Qt::AlignRight | Qt::AlignVCenter;
    const auto rightBox = [&](const QString &name, int top) {
        return makeBox(this, name, {rightBoxX, top, rightBoxWidth, rowHeight});
    };
    const auto rightLabel = [&](const QString &name, int top) {
        return makeLabel(this, name, {rightLabelX, top, rightLabelWidth, rowHeight}, labelAlign);
    };

    QLineEdit *signatures[3];
    const QString signatureNames[3] = {u"Text6"_s, u"Text9"_s, u"Text10"_s};
    for (int i = 0; i < 3; ++i) {
        m_signatureLabels[i] = rightLabel(u"signatureLabel%1"_s.arg(i + 1), rowTop(i));
        signatures[i] = rightBox(signatureNames[i], rowTop(i));
    }
    Text6 = signatures[0];
    Text9 = signatures[1];
    Text10 = signatures[2];

    m_passwordNote = makeNote(this, u"passwordNote"_s, passwordNote);
    m_passwordLabel = rightLabel(u"passwordLabel"_s, passwordRow);
    Text7 = rightBox(u"Text7"_s, passwordRow);
    m_passwordAgainLabel = rightLabel(u"passwordAgainLabel"_s, passwordAgainRow);
    Text8 = rightBox(u"Text8"_s, passwordAgainRow);
    m_passwordSetNote = makeNote(this, u"passwordSetNote"_s, passwordSetNote);
    m_passwordSetNote->setStyleSheet(u"color: #1e7a46; font-size: 12px;"_s);
    m_forgottenNote = makeNote(this, u"forgottenNote"_s, forgottenNote);
}

// Asks for 19 texts. Keys 1 to 14 label the controls here; keys 15 to 19 are shown later through
// showText().
void r2yx::uvag() {
    m_text = language::uvag(u"R2YX"_s, 19);
    for (QLabel *mark : m_required)
        mark->setText(m_text[1]);
    m_nameLabel->setText(m_text[2]);
    m_addressLabel->setText(m_text[3]);
    m_mobileLabel->setText(m_text[4]);
    m_telephoneLabel->setText(m_text[5]);
    // This label is fixed text with a full-width colon and does not come from the language file.
    m_emailLabel->setText(u"Email\uFF1A"_s);
    for (QLabel *label : m_signatureLabels)
        label->setText(m_text[6]);
    Label3->setText(m_text[7]);
    m_passwordNote->setText(m_text[8]);
    m_passwordLabel->setText(m_text[9]);
    m_passwordAgainLabel->setText(m_text[10]);
    m_forgottenNote->setText(m_text[11]);
    Command1->setText(m_text[12]);
    for (QLineEdit *box : {Text6, Text9, Text10})
        box->setToolTip(m_text[13]);
    Label1->setToolTip(m_text[14]);
}

void r2yx::fillFromShared() {
    const ProfileEntry e = ProfileForm::fromShared();
    setLimitedText(Text1, nameLimit, e.name);
    setLimitedText(Text2, addressLimit, e.address);
    setLimitedText(Text3, mobileLimit, e.mobile);
    setLimitedText(Text4, telephoneLimit, e.telephone);
    setLimitedText(Text5, emailLimit, e.email);
    Text6->setText(e.signature1);
    Text9->setText(e.signature2);
    Text10->setText(e.signature3);
    for (QLineEdit *signature : {Text6, Text9, Text10})
        signature->home(false); // the start of a long text is what tells it apart
    // When a password is set, fromShared() reset both optionals, so each box shows the mask;
    // otherwise the boxes get the entry's empty strings.
    Text7->setText(e.password.value_or(storedPasswordMask()));
    Text8->setText(e.passwordAgain.value_or(storedPasswordMask()));
    m_passwordSetNote->setText(passwordSetText());
    // The note "password set" shows only while gUserPw holds something other than blanks.
    m_passwordSetNote->setVisible(ProfileForm::hasPassword());

    // Connected after filling, so the stored signature 1 is what the window opens with.
    connect(Text1, &QLineEdit::textChanged, this, &r2yx::nameOrMobileChanged);
    connect(Text3, &QLineEdit::textChanged, this, &r2yx::nameOrMobileChanged);
}

void r2yx::nameOrMobileChanged() {
    // Replaces whatever the user typed in Text6. Example: name " Ann " and mobile "0912" give "Ann
    // 0912".
    Text6->setText(ProfileForm::signatureOf(Text1->text(), Text3->text()));
}

// On the first keystroke in a masked box, the text is the mask plus one character, and removing
// the mask leaves only that character. A backspace leaves seven mask characters, and removing them
// all leaves the box empty.
void r2yx::passwordEdited(QLineEdit *box) {
    const QChar mask = storedPasswordMask().at(0);
    QString typed = box->text();
    if (!typed.contains(mask))
        return;
    typed.remove(mask);
    box->setText(typed);
}

ProfileEntry r2yx::entry() const {
    const auto passwordOf = [](const QLineEdit *box) -> std::optional<QString> {
        // Only the exact mask means "untouched". If both boxes are untouched, save() keeps the
        // stored hash. If only one is, blockingMessage() returns 18.
        if (box->text() == storedPasswordMask())
            return std::nullopt;
        return box->text();
    };
    return {Text1->text(), Text2->text(), Text3->text(),  Text4->text(),     Text5->text(),
            Text6->text(), Text9->text(), Text10->text(), passwordOf(Text7), passwordOf(Text8)};
}

void r2yx::showText(int key) {
    dialogs::message(this, m_text.value(key));
}

void r2yx::Command1_Click() {
    const ProfileEntry e = entry();
    // blockingMessage() returns 0 when nothing stops the save.
    if (const int key = ProfileForm::blockingMessage(e)) {
        showText(key);
        // Indexed by key - 15: 15 name, 16 address, 17 mobile, 18 the first password box.
        QLineEdit *const boxOf[] = {Text1, Text2, Text3, Text7};
        if (key >= 15 && key <= 18)
            boxOf[key - 15]->setFocus();
        return;
    }
    // Missing signatures only bring a warning; the save goes on.
    if (ProfileForm::lacksSignature(e))
        showText(19);

    const ProfileForm::Result result = ProfileForm::save(e);
    // The window stays open with what was typed, so the user can try again. save() may already
    // have changed the shared values it got to.
    if (!result.ok) {
        dialogs::message(this, saveFailedText());
        return;
    }
    // Emitted before close(), which ends this window because of WA_DeleteOnClose.
    Q_EMIT saved();
    close();
}

// Leaves the shared values and the settings as they were.
void r2yx::Label1_Click() {
    close();
}
