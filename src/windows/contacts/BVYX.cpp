/*
 * A contact book window over a ContactStore: the group list, the chosen group's contacts beside
 * it, and three frames laid over them for a contact's form, a new group's name and a group's
 * members. The constructor builds the controls, sets their texts, configures the grids, opens the
 * store and lists the groups, then polls the store each second. The buttons work from shared
 * state: m_selectionKind (1 for a group, 2 for a contact), the current group and contact keys, the
 * 1-based group row and m_entryMode (1 adding, 0 editing). After each change the group list is
 * rebuilt and the contacts are listed again.
 */
#include "BVYX.h"

#include "ChildWindow.h"
#include "CloseMark.h"
#include "DatePicker.h"
#include "Dialogs.h"
#include "LanguageFile.h"
#include "ListGrid.h"
#include "PunctuationFilter.h"
#include "SharedValues.h"
#include "Text.h"
#include "WindowRegion.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>

using namespace Qt::StringLiterals;
using contacts::Change;
using contacts::Contact;
using contacts::Refusal;

namespace {

// Where the controls sit over the 618 x 380 background: the close mark in the header band, the
// group list and the contact list side by side, the buttons and the total below them. The
// frames cover the contact list while they are open. Everything stays inside the background's
// light panel (x 26..576, y 52..347), clear of its edge.
namespace layout {
constexpr QRect label1{518, 12, 24, 24};
constexpr QRect grid1{32, 58, 194, 234};
constexpr QRect grid2{232, 58, 338, 234};
// The new-group frame uses this rectangle as it is; it covers the contact list but not the group
// list.
constexpr QRect frame{228, 56, 342, 238};
// The contact and group editing frames need the width of both lists.
constexpr QRect wideFrame{32, 56, 538, 238};
constexpr QRect label3{84, 302, 84, 26};
constexpr QRect label4{168, 302, 40, 26};
constexpr int buttonTop = 302;
constexpr int buttonLeft = 232;
constexpr int buttonWidth = 80;
constexpr int buttonPitch = 86;
constexpr int buttonHeight = 26;
} // namespace layout

// The grids' column widths in twips to pixels, a little wider than 15 twips a pixel so a date
// and a mobile number fit at the grids' font size.
constexpr int px(int twips) {
    // Integer division truncates, so 1100 twips give 84 pixels, 400 give 30, and the hidden
    // columns' 1 gives 0.
    return twips / 13;
}

// Boxes stop typing at the lengths the book keeps.
constexpr int nameLimit = contacts::limits::name;
constexpr int telLimit = contacts::limits::tel;
constexpr int addressLimit = contacts::limits::address;
constexpr int emailLimit = contacts::limits::email;
constexpr int noteLimit = contacts::limits::note;
constexpr int groupNameLimit = contacts::limits::groupName;

// For the texts written here, the GB2 edition takes simplified characters and every other edition
// the traditional ones.
bool simplified() {
    return shared().gEdition == u"GB2"_s;
}

// This is shown when the store reports the contact or group as unknown, and it is written in both
// scripts here rather than read from the language file.
QString goneText() {
    return simplified() ? u"这条记录已被其他程序删除，列表已刷新。"_s
                        : u"這筆資料已被其他程式刪除，清單已重新整理。"_s;
}

QLabel *makeLabel(QWidget *parent, const QString &objectName, const QRect &geometry,
                  Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

QLineEdit *makeBox(QWidget *parent, const QString &objectName, const QRect &geometry, int limit) {
    auto *box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setGeometry(geometry);
    box->setMaxLength(limit);
    return box;
}

QPushButton *makeButton(QWidget *parent, const QString &objectName, const QRect &geometry) {
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(geometry);
    button->setAutoDefault(true); // Enter on the focused button presses it, as Space does
    return button;
}

// The style sheet is scoped by object name so its border and background stay on the frame itself;
// the labels inside are QFrames too and would otherwise take them. Frames start hidden, and
// showFrame opens them.
QFrame *makeFrame(QWidget *parent, const QString &objectName) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setGeometry(layout::frame);
    frame->setStyleSheet(u"QFrame#%1 { background: #fdfcf7; border: 1px solid #c9a55a;"
                         " border-radius: 6px; }"_s.arg(objectName));
    frame->hide();
    return frame;
}

// The widths go to columns 0, 1, 2 and so on in order; columns past the list keep their own
// widths.
void setWidths(QTableView *view, std::initializer_list<int> twips) {
    int column = 0;
    for (const int w : twips)
        view->setColumnWidth(column++, px(w));
}

} // namespace

