/*
 * Shows the contacts of a vCard or CSV contacts file in a four-column list and appends the ticked
 * ones to the main window's recipient list. A chosen file is read by import::readContactsFile,
 * sorted by name and numbered, and every row starts ticked with "V" in column 1. Clicks, Space or
 * Enter and the three mark buttons change only that column, and colourRow repaints whatever
 * changed. The transfer turns each ticked row into a recipient, appends them all in one call, sets
 * gListHandOver, emits transferred and closes. The last folder and file are stored under OUTLDIR
 * and OUTLFILE, and the constructor reopens that file if it still exists.
 */
#include "outlookform.h"

#include "CloseMark.h"
#include "Dialogs.h"
#include "LanguageFile.h"
#include "ProgramFacts.h"
#include "RecipientModel.h"
#include "Registry.h"
#include "SharedValues.h"
#include "WindowRegion.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace {

// Over the 618 x 380 background, whose light panel spans x 26..576 and y 52..347: the file row
// and the list keep a 6-pixel margin inside the panel on every side.
namespace layout {
constexpr QRect label1{518, 12, 24, 24};
constexpr QRect file{32, 58, 210, 26};
constexpr QRect fileName{250, 58, 320, 26};
// The list spans x 32..570 and y 90..298, so it sits 6 pixels inside the panel's 26 and 576 edges.
constexpr QRect grid1{32, 90, 538, 208};
// The three mark buttons are 72 wide with 4-pixel gaps (88+72+4 = 164), and the transfer button
// runs from 316 to 510.
constexpr QRect command3{88, 306, 72, 28};
constexpr QRect command2{164, 306, 72, 28};
constexpr QRect command5{240, 306, 72, 28};
constexpr QRect command1{316, 306, 194, 28};
} // namespace layout

// Green is a ticked mark cell and the name and mobile cells of even rows; pink is an unticked mark
// cell.
const QColor green(0xC0, 0xFF, 0xC0);
const QColor pink(0xFF, 0xC0, 0xFF);

// The last contacts file and its folder, beside the program's other settings.
const QString lastFileValue = u"OUTLFILE"_s;
const QString lastFolderValue = u"OUTLDIR"_s;

// A function-local static, so one chooser is shared by every contacts window; while it is empty,
// chooseFile shows the file dialog.
outlookform::FileChooser &chooser() {
    static outlookform::FileChooser c;
    return c;
}

} // namespace

outlookform::outlookform(RecipientModel *recipients, QWidget *parent)
    : SkinnedWindow(parent, Closing::OnEscapeOrDeactivate)
    , m_recipients(recipients) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"outlookform"_s);
    QFont base = font();
    base.setPixelSize(12);
    setFont(base);

    buildControls();
    uvag();
    setFixedSize(618, 380);
    setBackground(u"102_"_s + shared().gEdition);
    格子();
    FE(region::childWindow(700));
    // The stored file is reopened only if it is still a regular file; a read failure here shows
    // the same message as a chosen file does.
    const QString last = GetRegValue(profileKeyWord(), lastFileValue);
    if (!last.isEmpty() && QFileInfo(last).isFile())
        FindContactE(last);
}

void outlookform::setFileChooser(FileChooser c) {
    chooser() = std::move(c);
}

