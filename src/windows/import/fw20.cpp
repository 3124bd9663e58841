#include "fw20.h"

#include "BusyGuard.h"
#include "CloseMark.h"
#include "CodePageCheck.h"
#include "Dialogs.h"
#include "LanguageFile.h"
#include "ProgramFacts.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "SharedValues.h"
#include "Text.h"
#include "TextImport.h"
#include "WindowRegion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTableWidget>
#include <QTreeView>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using import::ImportError;
using import::Recipient;

namespace {

// Where the controls sit over the 618 x 380 background: the tabs and the close mark in the
// header band, the file browser on the left, the sheet, columns and preview on the right. The
// background's light panel spans x 26..576 and y 52..347 with rounded corners; both columns keep
// the same 6-pixel margin inside it, so no frame touches its edge or crosses a corner.
namespace layout {
constexpr QRect image1{36, 9, 110, 30};
constexpr QRect image2{150, 9, 110, 30};
constexpr QRect label1{518, 12, 24, 24};

constexpr int contentLeft = 32;   // the panel's left edge (26) and the margin
constexpr int contentRight = 570; // the panel's right edge (576) less the margin
constexpr int contentTop = 58;    // the panel's top edge (52) and the margin
constexpr int leftWidth = 198;
constexpr int column2 = contentLeft + leftWidth + 12; // where the right column starts
constexpr int rightWidth = contentRight - column2;

constexpr QRect label2[3] = {{contentLeft, contentTop, leftWidth, 16},
                             {contentLeft, 100, leftWidth, 16},
                             {contentLeft, 226, leftWidth, 16}};
constexpr QRect drive1{contentLeft, contentTop + 18, leftWidth, 22};
constexpr QRect dir1{contentLeft, 118, leftWidth, 104};
constexpr QRect file1Text{contentLeft, 244, leftWidth, 54};
constexpr QRect file1Excel{contentLeft, 244, leftWidth, 54};

// Excel mode: the sheets, the number column and the name column side by side, 6 pixels apart.
constexpr int third = (rightWidth - 12) / 3;
constexpr int sheetX = column2;
constexpr int numberX = sheetX + third + 6;
constexpr int nameX = contentRight - third;
constexpr QRect label4[4] = {{sheetX, contentTop, third, 16},
                             {numberX, contentTop, third, 16},
                             {nameX, contentTop, third, 16},
                             {numberX, 104, 64, 16}};
constexpr QRect list1{sheetX, contentTop + 18, third, 50};
constexpr QRect combo1{numberX, contentTop + 18, third, 22};
constexpr QRect combo2{nameX, contentTop + 18, third, 22};
constexpr QRect label5Excel{numberX + 64, 104, contentRight - 96 - (numberX + 64), 16};
constexpr QRect command1{contentRight - 90, 100, 90, 26};

constexpr QRect grid1Text{column2, contentTop, rightWidth, 184};
constexpr QRect grid1Excel{column2, 130, rightWidth, 168};
// Text mode: the count of accepted lines under the preview, then the hint.
constexpr QRect label4Text3{column2, 246, 64, 16};
constexpr QRect label5Text{column2 + 64, 246, 100, 16};
constexpr QRect hint{column2, 266, rightWidth, 32};

// Below the content band the outline narrows: the bottom row stays between the lower corners.
constexpr QRect label3{90, 306, 272, 16};
constexpr QRect progress{90, 326, 190, 18};
constexpr QRect cancel{288, 322, 74, 26};
constexpr QRect command2{370, 308, 138, 32};
} // namespace layout

// SGBXRD read as the mode word: "TEXT" opens the window in text mode.
const QString textModeWord = u"TEXT"_s;

QString keyWord() {
    return profileKeyWord();
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QRect &geometry) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// Where browsing can start: the home folder, the file system's root, then every mounted volume
// that holds files of the user's (not the system's own pseudo file systems).
QStringList browsingPlaces() {
    QStringList places{QDir::homePath()};
    for (const QFileInfo &drive : QDir::drives())
        places << drive.absolutePath();
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!volume.isValid() || !volume.isReady() || places.contains(root))
            continue;
        const bool system = !volume.device().startsWith("/dev/") || root.startsWith(u"/boot"_s) ||
                            root.startsWith(u"/snap"_s) || root.startsWith(u"/proc"_s) ||
                            root.startsWith(u"/sys"_s) || root.startsWith(u"/dev"_s) ||
                            (root.startsWith(u"/run/"_s) && !root.startsWith(u"/run/media/"_s));
        if (!system)
            places << root;
    }
    return places;
}