// The store is opened inside the constructor, hence the wait cursor around it. An unavailable book
// gets its message over the parent and no window; a read-only one is shown first, with the message
// laid over it.
BVYX *BVYX::showFor(QWidget *parent) {
    return childwindow::open(childwindow::openOf<BVYX>(parent), [parent]() -> BVYX * {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto *window = new BVYX(parent);
        QApplication::restoreOverrideCursor();
        if (window->m_opened == ContactStore::OpenResult::Unavailable) {
            dialogs::message(parent, window->openProblemText());
            delete window;
            return nullptr;
        }
        window->show();
        if (window->m_opened == ContactStore::OpenResult::ReadOnly)
            dialogs::message(window, window->openProblemText());
        return window;
    });
}

BVYX::BVYX(QWidget *parent, const QString &path)
    : SkinnedWindow(parent, Closing::OnEscapeOrDeactivate)
    , m_store(std::make_unique<ContactStore>(path.isEmpty() ? ContactStore::defaultPath() : path)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"BVYX"_s);
    QFont base = font();
    base.setPixelSize(13);
    setFont(base);

    // Loading, in the window's order: texts, background, outline, grids, database, groups.
    buildControls();
    // This must come after buildControls, whose controls it writes into, and before the grid
    // set-ups, which read their captions from m_text.
    uvag();
    setFixedSize(618, 380);
    setBackground(u"102_"_s + shared().gEdition);
    FE(region::childWindow(700));
    格子1();
    格子2();
    格子3_1();
    格子2_2();
    // The store opens only after the grids are ready, and the total and the group list are filled
    // after that.
    m_opened = m_store->open();
    Label4->setText(QString::number(m_store->contactTotal()));
    m_store->changedElsewhere(); // takes note of the book as listed now
    xgfy1();
    // The watch is parented to the window and checks once a second; it starts only for a book that
    // opened.
    m_changeWatch = new QTimer(this);
    m_changeWatch->setInterval(1000);
    connect(m_changeWatch, &QTimer::timeout, this, &BVYX::refreshIfChangedElsewhere);
    if (m_opened != ContactStore::OpenResult::Unavailable)
        m_changeWatch->start();
    if (readOnly()) {
        // A read-only book allows viewing only: the new-contact, new-group, save and member-move
        // buttons go off, and setActionButtons keeps delete off.
        for (QPushButton *b :
             {Command9, Command10, Command4, Command11, Command2, Command6, Command7})
            b->setEnabled(false);
        m_readOnlyNote->setText(simplified() ? u"只能查看"_s : u"唯讀"_s);
        m_readOnlyNote->show();
    }
    // Nothing is chosen at start, so edit and delete start off.
    setActionButtons(false);
}

QString BVYX::openProblemText() const {
    return m_store->problemText();
}

bool BVYX::readOnly() const {
    // Anything but ReadWrite counts as read-only, an unavailable book included.
    return m_opened != ContactStore::OpenResult::ReadWrite;
}

void BVYX::buildControls() {
    using namespace layout;
    Grid1 = makeListGrid(this, u"Grid1"_s, &m_groups, layout::grid1);
    Grid2 = makeListGrid(this, u"Grid2"_s, &m_contacts, layout::grid2);
    chooseRowOnMove(Grid1);
    chooseRowOnMove(Grid2);
    // Views give 0-based rows; every *_Click handler takes the list's 1-based row.
    connect(Grid1, &QTableView::clicked, this,
            [this](const QModelIndex &i) { Grid1_Click(i.row() + 1); });
    connect(Grid2, &QTableView::clicked, this,
            [this](const QModelIndex &i) { Grid2_Click(i.row() + 1); });

    Label3 = makeLabel(this, u"Label3"_s, layout::label3);
    Label4 = makeLabel(this, u"Label4"_s, layout::label4, Qt::AlignLeft | Qt::AlignVCenter);
    Label4->setText(u"0"_s);
    m_readOnlyNote =
        makeLabel(this, u"readOnlyNote"_s, {30, 302, 54, 26}, Qt::AlignLeft | Qt::AlignVCenter);
    m_readOnlyNote->setStyleSheet(u"color: #c0392b;"_s);
    m_readOnlyNote->hide();

    // The buttons stand in one row from x 232, 86 apart: index 3 lands at 490 and ends at 570, the
    // right edge of the contact list.
    const auto button = [this](const QString &name, int index) {
        return makeButton(this, name,
                          {buttonLeft + index * buttonPitch, buttonTop, buttonWidth, buttonHeight});
    };
    Command9 = button(u"Command9"_s, 0);
    Command10 = button(u"Command10"_s, 1);
    Command8 = button(u"Command8"_s, 2);
    Command1 = button(u"Command1"_s, 3);
    connect(Command9, &QPushButton::clicked, this, &BVYX::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &BVYX::Command10_Click);
    connect(Command8, &QPushButton::clicked, this, &BVYX::Command8_Click);
    connect(Command1, &QPushButton::clicked, this, &BVYX::Command1_Click);

    // Four lines that frame the two lists while no frame is open.
    for (const QRect &r : {QRect{32, 55, 538, 1}, QRect{32, 295, 538, 1}, QRect{228, 58, 1, 234},
                           QRect{29, 58, 1, 234}}) {
        auto *line = new QFrame(this);
        line->setObjectName(u"Line1"_s);
        line->setGeometry(r);
        line->setStyleSheet(u"background: #c9a55a;"_s);
        Line1.append(line);
    }

    auto *mark = new CloseMark(this);
    mark->setGeometry(layout::label1);
    connect(mark, &CloseMark::clicked, this, &BVYX::Label1_Click);
    Label1 = mark;

    buildContactFrame();
    buildNewGroupFrame();
    buildGroupFrame();
    mark->placeLastInTabOrder();
}

