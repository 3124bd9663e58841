/*
 * Shows a skinned child window with two tabs of phrases. On the public tab, categories and phrases
 * arrive asynchronously from a PublicPhrasesLoader. The custom tab is backed by a local
 * PhraseStore, where categories and phrases are added, changed and deleted. Picking a phrase by
 * click or Enter puts it in shared().gPickedPhrase and on the clipboard, closes the window and
 * reactivates its parent. open keeps one window through single() and runs Form_Load after
 * construction; Form_Load loads m_text, which the other methods read. EditMode ("EN" browsing,
 * "QU" phrase editing, "X1" category editing) decides what grid clicks and the three editing
 * buttons do, while m_publicInFront and m_publicStatus decide whether the public state line shows.
 */
#include "ewvv.h"

#include "BusyGuard.h"
#include "ChildWindow.h"
#include "CloseMark.h"
#include "Dialogs.h"
#include "LanguageFile.h"
#include "PublicPhrases.h"
#include "PunctuationFilter.h"
#include "SharedValues.h"
#include "Text.h"
#include "WindowRegion.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace {

// The last key of section "ewvv": 1..26 for the controls and the checks, 27..30 for what the
// database and the service can refuse, 31 the question before a category and its phrases go,
// 32..34 the public tab's waiting.
constexpr int kLastText = 34;
// Keys into m_text for the texts past the control captions; uvag loads keys only up to kLastText,
// so none may exceed it.
enum Texts {
    kNotInCodePage = 27, // %1: the characters the edition cannot hold
    kDatabaseUnusable = 28,
    kDatabaseFailed = 29,
    kPublicFailed = 30,
    kDeleteCategory = 31, // %1: the category, %2: how many phrases go with it
    kPublicLoading = 32,
    kStopWaiting = 33,
    kPublicStopped = 34,
};

// Where the controls sit over the 618 x 380 background: the two tabs and the close mark in the
// header band, the category list on the left of the content pane, the grid and the editing
// boxes on the right. Grid positions follow the form's twips (15 to a pixel).
namespace layout {
constexpr QPoint image1{300, 8};
constexpr QPoint image2{400, 8};
constexpr QRect label1{518, 12, 24, 24};
constexpr QRect label3{36, 56, 170, 22};
constexpr QRect list1{36, 80, 170, 262};
// The two buttons under the custom categories stay clear of the panel's lower edge (y 347).
constexpr QRect list2{36, 80, 170, 196};
constexpr QRect command1{36, 282, 170, 26};
constexpr QRect command2{36, 312, 170, 26};
constexpr QRect label2{216, 56, 350, 22};
constexpr QRect text2{216, 80, 350, 28};
constexpr QRect text3{216, 80, 350, 44};
constexpr QRect command3{216, 128, 112, 26};
constexpr QRect command4{335, 128, 112, 26};
constexpr QRect command5{454, 128, 112, 26};
// The public tab's state line and its stop button, over the middle of the phrase grid.
constexpr QRect label4{226, 150, 330, 60};
constexpr QRect command6{341, 214, 100, 26};
constexpr int gridLeft = 216;
constexpr int gridWidth = 350;
// Converted from twips: the browsing grid starts at y 64 and is 279 high, the editing grid starts
// at y 160 and is 183 high. Both end at y 343, and the editing one clears the buttons, which end
// at y 154.
constexpr QRect gridBrowse{gridLeft, 960 / 15, gridWidth, 4185 / 15};
constexpr QRect gridEditing{gridLeft, 2400 / 15, gridWidth, 2745 / 15};
// Integer division: 400 / 15 gives a 26 pixel number column, and 600 / 15 a 40 pixel least row
// height.
constexpr int numberColumn = 400 / 15;
constexpr int minRowHeight = 600 / 15;
constexpr int maxRowHeight = 120;
} // namespace layout

// A function-local QPointer reads null again once the window is destroyed, so open can tell
// whether one still exists.
QPointer<ewvv> &single() {
    static QPointer<ewvv> window;
    return window;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QRect &geometry) {
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

// Each grid starts with no rows at the browsing geometry; its cells cannot be edited, and a
// selection is one whole row.
QTableWidget *makeGrid(QWidget *parent, const QString &name, int columns) {
    auto *grid = new QTableWidget(0, columns, parent);
    grid->setObjectName(name);
    grid->setGeometry(layout::gridBrowse);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(false); // Tab goes on to the next control, arrows stay inside
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(true);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The keyboard's focus shows as an amber frame, as on the main window's links and buttons.
    grid->setStyleSheet(u"QTableWidget { selection-background-color: #FFC0FF;"
                        " selection-color: black; gridline-color: #b8c8d0;"
                        " border: 2px solid #c3d3da; }"
                        " QTableWidget:focus { border-color: #f4a73b; }"_s);
    return grid;
}

} // namespace