// A folder typed into the path box: "~" stands for the home folder, a relative path starts there.
QString typedFolder(const QString &typed) {
    QString path = QDir::fromNativeSeparators(text::trimBlanks(typed));
    if (path.isEmpty())
        return {};
    if (path == u"~" || path.startsWith(u"~/"))
        path = QDir::homePath() + path.mid(1);
    return QDir(QDir::homePath()).absoluteFilePath(path);
}

} // namespace

fw20::fw20(RecipientModel *recipients, QWidget *parent)
    : SkinnedWindow(parent, Closing::OnEscapeOrDeactivate)
    , m_recipients(recipients) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"fw20"_s);
    QFont base = font();
    base.setPixelSize(12);
    setFont(base);

    buildControls();
    uvag();
    setFixedSize(618, 380);
    setBackground(u"102_"_s + shared().gEdition);
    格子();
    FE(region::childWindow(700));
    IMAWU();
    restoreChoices();
    // The keyboard starts on the chosen file, else in the folders.
    if (File1->currentItem())
        File1->setFocus();
    else
        Dir1->setFocus();
}

fw20::~fw20() = default;

void fw20::buildControls() {
    buildTabs();
    buildFolderBrowser();
    buildSheetControls();
    buildPreview();

    // Reading order: the tabs, the browser top to bottom, the worksheet and its columns, the
    // preview and what follows it, the close mark last.
    QWidget *order[] = {Image1, Image2,   Drive1, Dir1,     File1,    List1, Combo1,
                        Combo2, Command1, Grid1,  Command2, m_cancel, Label1};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void fw20::buildTabs() {
    using namespace layout;
    Image1 = new SkinButton(this);
    Image1->setObjectName(u"Image1"_s);
    Image1->move(image1.topLeft());
    Image2 = new SkinButton(this);
    Image2->setObjectName(u"Image2"_s);
    Image2->move(image2.topLeft());
    m_skins.add(1, Image1);
    m_skins.add(2, Image2);
    connect(Image1, &SkinButton::clicked, this, &fw20::Image1_Click);
    connect(Image2, &SkinButton::clicked, this, &fw20::Image2_Click);
    connect(Image1, &SkinButton::hovered, this, [this] { m_skins.hover(1); });
    connect(Image2, &SkinButton::hovered, this, [this] { m_skins.hover(2); });
    connect(this, &SkinnedWindow::backgroundHovered, this, [this] { m_skins.CIMAG(); });

    for (int i = 0; i < 3; ++i)
        Label2[i] = makeLabel(this, u"Label2_%1"_s.arg(i), label2[i]);
    for (int i = 0; i < 4; ++i)
        Label4[i] = makeLabel(this, u"Label4_%1"_s.arg(i), label4[i]);
}

void fw20::buildFolderBrowser() {
    using namespace layout;
    // The places to start from (the home folder, the file system's root, mounted volumes), and
    // the folder shown, which can be typed over: Enter goes to the typed folder.
    Drive1 = new QComboBox(this);
    Drive1->setObjectName(u"Drive1"_s);
    Drive1->setGeometry(drive1);
    Drive1->setEditable(true);
    Drive1->setInsertPolicy(QComboBox::NoInsert);
    for (const QString &place : browsingPlaces())
        Drive1->addItem(QDir::toNativeSeparators(place), place);
    connect(Drive1, &QComboBox::activated, this,
            [this](int index) { showFolder(Drive1->itemData(index).toString()); });
    connect(Drive1->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!showFolder(typedFolder(Drive1->currentText())))
            QApplication::beep(); // no such folder: the typed text stays for correcting
    });

    m_dirs = new QFileSystemModel(this);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirs->setRootPath(QDir::rootPath());
    Dir1 = new QTreeView(this);
    Dir1->setObjectName(u"Dir1"_s);
    Dir1->setGeometry(dir1);
    Dir1->setModel(m_dirs);
    Dir1->setHeaderHidden(true);
    for (int column = 1; column < m_dirs->columnCount(); ++column)
        Dir1->hideColumn(column);
    // The folder list fills in the background: bring the chosen folder into view once it is there.
    connect(m_dirs, &QFileSystemModel::directoryLoaded, this, [this](const QString &loaded) {
        if (!m_dir.isEmpty() && m_dir.startsWith(loaded))
            Dir1->scrollTo(m_dirs->index(m_dir), QAbstractItemView::PositionAtCenter);
    });
    // The folder, file and worksheet lists act on their current entry, however it became
    // current: a click, the arrow keys, Home and End, or typing its first letters. Space and
    // Enter act on it again.
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) {
                if (index.isValid() && m_dirs->filePath(index) != m_dir)
                    showFolder(m_dirs->filePath(index), false);
            });
    connect(Dir1, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (m_dirs->filePath(index) != m_dir)
            showFolder(m_dirs->filePath(index), false);
    });
    connect(Dir1, &QTreeView::activated, this,
            [this](const QModelIndex &index) { showFolder(m_dirs->filePath(index), false); });
    Dir1->installEventFilter(this);

    File1 = new QListWidget(this);
    File1->setObjectName(u"File1"_s);
    connect(File1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (current)
            File1_Click();
    });
    connect(File1, &QListWidget::itemActivated, this, [this] { File1_Click(); });
    File1->installEventFilter(this);
}

