#pragma once

#include "RecipientModel.h"

#include <QWidget>

#include <vector>

class QKeyEvent;
class QLineEdit;
class QTableView;
class QValidator;

/// The main window's recipient list: a table over RecipientModel and the floating cell editor
/// `Text1` laid over the number or name cell being typed into. It keeps the recipient count
/// current (recount after each navigation key, +1 / -1 on a mark toggle) and refuses to leave a
/// row without a number or to accept a number that is already in the list.
class RecipientGrid : public QWidget {
    Q_OBJECT
public:
    explicit RecipientGrid(QWidget *parent = nullptr);
    ~RecipientGrid() override;

    RecipientModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    /// The floating cell editor.
    QLineEdit *editor() const { return m_text1; }

    /// The messages for an empty number on a row being left, and for a number typed twice.
    void setTexts(const QString &emptyNumberMessage, const QString &duplicateMessage);

    /// End of the main window's load: the last row gets its number and the green "V", the list is
    /// recounted and the editor waits over that row's number cell.
    void focusInputRow();

    /// RECNT: paints the mark cells, stores and announces the recipient count, and returns it.
    int recount();
    /// The recipient count as last recounted or toggled; never below 0.
    int recipientCount() const { return m_count; }

    /// The cell the editor was last laid over (model row, column).
    int currentRow() const { return m_row; }
    int currentColumn() const { return m_column; }

    /// The list buttons: each changes the marks or removes rows, then recounts.
    void selectAll();
    void selectNone();
    void reverseSelection();
    void deleteSelected();
    /// Removes the given rows (the ones a send really reached), then recounts.
    void removeRows(const std::vector<int> &rows);

    /// The keyboard's way to a new recipient: the editor goes to the number cell of the input
    /// row, with a new input row added when the last row already holds a number. The same
    /// refusals as leaving a row hold (an emptied number, a number typed twice).
    void newRow();
    /// Puts the keyboard focus in the list: in the editor when it is open, else on the current
    /// cell, where typing starts editing.
    void takeFocus();

Q_SIGNALS:
    /// The recipient count after a recount or a mark toggle.
    void recipientCountChanged(int count);
    /// The mouse moved over the grid, or over the cell editor when overEditor is true.
    void hovered(bool overEditor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TE位(int row, int column);
    void hideEditor();
    /// Escape in the editor: the cell gets back the text it had when the editor was laid over
    /// it, and the editor goes away (the list keeps the keyboard).
    void cancelEdit();
    /// A key on the list itself (the editor closed): F2, Enter, or a typed digit or letter open
    /// the editor over the current cell, and what was typed goes into it; Space on a mark cell
    /// toggles the mark.
    bool viewKey(QKeyEvent *key);
    /// Opens the editor over a cell for the keyboard, as a click on it would. False when it was
    /// refused (an earlier row's number was emptied).
    bool startEditing(int row, int column);
    void onCellClicked(const QModelIndex &index);
    void onEditorTextChanged(const QString &text);
    bool navigate(int key);
    bool movetz();
    void toggleMarkAt(int row);
    void setCount(int count);
    void layoutColumns();
    void placeEditor();
    bool dropsTypedText(const QString &typed) const;

    RecipientModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QLineEdit *m_text1 = nullptr;
    QValidator *m_numberFilter = nullptr;
    QValidator *m_nameFilter = nullptr;

    QString m_emptyNumberMessage;
    QString m_duplicateMessage;

    QString m_original; ///< the cell's text when the editor was laid over it
    int m_row = 0;      ///< cell under the editor
    int m_column = RecipientModel::ColNumber;
    int m_savedRow = 0; ///< cell to go back to after a refusal
    int m_savedColumn = RecipientModel::ColNumber;
    bool m_edited = true;      ///< false while a number cell above the last row has been emptied
    bool m_navigating = false; ///< the editor itself moves the current cell or the view
    bool m_settingText = false;
    int m_count = 0;
};