ewvv::ewvv(QWidget *parent)
    : SkinnedWindow(parent, Closing::OnEscapeOrDeactivate) {
    // Closing deletes the window, after which the QPointer in single() reads null.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"ewvv"_s);
    // The font follows the edition: "GB2" takes the simplified Chinese face, and any other edition
    // the traditional one.
    QFont base(shared().gEdition == u"GB2" ? u"Noto Sans CJK SC"_s : u"Noto Sans CJK TC"_s);
    base.setPixelSize(13);
    setFont(base);
    buildControls();
    Label1->placeLastInTabOrder();
    connect(this, &SkinnedWindow::backgroundHovered, this, [this] { m_skins.CIMAG(); });
}

ewvv::~ewvv() = default;

ewvv *ewvv::open(QWidget *mainWindow) {
    QPointer<ewvv> &window = single();
    // The factory runs Form_Load at once, so a window made here has its texts, store and lists
    // before it is returned.
    window = childwindow::open(window.data(), [mainWindow] {
        auto *made = new ewvv(mainWindow);
        made->Form_Load();
        return made;
    });
    return window;
}

void ewvv::buildControls() {
    // All three builders must run before the hide loop below, which touches controls from each of
    // them.
    buildTabs();
    buildLists();
    buildEditing();

    // As the form is drawn: the public tab in front, the custom controls hidden.
    for (QWidget *w : std::initializer_list<QWidget *>{List2, Grid2, Label2, Text2, Text3, Command1,
                                                       Command2, Command3, Command4, Command5})
        w->hide();
    // Change and delete stay off until a phrase or category is picked for them.
    Command4->setEnabled(false);
    Command5->setEnabled(false);
}

void ewvv::buildTabs() {
    Image1 = new SkinButton(this);
    Image1->setObjectName(u"Image1"_s);
    Image1->move(layout::image1);
    Image2 = new SkinButton(this);
    Image2->setObjectName(u"Image2"_s);
    Image2->move(layout::image2);
    // Keys 1 and 2 are the ones the hover handlers and IMAWU use for these two buttons.
    m_skins.add(1, Image1);
    m_skins.add(2, Image2);
    connect(Image1, &SkinButton::hovered, this, [this] { m_skins.hover(1); });
    connect(Image2, &SkinButton::hovered, this, [this] { m_skins.hover(2); });
    connect(Image1, &SkinButton::clicked, this, &ewvv::Image1_Click);
    connect(Image2, &SkinButton::clicked, this, &ewvv::Image2_Click);

    auto *mark = new CloseMark(this);
    mark->setGeometry(layout::label1);
    connect(mark, &CloseMark::clicked, this, &QWidget::close);
    Label1 = mark;
}

void ewvv::buildLists() {
    Label3 = new QLabel(this);
    Label3->setObjectName(u"Label3"_s);
    Label3->setGeometry(layout::label3);
    Label3->setStyleSheet(u"color: #1d3b48; font-weight: bold;"_s);
    Label2 = new QLabel(this);
    Label2->setObjectName(u"Label2"_s);
    Label2->setGeometry(layout::label2);
    Label2->setStyleSheet(u"color: #1d3b48; font-weight: bold;"_s);

    List1 = new QListWidget(this);
    List1->setObjectName(u"List1"_s);
    List1->setGeometry(layout::list1);
    // Each change of selection, by mouse or keyboard, lists that category's phrases. A click on
    // the current row changes nothing, hence the handler below.
    connect(List1, &QListWidget::currentRowChanged, this, &ewvv::List1_Click);
    // A click on the category already selected asks again for a list that was stopped or failed.
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Only when a loader exists and is idle and the grid is empty, so a list already shown or
        // still on its way is not asked for twice.
        if (Inet1 && !Inet1->busy() && Grid1->rowCount() == 0 && List1->currentItem() == item)
            列示內容();
    });
    List2 = new QListWidget(this);
    List2->setObjectName(u"List2"_s);
    List2->setGeometry(layout::list2);
    connect(List2, &QListWidget::currentRowChanged, this, &ewvv::List2_Click);
    // In category editing a click on the category already selected still puts it in the box.
    connect(List2, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // When the click changes the row, currentRowChanged has already put the name in Text2, so
        // the text check keeps List2_Click from running twice.
        if (EditMode == u"X1" && Text2->text() != item->text())
            List2_Click(List2->row(item));
    });

    Grid1 = makeGrid(this, u"Grid1"_s, 2);
    Grid2 = makeGrid(this, u"Grid2"_s, 3);
    // A public phrase is picked at once; Grid2 goes through Grid2_Click, which picks only in
    // browsing.
    connect(Grid1, &QTableWidget::cellClicked, this, [this](int row) { pick(Grid1, row); });
    connect(Grid2, &QTableWidget::cellClicked, this, &ewvv::Grid2_Click);
    // The filter turns Enter on either grid into a pick; see eventFilter.
    for (QWidget *grid : {Grid1, Grid2})
        grid->installEventFilter(this);
}

