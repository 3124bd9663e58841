#pragma once

#include "ContactStore.h"
#include "GridModels.h"

#include <QList>

#include <vector>

// The two grids of the picker window. Both have a mark column: a marked cell is light green and
// an unmarked one light pink; the other cells are striped like the address book's lists.
namespace grid {

/// Grid1: No, mark, group name, member count and the hidden key. Rows 1 and 2 are the rows of
/// all contacts (key 0) and of the contacts in no group (key -1).
class PickGroupModel final : public StripedModel {
    Q_OBJECT
public:
    using Row = GroupGridModel::Row;
    using StripedModel::StripedModel;

    void setRows(QList<Row> rows);
    const Row &rowAt(int row) const { return m_rows.at(row); }
    void setMarked(int row, bool marked);
    void clearMarks();
    /// Keys of the marked rows, in row order.
    QList<qint64> markedKeys() const;
    int keyColumn() const { return 4; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Row> m_rows;
};

/// Grid2: No, mark, name, number and an empty hidden column. Every contact listed starts
/// marked. The marks live in a plain array so marking 100,000 rows is one pass and one signal.
class PickListModel final : public StripedModel {
    Q_OBJECT
public:
    using StripedModel::StripedModel;

    /// Lists contacts, all marked; numbered 1, 2, ... in column 0 or with column 0 empty.
    void setContacts(QList<contacts::Contact> list, bool numbered);
    void clear();
    const contacts::Contact &contactAt(int row) const { return m_rows.at(row); }
    bool isMarked(int row) const { return m_marks.at(size_t(row)) != 0; }
    void toggle(int row);
    void markAll(bool marked);
    void invert();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void marksChanged();

    QList<contacts::Contact> m_rows;
    std::vector<char> m_marks;
    bool m_numbered = false;
};

} // namespace grid