void fw20::buildSheetControls() {
    using namespace layout;
    Label3 = makeLabel(this, u"Label3"_s, label3);
    Label3->setStyleSheet(u"color: #4a5866;"_s);
    Label3->setTextFormat(Qt::PlainText);

    List1 = new QListWidget(this);
    List1->setObjectName(u"List1"_s);
    List1->setGeometry(list1);
    connect(List1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (current)
            List1_Click();
    });
    connect(List1, &QListWidget::itemActivated, this, [this] { List1_Click(); });
    List1->installEventFilter(this);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(u"Combo1"_s);
    Combo1->setGeometry(combo1);
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(u"Combo2"_s);
    Combo2->setGeometry(combo2);

    Command1 = new QPushButton(this);
    Command1->setObjectName(u"Command1"_s);
    Command1->setGeometry(command1);
    connect(Command1, &QPushButton::clicked, this, &fw20::Command1_Click);
    Command2 = new QPushButton(this);
    Command2->setObjectName(u"Command2"_s);
    Command2->setGeometry(command2);
    connect(Command2, &QPushButton::clicked, this, &fw20::Command2_Click);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(u"cancelButton"_s);
    m_cancel->setGeometry(layout::cancel);
    m_cancel->setText(u"取消"_s); // the same in both scripts
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &fw20::cancel);
}

void fw20::buildPreview() {
    using namespace layout;
    Grid1 = new QTableWidget(this);
    Grid1->setObjectName(u"Grid1"_s);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setTabKeyNavigation(false); // Tab goes on to the next control, arrows stay inside
    Grid1->setSelectionMode(QAbstractItemView::NoSelection);
    Grid1->verticalHeader()->hide();
    Grid1->verticalHeader()->setDefaultSectionSize(20);
    Grid1->setStyleSheet(u"QTableWidget { background: white; gridline-color: #c9d3dc; }"_s);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    ProgressBar1->setGeometry(progress);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();

    Label5 = makeLabel(this, u"Label5"_s, label5Excel);
    m_hint = makeLabel(this, u"hint"_s, hint);
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(u"color: #4a5866;"_s);

    // Made last, so Tab reaches it after every other control.
    Label1 = new CloseMark(this);
    Label1->setGeometry(label1);
    connect(Label1, &CloseMark::clicked, this, &fw20::Label1_Click);
}

bool fw20::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == Dir1 || watched == File1 || watched == List1)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && (key->modifiers() & ~Qt::KeypadModifier) == 0 &&
            !key->isAutoRepeat()) {
            // Space acts on the current entry as Enter and a click do.
            if (watched == Dir1 && Dir1->currentIndex().isValid())
                showFolder(m_dirs->filePath(Dir1->currentIndex()), false);
            else if (watched == File1 && File1->currentItem())
                File1_Click();
            else if (watched == List1 && List1->currentItem())
                List1_Click();
            return true;
        }
    }
    return SkinnedWindow::eventFilter(watched, event);
}

void fw20::closeEvent(QCloseEvent *event) {
    // The window never goes away under a running read: the busy guard holds closes back, and one
    // that gets here all the same only stops the read.
    if (m_busy) {
        m_cancelled = true;
        event->ignore();
        return;
    }
    SkinnedWindow::closeEvent(event);
}