void outlookform::buildControls() {
    using namespace layout;
    Grid1 = new QTableWidget(this);
    Grid1->setObjectName(u"Grid1"_s);
    Grid1->setGeometry(grid1);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With no selection a click only moves the current cell, and cellClicked still fires, so the
    // mark column alone shows state.
    Grid1->setSelectionMode(QAbstractItemView::NoSelection);
    Grid1->verticalHeader()->hide();
    Grid1->verticalHeader()->setDefaultSectionSize(20);
    // The list takes the keyboard's focus between the file button and the mark buttons: the
    // arrow keys move the current cell (drawn with a dotted frame), Space or Enter toggles its
    // row's mark as a click does, Tab goes on to the next control and Escape closes the window.
    // The keyboard's focus shows as the amber frame of the address book's lists.
    Grid1->setStyleSheet(u"QTableWidget { background: white; gridline-color: #c9d3dc;"
                         " border: 2px solid #c3d3da; }"
                         " QTableWidget:focus { border-color: #f4a73b; }"_s);
    Grid1->setFocusPolicy(Qt::StrongFocus);
    Grid1->setTabKeyNavigation(false);
    // A click in any column toggles that row's mark, not only a click on the mark cell.
    connect(Grid1, &QTableWidget::cellClicked, this, [this](int row, int) { Grid1_Click(row); });
    Grid1->installEventFilter(this);

    const auto makeButton = [this](const QString &name, const QRect &geometry) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        b->setGeometry(geometry);
        return b;
    };
    Command3 = makeButton(u"Command3"_s, command3);
    Command2 = makeButton(u"Command2"_s, command2);
    Command5 = makeButton(u"Command5"_s, command5);
    Command1 = makeButton(u"Command1"_s, command1);
    m_file = makeButton(u"fileButton"_s, file);
    connect(Command3, &QPushButton::clicked, this, &outlookform::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &outlookform::Command2_Click);
    connect(Command5, &QPushButton::clicked, this, &outlookform::Command5_Click);
    connect(Command1, &QPushButton::clicked, this, &outlookform::Command1_Click);
    connect(m_file, &QPushButton::clicked, this, &outlookform::chooseFile);
    // Reading order: the file button at the top, the list, then the buttons under the list, and
    // the close mark last.
    setTabOrder(m_file, Grid1);
    setTabOrder(Grid1, Command3);
    setTabOrder(Command3, Command2);
    setTabOrder(Command2, Command5);
    setTabOrder(Command5, Command1);
    m_file->setFocus(); // where the keyboard starts when the window opens

    m_fileName = new QLabel(this);
    m_fileName->setObjectName(u"fileName"_s);
    m_fileName->setGeometry(fileName);
    m_fileName->setStyleSheet(u"color: #4a5866;"_s);
    m_fileName->setTextFormat(Qt::PlainText);

    auto *mark = new CloseMark(this);
    mark->setGeometry(label1);
    connect(mark, &CloseMark::clicked, this, &QWidget::close);
    setTabOrder(Command1, mark);
    Label1 = mark;
}

