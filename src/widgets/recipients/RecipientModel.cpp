/*
 * Keeps the recipient rows in one vector and serves them to a table view as four columns, with a
 * hash beside it of how many rows hold each number key. Every change to a number goes through
 * countNumber, so the hash stays in step row by row; removals and resets rebuild it whole with
 * recountNumbers. Mark texts change at once, but the stored mark colours change only in RECNT and
 * toggleMark, so a view shows the old colour until the next recount. Batch changes send one
 * insertion or one reset, and column-wide changes one dataChanged each.
 */
#include "RecipientModel.h"

#include "Message.h"
#include "Text.h"

#include <QBrush>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Both cells are blank after trimming, so an input row holding only "  " in its number still
// counts as empty and is written over.
bool inputRowIsEmpty(const QString &number, const QString &name) {
    return text::trimBlanks(number).isEmpty() && text::trimBlanks(name).isEmpty();
}

} // namespace

RecipientModel::RecipientModel(QObject *parent)
    : QAbstractTableModel(parent) {
    m_headers[ColNo] = u"No"_s;
    m_rows.push_back({{}, {}, 1, true, MarkColour::Green});
}

int RecipientModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecipientModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecipientModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(index.row(), index.column());
    case Qt::BackgroundRole:
        // Only the number cell takes the repeat colour, and only the mark cell takes the stored
        // mark colour; a mark colour of None returns no brush, so the view paints its own
        // background.
        if (index.column() == ColNumber && isRepeated(index.row()))
            return QBrush(QColor::fromRgb(repeatedColour));
        if (index.column() == ColMark) {
            switch (m_rows[size_t(index.row())].colour) {
            case MarkColour::Green:
                return QBrush(QColor::fromRgb(markedColour));
            case MarkColour::Pink:
                return QBrush(QColor::fromRgb(unmarkedColour));
            case MarkColour::None:
                break;
            }
        }
        return {};
    case Qt::ToolTipRole:
        if (index.column() == ColNumber && isRepeated(index.row()))
            return m_repeatHint;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

// A blank number is never counted. The result compares "repeated" (more than one row) before and
// after: uses 1 plus 1 gives 2 and true, 2 minus 1 gives 1 and true, 2 plus 1 gives 3 and false.
// operator[] inserts a 0 for an unseen key, and a count that falls to 0 or below is removed, so
// the hash holds only keys in use.
bool RecipientModel::countNumber(const QString &number, int delta) {
    if (text::trimBlanks(number).isEmpty())
        return false;
    const QString key = send::numberKey(number);
    int &uses = m_uses[key];
    const bool before = uses > 1;
    uses += delta;
    const bool after = uses > 1;
    if (uses <= 0)
        m_uses.remove(key);
    return before != after;
}

void RecipientModel::recountNumbers() {
    m_uses.clear();
    for (const Row &row : m_rows)
        countNumber(row.number, 1);
}

bool RecipientModel::isRepeated(int row) const {
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    const QString &number = m_rows[size_t(row)].number;
    if (text::trimBlanks(number).isEmpty())
        return false;
    return m_uses.value(send::numberKey(number)) > 1;
}