void fw20::uvag() {
    m_text = language::uvag(u"FW20"_s, 23);
    Command1->setText(m_text[1]);
    Command2->setText(m_text[2]);
    Image1->setToolTip(m_text[5]);
    Image2->setToolTip(m_text[6]);
    m_hint->setText(m_text[7]);
    for (int i = 0; i < 3; ++i)
        Label2[i]->setText(m_text[15 + i]);
    for (int i = 0; i < 4; ++i)
        Label4[i]->setText(m_text[18 + i]);
    Label1->setToolTip(m_text[22]);
}

void fw20::格子() {
    Grid1->setColumnCount(3);
    Grid1->setRowCount(0);
    Grid1->setHorizontalHeaderLabels({u"No"_s, m_text.value(8), m_text.value(9)});
    // Twips of the column widths at 15 per pixel.
    Grid1->setColumnWidth(0, 500 / 15);
    Grid1->setColumnWidth(1, 1300 / 15 + 40);
    Grid1->setColumnWidth(2, 1300 / 15 + 40);
    Grid1->horizontalHeader()->setStretchLastSection(true);
}

void fw20::IMAWU() {
    applyMode(GetRegValue(keyWord(), u"SGBXRD"_s) == textModeWord);
}

bool fw20::textMode() const {
    return m_skins.base(1).startsWith(u"FW_01_1_D"_s);
}

void fw20::applyMode(bool text) {
    using namespace layout;
    const QString s = shared().gResSuffix;
    m_skins.setBase(1, (text ? u"FW_01_1_D"_s : u"FW_01_0_D"_s) + s);
    m_skins.setBase(2, (text ? u"FW_02_0_D"_s : u"FW_02_1_D"_s) + s);
    if (isVisible())
        m_skins.show(text ? 1 : 2, skin::hoverName(m_skins.base(text ? 1 : 2)));
    File1->setGeometry(text ? file1Text : file1Excel);
    Grid1->setGeometry(text ? grid1Text : grid1Excel);
    for (QWidget *w : {static_cast<QWidget *>(List1), static_cast<QWidget *>(Combo1),
                       static_cast<QWidget *>(Combo2), static_cast<QWidget *>(Command1)})
        w->setVisible(!text);
    for (QLabel *l : Label4)
        l->setVisible(!text);
    // The record count shows in both modes: the accepted lines of the text preview, the records
    // of the worksheet.
    Label4[3]->setGeometry(text ? label4Text3 : label4[3]);
    Label4[3]->show();
    m_hint->setVisible(text);
    Label5->setGeometry(text ? label5Text : label5Excel);
    resetPreview();
    List1->clear();
    Combo1->clear();
    Combo2->clear();
    m_workbook.reset();
    m_workbookPath.clear();
    refreshFiles();
}

void fw20::Image1_Click() {
    applyMode(true);
}

void fw20::Image2_Click() {
    applyMode(false);
}

void fw20::resetPreview() {
    Label5->setText(u"0"_s);
    Grid1->setRowCount(0);
    Command2->setEnabled(false);
}