void BVYX::buildContactFrame() {
    Frame2 = makeFrame(this, u"Frame2"_s);
    Frame2->setGeometry(layout::wideFrame);
    // Row i of the form sits at y = 10 + 29i, so the sixth row, the note, spans 155 to 179, above
    // the buttons at 206.
    constexpr int labelX = 6, labelW = 64, boxX = 72, boxW = 250, rowH = 24, pitch = 29, top = 10;
    const QString names[] = {u"nameLabel"_s,    u"mobileLabel"_s, u"birthdayLabel"_s,
                             u"addressLabel"_s, u"emailLabel"_s,  u"noteLabel"_s};
    for (int i = 0; i < 6; ++i)
        m_frame2Labels.append(makeLabel(Frame2, names[i], {labelX, top + i * pitch, labelW, rowH}));
    const auto row = [&](int i) { return QRect{boxX, top + i * pitch, boxW, rowH}; };
    Text1 = makeBox(Frame2, u"Text1"_s, row(0), nameLimit);
    Text2 = makeBox(Frame2, u"Text2"_s, row(1), telLimit);
    DTPicker1 = new DatePicker(Frame2);
    DTPicker1->setObjectName(u"DTPicker1"_s);
    DTPicker1->setGeometry(row(2));
    Text4 = makeBox(Frame2, u"Text4"_s, row(3), addressLimit);
    Text5 = makeBox(Frame2, u"Text5"_s, row(4), emailLimit);
    Text3 = makeBox(Frame2, u"Text3"_s, row(5), noteLimit);

    m_frame2Labels.append(
        makeLabel(Frame2, u"groupsLabel"_s, {334, 6, 198, 20}, Qt::AlignLeft | Qt::AlignVCenter));
    Grid3_1 = makeListGrid(Frame2, u"Grid3_1"_s, &m_choice, {334, 28, 198, 168});
    connect(Grid3_1, &QTableView::clicked, this,
            [this](const QModelIndex &i) { Grid3_1_Click(i.row() + 1); });

    Command4 = makeButton(Frame2, u"Command4"_s, {180, 206, 80, 26});
    Command5 = makeButton(Frame2, u"Command5"_s, {278, 206, 80, 26});
    connect(Command4, &QPushButton::clicked, this, &BVYX::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &BVYX::Command5_Click);

    // The mobile number takes digits and "+" only; the name has its punctuation replaced.
    Text2->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9+]*"_s), Text2));
    PunctuationFilter::attach(Text1);
    // Enter moves on to the next box of the form (the picker's check box and date count as one).
    const auto next = [](QWidget *target) { return [target] { target->setFocus(); }; };
    connect(Text1, &QLineEdit::returnPressed, this, next(Text2));
    connect(Text2, &QLineEdit::returnPressed, this, next(DTPicker1));
    connect(DTPicker1, &DatePicker::returnPressed, this, next(Text4));
    connect(Text4, &QLineEdit::returnPressed, this, next(Text5));
    connect(Text5, &QLineEdit::returnPressed, this, next(Text3));
}

void BVYX::buildNewGroupFrame() {
    Frame3 = makeFrame(this, u"Frame3"_s);
    m_newGroupLabel = makeLabel(Frame3, u"newGroupLabel"_s, {10, 16, 100, 24});
    Text6 = makeBox(Frame3, u"Text6"_s, {112, 16, 200, 24}, groupNameLimit);
    PunctuationFilter::attach(Text6);
    Command11 = makeButton(Frame3, u"Command11"_s, {96, 56, 80, 26});
    Command12 = makeButton(Frame3, u"Command12"_s, {188, 56, 80, 26});
    connect(Command11, &QPushButton::clicked, this, &BVYX::Command11_Click);
    // Enter in the name box saves the group, as the save button does.
    connect(Text6, &QLineEdit::returnPressed, this, &BVYX::Command11_Click);
    connect(Command12, &QPushButton::clicked, this, &BVYX::Command12_Click);
}