QVariant RecipientModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_headers[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags RecipientModel::flags(const QModelIndex &index) const {
    // The cells are typed into through the grid's own floating editor, never the view's.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void RecipientModel::setHeaders(const QString &mark, const QString &number, const QString &name) {
    m_headers[ColMark] = mark;
    m_headers[ColNumber] = number;
    m_headers[ColName] = name;
    Q_EMIT headerDataChanged(Qt::Horizontal, ColMark, ColName);
}

void RecipientModel::格子() {
    // One reset covers the clearing of rows and counts and the new input row, so a view never sees
    // an empty list.
    beginResetModel();
    m_rows.clear();
    m_uses.clear();
    m_rows.push_back({{}, {}, 1, true, MarkColour::Green});
    endResetModel();
}

void RecipientModel::append(const QString &number, const QString &name) {
    appendMany({{number, name}});
}

void RecipientModel::reserveMore(qsizetype rows) {
    // One more for the input row that follows the recipients.
    const size_t needed = m_rows.size() + size_t(std::max<qsizetype>(rows, 0)) + 1;
    if (needed > m_rows.capacity())
        m_rows.reserve(needed);
}

void RecipientModel::appendMany(const QList<QPair<QString, QString>> &rows) {
    if (rows.isEmpty())
        return;
    if (m_rows.empty())
        格子();

    // The first recipient goes on the input row unless the user has typed something there.
    const int inputRow = lastRow();
    const bool writeOnInputRow = inputRowIsEmpty(m_rows.back().number, m_rows.back().name);
    const qsizetype onNewRows = writeOnInputRow ? rows.size() - 1 : rows.size();
    const int first = inputRow + 1;
    // Example: with only an empty input row 0 and three recipients, onNewRows is 2, first 1 and
    // last 3; row 0 takes the first recipient, rows 1 and 2 the others, and row 3 is the new input
    // row. With text typed on row 0, onNewRows is 3 and last is 4.
    const int last = inputRow + int(onNewRows) + 1; // the recipients, then the new input row

    if (writeOnInputRow) {
        Row &row = m_rows.back();
        row.no = inputRow + 1;
        row.marked = true;
        row.number = rows.front().first;
        row.name = rows.front().second;
    }
    // Counted before the rows show, so a repeat has its colour from the first paint.
    for (qsizetype i = 0; i < rows.size(); ++i)
        countNumber(rows[i].first, 1);

    // The insertion is announced before the vector grows; first to last spans the recipients on
    // new rows and the new input row.
    beginInsertRows({}, first, last);
    // Room for the whole batch at once, but never an exact fit: appending row by row must
    // keep the vector's doubling, or every append would copy the whole list.
    const size_t needed = size_t(last) + 1;
    if (needed > m_rows.capacity())
        m_rows.reserve(std::max(needed, 2 * m_rows.capacity()));
    // This starts at 1 when the first recipient already sits on the input row. Each "No" is the
    // size before the push plus 1, its place in the list; the colour stays None until the next
    // recount.
    for (qsizetype i = writeOnInputRow ? 1 : 0; i < rows.size(); ++i)
        m_rows.push_back(
            {rows[i].first, rows[i].second, int(m_rows.size()) + 1, true, MarkColour::None});
    // The new input row carries its number and mark like every input row, so a number typed into
    // it later is sent without the user having to tick it first.
    m_rows.push_back({{}, {}, int(m_rows.size()) + 1, true, MarkColour::None});
    endInsertRows();

    // The written input row changed in place, which the insertion signal does not cover.
    if (writeOnInputRow)
        Q_EMIT dataChanged(index(inputRow, 0), index(inputRow, ColumnCount - 1),
                           {Qt::DisplayRole, Qt::EditRole});
}

void RecipientModel::addInputRow() {
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.push_back({{}, {}, row + 1, true, MarkColour::Green});
    endInsertRows();
}

void RecipientModel::markInputRow() {
    if (m_rows.empty()) {
        格子();
        return;
    }
    Row &row = m_rows.back();
    row.no = lastRow() + 1;
    row.marked = true;
    row.colour = MarkColour::Green;
    Q_EMIT dataChanged(index(lastRow(), ColNo), index(lastRow(), ColMark),
                       {Qt::DisplayRole, Qt::EditRole, Qt::BackgroundRole});
}

void RecipientModel::selectAll() {
    // Only the marks change. The mark cells keep their green or pink until RECNT, so only the text
    // roles are sent; the same holds for selectNone and reverseSelection.
    for (Row &row : m_rows)
        row.marked = true;
    emitMarkColumnChanged({Qt::DisplayRole, Qt::EditRole});
}

void RecipientModel::selectNone() {
    for (Row &row : m_rows)
        row.marked = false;
    emitMarkColumnChanged({Qt::DisplayRole, Qt::EditRole});
}

void RecipientModel::reverseSelection() {
    for (Row &row : m_rows)
        row.marked = !row.marked;
    emitMarkColumnChanged({Qt::DisplayRole, Qt::EditRole});
}

void RecipientModel::deleteSelected() {
    // There is one flag per row, set where the row is marked. A marked input row goes too, and
    // rebuild puts an input row back.
    std::vector<char> remove(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        remove[i] = m_rows[i].marked;
    rebuild(remove);
}

void RecipientModel::removeRows(const std::vector<int> &rows) {
    std::vector<char> remove(m_rows.size());
    for (const int row : rows) {
        if (row >= 0 && row < int(m_rows.size()))
            remove[size_t(row)] = 1;
    }
    rebuild(remove);
}

// Precondition: remove holds a flag for every row, and both callers size it to the list. Kept rows
// slide forward in order and are renumbered: removing 1 and 3 from rows 0..4 moves row 2 to 1 and
// row 4 to 2, numbered 1, 2, 3. One reset covers any number of gaps.
void RecipientModel::rebuild(const std::vector<char> &remove) {
    beginResetModel();
    size_t kept = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (remove[i])
            continue;
        if (kept != i)
            m_rows[kept] = std::move(m_rows[i]);
        m_rows[kept].no = int(kept) + 1;
        ++kept;
    }
    m_rows.resize(kept);
    // An input row is added only when no row would be left or the last kept row holds a number; a
    // last row with only a name stays as the input row.
    if (m_rows.empty() || !text::trimBlanks(m_rows.back().number).isEmpty())
        m_rows.push_back({{}, {}, int(m_rows.size()) + 1, true, MarkColour::Green});
    // The removed rows' numbers are gone, so the counts are rebuilt from the kept rows.
    recountNumbers();
    endResetModel();
}

// Only this call paints every mark cell. Example: three recipients, one of them unmarked, and a
// marked empty input row give 2 recipients plus the input row, a count of 3.
int RecipientModel::RECNT() {
    int count = 0;
    for (Row &row : m_rows) {
        row.colour = row.marked ? MarkColour::Green : MarkColour::Pink;
        count += row.marked ? 1 : 0;
    }
    emitMarkColumnChanged({Qt::BackgroundRole});
    return count;
}

bool RecipientModel::toggleMark(int row) {
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    Row &r = m_rows[size_t(row)];
    r.marked = !r.marked;
    r.colour = r.marked ? MarkColour::Green : MarkColour::Pink;
    const QModelIndex cell = index(row, ColMark);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole, Qt::BackgroundRole});
    return r.marked;
}