bool fw20::showFolder(const QString &path, bool bringIntoView) {
    const QString folder = QDir::cleanPath(path);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false; // a drive or folder that cannot be opened changes nothing
    m_dir = folder;
    const QModelIndex index = m_dirs->index(folder);
    if (bringIntoView) {
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            Dir1->expand(up);
        Dir1->setCurrentIndex(index);
        Dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    // The place the folder lies in, then the folder itself in the typed path.
    int place = -1;
    qsizetype longest = -1;
    for (int i = 0; i < Drive1->count(); ++i) {
        const QString start = Drive1->itemData(i).toString();
        const bool within =
            folder == start || folder.startsWith(start.endsWith(u'/') ? start : start + u'/');
        if (within && start.size() > longest) {
            place = i;
            longest = start.size();
        }
    }
    if (place >= 0)
        Drive1->setCurrentIndex(place);
    Drive1->setEditText(QDir::toNativeSeparators(folder));
    refreshFiles();
    List1->clear();
    resetPreview();
    showChosenPath();
    return true;
}

void fw20::refreshFiles() {
    File1->clear();
    if (m_dir.isEmpty())
        return;
    const QStringList patterns =
        textMode() ? QStringList{u"*.txt"_s} : QStringList{u"*.xls"_s, u"*.xlsx"_s, u"*.csv"_s};
    QDir dir(m_dir);
    dir.setNameFilters(patterns);
    dir.setFilter(QDir::Files | QDir::Readable);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    File1->addItems(dir.entryList());
    showChosenPath(); // no file is chosen in a list just made
}

bool fw20::chooseFile(const QString &name) {
    const QList<QListWidgetItem *> found = File1->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    if (File1->currentItem() == found.first())
        File1_Click();
    else
        File1->setCurrentItem(found.first()); // the list acts on its new current entry
    return true;
}

bool fw20::chooseSheet(const QString &name) {
    const QList<QListWidgetItem *> found = List1->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    if (List1->currentItem() == found.first())
        List1_Click();
    else
        List1->setCurrentItem(found.first());
    return true;
}

QString fw20::chosenPath() const {
    if (!File1->currentItem() || m_dir.isEmpty())
        return {};
    return QDir(m_dir).filePath(File1->currentItem()->text());
}

QString fw20::shownPath() const {
    return Label3->toolTip();
}

QString fw20::recordCount() const {
    return Label5->text();
}

void fw20::showChosenPath() {
    const QString shown = QDir::toNativeSeparators(chosenPath());
    Label3->setText(Label3->fontMetrics().elidedText(shown, Qt::ElideLeft, Label3->width()));
    Label3->setToolTip(shown);
}

void fw20::File1_Click() {
    Combo1->clear();
    Combo2->clear();
    Command2->setEnabled(false);
    showChosenPath();
    if (textMode()) {
        resetPreview();
        CBTXT();
    } else {
        exeyb();
    }
    colourRows();
}

void fw20::CBTXT() {
    Label5->setText(u"0"_s);
    const QString path = chosenPath();
    if (path.isEmpty())
        return;
    ImportError error;
    const auto preview = import::TextImport(path, shared().gEdition).preview(&error);
    if (!preview) {
        showError(error);
        return;
    }
    Grid1->hide();
    for (const Recipient &r : preview->rows)
        addPreviewRow(QString::number(Grid1->rowCount() + 1), r.number, r.name);
    Label5->setText(QString::number(preview->rows.size()));
    if (preview->more) {
        for (int i = 0; i < 3; ++i)
            addPreviewRow(u"..."_s, u"........"_s, u"........"_s);
    }
    Grid1->show();
    Command2->setEnabled(Grid1->rowCount() >= 1);
    if (import::fileSeemsOtherCodePage(path, shared().gEdition))
        dialogs::message(this, import::otherCodePageMessage(path, shared().gEdition));
}

import::Workbook *fw20::workbook(){const QString path = chosenPath();
if (path.isEmpty())
    return nullptr;
if (m_workbook && m_workbookPath == path)
    return m_workbook.get();
m_workbook.reset();
ImportError error;
m_workbook = import::Workbook::open(path, shared().gEdition, &error);
if (!m_workbook) {
    showError(error);
    return nullptr;
}
m_workbookPath = path;
return m_workbook.get();
}

void fw20::exeyb() {
    Grid1->setRowCount(0);
    List1->clear();
    m_workbook.reset();
    m_workbookPath.clear();
    if (import::Workbook *book = workbook())
        List1->addItems(book->sheetNames());
}

void fw20::List1_Click() {
    resetPreview();
    Combo1->clear();
    Combo2->clear();
    import::Workbook *book = workbook();
    if (!book || !List1->currentItem())
        return;
    ImportError error;
    const import::Progress progress = beginProgress();
    const auto info =
        import::SheetTable(*book).info(List1->currentItem()->text(), &error, progress);
    endProgress();
    if (!info) {
        if (error.kind != ImportError::Cancelled)
            showError(error);
        return;
    }
    // An empty first entry lets the user choose no column (no names).
    Combo1->addItem(QString());
    Combo2->addItem(QString());
    Combo1->addItems(info->fields);
    Combo2->addItems(info->fields);
    const import::ColumnChoice choice = import::autoColumns(info->fields, m_text);
    Combo1->setCurrentText(choice.number);
    Combo2->setCurrentText(choice.name);
    Label5->setText(QString::number(info->recordCount));
}

void fw20::Command1_Click() {
    Grid1->setRowCount(0);
    if (Label5->text().toLongLong() == 0) {
        showText(3);
        return;
    }
    if (text::trimBlanks(Combo1->currentText()).isEmpty()) {
        showText(4);
        return;
    }
    import::Workbook *book = workbook();
    if (!book || !List1->currentItem())
        return;
    ImportError error;
    const import::Progress progress = beginProgress();
    const auto preview = import::SheetTable(*book).preview(
        List1->currentItem()->text(), {Combo1->currentText(), Combo2->currentText()}, &error,
        progress);
    endProgress();
    if (!preview) {
        if (error.kind != ImportError::Cancelled)
            showError(error);
        return;
    }
    Grid1->hide();
    for (const Recipient &r : preview->first)
        addPreviewRow(QString::number(Grid1->rowCount() + 1), r.number, r.name);
    if (preview->gap) {
        for (int i = 0; i < 3; ++i)
            addPreviewRow(u"..."_s, u"........"_s, u"........"_s);
    }
    for (const Recipient &r : preview->last)
        addPreviewRow(QString::number(Grid1->rowCount() + 1), r.number, r.name);
    Grid1->show();
    Command2->setEnabled(true);
    colourRows();
}

void fw20::addPreviewRow(const QString &no, const QString &number, const QString &name) {
    const int row = Grid1->rowCount();
    Grid1->insertRow(row);
    Grid1->setItem(row, 0, new QTableWidgetItem(no));
    Grid1->setItem(row, 1, new QTableWidgetItem(number));
    Grid1->setItem(row, 2, new QTableWidgetItem(name));
}

void fw20::colourRows() {
    // Every second data row is light green from column 1 on.
    for (int row = 0; row < Grid1->rowCount(); ++row) {
        for (int column = 1; column < 3; ++column) {
            if (QTableWidgetItem *item = Grid1->item(row, column))
                item->setBackground(row % 2 == 1 ? QColor(0xC0, 0xFF, 0xC0) : QBrush());
        }
    }
}

import::Progress fw20::beginProgress(){m_cancelled = false;
m_busy = true;
ProgressBar1->setValue(100);
ProgressBar1->show();
m_cancel->show();
Command2->hide();
auto guard = std::make_shared<BusyGuard>(m_cancel);
QApplication::processEvents();
// The bar runs from 100 down to 0 as the file is read.
return [this, guard](int permille) {
    const int value = 100 - std::lround(permille / 10.0);
    if (value != ProgressBar1->value()) {
        ProgressBar1->setValue(std::max(0, value));
        Q_EMIT progressed(ProgressBar1->value());
    }
    QApplication::processEvents();
    return !m_cancelled;
};
}

void fw20::endProgress() {
    m_busy = false;
    ProgressBar1->hide();
    m_cancel->hide();
    Command2->show();
}

std::optional<import::RecipientRows> fw20::txybf() {
    m_linesWithoutNumber = 0;
    const QString path = chosenPath();
    if (path.isEmpty())
        return import::RecipientRows();
    Command2->setEnabled(false);
    ImportError error;
    const import::Progress progress = beginProgress();
    auto rows = import::TextImport(path, shared().gEdition)
                    .readRows(&error, progress, &m_linesWithoutNumber);
    endProgress();
    if (!rows) {
        Command2->setEnabled(true);
        if (error.kind != ImportError::Cancelled)
            showError(error);
    }
    return rows;
}

std::optional<QList<Recipient>> fw20::exybf() {
    if (Label5->text().toLongLong() == 0) {
        showText(3);
        return QList<Recipient>(); // nothing to take, yet the transfer still closes the window
    }
    if (text::trimBlanks(Combo1->currentText()).isEmpty()) {
        showText(4);
        return QList<Recipient>();
    }
    import::Workbook *book = workbook();
    if (!book || !List1->currentItem())
        return QList<Recipient>();
    Command2->setEnabled(false);
    ImportError error;
    const import::Progress progress = beginProgress();
    auto rows = import::SheetTable(*book).readAll(List1->currentItem()->text(),
                                                  {Combo1->currentText(), Combo2->currentText()},
                                                  &error, progress);
    endProgress();
    if (!rows) {
        Command2->setEnabled(true);
        if (error.kind != ImportError::Cancelled)
            showError(error);
    }
    return rows;
}

void fw20::Command2_Click() {
    // The whole file is read before anything is appended, so a file that fails part-way, or a
    // read the user stops, leaves the main window's list as it was.
    qsizetype count = 0;
    if (textMode()) {
        const std::optional<import::RecipientRows> rows = txybf();
        if (!rows)
            return;
        count = rows->size();
        handOver(count, [&rows](qsizetype i) {
            return QPair<QString, QString>{rows->number(i).toString(), rows->name(i).toString()};
        });
    } else {
        std::optional<QList<Recipient>> rows = exybf();
        if (!rows)
            return;
        count = rows->size();
        handOver(count, [&rows](qsizetype i) {
            Recipient &r = (*rows)[i];
            return QPair<QString, QString>{std::move(r.number), std::move(r.name)};
        });
    }
    shared().gListHandOver = 1;
    Q_EMIT transferred(int(count));
    saveChoices();
    // Lines that held text but no usable number are not lost silently.
    if (textMode() && m_linesWithoutNumber > 0)
        dialogs::message(this, m_text.value(23).arg(m_linesWithoutNumber));
    close();
}

void fw20::handOver(qsizetype count, const std::function<QPair<QString, QString>(qsizetype)> &row) {
    if (!m_recipients || count == 0)
        return;
    // Handed over in parts, the windows painting between them. The user's clicks and keys wait
    // until the whole list is in, and a close waits too, so nothing lands between two parts and
    // the list is never left half handed over.
    constexpr qsizetype part = 20000;
    m_busy = true;
    m_cancelled = false;
    m_recipients->reserveMore(count);
    QList<QPair<QString, QString>> batch;
    for (qsizetype at = 0; at < count; at += part) {
        const qsizetype end = std::min(count, at + part);
        batch.clear();
        batch.reserve(end - at);
        for (qsizetype i = at; i < end; ++i)
            batch.append(row(i));
        m_recipients->appendMany(batch);
        if (end < count)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    m_busy = false;
}

void fw20::Label1_Click() {
    if (m_busy)
        return;
    // The close mark keeps the choices for the next opening; Escape and another window
    // taking over close without keeping them.
    saveChoices();
    close();
}

void fw20::saveChoices() {
    settings::WriteBatch writes; // the six values reach the settings file in one write
    const QString k = keyWord();
    SaveRegValue(k, u"SGBXRA"_s, Drive1->currentData().toString());
    SaveRegValue(k, u"SGBXRB"_s, m_dir);
    SaveRegValue(k, u"SGBXRC"_s, File1->currentItem() ? File1->currentItem()->text() : QString());
    // SGBXRD holds the mode word only until the worksheet is written over it in the same save:
    // the window reopens in text mode only after a save whose worksheet is named "TEXT", and
    // otherwise (a text-mode save leaves no worksheet) in Excel mode.
    SaveRegValue(k, u"SGBXRD"_s, List1->currentItem() ? List1->currentItem()->text() : QString());
    SaveRegValue(k, u"SGBXRE"_s, Combo1->currentText());
    SaveRegValue(k, u"SGBXRF"_s, Combo2->currentText());
}

void fw20::restoreChoices() {
    const QString k = keyWord();
    const QString drive = text::trimBlanks(GetRegValue(k, u"SGBXRA"_s));
    const QString folder = text::trimBlanks(GetRegValue(k, u"SGBXRB"_s));
    const QString file = GetRegValue(k, u"SGBXRC"_s);
    const QString sheet = GetRegValue(k, u"SGBXRD"_s);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        showFolder(folder);
    else if (!drive.isEmpty() && QFileInfo(drive).isDir())
        showFolder(drive);
    else
        showFolder(QDir::homePath());
    if (file.isEmpty() || !chooseFile(file))
        return;
    if (!textMode() && !sheet.isEmpty()) {
        if (!chooseSheet(sheet))
            return;
        const QString number = GetRegValue(k, u"SGBXRE"_s);
        const QString name = GetRegValue(k, u"SGBXRF"_s);
        if (Combo1->findText(number) >= 0)
            Combo1->setCurrentText(number);
        if (Combo2->findText(name) >= 0)
            Combo2->setCurrentText(name);
        if (Label5->text().toLongLong() > 0 && !Combo1->currentText().isEmpty())
            Command1_Click();
    }
}

void fw20::showError(const ImportError &error) {
    dialogs::message(this, error.message(shared().gEdition));
}

void fw20::showText(int key) {
    dialogs::message(this, m_text.value(key));
}