void BVYX::buildGroupFrame() {
    // Wide enough for two member lists side by side: it covers the group list as well.
    Frame1 = makeFrame(this, u"Frame1"_s);
    Frame1->setGeometry(layout::wideFrame);
    m_frame1Labels.append(makeLabel(Frame1, u"groupNameLabel"_s, {6, 8, 84, 24}));
    Text7 = makeBox(Frame1, u"Text7"_s, {92, 8, 200, 24}, groupNameLimit);
    m_frame1Labels.append(
        makeLabel(Frame1, u"outsideLabel"_s, {6, 36, 233, 20}, Qt::AlignLeft | Qt::AlignVCenter));
    m_frame1Labels.append(
        makeLabel(Frame1, u"insideLabel"_s, {299, 36, 233, 20}, Qt::AlignLeft | Qt::AlignVCenter));
    Grid2_1 = makeListGrid(Frame1, u"Grid2_1"_s, &m_outside, {6, 58, 233, 142});
    Grid2_2 = makeListGrid(Frame1, u"Grid2_2"_s, &m_inside, {299, 58, 233, 142});
    connect(Grid2_1, &QTableView::clicked, this,
            [this](const QModelIndex &i) { Grid2_1_Click(i.row() + 1); });
    connect(Grid2_2, &QTableView::clicked, this,
            [this](const QModelIndex &i) { Grid2_2_Click(i.row() + 1); });
    Command6 = makeButton(Frame1, u"Command6"_s, {243, 90, 52, 26});
    Command7 = makeButton(Frame1, u"Command7"_s, {243, 130, 52, 26});
    Command6->setEnabled(false);
    Command7->setEnabled(false);
    connect(Command6, &QPushButton::clicked, this, &BVYX::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &BVYX::Command7_Click);
    Command2 = makeButton(Frame1, u"Command2"_s, {180, 206, 80, 26});
    Command3 = makeButton(Frame1, u"Command3"_s, {278, 206, 80, 26});
    connect(Command2, &QPushButton::clicked, this, &BVYX::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &BVYX::Command3_Click);
}

void BVYX::uvag() {
    // These are the 44 texts of section "BVYX"; t[k] is the text of key k.
    m_text = language::uvag(u"BVYX"_s, 44);
    const QStringList &t = m_text;
    Command9->setText(t[1]);
    Command10->setText(t[2]);
    Command8->setText(t[3]);
    Command1->setText(t[4]);
    Label3->setText(t[5]);
    m_newGroupLabel->setText(t[6]);
    for (QPushButton *save : {Command4, Command11, Command2})
        save->setText(t[7]);
    for (QPushButton *cancel : {Command5, Command12, Command3})
        cancel->setText(t[8]);
    Label1->setToolTip(t[9]);
    // Name, mobile, birthday, address, remarks, groups; the e-mail caption is not translated.
    const int keys[] = {10, 11, 12, 13, 0, 14, 15};
    for (int i = 0; i < m_frame2Labels.size(); ++i)
        m_frame2Labels[i]->setText(keys[i] ? t[keys[i]] : u"Email\uFF1A"_s);
    Grid3_1->setToolTip(t[16]);
    for (int i = 0; i < 3; ++i)
        m_frame1Labels[i]->setText(t[17 + i]);
    Command6->setText(t[20]);
    Command7->setText(t[21]);
    Grid2_1->setToolTip(t[22]);
    Grid2_2->setToolTip(t[23]);
    Grid1->setToolTip(t[24]);
    Grid2->setToolTip(t[25]);
}

// ---------------------------------------------------------------------------------------------
// Grids

void BVYX::格子1() {
    // Column 3 is hidden with width 0 from px, and column 1 stretches, so the group list never
    // scrolls sideways.
    m_groups.setHeaders({u"No"_s, m_text[26], m_text[27], QString()});
    setWidths(Grid1, {400, 1000, 650, 1});
    Grid1->setColumnHidden(3, true);
    Grid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}

void BVYX::格子2() {
    m_contacts.setHeaders({u"No"_s, m_text[41], m_text[42], m_text[43], m_text[44], QString()});
    // Number, name, mobile and birthday keep their widths; the address takes what is left, so
    // the columns never run past the list and it never scrolls sideways.
    setWidths(Grid2, {400, 900, 1100, 1100, 2000, 1});
    Grid2->setColumnHidden(5, true);
    Grid2->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
}

void BVYX::格子3_1() {
    m_choice.setHeaders({u"No"_s, m_text[28], m_text[29], QString()});
    setWidths(Grid3_1, {400, 500, 1200, 1});
    Grid3_1->setColumnHidden(3, true);
    Grid3_1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
}

