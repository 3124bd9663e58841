#pragma once

#include "ContactStore.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>

// The list grids of the address book window. Data rows are striped (odd rows light green, even
// rows the window colour) in every column but the row number, and the row the next button press
// acts on is painted pink; a list that is no longer that selection shows its row yellow.
namespace grid {

inline const QColor kStripe{0xC0, 0xFF, 0xC0};
inline const QColor kSelected{0xFF, 0xC0, 0xFF};
inline const QColor kOtherSelected{0xFF, 0xFF, 0xC0};

/// Striping and the highlighted row, shared by the grids below.
class StripedModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setHeaders(const QStringList &headers);
    /// Paints a row (from 0) in a colour; -1 paints none.
    void setHighlight(int row, const QColor &colour = kSelected);
    int highlightRow() const { return m_highlight; }
    QColor highlightColour() const { return m_colour; }

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    /// The background of a cell by the rules above (invalid for the window colour).
    QVariant background(const QModelIndex &index) const;

private:
    QStringList m_headers;
    int m_highlight = -1;
    QColor m_colour = kSelected;
};

/// Contacts: Grid2 (No, name, number, birthday, address, key) or the member lists of the group
/// editing frame (No, name, number, key).
class ContactGridModel final : public StripedModel {
    Q_OBJECT
public:
    enum class Layout { Full, Short };
    explicit ContactGridModel(Layout layout, QObject *parent = nullptr);

    void setContacts(QList<contacts::Contact> list);
    const QList<contacts::Contact> &contactList() const { return m_rows; }
    const contacts::Contact &contactAt(int row) const { return m_rows.at(row); }
    /// Takes a row out; the rows below move up by one.
    contacts::Contact takeAt(int row);
    void append(const contacts::Contact &contact);
    /// The key column.
    int keyColumn() const { return m_layout == Layout::Full ? 5 : 3; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    Layout m_layout;
    QList<contacts::Contact> m_rows;
};

/// Groups: Grid1 (No, name, member count, key) with the two pseudo-groups on top, or the group
/// choice of the contact frame, Grid3_1 (No, mark, name, key).
class GroupGridModel final : public StripedModel {
    Q_OBJECT
public:
    enum class Layout { List, Choice };
    struct Row {
        qint64 key = 0;
        QString name;
        qint64 count = 0;
        bool marked = false;
    };
    explicit GroupGridModel(Layout layout, QObject *parent = nullptr);

    void setRows(QList<Row> rows);
    const Row &rowAt(int row) const { return m_rows.at(row); }
    const QList<Row> &rowList() const { return m_rows; }
    void setMarked(int row, bool marked);
    /// Keys of the marked rows, in row order.
    QList<qint64> markedKeys() const;
    /// The row holding a key, or -1.
    int rowOfKey(qint64 key) const;
    int keyColumn() const { return 3; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    Layout m_layout;
    QList<Row> m_rows;
};

} // namespace grid