void ewvv::buildEditing() {
    Text2 = new QLineEdit(this);
    Text2->setObjectName(u"Text2"_s);
    Text2->setGeometry(layout::text2);
    Text3 = new QPlainTextEdit(this);
    Text3->setObjectName(u"Text3"_s);
    Text3->setGeometry(layout::text3);
    Text3->setTabChangesFocus(true);
    for (QWidget *box : {static_cast<QWidget *>(Text2), static_cast<QWidget *>(Text3)})
        PunctuationFilter::attach(box);
    // Typing into either box means the row clicked before is no longer what would be deleted.
    connect(Text2, &QLineEdit::textChanged, this, [this] { Command5->setEnabled(false); });
    connect(Text3, &QPlainTextEdit::textChanged, this, [this] { Command5->setEnabled(false); });

    Command1 = makeButton(this, u"Command1"_s, layout::command1);
    Command2 = makeButton(this, u"Command2"_s, layout::command2);
    Command3 = makeButton(this, u"Command3"_s, layout::command3);
    Command4 = makeButton(this, u"Command4"_s, layout::command4);
    Command5 = makeButton(this, u"Command5"_s, layout::command5);
    connect(Command1, &QPushButton::clicked, this, &ewvv::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ewvv::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &ewvv::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &ewvv::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &ewvv::Command5_Click);

    Label4 = new QLabel(this);
    Label4->setObjectName(u"Label4"_s);
    Label4->setGeometry(layout::label4);
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setWordWrap(true);
    Label4->setStyleSheet(u"color: #1d3b48; background: white;"_s);
    Command6 = makeButton(this, u"Command6"_s, layout::command6);
    connect(Command6, &QPushButton::clicked, this, &ewvv::Command6_Click);
    Label4->hide();
    Command6->hide();
}

void ewvv::uvag() {
    // Must run before anything reads m_text; the keys run from 1 to kLastText.
    m_text = language::uvag(u"ewvv"_s, kLastText);
    Command1->setText(m_text[1]);
    Command2->setText(m_text[2]);
    Label3->setText(m_text[3]);
    Command3->setText(m_text[4]);
    Command4->setText(m_text[5]);
    Command5->setText(m_text[6]);
    Command6->setText(m_text[kStopWaiting]);
    Grid1->setToolTip(m_text[7]);
    Grid2->setToolTip(m_text[7]);
    Label1->setToolTip(m_text[24]);
    List2->setToolTip(m_text[25]);
    List1->setToolTip(m_text[26]);
}

void ewvv::格子() {
    // Grid1 has two columns and takes the first two labels; Grid2 takes all three.
    const QStringList headers{u"No"_s, m_text[23], QString()};
    for (QTableWidget *grid : {Grid1, Grid2}) {
        grid->setHorizontalHeaderLabels(headers.mid(0, grid->columnCount()));
        // The phrase column takes the rest of the width, beside the scroll bar when there is one.
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setColumnWidth(0, layout::numberColumn);
        grid->verticalHeader()->setMinimumSectionSize(layout::minRowHeight);
    }
    // currentPhraseKey reads the phrase's key from this column.
    Grid2->setColumnHidden(2, true); // the phrase key, never shown
}