void BVYX::格子2_2() {
    // The outside and inside member lists share one set-up.
    for (auto [view, model] : {std::pair{Grid2_1, &m_outside}, std::pair{Grid2_2, &m_inside}}) {
        model->setHeaders({u"No"_s, m_text[41], m_text[42], QString()});
        setWidths(view, {400, 1000, 1500, 1});
        view->setColumnHidden(3, true);
        view->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    }
}

void BVYX::xgfy1() {
    const qint64 total = m_store->contactTotal();
    Label4->setText(QString::number(total));
    QList<grid::GroupGridModel::Row> rows;
    // Row 1 is all contacts (key 0), row 2 the contacts in no group (key -1), then the stored
    // groups under their own keys; names are trimmed.
    rows.append({0, text::trimBlanks(m_text[30]), total, false});
    rows.append({-1, text::trimBlanks(m_text[31]), m_store->ungroupedTotal(), false});
    for (const contacts::Group &g : m_store->groups())
        rows.append({g.vc, text::trimBlanks(g.name), g.members, false});
    m_groups.setRows(std::move(rows));
    // The chosen group keeps its row when the list is rebuilt (names may have moved it).
    const int row = m_groups.rowOfKey(m_currentGroupKey);
    // A group no longer in the book falls back to row 1, all contacts. Example: a chosen group
    // listed at index 4 after a rename becomes row 5.
    if (row < 0) {
        m_currentGroupKey = 0;
        m_selectedGroupRow = 1;
    } else {
        m_selectedGroupRow = row + 1;
    }
}

bool BVYX::refreshIfChangedElsewhere() {
    // The result tells whether the book had changed; only the total and the group list are
    // rebuilt.
    if (!m_store->changedElsewhere())
        return false;
    // The lists the user is working in (a contact being edited, a group's members being
    // chosen) stay as they are; the counts and the total follow the book.
    xgfy1();
    return true;
}

void BVYX::xgfy3() {
    // This lists the stored groups only, without the two pseudo-groups, for the group choice in
    // the contact form.
    QList<grid::GroupGridModel::Row> rows;
    for (const contacts::Group &g : m_store->groups())
        rows.append({g.vc, text::trimBlanks(g.name), g.members, false});
    m_choice.setRows(std::move(rows));
}

void BVYX::XGDC() {
    m_contacts.setContacts(m_store->allContacts());
    // The whole book is listed here, so no contact stays chosen; TTM and TJZY keep the key.
    m_currentContactKey = 0;
}

void BVYX::TTM() {
    m_contacts.setContacts(m_store->groupMembers(m_currentGroupKey));
}

void BVYX::TJZY() {
    m_contacts.setContacts(m_store->ungroupedContacts());
}

void BVYX::listCurrentGroup() {
    // The group key chooses the listing: 0 gives all contacts, a negative key the ungrouped ones,
    // and a positive key that group's members.
    if (m_currentGroupKey == 0)
        XGDC();
    else if (m_currentGroupKey < 0)
        TJZY();
    else
        TTM();
}

void BVYX::XGGR2() {
    QList<Contact> outside, inside;
    // The store splits the book into the current group's non-members and members; moves between
    // them stay in these two lists until Command2 saves.
    m_store->splitByGroup(m_currentGroupKey, &outside, &inside);
    m_outside.setContacts(std::move(outside));
    m_inside.setContacts(std::move(inside));
}

// ---------------------------------------------------------------------------------------------
// Selection

void BVYX::setActionButtons(bool enabled) {
    Command8->setEnabled(enabled);
    // Delete also needs a writable book; edit needs only a selection.
    Command1->setEnabled(enabled && !readOnly());
}

void BVYX::showFrame(QFrame *frame) {
    // Closing a frame gives the keyboard back to where it was when the frame opened (the button
    // that opened it), instead of whatever control Qt finds next: the close mark, at worst.
    QWidget *focus = QApplication::focusWidget();
    bool focusInClosedFrame = false;
    for (QFrame *f : {Frame1, Frame2, Frame3}) {
        if (f != frame && f->isVisible() && focus && f->isAncestorOf(focus))
            focusInClosedFrame = true;
    }
    const bool opening = frame && !frame->isVisible();
    if (opening && !focusInClosedFrame)
        m_beforeFrame = focus && isAncestorOf(focus) ? focus : nullptr;
    if (focusInClosedFrame && !frame) {
        // The new owner first, so the frame's hiding does not pass the focus on.
        QWidget *back = m_beforeFrame;
        for (QFrame *f : {Frame1, Frame2, Frame3}) {
            if (back && f->isAncestorOf(back))
                back = nullptr;
        }
        // A remembered widget that lies inside a frame, or is now disabled, gives way to the group
        // list.
        if (!back || !back->isEnabled())
            back = Grid1;
        for (QTableView *list : {Grid1, Grid2})
            list->setVisible(true); // may have been hidden under the frame
        back->setFocus(Qt::OtherFocusReason);
    }
    for (QFrame *f : {Frame1, Frame2, Frame3}) {
        if (f != frame)
            f->hide();
    }
    for (QFrame *line : std::as_const(Line1))
        line->setVisible(frame == nullptr);
    // A list under the open frame is hidden as well, so Tab cannot reach it.
    for (QTableView *list : {Grid1, Grid2})
        list->setVisible(!frame || !frame->geometry().intersects(list->geometry()));
    if (frame) {
        frame->show();
        frame->raise();
    }
}