// Blank numbers are left out even when marked, so the marked empty input row is never included.
std::vector<int> RecipientModel::markedRowsWithNumber() const {
    std::vector<int> rows;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].marked && !text::trimBlanks(m_rows[i].number).isEmpty())
            rows.push_back(int(i));
    }
    return rows;
}

QString RecipientModel::text(int row, int column) const {
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const Row &r = m_rows[size_t(row)];
    switch (column) {
    case ColNo:
        return r.no > 0 ? QString::number(r.no) : QString();
    case ColMark:
        return r.marked ? u"V"_s : QString();
    case ColNumber:
        return r.number;
    case ColName:
        return r.name;
    default:
        return {};
    }
}

void RecipientModel::setText(int row, int column, const QString &text) {
    if (row < 0 || row >= int(m_rows.size()) || (column != ColNumber && column != ColName))
        return;
    QString &cell = column == ColNumber ? m_rows[size_t(row)].number : m_rows[size_t(row)].name;
    if (cell == text)
        return;
    bool repeatsChanged = false;
    if (column == ColNumber) {
        // The old number is taken off before the new one is added. The add is written first in the
        // ||, so it always runs even when the removal already reported a change. Example: "123" on
        // two rows changed to "456" drops 123 from 2 to 1 (true), so every number cell repaints.
        repeatsChanged = countNumber(cell, -1);
        repeatsChanged = countNumber(text, 1) || repeatsChanged;
    }
    cell = text;
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
    // The other rows of the number (wherever they are) change colour with it.
    if (repeatsChanged)
        Q_EMIT dataChanged(index(0, ColNumber), index(lastRow(), ColNumber),
                           {Qt::BackgroundRole, Qt::ToolTipRole});
}

bool RecipientModel::isMarked(int row) const {
    return row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].marked;
}

RecipientModel::MarkColour RecipientModel::markColour(int row) const {
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].colour : MarkColour::None;
}

void RecipientModel::emitMarkColumnChanged(const QList<int> &roles) {
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, ColMark), index(lastRow(), ColMark), roles);
}