void ewvv::Form_Load() {
    uvag();
    m_store = std::make_unique<phrases::PhraseStore>(shared().gEdition);
    // A store that fails to open is only reported; the listing methods check isOpen and leave the
    // custom tab empty.
    if (!m_store->open())
        dialogs::message(this, m_text[kDatabaseUnusable].arg(m_store->path(), m_store->error()));
    BusyGuard busy;
    setBackground(u"102_"_s + shared().gEdition);
    FE(region::childWindow(700));
    格子();

    // Custom categories are listed first. If one ends up selected, its trimmed name becomes
    // CurrentCategory and its phrases fill Grid2.
    列示X1();
    if (List2->currentRow() >= 0) {
        CurrentCategory = text::trimBlanks(List2->currentItem()->text());
        列示QM();
    }
    // The public tab is in front only when there are no custom categories.
    IMAWU(List2->count() == 0);
    m_publicInFront = List2->count() == 0;

    // The public lists only when the server address can be asked; the custom tab works anyway,
    // and at once: the lists arrive while the window is in use.
    if (!phrases::serverAddressUsable(shared().gServerAddr)) {
        dialogs::message(this, m_text[22]);
    } else {
        // Without a usable address Inet1 stays null, and each public-tab request returns early on
        // it.
        Inet1 = new phrases::PublicPhrasesLoader(shared().gServerAddr, shared().gEdition, this);
        connect(Inet1, &phrases::PublicPhrasesLoader::categoriesLoaded, this, &ewvv::onCategories);
        connect(Inet1, &phrases::PublicPhrasesLoader::phrasesLoaded, this, &ewvv::onPhrases);
        列示類別();
    }

    // With categories, the custom tab shows in browsing; without, List2 is hidden and the public
    // tab stays in front.
    if (List2->count() > 0)
        showCustomBrowse();
    else
        List2->hide();
}

void ewvv::IMAWU(bool publicSelected) {
    const QString s = shared().gResSuffix;
    // Skin keys 1 and 2 get one of two base-name pairs, each with gResSuffix appended.
    m_skins.setBase(1, (publicSelected ? u"18_1_D"_s : u"18_0_D"_s) + s);
    m_skins.setBase(2, (publicSelected ? u"19_0_D"_s : u"19_1_D"_s) + s);
}

void ewvv::showCustomBrowse() {
    // Leaving the public tab: with m_publicInFront false, showPublicStatus hides the state line
    // and its stop button.
    EditMode = u"EN"_s;
    m_publicInFront = false;
    showPublicStatus();
    for (QWidget *w : std::initializer_list<QWidget *>{List2, Grid2, Command1, Command2})
        w->show();
    for (QWidget *w : std::initializer_list<QWidget *>{Label2, List1, Grid1, Text2, Text3, Command3,
                                                       Command4, Command5})
        w->hide();
    Command1->setText(m_text[12]);
    Command2->setText(m_text[10]);
    // Back to the full-height browsing grid.
    setGrid2Editing(false);
}

void ewvv::setGrid2Editing(bool editing) {
    Grid2->setGeometry(editing ? layout::gridEditing : layout::gridBrowse);
}

// ---------------------------------------------------------------------------------------------
// Custom phrases

void ewvv::列示X1() {
    // Signals are blocked while clearing and refilling, so List2_Click does not fire on each row
    // change. Unblocking before setCurrentRow(0) lets it fire once.
    QSignalBlocker quiet(List2);
    List2->clear();
    // A closed store or a failed query leaves List2 empty.
    if (!m_store->isOpen())
        return;
    const auto categories = m_store->categories();
    if (!categories) {
        dialogs::message(this, m_text[kDatabaseFailed].arg(m_store->error()));
        return;
    }
    for (const phrases::Category &category : *categories)
        List2->addItem(category.name);
    if (List2->count() > 0) {
        quiet.unblock();
        List2->setCurrentRow(0); // lists its phrases through the selection handler
    }
}

// Each row pairs a phrase text with its key. The key is written only to a grid with a third
// column, so Grid1's callers pass 0.
void ewvv::fillGrid(QTableWidget *grid, const QList<QPair<QString, qint64>> &rows) {
    // Filled while hidden; shown again only when it was shown (a list may arrive while the
    // other tab is in front).
    const bool shown = !grid->isHidden();
    grid->hide();
    // Emptying first drops the old items, so every row is built anew.
    grid->setRowCount(0);
    grid->setRowCount(int(rows.size()));
    const QColor face = palette().color(QPalette::Button);
    const QColor green(0xC0, 0xFF, 0xC0);
    for (int r = 0; r < rows.size(); ++r) {
        auto *number = new QTableWidgetItem(QString::number(r + 1));
        number->setTextAlignment(Qt::AlignCenter);
        auto *phrase = new QTableWidgetItem(rows.at(r).first);
        phrase->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // RowsColorA / RowsColorB: odd rows striped, the number cell in the button face colour.
        if (r % 2 == 0) {
            number->setBackground(face);
            phrase->setBackground(green);
        }
        grid->setItem(r, 0, number);
        grid->setItem(r, 1, phrase);
        if (grid->columnCount() > 2) {
            auto *key = new QTableWidgetItem(QString::number(rows.at(r).second));
            if (r % 2 == 0)
                key->setBackground(green);
            grid->setItem(r, 2, key);
        }
    }
    // Rows first fit their wrapped text, then are held between 40 and 120 pixels: a row measured
    // at 20 becomes 40, and one at 200 becomes 120.
    grid->resizeRowsToContents();
    for (int r = 0; r < grid->rowCount(); ++r)
        grid->setRowHeight(
            r, std::clamp(grid->rowHeight(r), layout::minRowHeight, layout::maxRowHeight));
    grid->setVisible(shown);
}