void BVYX::Grid1_Click(int row) {
    if (row < 1 || row > m_groups.rowCount())
        return;
    m_selectionKind = 1;
    m_selectedGroupRow = row;
    m_selectedGroupName = m_groups.rowAt(row - 1).name;
    m_currentGroupKey = m_groups.rowAt(row - 1).key;
    listCurrentGroup();
    m_groups.setHighlight(row - 1, grid::kSelected);
    // The pseudo-groups can be neither edited nor deleted.
    setActionButtons(row >= 3);
}

void BVYX::Grid2_Click(int row) {
    if (row < 1 || row > m_contacts.rowCount())
        return;
    // A chosen contact can always be opened; delete still needs a writable book.
    setActionButtons(true);
    m_selectionKind = 2;
    m_currentContactKey = m_contacts.contactAt(row - 1).vc;
    m_contacts.setHighlight(row - 1, grid::kSelected);
    // The group row stays marked, in the colour that says the buttons act on the contact.
    if (m_groups.highlightRow() >= 0)
        m_groups.setHighlight(m_groups.highlightRow(), grid::kOtherSelected);
}

void BVYX::Grid3_1_Click(int row) {
    if (row < 1 || row > m_choice.rowCount())
        return;
    // Each click flips the group's mark in the contact form.
    m_choice.setMarked(row - 1, !m_choice.rowAt(row - 1).marked);
}

void BVYX::Grid2_1_Click(int row) {
    if (row < 1 || row > m_outside.rowCount())
        return;
    // Choosing on one side clears the other side's highlight and turns off the opposite arrow, so
    // only one move is possible at a time; neither arrow works on a read-only book.
    Command6->setEnabled(!readOnly());
    Command7->setEnabled(false);
    m_inside.setHighlight(-1);
    m_outside.setHighlight(row - 1);
    Grid2_1->setCurrentIndex(m_outside.index(row - 1, 1));
}

void BVYX::Grid2_2_Click(int row) {
    if (row < 1 || row > m_inside.rowCount())
        return;
    Command7->setEnabled(!readOnly());
    Command6->setEnabled(false);
    m_outside.setHighlight(-1);
    m_inside.setHighlight(row - 1);
    Grid2_2->setCurrentIndex(m_inside.index(row - 1, 1));
}

// ---------------------------------------------------------------------------------------------
// Contacts

void BVYX::Command9_Click() {
    // Mode 1 makes Command4 add a new contact rather than update one.
    m_entryMode = 1;
    // Unticked, so a birthday is stored only when the user ticks the box; ticked, it starts
    // twenty years back.
    DTPicker1->setShownDate(QDate::currentDate().addYears(-20));
    DTPicker1->setValue(QDate());
    showFrame(Frame2);
    // The group choice is listed afresh after the frame opens, so marks left from an earlier form
    // are gone.
    xgfy3();
    // A new contact starts in the group being viewed.
    if (m_currentGroupKey >= 1) {
        const int row = m_choice.rowOfKey(m_currentGroupKey);
        if (row >= 0)
            m_choice.setMarked(row, true);
    }
    const std::pair<QLineEdit *, int> limits[] = {{Text1, nameLimit},
                                                  {Text2, telLimit},
                                                  {Text4, addressLimit},
                                                  {Text5, emailLimit},
                                                  {Text3, noteLimit}};
    // The limits are set back because tdcyx may have raised them for a long stored value.
    for (const auto &[box, limit] : limits) {
        box->clear();
        box->setMaxLength(limit);
    }
    Text1->setFocus();
}

void BVYX::tdcyx() {
    const std::optional<Contact> c = m_store->contact(m_currentContactKey);
    // A contact the store no longer has returns before the form is touched.
    if (!c)
        return;
    const auto fill = [](QLineEdit *box, const QString &value) {
        // A stored value longer than the box's limit is shown and saved whole.
        box->setMaxLength(qMax(box->maxLength(), int(value.size())));
        box->setText(value);
        box->home(false);
    };
    fill(Text1, text::trimBlanks(c->name));
    fill(Text2, text::trimBlanks(c->tel));
    // The picker is cleared first, so a contact without a valid birthday leaves it empty.
    DTPicker1->setValue(QDate());
    if (c->birthday.isValid())
        DTPicker1->setValue(c->birthday);
    fill(Text4, text::trimBlanks(c->address));
    fill(Text5, text::trimBlanks(c->email));
    fill(Text3, text::trimBlanks(c->note));
    // All marks are cleared, then set for each group the contact is in; a group missing from the
    // choice list is skipped.
    for (int i = 0; i < m_choice.rowCount(); ++i)
        m_choice.setMarked(i, false);
    for (const qint64 group : m_store->groupsOf(m_currentContactKey)) {
        const int row = m_choice.rowOfKey(group);
        if (row >= 0)
            m_choice.setMarked(row, true);
    }
}

