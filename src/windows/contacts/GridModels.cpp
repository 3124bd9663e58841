/*
 * Table models behind the address book's list grids. StripedModel holds the column headings and
 * the one highlighted row, and background() gives each subclass's data() the cell colour.
 * ContactGridModel lays contacts out in a full or a short column set. GroupGridModel lays group
 * rows out as a list with member counts, or as a choice with a mark column. Whole loads reset the
 * model and clear the highlight; single-row edits signal only the cells whose text changed.
 */
#include "GridModels.h"

using namespace Qt::StringLiterals;

namespace grid {

void StripedModel::setHeaders(const QStringList &headers) {
    m_headers = headers;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(headers.size()) - 1);
}

void StripedModel::setHighlight(int row, const QColor &colour) {
    const int before = m_highlight;
    m_highlight = row;
    m_colour = colour;
    // Both the old and the new row are repainted, so the old row loses its colour. A row outside
    // 0..rowCount()-1, such as -1, sends no signal.
    const int last = columnCount() - 1;
    if (before >= 0 && before < rowCount())
        Q_EMIT dataChanged(index(before, 0), index(before, last), {Qt::BackgroundRole});
    if (row >= 0 && row < rowCount())
        Q_EMIT dataChanged(index(row, 0), index(row, last), {Qt::BackgroundRole});
}

int StripedModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant StripedModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

// Column 0 holds the row number and is never painted. Index 0 is data row 1, so even indexes get
// kStripe: indexes 0, 2 and 4 are green, while 1 and 3 are plain. The highlight wins over the
// stripe.
QVariant StripedModel::background(const QModelIndex &index) const {
    if (index.column() == 0)
        return {};
    if (index.row() == m_highlight)
        return m_colour;
    // Data row i counted from 1: odd rows are green.
    return index.row() % 2 == 0 ? QVariant(kStripe) : QVariant();
}

ContactGridModel::ContactGridModel(Layout layout, QObject *parent)
    : StripedModel(parent)
    , m_layout(layout) {}

void ContactGridModel::setContacts(QList<contacts::Contact> list) {
    beginResetModel();
    m_rows = std::move(list);
    endResetModel();
    // After a reset the old highlight index would point at a different contact, so it is cleared.
    setHighlight(-1);
}

contacts::Contact ContactGridModel::takeAt(int row) {
    // The row must be in range. Taking index 2 of 5 moves the contact that showed No 4 up to index
    // 2, where column 0 now reads 3; that is why the rows below are repainted.
    beginRemoveRows({}, row, row);
    contacts::Contact c = m_rows.takeAt(row);
    endRemoveRows();
    // The row numbers below the removed row changed.
    if (row < rowCount())
        Q_EMIT dataChanged(index(row, 0), index(rowCount() - 1, columnCount() - 1));
    return c;
}

void ContactGridModel::append(const contacts::Contact &contact) {
    beginInsertRows({}, rowCount(), rowCount());
    m_rows.append(contact);
    endInsertRows();
}

int ContactGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ContactGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::BackgroundRole)
        return background(index);
    if (role != Qt::DisplayRole)
        return {};
    const contacts::Contact &c = m_rows.at(index.row());
    switch (index.column()) {
    case 0:
        return QString::number(index.row() + 1);
    case 1:
        return c.name;
    case 2:
        return c.tel;
    }
    // The key column is tested before 3 and 4 because in the Short layout it is column 3. There
    // column 3 shows the key; in Full it shows the birthday, with the address in 4 and the key in
    // 5.
    if (index.column() == keyColumn())
        return QString::number(c.vc);
    if (index.column() == 3)
        return c.birthday.isValid() ? c.birthday.toString(u"yyyy/MM/dd"_s) : QString();
    if (index.column() == 4)
        return c.address;
    return {};
}

GroupGridModel::GroupGridModel(Layout layout, QObject *parent)
    : StripedModel(parent)
    , m_layout(layout) {}

void GroupGridModel::setRows(QList<Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    setHighlight(-1);
}

// Only column 1 is repainted, where the Choice layout shows the mark as V. In the List layout
// column 1 is the name, so the flag changes nothing visible.
void GroupGridModel::setMarked(int row, bool marked) {
    m_rows[row].marked = marked;
    Q_EMIT dataChanged(index(row, 1), index(row, 1), {Qt::DisplayRole});
}

QList<qint64> GroupGridModel::markedKeys() const {
    QList<qint64> keys;
    for (const Row &r : m_rows) {
        if (r.marked)
            keys.append(r.key);
    }
    return keys;
}

// Linear search; with duplicate keys the first row wins.
int GroupGridModel::rowOfKey(qint64 key) const {
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).key == key)
            return i;
    }
    return -1;
}

int GroupGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GroupGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::BackgroundRole)
        return background(index);
    const Row &r = m_rows.at(index.row());
    if (role == Qt::TextAlignmentRole && m_layout == Layout::List && index.column() == 2)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return QString::number(index.row() + 1);
    case 1:
        return m_layout == Layout::List ? r.name : (r.marked ? u"V"_s : QString());
    case 2:
        return m_layout == Layout::List ? QString::number(r.count) : r.name;
    case 3:
        return QString::number(r.key);
    }
    return {};
}

} // namespace grid