void ewvv::列示QM() {
    // Cleared first, so each early return below leaves Grid2 empty: a closed store, an unknown
    // category, a failed query or no phrases.
    Grid2->setRowCount(0);
    if (!m_store->isOpen())
        return;
    const std::optional<qint64> category = m_store->findCategory(CurrentCategory);
    if (!category)
        return;
    const auto list = m_store->phrasesOf(*category);
    if (!list) {
        dialogs::message(this, m_text[kDatabaseFailed].arg(m_store->error()));
        return;
    }
    if (list->isEmpty())
        return;
    QList<QPair<QString, qint64>> rows;
    for (const phrases::Phrase &phrase : *list)
        rows.append({phrase.text, phrase.key});
    fillGrid(Grid2, rows);
}

void ewvv::List2_Click(int row) {
    // A row of -1 means nothing is selected, so there is nothing to list.
    if (row < 0)
        return;
    const QString selected = text::trimBlanks(List2->item(row)->text());
    // Outside category editing, a new category resets the phrase editing and lists its phrases. It
    // then selects the first phrase and gives the grid the keyboard when the grid shows.
    if (EditMode != u"X1") {
        Command5->setEnabled(false);
        Command4->setEnabled(false);
        Text3->clear();
        CurrentCategory = selected;
        列示QM();
        if (Grid2->rowCount() > 0)
            Grid2->setCurrentCell(0, 0);
        if (Grid2->isVisible())
            Grid2->setFocus();
        return;
    }
    // Category editing: the untrimmed name goes into Text2 to be renamed. Text2's textChanged
    // handler disables Command5, so enabling it must come after this.
    Text2->setText(List2->item(row)->text());
    CurrentCategory = selected;
    列示QM();
    Command5->setEnabled(true);
    Command4->setEnabled(true);
    // Phrases are not shown while categories are edited.
    Grid2->hide();
}

void ewvv::Grid2_Click(int row) {
    if (row < 0)
        return;
    // In browsing a click picks; in phrase editing it loads the phrase into Text3.
    if (EditMode == u"EN") {
        pick(Grid2, row);
        return;
    }
    Text3->setPlainText(Grid2->item(row, 1)->text());
    Text3->moveCursor(QTextCursor::End);
    Text3->setFocus();
    // This comes after setPlainText, whose textChanged handler disabled Command5, so the row can
    // now be changed or deleted.
    Command4->setEnabled(true);
    Command5->setEnabled(true);
}

void ewvv::Command1_Click() {
    // Toggles phrase editing, reading the mode to enter from the button's own caption, compared
    // after trimming blanks. Each run first hides the editing controls and restores the browsing
    // grid.
    Grid2->show();
    Command5->setEnabled(false);
    Command4->setEnabled(false);
    Text3->clear();
    for (QWidget *w :
         std::initializer_list<QWidget *>{Text3, Text2, Label2, Command3, Command4, Command5})
        w->hide();
    setGrid2Editing(false);
    // With no category there is nothing to add phrases to, and EditMode is left as it was.
    if (List2->count() == 0) {
        dialogs::message(this, m_text[8]);
        return;
    }
    Label2->setText(m_text[9]);
    Command2->setText(m_text[10]);
    if (text::trimBlanks(Command1->text()) == text::trimBlanks(m_text[11])) {
        EditMode = u"EN"_s;
        Command1->setText(m_text[12]);
        List2->setFocus();
        return;
    }
    // Phrase editing: Text3 and the buttons show, and the grid shrinks to sit under them.
    EditMode = u"QU"_s;
    Command1->setText(m_text[13]);
    for (QWidget *w : std::initializer_list<QWidget *>{Label2, Command3, Command4, Command5, Text3})
        w->show();
    Text3->setFocus();
    setGrid2Editing(true);
}

