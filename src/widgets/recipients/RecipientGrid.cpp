#include "RecipientGrid.h"

#include "Dialogs.h"
#include "Message.h"
#include "Text.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The list's measures in twips, 15 to a pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;
constexpr int kColumnTwips[] = {500, 500, 1300, 1300};
constexpr int kEditorIndentTwips = 10;

constexpr int pixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

bool isControl(QChar c) {
    return c.category() == QChar::Other_Control;
}

bool isNameCharacter(QChar c) {
    return !isControl(c);
}

// Drops the characters a cell does not take from whatever reaches the editor (typing, pasting,
// dropping, the input method), keeping the caret after the characters that stay.
class CharacterFilter : public QValidator {
public:
    CharacterFilter(bool (*keep)(QChar), QObject *parent)
        : QValidator(parent)
        , m_keep(keep) {}

    State validate(QString &input, int &pos) const override {
        if (std::all_of(input.cbegin(), input.cend(), m_keep))
            return Acceptable;
        QString kept;
        kept.reserve(input.size());
        int caret = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (m_keep(input.at(i)))
                kept += input.at(i);
            else if (i < pos)
                --caret;
        }
        input = kept;
        pos = caret;
        return Acceptable;
    }

private:
    bool (*m_keep)(QChar);
};

} // namespace

RecipientGrid::RecipientGrid(QWidget *parent)
    : QWidget(parent)
    , m_model(new RecipientModel(this))
    , m_view(new QTableView(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_view->setModel(m_model);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar keeps its place beside the columns, so a short list looks like a long one.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setFrameShape(QFrame::NoFrame);

    // Fixed row heights and column widths: the view never measures contents, so scrolling and
    // inserting stay cheap however long the list gets.
    QHeaderView *rows = m_view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *columns = m_view->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setMinimumSectionSize(1); // the style's minimum is wider than the first two columns
    columns->setStretchLastSection(false);
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setMouseTracking(true);
    columns->installEventFilter(this);

    m_view->viewport()->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    // The list is one stop of the window's Tab order: the view, then the editor when open.
    setFocusProxy(m_view);
    m_view->setFocusPolicy(Qt::StrongFocus);

    m_text1 = new QLineEdit(m_view->viewport());
    m_text1->setObjectName(u"Text1"_s);
    m_text1->setFrame(false);
    // The editor is open only while it has the keyboard: its amber edge shows where typing goes,
    // also while its cell is empty and the caret is between blinks.
    m_text1->setStyleSheet(u"QLineEdit#Text1 { border: 1px solid #f4a73b; padding: 0px 1px;"
                           " background: white; }"_s);
    m_text1->setMouseTracking(true);
    m_text1->hide();
    m_text1->installEventFilter(this);
    m_numberFilter = new CharacterFilter(send::isNumberCharacter, this);
    m_nameFilter = new CharacterFilter(isNameCharacter, this);

    connect(m_text1, &QLineEdit::textChanged, this, &RecipientGrid::onEditorTextChanged);
    connect(m_view, &QTableView::clicked, this, &RecipientGrid::onCellClicked);
    // A move of the current cell or of the view that the editor did not make itself leaves the
    // editor behind, so it is put away.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_navigating)
            hideEditor();
    });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_navigating)
            hideEditor();
    });
    connect(columns, &QHeaderView::sectionResized, this, [this] { placeEditor(); });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        hideEditor();
        m_edited = true;
    });
    // A reset gives the header sections their default sizes again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &RecipientGrid::layoutColumns);

    layoutColumns();
}

RecipientGrid::~RecipientGrid() {
    // The view and the editor go before this object does; their last focus changes are theirs.
    m_text1->removeEventFilter(this);
    m_view->removeEventFilter(this);
}

void RecipientGrid::setTexts(const QString &emptyNumberMessage, const QString &duplicateMessage) {
    m_emptyNumberMessage = emptyNumberMessage;
    m_duplicateMessage = duplicateMessage;
}

void RecipientGrid::focusInputRow() {
    m_model->markInputRow();
    recount();
    TE位(m_model->lastRow(), RecipientModel::ColNumber);
}

int RecipientGrid::recount() {
    setCount(m_model->RECNT());
    return m_count;
}

void RecipientGrid::selectAll() {
    hideEditor();
    m_model->selectAll();
    recount();
}

