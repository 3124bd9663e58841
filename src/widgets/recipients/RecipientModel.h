#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

/// The rows of the main window's recipient list: "No", mark ("V" for a row to send to), mobile
/// number and name. Model row 0 is the list's row 1; the list always ends with one input row
/// where new numbers are typed. Every operation walks the rows at most once and sends at most a
/// handful of model signals, so the list stays quick at 100,000 rows. A number that stands on
/// more than one row is shown in its own colour with a hint (the rows it is on are counted by
/// send::numberKey in a hash, kept as the rows change).
class RecipientModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColNo = 0, ColMark = 1, ColNumber = 2, ColName = 3, ColumnCount = 4 };

    /// The colour of a mark cell: none until the first recount after the row was appended.
    enum class MarkColour : quint8 { None, Green, Pink };

    static constexpr QRgb markedColour = 0xFFC0FFC0;   ///< mark cell of a row to send to
    static constexpr QRgb unmarkedColour = 0xFFFFC0FF; ///< mark cell of a row left out
    static constexpr QRgb repeatedColour = 0xFFFFD890; ///< number cell of a repeated number

    explicit RecipientModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// Header texts of the mark, number and name columns (column 0 is always "No").
    void setHeaders(const QString &mark, const QString &number, const QString &name);

    /// The tool tip of a repeated number's cell.
    void setRepeatHint(const QString &hint) { m_repeatHint = hint; }
    /// Whether the row's number stands on another row too.
    bool isRepeated(int row) const;

    /// Grid set-up: the list becomes one input row ("1", "V", "", "") with the green mark.
    void 格子();

    /// Appends one recipient: the trailing input row gets its number, "V", the mobile number and
    /// the name, and a new numbered input row marked "V" follows. Texts only: the colours come
    /// with the next recount. When the input row already holds something the user typed, the
    /// recipient goes on a new row below it instead, so nothing typed is overwritten.
    void append(const QString &number, const QString &name);

    /// append() for a whole batch (number, name), with one row insertion for the batch.
    void appendMany(const QList<QPair<QString, QString>> &rows);

    /// Makes room for this many more rows, so that a list handed over in parts never moves all
    /// the rows already in at once while the windows wait.
    void reserveMore(qsizetype rows);

    /// Adds a numbered input row marked "V" (green) below the last row.
    void addInputRow();

    /// Gives the last row its number and the green "V" mark, as the main window does at the end
    /// of its load.
    void markInputRow();

    /// Marks every row, the input row included (no recount).
    void selectAll();
    /// Clears every row's mark (no recount).
    void selectNone();
    /// Flips every row's mark (no recount).
    void reverseSelection();

    /// Removes the marked rows, keeps the others in order numbered from 1, then restores the
    /// input row (see removeRows()).
    void deleteSelected();

    using QAbstractTableModel::removeRows;
    /// Removes the given rows (any order; out-of-range and repeated indexes are ignored), keeps
    /// the others in order numbered from 1, then restores the input row: a list that became
    /// empty gets an empty marked row 1, and a list whose last row holds a number gets an empty
    /// marked row below it.
    void removeRows(const std::vector<int> &rows);

    /// RECNT: paints every mark cell green (marked) or pink (not) and returns the recipient count,
    /// the rows minus the unmarked ones (the marked input row counts).
    int RECNT();

    /// Flips one row's mark and paints its cell at once. Returns whether the row is now marked.
    bool toggleMark(int row);

    /// Rows marked "V" whose trimmed number is not empty, in list order: the rows a send goes to.
    std::vector<int> markedRowsWithNumber() const;

    /// The text of a cell as the grid shows it ("" outside the list).
    QString text(int row, int column) const;

    /// Sets the number or the name of a row (the columns the user types into).
    void setText(int row, int column, const QString &text);

    bool isMarked(int row) const;
    MarkColour markColour(int row) const;
    int lastRow() const { return int(m_rows.size()) - 1; }

private:
    struct Row {
        QString number;
        QString name;
        int no = 0; ///< the "No" text as a number; 0 shows as ""
        bool marked = false;
        MarkColour colour = MarkColour::None;
    };

    void rebuild(const std::vector<char> &remove);
    void emitMarkColumnChanged(const QList<int> &roles);
    /// Adds delta rows to a number's count; true when that makes it repeated or no longer so.
    bool countNumber(const QString &number, int delta);
    void recountNumbers();

    std::vector<Row> m_rows;
    QHash<QString, int> m_uses; ///< rows per numberKey, for numbers that are not empty
    QString m_repeatHint;
    QString m_headers[ColumnCount];
};