void ewvv::Command2_Click() {
    // The same caption-driven toggle for category editing; Command1 gets back its first caption.
    Command1->setText(m_text[1]);
    Grid2->show();
    Command5->setEnabled(false);
    Command4->setEnabled(false);
    Text3->clear();
    for (QWidget *w :
         std::initializer_list<QWidget *>{Text3, Text2, Label2, Command3, Command4, Command5})
        w->hide();
    setGrid2Editing(false);
    Label2->setText(m_text[14]);
    if (text::trimBlanks(Command2->text()) == text::trimBlanks(m_text[15])) {
        Text2->clear();
        EditMode = u"EN"_s;
        Command2->setText(m_text[2]);
        Grid2->show();
        return;
    }
    // Category editing hides the phrases and Text3 and works on Text2 alone.
    EditMode = u"X1"_s;
    Command2->setText(m_text[15]);
    Grid2->hide();
    Text3->hide();
    Text2->show();
    Text2->setFocus();
    for (QWidget *w : std::initializer_list<QWidget *>{Command3, Command4, Command5, Label2})
        w->show();
}

QString ewvv::selectedCategory() const {
    // Empty when no category is selected.
    QListWidgetItem *item = List2->currentItem();
    return item ? text::trimBlanks(item->text()) : QString();
}

qint64 ewvv::currentPhraseKey() const {
    const int row = Grid2->currentRow();
    QTableWidgetItem *key = row >= 0 ? Grid2->item(row, 2) : nullptr;
    // 0 when no row is current or the row has no key cell; toLongLong also gives 0 for text that
    // is not a number.
    return key ? key->text().toLongLong() : 0;
}

void ewvv::refused(const phrases::Outcome &outcome, QWidget *box) {
    using phrases::Refusal;
    // None returns with no message and no change of focus. A missing category or phrase only
    // relists. Every other refusal shows its text, then focuses the box it came from.
    switch (outcome.refusal) {
    case Refusal::None:
        return;
    case Refusal::EmptyName:
        dialogs::message(this, m_text[16]);
        break;
    case Refusal::NameExists:
        dialogs::message(this, m_text[17]);
        break;
    case Refusal::EmptyPhrase:
        dialogs::message(this, m_text[18]);
        break;
    case Refusal::PhraseExists:
        dialogs::message(this, m_text[19]);
        break;
    case Refusal::NotInCodePage:
        dialogs::message(this, m_text[kNotInCodePage].arg(outcome.detail));
        break;
    case Refusal::NoSuchCategory:
    case Refusal::NoSuchPhrase:
        // Gone meanwhile (another program, voka-cli): show what is there now.
        列示X1();
        return;
    case Refusal::Database:
        dialogs::message(this, m_text[kDatabaseFailed].arg(outcome.detail));
        break;
    }
    box->setFocus();
}

void ewvv::Command3_Click() {
    // Category editing adds the name in Text2, and the list is then rebuilt with its first
    // category selected.
    if (EditMode == u"X1") {
        const phrases::Outcome outcome = m_store->addCategory(Text2->text());
        if (!outcome.ok()) {
            refused(outcome, Text2);
            return;
        }
        列示X1();
        Text2->clear();
        Text2->setFocus();
        Command4->setEnabled(false);
        Command5->setEnabled(false);
        return;
    }
    const QString text = Text3->toPlainText();
    phrases::Outcome outcome;
    // A blank phrase is refused here, before the store is asked.
    if (text::trimBlanks(text).isEmpty()) {
        outcome.refusal = phrases::Refusal::EmptyPhrase;
    } else {
        // The phrase goes to the category selected in List2, not to CurrentCategory.
        const std::optional<qint64> category = m_store->findCategory(selectedCategory());
        outcome = category ? m_store->addPhrase(*category, text)
                           : phrases::Outcome{phrases::Refusal::NoSuchCategory, {}};
    }
    if (!outcome.ok()) {
        refused(outcome, Text3);
        return;
    }
    列示QM();
    Text3->clear();
    Text3->setFocus();
    Command4->setEnabled(false);
    Command5->setEnabled(false);
}