void RecipientGrid::selectNone() {
    hideEditor();
    m_model->selectNone();
    recount();
}

void RecipientGrid::reverseSelection() {
    hideEditor();
    m_model->reverseSelection();
    recount();
}

void RecipientGrid::deleteSelected() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_model->deleteSelected();
    QApplication::restoreOverrideCursor();
    recount();
}

void RecipientGrid::removeRows(const std::vector<int> &rows) {
    m_model->removeRows(rows);
    recount();
}

void RecipientGrid::newRow() {
    if (!m_edited) {
        dialogs::message(this, m_emptyNumberMessage);
        TE位(m_savedRow, RecipientModel::ColNumber);
        return;
    }
    const bool editing = !m_text1->isHidden();
    if (editing) {
        m_savedRow = m_row;
        m_savedColumn = m_column;
        // The number being typed is checked as Enter checks it before the editor moves on.
        if (m_column == RecipientModel::ColNumber && !text::trimBlanks(m_text1->text()).isEmpty() &&
            movetz()) {
            TE位(m_row, RecipientModel::ColNumber);
            return;
        }
    }
    const int last = m_model->lastRow();
    if (!text::trimBlanks(m_model->text(last, RecipientModel::ColNumber)).isEmpty())
        m_model->addInputRow();
    recount();
    TE位(m_model->lastRow(), RecipientModel::ColNumber);
}

void RecipientGrid::takeFocus() {
    if (!m_text1->isHidden()) {
        m_text1->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    if (!m_view->currentIndex().isValid()) {
        const QScopedValueRollback navigating(m_navigating, true);
        m_view->setCurrentIndex(m_model->index(m_model->lastRow(), RecipientModel::ColNumber));
    }
    m_view->setFocus(Qt::ShortcutFocusReason);
}

bool RecipientGrid::startEditing(int row, int column) {
    if (!m_edited) {
        dialogs::message(this, m_emptyNumberMessage);
        TE位(m_savedRow, RecipientModel::ColNumber);
        return false;
    }
    // The "No" and mark cells have nothing to type into; typing there goes to the number.
    if (column != RecipientModel::ColName)
        column = RecipientModel::ColNumber;
    TE位(row, column);
    return true;
}

bool RecipientGrid::viewKey(QKeyEvent *key) {
    QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        current = m_model->index(m_model->lastRow(), RecipientModel::ColNumber);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        switch (key->key()) {
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            startEditing(current.row(), current.column());
            return true;
        case Qt::Key_Space:
            if (current.column() == RecipientModel::ColMark) {
                toggleMarkAt(current.row());
                return true;
            }
            break;
        case Qt::Key_Escape:
            // No cell is being edited: Escape ticks or unticks the current row.
            toggleMarkAt(current.row());
            return true;
        default:
            break;
        }
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = key->text();
    const bool startsEditing =
        !typed.isEmpty() && (typed.at(0).isLetterOrNumber() || typed.at(0) == u'+');
    if (!startsEditing)
        return false;
    // The key is handed on to the editor, so what was typed is kept (or dropped by the cell's
    // own character rule, as if typed into the editor). Keys that reach the list while the
    // editor is already open over that cell go on into it, after what came before.
    const bool open =
        !m_text1->isHidden() && current.row() == m_row &&
        (current.column() == m_column ||
         (m_column == RecipientModel::ColNumber && current.column() != RecipientModel::ColName));
    if (open) {
        m_text1->setFocus(Qt::OtherFocusReason);
        QKeyEvent again(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                        ushort(key->count()));
        QApplication::sendEvent(m_text1, &again);
        return true;
    }
    if (startEditing(current.row(), current.column())) {
        QKeyEvent again(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                        ushort(key->count()));
        QApplication::sendEvent(m_text1, &again);
    }
    return true;
}

bool RecipientGrid::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_text1) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                switch (key->key()) {
                case Qt::Key_Escape:
                    cancelEdit();
                    return true;
                case Qt::Key_Left:
                case Qt::Key_Right:
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Backspace:
                    if (navigate(key->key()))
                        return true;
                    break;
                default:
                    break;
                }
            }
            // A refused character is dropped with its key, so a selection it would have replaced
            // stays. Shortcuts (Ctrl+V) pass; what they paste is filtered by the validator.
            const bool typed =
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            if (typed && m_column == RecipientModel::ColNumber && dropsTypedText(key->text()))
                return true;
            break;
        }
        case QEvent::FocusOut:
            // The editor's own context menu (paste) takes the focus for a moment; keep it then.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                hideEditor();
            break;
        case QEvent::MouseMove:
            Q_EMIT hovered(true);
            break;
        default:
            break;
        }
    } else if (watched == m_view) {
        if (event->type() == QEvent::KeyPress && viewKey(static_cast<QKeyEvent *>(event)))
            return true;
        if (event->type() == QEvent::InputMethod) {
            // Text an input method commits on the list opens the editor and goes into it.
            auto *input = static_cast<QInputMethodEvent *>(event);
            if (!input->commitString().isEmpty() || !input->preeditString().isEmpty()) {
                const QModelIndex current = m_view->currentIndex();
                if (startEditing(current.isValid() ? current.row() : m_model->lastRow(),
                                 current.isValid() ? current.column()
                                                   : int(RecipientModel::ColNumber)))
                    QApplication::sendEvent(m_text1, input);
                return true;
            }
        }
    } else if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseMove)
            Q_EMIT hovered(false);
    } else if (watched == m_view->horizontalHeader()) {
        if (event->type() == QEvent::MouseMove)
            Q_EMIT hovered(false);
    }
    return QWidget::eventFilter(watched, event);
}