Contact BVYX::entered() const {
    // The form's texts are taken as typed, not trimmed, together with the current contact key.
    Contact c;
    c.vc = m_currentContactKey;
    c.name = Text1->text();
    c.tel = Text2->text();
    c.birthday = DTPicker1->value();
    c.address = Text4->text();
    c.email = Text5->text();
    c.note = Text3->text();
    return c;
}

void BVYX::showFailure(const Change &change) {
    // A refusal with a language-file message uses that message; an unknown contact or group gets
    // goneText; any other refusal gets the store's own text.
    if (const int key = contacts::messageKey(change.refusal)) {
        dialogs::message(this, m_text.value(key));
        return;
    }
    if (change.refusal == Refusal::UnknownContact || change.refusal == Refusal::UnknownGroup)
        dialogs::message(this, goneText());
    else
        dialogs::message(this, m_store->refusalText(change));
}

void BVYX::Command4_Click() {
    // The name is checked after trimming; an empty one keeps the frame open.
    if (text::trimBlanks(Text1->text()).isEmpty()) {
        dialogs::message(this, m_text[39]);
        Text1->setFocus();
        return;
    }
    const Contact c = entered();
    const QList<qint64> groups = m_choice.markedKeys();
    const Change done =
        m_entryMode == 1 ? m_store->addContact(c, groups) : m_store->updateContact(c, groups);
    if (!done.ok()) {
        showFailure(done);
        // An empty or duplicate name sends the focus back to the name box. An unknown contact or
        // group falls through, so the lists are refreshed and the frame is closed as after a save.
        if (done.refusal == Refusal::DuplicateContact || done.refusal == Refusal::EmptyName) {
            Text1->setFocus();
            return;
        }
        if (done.refusal != Refusal::UnknownContact && done.refusal != Refusal::UnknownGroup)
            return; // nothing changed; the frame stays open with what was typed
    }
    // The group list is rebuilt first, so m_selectedGroupRow follows its group before the contacts
    // are listed and that row is highlighted.
    xgfy1();
    listCurrentGroup();
    m_groups.setHighlight(m_selectedGroupRow - 1, grid::kSelected);
    m_selectionKind = 1;
    m_currentContactKey = 0;
    Command5_Click();
    // Command5 has closed the frame; the buttons follow the group row again, off for the two
    // pseudo-group rows.
    setActionButtons(m_selectedGroupRow >= 3);
}