void ewvv::Command4_Click() {
    if (Grid2->currentRow() >= 0)
        Grid2->setCurrentCell(Grid2->currentRow(), 2);
    if (EditMode == u"X1") {
        // When the selection is not found, the key from an earlier call stays in use.
        if (const std::optional<qint64> key = m_store->findCategory(selectedCategory()))
            CurrentCategoryKey = *key;
        const phrases::Outcome outcome = m_store->renameCategory(CurrentCategoryKey, Text2->text());
        if (!outcome.ok()) {
            refused(outcome, Text2);
            return;
        }
        列示X1();
        Text2->clear();
        Text2->setFocus();
        Command4->setEnabled(false);
        Command5->setEnabled(false);
        return;
    }
    const QString text = Text3->toPlainText();
    phrases::Outcome outcome;
    if (text::trimBlanks(text).isEmpty()) {
        outcome.refusal = phrases::Refusal::EmptyPhrase;
    } else {
        const std::optional<qint64> category = m_store->findCategory(selectedCategory());
        // The phrase to change is the one whose key sits in the current Grid2 row.
        outcome = category ? m_store->changePhrase(currentPhraseKey(), *category, text)
                           : phrases::Outcome{phrases::Refusal::NoSuchCategory, {}};
    }
    if (!outcome.ok()) {
        refused(outcome, Text3);
        return;
    }
    列示QM();
    Text3->clear();
    Text3->setFocus();
    Command4->setEnabled(false);
    Command5->setEnabled(false);
}

