/*
 * Models for the picker window's two grids. They build on StripedModel for headings and striping
 * but paint column 1 by mark. PickGroupModel keeps the mark in each group row. PickListModel keeps
 * one byte per contact in m_marks, resized with the rows on every load, so a bulk change is one
 * pass followed by one dataChanged over column 1.
 */
#include "PickerModels.h"

using namespace Qt::StringLiterals;

namespace grid {

namespace {

const QColor kUnmarked{0xFF, 0xC0, 0xFF};

// A marked cell gets the stripe's light green and an unmarked one light pink.
QVariant markColour(bool marked) {
    return marked ? kStripe : kUnmarked;
}

} // namespace

void PickGroupModel::setRows(QList<Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Both roles change in column 1: the text becomes V or empty, and the cell colour flips.
void PickGroupModel::setMarked(int row, bool marked) {
    m_rows[row].marked = marked;
    Q_EMIT dataChanged(index(row, 1), index(row, 1), {Qt::DisplayRole, Qt::BackgroundRole});
}

void PickGroupModel::clearMarks() {
    for (Row &r : m_rows)
        r.marked = false;
    // An empty list has no cells, and index(-1, 1) would be invalid, so no signal is sent.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, 1),
                           {Qt::DisplayRole, Qt::BackgroundRole});
}

QList<qint64> PickGroupModel::markedKeys() const {
    QList<qint64> keys;
    for (const Row &r : m_rows) {
        if (r.marked)
            keys.append(r.key);
    }
    return keys;
}

int PickGroupModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PickGroupModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &r = m_rows.at(index.row());
    // Column 1 shows the mark's colour on every row; every other cell falls back to the stripe and
    // highlight rules.
    if (role == Qt::BackgroundRole)
        return index.column() == 1 ? markColour(r.marked) : background(index);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return QString::number(index.row() + 1);
    case 1:
        return r.marked ? u"V"_s : QString();
    case 2:
        return r.name;
    case 3:
        return QString::number(r.count);
    case 4:
        return QString::number(r.key);
    default:
        return {};
    }
}

void PickListModel::setContacts(QList<contacts::Contact> list, bool numbered) {
    beginResetModel();
    m_rows = std::move(list);
    // This is filled inside the reset, so views never see rows without marks. A 1 per row lists
    // every contact as marked.
    m_marks.assign(size_t(m_rows.size()), 1);
    m_numbered = numbered;
    endResetModel();
}

void PickListModel::clear() {
    setContacts({}, false);
}

void PickListModel::toggle(int row) {
    // The row must be in range; m_marks has exactly one entry per row.
    m_marks[size_t(row)] = !m_marks[size_t(row)];
    Q_EMIT dataChanged(index(row, 1), index(row, 1), {Qt::DisplayRole, Qt::BackgroundRole});
}

void PickListModel::markAll(bool marked) {
    std::fill(m_marks.begin(), m_marks.end(), marked ? 1 : 0);
    marksChanged();
}

void PickListModel::invert() {
    for (char &m : m_marks)
        m = !m;
    marksChanged();
}

// Shared by markAll and invert: one signal covers column 1 of every row, and it is skipped for an
// empty list.
void PickListModel::marksChanged() {
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, 1),
                           {Qt::DisplayRole, Qt::BackgroundRole});
}

int PickListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PickListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const bool marked = isMarked(index.row());
    if (role == Qt::BackgroundRole)
        return index.column() == 1 ? markColour(marked) : background(index);
    if (role != Qt::DisplayRole)
        return {};
    const contacts::Contact &c = m_rows.at(index.row());
    switch (index.column()) {
    case 0:
        // Name and birthday searches pass numbered false, leaving column 0 blank.
        return m_numbered ? QString::number(index.row() + 1) : QString();
    case 1:
        return marked ? u"V"_s : QString();
    case 2:
        return c.name;
    case 3:
        return c.tel;
    default:
        return {};
    }
}

} // namespace grid