// TE位: lays the editor over a number or name cell with the cell's trimmed text, all selected.
void RecipientGrid::TE位(int row, int column) {
    row = std::clamp(row, 0, m_model->lastRow());
    m_row = m_savedRow = row;
    m_column = m_savedColumn = column;
    const QModelIndex cell = m_model->index(row, column);
    {
        const QScopedValueRollback navigating(m_navigating, true);
        m_view->setCurrentIndex(cell);
        m_view->scrollTo(cell);
    }
    {
        // The cell's text goes in unfiltered; only what the user adds is filtered.
        const QScopedValueRollback settingText(m_settingText, true);
        m_text1->setValidator(nullptr);
        m_original = m_model->text(row, column);
        m_text1->setText(text::trimBlanks(m_original));
        m_text1->setValidator(column == RecipientModel::ColNumber ? m_numberFilter : m_nameFilter);
    }
    placeEditor();
    m_text1->show();
    m_text1->setFocus(Qt::OtherFocusReason);
    m_text1->selectAll();
}

void RecipientGrid::placeEditor() {
    const QRect cell = m_view->visualRect(m_model->index(m_row, m_column));
    // Indented from the cell's left edge, and kept off the grid lines at its right and bottom.
    m_text1->setGeometry(cell.adjusted(pixels(kEditorIndentTwips), 0, -1, -1));
}

void RecipientGrid::hideEditor() {
    if (m_text1->isHidden())
        return;
    // When the editor holds the focus (or is what the window gives the focus back to when it is
    // active again), the list takes it over first, so the next key typed starts editing instead
    // of being lost in a hidden editor or landing in the next control.
    if (m_text1->hasFocus() || window()->focusWidget() == m_text1)
        m_view->setFocus(Qt::OtherFocusReason);
    m_text1->hide();
}

void RecipientGrid::cancelEdit() {
    // The cell gets back what it held when the editor was laid over it; the row was fine to
    // leave then, so it is now.
    m_model->setText(m_row, m_column, m_original);
    m_edited = true;
    hideEditor();
}

void RecipientGrid::onCellClicked(const QModelIndex &index) {
    if (!index.isValid())
        return;
    if (!m_edited) {
        // The number of an earlier row was emptied: back to it before anything else.
        dialogs::message(this, m_emptyNumberMessage);
        TE位(m_savedRow, RecipientModel::ColNumber);
        return;
    }
    switch (index.column()) {
    case RecipientModel::ColNumber:
    case RecipientModel::ColName:
        TE位(index.row(), index.column());
        break;
    case RecipientModel::ColMark:
        hideEditor();
        toggleMarkAt(index.row());
        break;
    default:
        break;
    }
}

void RecipientGrid::onEditorTextChanged(const QString &text) {
    if (m_settingText)
        return;
    const QString trimmed = text::trimBlanks(text);
    m_model->setText(m_row, m_column, trimmed);
    m_edited = !(m_column == RecipientModel::ColNumber && trimmed.isEmpty() &&
                 m_row != m_model->lastRow());
}