void ewvv::Command5_Click() {
    // A category goes with its phrases: the question says so, and how many.
    qsizetype phrasesToGo = 0;
    if (EditMode == u"X1") {
        if (const std::optional<qint64> key = m_store->findCategory(selectedCategory())) {
            CurrentCategoryKey = *key;
            // A failed phrase query counts as none, so the plain question m_text[20] is asked. A
            // category with 4 phrases gets the category question with "4".
            phrasesToGo = m_store->phrasesOf(*key).value_or(QList<phrases::Phrase>{}).size();
        }
    }
    const QString question =
        phrasesToGo > 0
            ? m_text[kDeleteCategory].arg(selectedCategory(), QString::number(phrasesToGo))
            : m_text[20];
    if (!dialogs::askYesNo(this, question, m_text[21]))
        return;
    if (EditMode == u"X1") {
        const phrases::Outcome outcome = m_store->deleteCategory(CurrentCategoryKey);
        // An item already gone is not reported, since the relist below shows what is left either
        // way.
        if (!outcome.ok() && outcome.refusal != phrases::Refusal::NoSuchCategory)
            refused(outcome, Text2);
        列示X1();
        Text2->clear();
        Text2->setFocus();
    } else {
        if (Grid2->currentRow() >= 0)
            Grid2->setCurrentCell(Grid2->currentRow(), 2);
        const phrases::Outcome outcome = m_store->deletePhrase(currentPhraseKey());
        if (!outcome.ok() && outcome.refusal != phrases::Refusal::NoSuchPhrase)
            refused(outcome, Text3);
        列示QM();
        Text3->clear();
        Text3->setFocus();
    }
    Command4->setEnabled(false);
    Command5->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Public phrases

void ewvv::showFailure(const HttpReply &failure) {
    // The reply's number and error text are joined with a colon to fill %1.
    const QString text =
        m_text[kPublicFailed].arg(QString::number(failure.errorNumber) + u':' + failure.error);
    // loading false hides the stop button, while the text stays in the state line.
    setPublicStatus(text, false);
    // Told at once on the public tab; behind the custom tab it waits in the state line.
    if (m_publicInFront)
        dialogs::message(this, text);
}

void ewvv::setPublicStatus(const QString &status, bool loading) {
    m_publicStatus = status;
    m_publicLoading = loading;
    showPublicStatus();
}

void ewvv::showPublicStatus() {
    // The line shows only on the public tab and only with a status; the stop button shows only
    // while loading.
    const bool shown = m_publicInFront && !m_publicStatus.isEmpty();
    Label4->setText(m_publicStatus);
    Label4->setVisible(shown);
    Command6->setVisible(shown && m_publicLoading);
    if (shown) {
        // Raised over the phrase grid they overlap.
        Label4->raise();
        Command6->raise();
    } else if (Command6->hasFocus()) {
        // Keeps the keyboard off a stop button that is being hidden.
        List1->setFocus();
    }
}

void ewvv::列示類別() {
    if (!Inet1)
        return;
    {
        // Cleared with signals blocked, so List1_Click does not fire for the emptied list.
        const QSignalBlocker quiet(List1);
        List1->clear();
    }
    Grid1->setRowCount(0);
    setPublicStatus(m_text[kPublicLoading], true);
    // The reply arrives in onCategories.
    Inet1->loadCategories();
}

void ewvv::onCategories(const phrases::PublicReply &categories,
                        const phrases::PublicReply &suggested) {
    // A failed category list leaves List1 empty; Image1_Click asks again when the loader is idle.
    if (!categories.ok) {
        showFailure(categories.failure);
        return;
    }
    setPublicStatus({}, false);
    {
        const QSignalBlocker quiet(List1);
        List1->clear();
        for (const QString &name : categories.items)
            List1->addItem(name);
    }
    if (!suggested.ok)
        showFailure(suggested.failure);
    // A suggestion that matches no entry (or none at all) selects the first category.
    const int index = phrases::defaultIndex(categories.items, suggested.text);
    if (index >= 0)
        List1->setCurrentRow(index); // lists its phrases through the selection handler
}

void ewvv::List1_Click(int row) {
    // -1 means nothing is selected.
    if (row < 0)
        return;
    列示內容();
}

void ewvv::列示內容() {
    if (!Inet1 || !List1->currentItem())
        return;
    // Grid1 is emptied, and the state line shows loading until onPhrases answers.
    Grid1->setRowCount(0);
    setPublicStatus(m_text[kPublicLoading], true);
    Inet1->loadPhrases(List1->currentItem()->text());
}

void ewvv::onPhrases(const QString &category, const phrases::PublicReply &list) {
    // A reply for a category that is no longer selected is dropped; the selected one has its own
    // request.
    if (!List1->currentItem() || List1->currentItem()->text() != category)
        return;
    if (!list.ok) {
        // The public tab stays empty; the custom tab keeps working.
        showFailure(list.failure);
        return;
    }
    setPublicStatus({}, false);
    QList<QPair<QString, qint64>> rows;
    for (const QString &phrase : list.items)
        rows.append({phrase, 0});
    fillGrid(Grid1, rows);
    if (Grid1->rowCount() > 0)
        Grid1->setCurrentCell(0, 0);
    // The keyboard goes on to the phrases when it was on the public tab's list.
    QWidget *focus = QApplication::focusWidget();
    // Focus moves to the grid only from the public list, the stop button, the window itself or
    // nowhere, so typing in another control is not interrupted.
    if (Grid1->isVisible() && (!focus || focus == List1 || focus == Command6 || focus == this))
        Grid1->setFocus();
}

void ewvv::Command6_Click() {
    // After a stop, an empty list or grid is asked for again by a click on the selected category
    // or on the public tab.
    if (Inet1)
        Inet1->stop();
    setPublicStatus(m_text[kPublicStopped], false);
}

// ---------------------------------------------------------------------------------------------
// Tabs, picking, closing

void ewvv::Image1_Click() {
    // m_publicInFront is set before showPublicStatus runs at the end, so a kept status shows
    // again.
    IMAWU(true);
    m_publicInFront = true;
    List1->show();
    Grid1->show();
    List1->setFocus();
    for (QWidget *w : std::initializer_list<QWidget *>{Label2, List2, Grid2, Text2, Text3, Command1,
                                                       Command2, Command3, Command4, Command5})
        w->hide();
    // Lists that were stopped or failed are asked for again.
    if (Inet1 && !Inet1->busy()) {
        if (List1->count() == 0)
            列示類別();
        else if (Grid1->rowCount() == 0)
            列示內容();
    }
    showPublicStatus();
}

void ewvv::Image2_Click() {
    IMAWU(false);
    showCustomBrowse();
    List2->setFocus();
}

void ewvv::pick(QTableWidget *grid, int row) {
    // The Enter path passes currentRow, which is -1 when no row is current; any row out of range
    // does nothing.
    if (row < 0 || row >= grid->rowCount())
        return;
    grid->setCurrentCell(row, 1);
    const QString phrase = grid->item(row, 1)->text();
    // The main window pastes it from the clipboard when it is active again.
    shared().gPickedPhrase = phrase;
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(phrase);
    // The owner is taken before close and activated afterwards, so it gets the keyboard back.
    QWidget *owner = parentWidget();
    close();
    if (owner)
        owner->activateWindow();
}

bool ewvv::eventFilter(QObject *watched, QEvent *event) {
    // Only key presses on the two grids are handled here; everything else goes to SkinnedWindow.
    if (event->type() == QEvent::KeyPress && (watched == Grid1 || watched == Grid2)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter on the public grid always picks; returning true keeps the grid from handling the
        // key as well.
        if (enter && watched == Grid1) {
            pick(Grid1, Grid1->currentRow());
            return true;
        }
        // On Grid2, Enter picks only in browsing; in editing modes the key goes on to the grid.
        if (enter && watched == Grid2 && EditMode == u"EN") {
            pick(Grid2, Grid2->currentRow());
            return true;
        }
    }
    return SkinnedWindow::eventFilter(watched, event);
}
