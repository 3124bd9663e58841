/*
 * Runs the picker window that fills the recipient list from the address book, opened read-only.
 * Three tabs choose how contacts are found: by marking groups in Grid1, by a name typed in Text1,
 * or by a birthday range in two date pickers. Each search refills Grid2 through PickListModel with
 * every contact marked. The buttons mark all, mark none or invert, and Command1 hands the marked
 * contacts that have numbers to the RecipientModel and closes. Choosing a tab empties Grid2 and
 * disables Command1 until a list with rows is shown.
 */
#include "TVBV.h"

#include "CalendarKeys.h"
#include "ChildWindow.h"
#include "CloseMark.h"
#include "Dialogs.h"
#include "LanguageFile.h"
#include "ListGrid.h"
#include "RecipientModel.h"
#include "SharedValues.h"
#include "Text.h"
#include "WindowRegion.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;
using contacts::Contact;

namespace {

// Where the controls sit over the 618 x 380 background: the three tabs and the close mark in
// the header band, the group list (or the name box, or the date range) on the left and the
// found contacts on the right, the total and the buttons below. The lists and their captions
// stay 6 pixels inside the background's light panel (x 26..576, y 52..347).
namespace layout {
// The three tab buttons sit 114 px apart.
constexpr QRect image[3] = {{36, 9, 110, 30}, {150, 9, 110, 30}, {264, 9, 110, 30}};
constexpr QRect label1{518, 12, 24, 24};
constexpr QRect label2[2] = {{32, 56, 222, 18}, {264, 56, 306, 18}};
// Grid1 starts at x 32, six pixels inside the panel's x 26. Grid2 ends at 264 + 306 = 570, six
// pixels inside x 576.
constexpr QRect grid1{32, 76, 222, 218};
constexpr QRect grid2{264, 76, 306, 218};
// Text1 and DTPicker1 share the spot below the caption with Grid1; chooseTab shows only one of the
// three at a time.
constexpr QRect text1{32, 78, 222, 24};
constexpr QRect command4Name{32, 110, 100, 26};
constexpr QRect dtPicker1{32, 78, 140, 24};
constexpr QRect dtPicker2{32, 110, 140, 24};
constexpr QRect command4Birthday{32, 146, 100, 26};
constexpr QRect label3{84, 302, 84, 26};
constexpr QRect label4{168, 302, 40, 26};
constexpr QRect command3{214, 302, 72, 26};
constexpr QRect command2{290, 302, 72, 26};
constexpr QRect command5{366, 302, 72, 26};
constexpr QRect command1{442, 302, 128, 26};
} // namespace layout

// The grids' column widths in twips to pixels, as in the address book window.
constexpr int px(int twips) {
    // Integer division truncates: 400 twips give 30 px, 1400 give 107, and 1 twip gives 0.
    return twips / 13;
}

// The range the date pickers offer.
const QDate kFirstDate{1900, 1, 1};
const QDate kLastDate{9999, 12, 31};

QLabel *makeLabel(QWidget *parent, const QString &objectName, const QRect &geometry,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

QPushButton *makeButton(QWidget *parent, const QString &objectName, const QRect &geometry) {
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(geometry);
    button->setAutoDefault(true); // Enter on the focused button presses it, as Space does
    return button;
}

QDateEdit *makeDatePicker(QWidget *parent, const QString &objectName, const QRect &geometry) {
    auto *picker = new QDateEdit(parent);
    picker->setObjectName(objectName);
    picker->setGeometry(geometry);
    picker->setCalendarPopup(true);
    calendar::addKeys(picker);
    picker->setDisplayFormat(u"yyyy/MM/dd"_s);
    picker->setDateRange(kFirstDate, kLastDate);
    return picker;
}

void setWidths(QTableView *view, std::initializer_list<int> twips) {
    int column = 0;
    for (const int w : twips)
        view->setColumnWidth(column++, px(w));
}

} // namespace

TVBV *TVBV::showFor(QWidget *parent, RecipientModel *recipients) {
    // The window is built under a wait cursor. If opened() is false, the store's problem text is
    // shown, the window is deleted and null is returned.
    return childwindow::open(childwindow::openOf<TVBV>(parent), [&]() -> TVBV * {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto *window = new TVBV(recipients, parent);
        QApplication::restoreOverrideCursor();
        if (!window->opened()) {
            dialogs::message(parent, window->openProblemText());
            delete window;
            return nullptr;
        }
        return window;
    });
}

TVBV::TVBV(RecipientModel *recipients, QWidget *parent, const QString &path)
    : SkinnedWindow(parent, Closing::OnEscapeOrDeactivate)
    , m_recipients(recipients)
    , m_store(std::make_unique<ContactStore>(path.isEmpty() ? ContactStore::defaultPath() : path)) {
    // With this flag, close() also deletes the window, so nothing may touch it after
    // Command1_Click or Label1_Click closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"TVBV"_s);
    QFont base = font();
    base.setPixelSize(12);
    setFont(base);

    // Loading, in the window's order: texts and outline, the month of today as the birthday
    // range, background and tabs, grids, the book and its groups.
    buildControls();
    // uvag must follow buildControls, since it sets texts on the controls. It must also precede
    // 格子1, xgfy1 and chooseTab, which read m_text.
    uvag();
    setFixedSize(618, 380);
    FE(region::childWindow(700));
    const QDate today = QDate::currentDate();
    // Setting the start first may carry DTPicker2 up through onStartChanged. DTPicker2 is then set
    // to the day before the next month's first, for example day 31 of a 31-day month.
    DTPicker1->setDate(QDate(today.year(), today.month(), 1));
    DTPicker2->setDate(DTPicker1->date().addMonths(1).addDays(-1));
    setBackground(u"102_"_s + shared().gEdition);
    格子1();
    // The result is kept for showFor, which checks opened() right after construction.
    m_opened = m_store->open(ContactStore::Access::ReadOnly);
    xgfy1();
    chooseTab(1);
}

QString TVBV::openProblemText() const {
    return m_store->problemText();
}

QString TVBV::totalText() const {
    return Label4->text();
}

void TVBV::buildControls() {
    using namespace layout;
    // Pointers to the member pointers let the loop store each new button in Image1, Image2 or
    // Image3. The skins are keyed 1 to 3, like the tab numbers.
    SkinButton **images[3] = {&Image1, &Image2, &Image3};
    for (int i = 0; i < 3; ++i) {
        auto *button = new SkinButton(this);
        button->setObjectName(u"Image%1"_s.arg(i + 1));
        button->move(image[i].topLeft());
        m_skins.add(i + 1, button);
        connect(button, &SkinButton::hovered, this, [this, i] { m_skins.hover(i + 1); });
        *images[i] = button;
    }
    connect(Image1, &SkinButton::clicked, this, &TVBV::Image1_Click);
    connect(Image2, &SkinButton::clicked, this, &TVBV::Image2_Click);
    connect(Image3, &SkinButton::clicked, this, &TVBV::Image3_Click);
    connect(this, &SkinnedWindow::backgroundHovered, this, [this] { m_skins.CIMAG(); });

    for (int i = 0; i < 2; ++i)
        Label2[i] = makeLabel(this, u"Label2_%1"_s.arg(i), label2[i]);
    Grid1 = makeListGrid(this, u"Grid1"_s, &m_groups, grid1);
    Grid2 = makeListGrid(this, u"Grid2"_s, &m_members, grid2);
    // Clicks pass 1-based row numbers; the handlers drop rows outside 1..rowCount().
    connect(Grid1, &QTableView::clicked, this,
            [this](const QModelIndex &i) { Grid1_Click(i.row() + 1); });
    connect(Grid2, &QTableView::clicked, this,
            [this](const QModelIndex &i) { Grid2_Click(i.row() + 1); });

    Text1 = new QLineEdit(this);
    Text1->setObjectName(u"Text1"_s);
    Text1->setGeometry(text1);
    // Enter in the name box runs the search, as the search button does.
    connect(Text1, &QLineEdit::returnPressed, this, &TVBV::Command4_Click);
    DTPicker1 = makeDatePicker(this, u"DTPicker1"_s, dtPicker1);
    DTPicker2 = makeDatePicker(this, u"DTPicker2"_s, dtPicker2);
    connect(DTPicker1, &QDateEdit::dateChanged, this, &TVBV::onStartChanged);
    connect(DTPicker2, &QDateEdit::dateChanged, this, &TVBV::onEndChanged);
    // The list's caption says what the range finds; it stands in the caption's place.
    Label5 = makeLabel(this, u"Label5"_s, label2[1]);

    Command4 = makeButton(this, u"Command4"_s, command4Name);
    Command3 = makeButton(this, u"Command3"_s, command3);
    Command2 = makeButton(this, u"Command2"_s, command2);
    Command5 = makeButton(this, u"Command5"_s, command5);
    Command1 = makeButton(this, u"Command1"_s, command1);
    connect(Command4, &QPushButton::clicked, this, &TVBV::Command4_Click);
    connect(Command3, &QPushButton::clicked, this, &TVBV::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &TVBV::Command2_Click);
    connect(Command5, &QPushButton::clicked, this, &TVBV::Command5_Click);
    connect(Command1, &QPushButton::clicked, this, &TVBV::Command1_Click);

    Label3 = makeLabel(this, u"Label3"_s, label3, Qt::AlignRight | Qt::AlignVCenter);
    Label4 = makeLabel(this, u"Label4"_s, label4);
    // This is shown until xgfy1 writes the store's contact total here.
    Label4->setText(u"0"_s);

    auto *mark = new CloseMark(this);
    mark->setGeometry(layout::label1);
    connect(mark, &CloseMark::clicked, this, &TVBV::Label1_Click);
    mark->placeLastInTabOrder();
    Label1 = mark;
}

void TVBV::uvag() {
    // The texts are kept in m_text because the grid headings, the group rows and the tab captions
    // read them later.
    m_text = language::uvag(u"TVBV"_s, 20);
    const QStringList &t = m_text;
    Label1->setToolTip(t[1]);
    Label3->setText(t[4]);
    Command1->setText(t[5]);
    Grid1->setToolTip(t[6]);
    Grid2->setToolTip(t[7]);
    Command4->setText(t[16]);
    Command3->setText(t[17]);
    Command2->setText(t[18]);
    Command5->setText(t[19]);
    Label5->setText(t[9]);
}

void TVBV::格子1() {
    m_groups.setHeaders({u"No"_s, m_text[10], m_text[11], m_text[12], QString()});
    // Through px these are 30, 38, 107, 38 and 0 px. Column 4 holds the key and is hidden, and the
    // name column stretches over the width left.
    setWidths(Grid1, {400, 500, 1400, 500, 1});
    Grid1->setColumnHidden(4, true);
    Grid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_members.setHeaders({u"No"_s, m_text[10], m_text[13], m_text[14], QString()});
    // For Grid2, 1100 and 1300 twips give 84 and 100 px for name and number. Column 4 is empty and
    // hidden, and the name column stretches.
    setWidths(Grid2, {400, 500, 1100, 1300, 1});
    Grid2->setColumnHidden(4, true);
    Grid2->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
}

void TVBV::xgfy1() {
    const qint64 total = m_store->contactTotal();
    Label4->setText(QString::number(total));
    QList<grid::PickGroupModel::Row> rows;
    // Row 1 (key 0) counts all contacts and row 2 (key -1) those in no group. The store's groups
    // follow in the order groups() returns them.
    rows.append({0, text::trimBlanks(m_text[20]), total, false});
    rows.append({-1, text::trimBlanks(m_text[15]), m_store->ungroupedTotal(), false});
    for (const contacts::Group &g : m_store->groups())
        rows.append({g.vc, text::trimBlanks(g.name), g.members, false});
    m_groups.setRows(std::move(rows));
}

// ---------------------------------------------------------------------------------------------
// Tabs

void TVBV::chooseTab(int tab) {
    // Each tab's base image name takes its number padded to two digits, then 1 for the chosen tab
    // and 0 for the rest. Choosing tab 2 gives 02 with 1, and 01 and 03 with 0.
    for (int i = 1; i <= 3; ++i)
        m_skins.setBase(i, u"BT_%1_%2_D"_s.arg(i, 2, 10, QChar(u'0')).arg(i == tab ? 1 : 0) +
                               shared().gResSuffix);
    // While the window is hidden, as during construction, only the bases are set.
    if (isVisible())
        m_skins.show(tab, skin::hoverName(m_skins.base(tab)));
    emptyList();
    Grid1->setVisible(tab == 1);
    Text1->setVisible(tab == 2);
    DTPicker1->setVisible(tab == 3);
    DTPicker2->setVisible(tab == 3);
    Label5->setVisible(tab == 3);
    // On tab 3 Label5 takes the list caption's place, so the two never show together.
    Label2[1]->setVisible(tab != 3);
    Command4->setVisible(tab != 1);
    Command4->setGeometry(tab == 3 ? layout::command4Birthday : layout::command4Name);
    // These are the text indexes for Label2[0] and Label2[1] on each tab. On tab 3, Label2[1] is
    // hidden and gets 9, the same text Label5 shows.
    const int captions[3][2] = {{2, 3}, {8, 9}, {16, 9}};
    Label2[0]->setText(m_text[captions[tab - 1][0]]);
    Label2[1]->setText(m_text[captions[tab - 1][1]]);
    // Back on tab 1 no group starts marked, matching the emptied list; the other tabs start with a
    // blank name box.
    if (tab == 1)
        m_groups.clearMarks();
    else
        Text1->clear();
}

void TVBV::Image1_Click() {
    chooseTab(1);
}

void TVBV::Image2_Click() {
    chooseTab(2);
    // Focus goes to the name box so typing can start at once.
    Text1->setFocus();
}

void TVBV::Image3_Click() {
    chooseTab(3);
}

// ---------------------------------------------------------------------------------------------
// Lists

void TVBV::emptyList() {
    m_members.clear();
    Command1->setEnabled(false);
}

void TVBV::showList(QList<Contact> list, bool numbered) {
    m_members.setContacts(std::move(list), numbered);
    // Search results are not numbered: their empty "No" column is not shown, rather than left
    // as a blank column with a heading.
    Grid2->setColumnHidden(0, !numbered);
    Grid2->scrollToTop();
    // Hand-over is possible only when some row is listed.
    Command1->setEnabled(m_members.rowCount() > 0);
}

void TVBV::Grid1_Click(int row) {
    if (row < 1 || row > m_groups.rowCount())
        return;
    // An empty group, or an empty pseudo-group, cannot be marked.
    if (m_groups.rowAt(row - 1).count == 0)
        return;
    // The old list is dropped and Command1 disabled before the store is queried again for all the
    // marked groups, numbered in column 0.
    emptyList();
    m_groups.setMarked(row - 1, !m_groups.rowAt(row - 1).marked);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showList(m_store->pickGroups(m_groups.markedKeys()), true);
    QApplication::restoreOverrideCursor();
}

void TVBV::Grid2_Click(int row) {
    if (row < 1 || row > m_members.rowCount())
        return;
    m_members.toggle(row - 1);
}

void TVBV::Command4_Click() {
    emptyList();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The name search runs only on tab 2 with a non-blank name, and the store gets the untrimmed
    // text. On tab 2 with a blank name DTPicker1 is hidden, so nothing is searched and the list
    // stays empty. On tab 3 Text1 is hidden and cleared, so the range is used.
    if (!text::trimBlanks(Text1->text()).isEmpty() && Text1->isVisible())
        showList(m_store->findByName(Text1->text()), false);
    else if (DTPicker1->isVisible())
        showList(m_store->birthdaysBetween(DTPicker1->date(), DTPicker2->date()), false);
    QApplication::restoreOverrideCursor();
}

// The range rule: the start never lies after the end; the picker that moved carries the other.
void TVBV::onStartChanged() {
    // Setting DTPicker2 fires onEndChanged, whose test is then false, so the two handlers cannot
    // loop.
    if (DTPicker1->date() > DTPicker2->date())
        DTPicker2->setDate(DTPicker1->date());
}

void TVBV::onEndChanged() {
    if (DTPicker2->date() < DTPicker1->date())
        DTPicker1->setDate(DTPicker2->date());
}

void TVBV::Command3_Click() {
    m_members.markAll(true);
    // Focus goes back to Grid2 so Space and Enter keep toggling rows from the keyboard.
    Grid2->setFocus();
}

void TVBV::Command2_Click() {
    m_members.markAll(false);
    Grid2->setFocus();
}

void TVBV::Command5_Click() {
    m_members.invert();
    Grid2->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Hand-over

void TVBV::Command1_Click() {
    if (m_members.rowCount() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Marked contacts with a number, in the list's order; a contact already in the recipient
    // list is added again. The recipient list puts them below anything typed in its input row.
    QList<QPair<QString, QString>> batch;
    for (int row = 0; row < m_members.rowCount(); ++row) {
        if (!m_members.isMarked(row))
            continue;
        const Contact &c = m_members.contactAt(row);
        // Contacts with a blank number are skipped even when marked. Each kept pair holds the
        // number, then the name, both trimmed.
        const QString number = text::trimBlanks(c.tel);
        if (!number.isEmpty())
            batch.append({number, text::trimBlanks(c.name)});
    }
    // Without a recipient model the batch is built but not delivered.
    if (m_recipients) {
        if (batch.isEmpty())
            m_recipients->markInputRow();
        else
            m_recipients->appendMany(batch);
    }
    // The main window recounts when it is active again.
    shared().gListHandOver = 1;
    QApplication::restoreOverrideCursor();
    close();
}

// ---------------------------------------------------------------------------------------------
// Closing

void TVBV::Label1_Click() {
    close();
}