bool outlookform::eventFilter(QObject *watched, QEvent *event) {
    // Only when there are rows and no current cell, so coming back to the list keeps the cell the
    // user left.
    if (watched == Grid1 && event->type() == QEvent::FocusIn && Grid1->rowCount() > 0 &&
        !Grid1->currentIndex().isValid()) {
        // Arriving by the keyboard, the current cell starts on the first row's mark.
        Grid1->setCurrentCell(0, 1);
    }
    if (watched == Grid1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad bit is ignored so that keypad Enter counts as plain; Shift+Space and other
        // modified keys map to 0 and pass through.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        switch (plain ? key->key() : 0) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Auto-repeat is ignored, so holding Space toggles the mark once; the key is still
            // consumed so the table does not act on it.
            if (Grid1->currentRow() >= 0 && !key->isAutoRepeat())
                Grid1_Click(Grid1->currentRow());
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    return SkinnedWindow::eventFilter(watched, event);
}

void outlookform::uvag() {
    // Keys 1 to 5 and 9 caption the buttons, the close mark and the file button; keys 6 to 8 head
    // the list's columns in 格子.
    m_text = language::uvag(u"OUTL"_s, 9);
    Command3->setText(m_text[1]);
    Command2->setText(m_text[2]);
    Command5->setText(m_text[3]);
    Command1->setText(m_text[4]);
    Label1->setToolTip(m_text[5]);
    m_file->setText(m_text[9]);
}

void outlookform::格子() {
    Grid1->setColumnCount(4);
    Grid1->setRowCount(0);
    Grid1->setHorizontalHeaderLabels({u"No"_s, m_text.value(6), m_text.value(7), m_text.value(8)});
    // Twips at 15 per pixel.
    Grid1->setColumnWidth(0, 500 / 15 + 8);
    Grid1->setColumnWidth(1, 500 / 15 + 8);
    Grid1->setColumnWidth(2, 3200 / 15);
    Grid1->horizontalHeader()->setStretchLastSection(true);
}

// The numbers follow the button names, so 4 and any other number give nullptr.
QPushButton *outlookform::button(int number) const {
    switch (number) {
    case 1:
        return Command1;
    case 2:
        return Command2;
    case 3:
        return Command3;
    case 5:
        return Command5;
    default:
        return nullptr;
    }
}

void outlookform::chooseFile() {
    const QString folder = GetRegValue(profileKeyWord(), lastFolderValue);
    // Starts in the stored folder while it is still a directory, otherwise in the home folder.
    const QString start =
        !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
    QString path;
    if (chooser()) {
        path = chooser()(this, start);
    } else {
        path = QFileDialog::getOpenFileName(this, m_text.value(9), start,
                                            u"vCard, CSV (*.vcf *.vcard *.csv *.VCF *.CSV)"_s);
    }
    // A cancelled choice leaves the current list and both stored values as they were.
    if (path.isEmpty())
        return;
    // The folder is stored even when the read fails, but the file only on success, so a bad file
    // is not reopened at the next start.
    SaveRegValue(profileKeyWord(), lastFolderValue, QFileInfo(path).absolutePath());
    if (FindContactE(path))
        SaveRegValue(profileKeyWord(), lastFileValue, QFileInfo(path).absoluteFilePath());
}

bool outlookform::FindContactE(const QString &path) {
    // Cleared first, so a file that cannot be read leaves the list empty.
    Grid1->setRowCount(0);
    const QString shown = QDir::toNativeSeparators(path);
    // Left elision keeps the file name's end visible in the label; the tooltip holds the whole
    // path.
    m_fileName->setText(
        m_fileName->fontMetrics().elidedText(shown, Qt::ElideLeft, m_fileName->width()));
    m_fileName->setToolTip(shown);
    import::ImportError error;
    auto contacts = import::readContactsFile(path, shared().gEdition, &error);
    if (!contacts) {
        dialogs::message(this, error.message(shared().gEdition));
        return false;
    }
    import::sortByName(*contacts);
    // Hidden while filling and shown again after colouring, so the list is drawn once rather than
    // once per item.
    Grid1->hide();
    Grid1->setRowCount(int(contacts->size()));
    for (int row = 0; row < contacts->size(); ++row) {
        const import::Contact &c = contacts->at(row);
        Grid1->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        Grid1->setItem(row, 1, new QTableWidgetItem(u"V"_s));
        Grid1->setItem(row, 2, new QTableWidgetItem(c.fullName));
        Grid1->setItem(row, 3, new QTableWidgetItem(c.mobile));
    }
    colourRows();
    Grid1->show();
    return true;
}

void outlookform::colourRow(int row) {
    // Only the exact text "V" counts as ticked; an empty mark is unticked.
    const bool marked = Grid1->item(row, 1) && Grid1->item(row, 1)->text() == u"V";
    // Rows count from 1: odd rows colour only the mark cell, even rows every cell from the mark on.
    const bool even = (row + 1) % 2 == 0;
    if (QTableWidgetItem *mark = Grid1->item(row, 1))
        mark->setBackground(marked ? green : pink);
    for (int column = 2; column < 4; ++column) {
        if (QTableWidgetItem *item = Grid1->item(row, column))
            item->setBackground(even ? QBrush(green) : QBrush());
    }
}

void outlookform::colourRows() {
    for (int row = 0; row < Grid1->rowCount(); ++row)
        colourRow(row);
}

void outlookform::Grid1_Click(int row) {
    QTableWidgetItem *mark = Grid1->item(row, 1);
    if (!mark)
        return;
    // Toggles between "V" and an empty text.
    mark->setText(mark->text() == u"V" ? QString() : u"V"_s);
    colourRow(row);
}

void outlookform::setMarks(const std::function<QString(const QString &)> &mark) {
    // Each mark cell's text is passed through mark, then every row is recoloured before the list
    // is shown again.
    Grid1->hide();
    for (int row = 0; row < Grid1->rowCount(); ++row) {
        if (QTableWidgetItem *item = Grid1->item(row, 1))
            item->setText(mark(item->text()));
    }
    colourRows();
    Grid1->show();
}

void outlookform::Command3_Click() {
    setMarks([](const QString &) { return u"V"_s; });
}

void outlookform::Command2_Click() {
    setMarks([](const QString &) { return QString(); });
}

void outlookform::Command5_Click() {
    setMarks([](const QString &m) { return m == u"V" ? QString() : u"V"_s; });
}

void outlookform::Command1_Click() {
    // An empty list does nothing: no signal and no close.
    if (Grid1->rowCount() == 0)
        return;
    QList<QPair<QString, QString>> batch;
    for (int row = 0; row < Grid1->rowCount(); ++row) {
        if (!Grid1->item(row, 1) || Grid1->item(row, 1)->text() != u"V")
            continue;
        // Contacts that recipientOfContact rejects are skipped without a message, so transferred
        // counts only the accepted ones.
        const auto r =
            import::recipientOfContact({Grid1->item(row, 2)->text(), Grid1->item(row, 3)->text()});
        if (r)
            batch.append({r->number, r->name});
    }
    // All accepted rows go to the main list in a single appendMany call.
    if (m_recipients && !batch.isEmpty())
        m_recipients->appendMany(batch);
    // Tells the main window to recount its list the next time it becomes active.
    shared().gListHandOver = 1;
    // Emitted even when nothing was ticked (count 0), and the window then closes.
    Q_EMIT transferred(int(batch.size()));
    close();
}