// Left, Right, Up, Down, Enter and Backspace in the editor. Returns false for a key that only
// moves the caret or edits inside the text, which the editor then handles itself.
bool RecipientGrid::navigate(int key) {
    using Col = RecipientModel::Column;
    const int row = m_row;
    const int column = m_column;
    const int last = m_model->lastRow();
    m_savedRow = row;
    m_savedColumn = column;

    const bool caretAtStart = !m_text1->hasSelectedText() && m_text1->cursorPosition() == 0;
    const bool caretAtEnd =
        !m_text1->hasSelectedText() && m_text1->cursorPosition() == m_text1->text().size();

    int toRow = row;
    int toColumn = column;
    bool forward = false; // Enter, Right and Down: the keys refused on the last row too
    bool enterInNumber = false;
    switch (key) {
    case Qt::Key_Backspace:
        if (!m_text1->text().isEmpty())
            return false;
        [[fallthrough]];
    case Qt::Key_Left:
        if (key == Qt::Key_Left && !caretAtStart)
            return false;
        if (column == Col::ColName) {
            toColumn = Col::ColNumber;
        } else {
            if (row == 0)
                return true;
            toRow = row - 1;
            toColumn = Col::ColName;
        }
        break;
    case Qt::Key_Right:
        if (!caretAtEnd)
            return false;
        forward = true;
        if (column == Col::ColNumber) {
            toColumn = Col::ColName;
        } else {
            toRow = row + 1;
            toColumn = Col::ColNumber;
        }
        break;
    case Qt::Key_Up:
        if (row == 0)
            return true;
        toRow = row - 1;
        break;
    case Qt::Key_Down:
        forward = true;
        toRow = row + 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        forward = true;
        if (column == Col::ColNumber) {
            toColumn = Col::ColName;
            enterInNumber = true;
        } else {
            toRow = row + 1;
            toColumn = Col::ColNumber;
        }
        break;
    default:
        return false;
    }

    // A row may not be left without a number; going into its own number cell to fill it in is
    // always allowed. On the input row only the forward keys are held back.
    const bool numberEmpty = text::trimBlanks(m_model->text(row, Col::ColNumber)).isEmpty();
    const bool intoOwnNumber = toRow == row && toColumn == Col::ColNumber;
    if (numberEmpty && ((row != last && !intoOwnNumber) || (row == last && forward))) {
        dialogs::message(this, m_emptyNumberMessage);
        TE位(m_savedRow, m_savedColumn);
        return true;
    }

    if (enterInNumber && movetz()) {
        // The editor stays over the typed number, and the current cell is that row again.
        TE位(row, Col::ColNumber);
        return true;
    }

    if (row == last && (toRow > last || enterInNumber))
        m_model->addInputRow();

    recount();
    TE位(toRow, toColumn);
    return true;
}

// movetz: whether the number in the editor is already on another row; tells the user if so.
bool RecipientGrid::movetz() {
    const QString typed = text::trimBlanks(m_text1->text());
    const int last = m_model->lastRow();
    for (int row = 0; row <= last; ++row) {
        if (row != m_row &&
            text::trimBlanks(m_model->text(row, RecipientModel::ColNumber)) == typed) {
            dialogs::message(this, m_duplicateMessage);
            return true;
        }
    }
    return false;
}

void RecipientGrid::toggleMarkAt(int row) {
    if (row < 0 || row > m_model->lastRow())
        return;
    const bool marked = m_model->toggleMark(row);
    setCount(m_count + (marked ? 1 : -1));
}

void RecipientGrid::setCount(int count) {
    m_count = std::max(0, count);
    Q_EMIT recipientCountChanged(m_count);
}

void RecipientGrid::layoutColumns() {
    QHeaderView *columns = m_view->horizontalHeader();
    for (int column = 0; column < RecipientModel::ColumnCount; ++column)
        columns->resizeSection(column, pixels(kColumnTwips[column]));
}

bool RecipientGrid::dropsTypedText(const QString &typed) const {
    return std::any_of(typed.cbegin(), typed.cend(),
                       [](QChar c) { return !isControl(c) && !send::isNumberCharacter(c); });
}