void BVYX::Command5_Click() {
    // The picker and the group marks are not reset here; Command9 resets them when the form next
    // opens.
    for (QLineEdit *box : {Text1, Text2, Text3, Text4, Text5})
        box->clear();
    showFrame(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Buttons acting on the selection

void BVYX::Command8_Click() {
    if (m_selectionKind == 1) {
        // Only stored groups (key 1 or more) can be edited; the pseudo-groups do nothing.
        if (m_currentGroupKey < 1)
            return;
        // The member lists are filled and both move buttons turned off before the frame opens.
        XGGR2();
        Command6->setEnabled(false);
        Command7->setEnabled(false);
        // A stored name longer than the box's limit (an older book's) is shown and saved whole.
        const QString name = m_groups.rowAt(m_selectedGroupRow - 1).name;
        Text7->setMaxLength(qMax(groupNameLimit, int(name.size())));
        Text7->setText(name);
        showFrame(Frame1);
        Text7->setFocus();
    } else if (m_selectionKind == 2 && m_currentContactKey != 0) {
        const qint64 key = m_currentContactKey;
        // Command9 clears and opens the form and sets mode 1. The key is put back and the stored
        // contact filled in, and mode 0 is set last so that Command4 updates.
        Command9_Click();
        m_currentContactKey = key;
        tdcyx();
        m_entryMode = 0;
    }
}

void BVYX::Command1_Click() {
    if (m_selectionKind == 2 && m_currentContactKey != 0) {
        if (!dialogs::askYesNo(this, m_text[32], m_text[33]))
            return;
        // A contact already gone from the book counts as deleted, and the lists refresh.
        const Change done = m_store->deleteContact(m_currentContactKey);
        if (!done.ok() && done.refusal != Refusal::UnknownContact) {
            showFailure(done);
            return;
        }
        xgfy1();
        listCurrentGroup();
        m_groups.setHighlight(m_selectedGroupRow - 1, grid::kSelected);
        m_selectionKind = 1;
        m_currentContactKey = 0;
        showFrame(nullptr);
        setActionButtons(m_selectedGroupRow >= 3);
    } else if (m_selectionKind == 1 && m_currentGroupKey >= 1) {
        if (!dialogs::askYesNo(this, m_text[34], m_text[35]))
            return;
        // A group already gone counts as deleted too.
        const Change done = m_store->deleteGroup(m_currentGroupKey);
        if (!done.ok() && done.refusal != Refusal::UnknownGroup) {
            showFailure(done);
            return;
        }
        // All contacts are listed, so the choice is that row, not the group that is gone.
        m_currentGroupKey = 0;
        // With key 0 set first, xgfy1 finds it on row 1, so m_selectedGroupRow becomes 1.
        xgfy1();
        XGDC();
        m_groups.setHighlight(0, grid::kSelected);
        m_selectionKind = 1;
        setActionButtons(false);
        showFrame(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Groups

void BVYX::Command10_Click() {
    // The narrow frame leaves the group list in view, so a saved group shows there at once.
    showFrame(Frame3);
    xgfy3();
    Text6->setFocus();
}

void BVYX::Command11_Click() {
    // The trimmed name is the one stored.
    const QString name = text::trimBlanks(Text6->text());
    if (name.isEmpty()) {
        dialogs::message(this, m_text[36]);
        Text6->setFocus();
        return;
    }
    const Change done = m_store->addGroup(name);
    if (!done.ok()) {
        showFailure(done);
        // A taken name is cleared so a new one can be typed; any other refusal keeps the typed
        // name.
        if (done.refusal == Refusal::GroupExists)
            Text6->clear();
        Text6->setFocus();
        return;
    }
    Text6->clear();
    // All contacts are listed with row 1 chosen, and the window's choice says so too.
    m_currentGroupKey = 0;
    XGDC();
    xgfy1();
    m_groups.setHighlight(0, grid::kSelected);
    m_selectionKind = 1;
    // Command12 clears the box and closes the frame; the buttons go off because row 1 is chosen.
    Command12_Click();
    setActionButtons(false);
}

void BVYX::Command12_Click() {
    Text6->clear();
    showFrame(nullptr);
}

void BVYX::Command6_Click() {
    // The highlighted non-member moves into the member list in memory only, and the store changes
    // only on Command2. Both highlights clear, and the button stays off until another row is
    // chosen.
    const int row = m_outside.highlightRow();
    if (row < 0 || row >= m_outside.rowCount())
        return;
    m_inside.append(m_outside.takeAt(row));
    m_outside.setHighlight(-1);
    m_inside.setHighlight(-1);
    Command6->setEnabled(false);
}

void BVYX::Command7_Click() {
    // This is the reverse of Command6: the highlighted member goes back to the non-members,
    // unsaved.
    const int row = m_inside.highlightRow();
    if (row < 0 || row >= m_inside.rowCount())
        return;
    m_outside.append(m_inside.takeAt(row));
    m_outside.setHighlight(-1);
    m_inside.setHighlight(-1);
    Command7->setEnabled(false);
}

void BVYX::Command2_Click() {
    // An empty name brings back the group's stored name.
    if (text::trimBlanks(Text7->text()).isEmpty()) {
        dialogs::message(this, m_text[36]);
        Text7->setText(m_selectedGroupName);
        Text7->setFocus();
        return;
    }
    QList<qint64> members;
    // Every contact in the member list, in list order, is sent as the group's whole membership.
    members.reserve(m_inside.rowCount());
    for (const Contact &c : m_inside.contactList())
        members.append(c.vc);
    const Change done = m_store->saveGroup(m_currentGroupKey, Text7->text(), members);
    if (!done.ok()) {
        showFailure(done);
        // A taken name is put back to the stored one. An unknown group falls through to refresh
        // the lists and close the frame, and any other refusal keeps the frame open.
        if (done.refusal == Refusal::GroupNameTaken) {
            Text7->setText(m_selectedGroupName);
            Text7->setFocus();
            return;
        }
        if (done.refusal != Refusal::UnknownGroup)
            return;
    }
    xgfy1();
    listCurrentGroup();
    m_groups.setHighlight(m_selectedGroupRow - 1, grid::kSelected);
    // The name is read again from the rebuilt list, so a later empty name restores the new one.
    if (m_selectedGroupRow >= 1)
        m_selectedGroupName = m_groups.rowAt(m_selectedGroupRow - 1).name;
    Command3_Click();
}

void BVYX::Command3_Click() {
    showFrame(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Closing

void BVYX::Label1_Click() {
    // The window deletes itself on close through WA_DeleteOnClose.
    close();
}
