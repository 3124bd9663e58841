// The recipient grid driven like a user does: typing and pasting into the floating editor, the
// navigation keys, the refusals of empty and repeated numbers, mark toggling and the list
// buttons.

#include "RecipientGrid.h"
#include "Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Col = RecipientModel::Column;

// The two texts handed to the grid in init are the ones the grid shows when it refuses a move;
// tests compare the recorded dialog texts with them to tell an empty-number refusal from a repeat
// refusal.
const QString kEmptyNumber = u"Please type the mobile number first"_s;
const QString kDuplicate = u"That number is already in the list"_s;

// Types text as key presses; characters beyond Latin-1 arrive as a key event carrying the text,
// as from a keyboard layout or an input method that commits per key.
void typeText(QWidget *widget, const QString &text) {
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        // Each non-ASCII character, such as a CJK character or a full-width digit, is sent as a
        // key event with Qt::Key_unknown and the character as its text, so the editor only sees
        // the text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers each event at once, so the editor has taken or refused the character
        // before the next one is sent.
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

// Each slot with a _data twin is data driven: QtTest runs it once per row that its _data slot
// adds, and the slot reads the columns back with QFETCH.
class RecipientGridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // initTestCase runs once before all tests, while init and cleanup build and destroy a fresh
    // grid around the tests, so no rows, focus or count carry over.
    void initTestCase();
    void init();
    void cleanup();

    void typing_data();
    void typing();
    void pasting_data();
    void pasting();
    void refusedCharacterKeepsSelection();
    void navigation_data();
    void navigation();
    void clickAfterEmptyingNumberGoesBack();
    void markToggling();
    void escapeCancelsTheEdit_data();
    void escapeCancelsTheEdit();
    void countNeverBelowZero();
    void listButtons_data();
    void listButtons();
    void editorLeavesWithScrollAndFocus();
    void columnsFollowTheLayout_data();
    void columnsFollowTheLayout();
    void typingANameKeepsTheNumberInView();
    void hovering();
    void keysOnTheClosedEditor_data();
    void keysOnTheClosedEditor();
    void newRowFromTheKeyboard_data();
    void newRowFromTheKeyboard();

private:
    // A list of the given numbers (names empty) and an input row, editor on its number cell.
    void setUpList(const QStringList &numbers, const QString &inputNumber = {});
    // clickCell, goTo and verifyEditorAt fail the running test through QVERIFY and QCOMPARE, so a
    // test calling them stops at the first wrong cell.
    void clickCell(int row, int column);
    void goTo(int row, int column);
    void verifyEditorAt(int row, int column);
    QStringList rows() const; // "No|mark|number" per row

    // VOKA_HOME points here for the whole run; QTemporaryDir removes the directory when the test
    // object is destroyed.
    QTemporaryDir m_home;
    std::unique_ptr<RecipientGrid> m_grid;
    // Texts of every dialog request the grid raised since init; an empty list means nothing was
    // refused.
    QStringList m_messages;
};

void RecipientGridTest::initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("VOKA_HOME", m_home.path().toUtf8());
    // Dialogs are never shown: each request's text is recorded and the handler answers false, so a
    // refused move can be checked without a modal box blocking the test.
    dialogs::setHandler([this](const dialogs::Request &request) {
        m_messages << request.text;
        return false;
    });
}

void RecipientGridTest::init() {
    m_messages.clear();
    // A new grid per test, destroyed in cleanup by resetting the pointer.
    m_grid = std::make_unique<RecipientGrid>();
    m_grid->setTexts(kEmptyNumber, kDuplicate);
    m_grid->model()->setHeaders(u"V"_s, u"Mobile"_s, u"Name"_s);
    m_grid->resize(400, 300);
    m_grid->show();
    m_grid->activateWindow();
    // Keyboard focus and key events need an active window; without it the hasFocus checks in
    // verifyEditorAt would fail.
    QVERIFY(QTest::qWaitForWindowActive(m_grid.get()));
}

void RecipientGridTest::cleanup() {
    m_grid.reset();
}

// For example, numbers {"0911"} with no inputNumber gives row 0 holding 0911 and row 1 as the
// empty input row, so lastRow() is 1 and the editor ends on row 1, number column.
void RecipientGridTest::setUpList(const QStringList &numbers, const QString &inputNumber) {
    QList<QPair<QString, QString>> recipients;
    for (const QString &number : numbers)
        recipients.append({number, QString()});
    RecipientModel *model = m_grid->model();
    model->appendMany(recipients);
    // The input row's number is set on the model directly, not typed, so a fixture can start with
    // a filled input row.
    model->setText(model->lastRow(), Col::ColNumber, inputNumber);
    m_grid->focusInputRow();
    verifyEditorAt(model->lastRow(), Col::ColNumber);
}

void RecipientGridTest::clickCell(int row, int column) {
    // An empty rect means the cell has no place in the view, and a click there would hit nothing.
    const QRect cell = m_grid->view()->visualRect(m_grid->model()->index(row, column));
    QVERIFY(!cell.isEmpty());
    // The editor's indent leaves the left edge of its cell free to click.
    QTest::mouseClick(m_grid->view()->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() + 4, cell.center().y()));
}

// When the editor is already open on the wanted cell, no click is made, so goTo can be called for
// the cell setUpList has just opened.
void RecipientGridTest::goTo(int row, int column) {
    if (m_grid->editor()->isVisible() && m_grid->currentRow() == row &&
        m_grid->currentColumn() == column)
        return;
    clickCell(row, column);
    verifyEditorAt(row, column);
}

// Checks that the grid and its view agree on the current cell and that the floating editor is
// visible, focused and placed on that cell.
void RecipientGridTest::verifyEditorAt(int row, int column) {
    QLineEdit *editor = m_grid->editor();
    QVERIFY(editor->isVisible());
    QVERIFY(editor->hasFocus());
    QCOMPARE(m_grid->currentRow(), row);
    QCOMPARE(m_grid->currentColumn(), column);
    const QModelIndex cell = m_grid->model()->index(row, column);
    QCOMPARE(m_grid->view()->currentIndex(), cell);
    const QRect rect = m_grid->view()->visualRect(cell);
    // Ten twips in from the cell's left edge: one pixel.
    QCOMPARE(editor->geometry().left(), rect.left() + 1);
    QCOMPARE(editor->geometry().top(), rect.top());
    // The editor's centre inside the viewport shows the cell was scrolled into view.
    QVERIFY(m_grid->view()->viewport()->rect().contains(editor->geometry().center()));
}

// The loop runs up to lastRow() inclusive, so the input row is always the final entry, e.g. "2|V|"
// for an empty ticked input row as row 2.
QStringList RecipientGridTest::rows() const {
    const RecipientModel *model = m_grid->model();
    QStringList rows;
    for (int row = 0; row <= model->lastRow(); ++row) {
        rows << model->text(row, Col::ColNo) + u'|' + model->text(row, Col::ColMark) + u'|' +
                    model->text(row, Col::ColNumber);
    }
    return rows;
}

// Each row names the column typed into, the text typed and what the model cell must hold
// afterwards.
void RecipientGridTest::typing_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cell");

    QTest::newRow("digits") << int(Col::ColNumber) << u"0912345678"_s << u"0912345678"_s;
    QTest::newRow("plus kept") << int(Col::ColNumber) << u"+886912"_s << u"+886912"_s;
    // "09a1-2 3.4" keeps only 0, 9, 1, 2, 3 and 4, giving "091234".
    QTest::newRow("letters, dashes and blanks dropped")
        << int(Col::ColNumber) << u"09a1-2 3.4"_s << u"091234"_s;
    // The two full-width digits arrive through typeText's text-event branch and are dropped,
    // leaving "12".
    QTest::newRow("full-width digits dropped") << int(Col::ColNumber) << u"０９12"_s << u"12"_s;
    // Name text keeps the inner blank and the plus sign; only the outer blanks go.
    QTest::newRow("name takes anything, trimmed")
        << int(Col::ColName) << u" 陳 Amy +9 "_s << u"陳 Amy +9"_s;
}

void RecipientGridTest::typing() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, cell);

    // Row 1 is the input row under the one data row; row 0 is checked afterwards to show the
    // typing touched no other row.
    setUpList({u"0911"_s});
    goTo(1, column);
    typeText(m_grid->editor(), typed);
    QCOMPARE(m_grid->model()->text(1, column), cell);
    QCOMPARE(m_grid->model()->text(0, Col::ColNumber), u"0911"_s);
    QVERIFY(m_messages.isEmpty());
}

void RecipientGridTest::pasting_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("cell");

    // Tab, CR, LF and the bell are dropped along with the dashes, leaving the digits 09, 12, 34
    // and 56.
    QTest::newRow("number with control characters")
        << int(Col::ColNumber) << u"09\t12-34\r\n56\u0007"_s << u"09123456"_s;
    // Letters, the colon and the blanks go but the plus stays, giving "+886912".
    QTest::newRow("number with letters")
        << int(Col::ColNumber) << u"tel: +886 912"_s << u"+886912"_s;
    // Tab and the line break are removed, not turned into blanks, so the two words join.
    QTest::newRow("name loses control characters only")
        << int(Col::ColName) << u"Amy\tLee\r\n"_s << u"AmyLee"_s;
}

void RecipientGridTest::pasting() {
    QFETCH(int, column);
    QFETCH(QString, clipboard);
    QFETCH(QString, cell);

    setUpList({});
    goTo(0, column);
    QGuiApplication::clipboard()->setText(clipboard);
    // Ctrl+V pastes through the line edit, so the filter must catch pasted text too; the model and
    // the editor must both show the filtered result.
    QTest::keyClick(m_grid->editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_grid->model()->text(0, column), cell);
    QCOMPARE(m_grid->editor()->text(), cell);
}

// The selection covers "23"; a refused letter must neither replace it nor clear it, and the digit
// typed next then replaces it, leaving "19".
void RecipientGridTest::refusedCharacterKeepsSelection() {
    setUpList({});
    QLineEdit *editor = m_grid->editor();
    QTest::keyClicks(editor, u"123"_s);
    editor->setSelection(1, 2);
    QTest::keyClicks(editor, u"a"_s);
    QCOMPARE(editor->text(), u"123"_s);
    QCOMPARE(editor->selectedText(), u"23"_s);
    QTest::keyClicks(editor, u"9"_s);
    QCOMPARE(m_grid->model()->text(0, Col::ColNumber), u"19"_s);
}

// rowCount counts the input row; messages lists the refusal texts expected, in order, after the
// keys.
void RecipientGridTest::navigation_data() {
    QTest::addColumn<QStringList>("numbers"); // data rows above the input row
    QTest::addColumn<QString>("inputNumber");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("startColumn");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("endRow");
    QTest::addColumn<int>("endColumn");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QStringList>("messages");

    // Short names keep each data row on a few lines.
    const int N = Col::ColNumber;
    const int M = Col::ColName;
    const QStringList one{u"0911"_s};
    const QStringList two{u"0911"_s, u"0922"_s};
    const QStringList none;
    const QString nothing;
    const QStringList quiet;
    const QStringList empty{kEmptyNumber};

    // With no data rows, row 0 is the input row; typing 0911 and Enter moves to its name and a new
    // input row is added, so two rows.
    QTest::newRow("Enter in number: name of the same row, input row added")
        << none << nothing << 0 << N << u"0911"_s << QList<int>{Qt::Key_Return} << 0 << M << 2
        << quiet;
    QTest::newRow("keypad Enter works the same")
        << none << nothing << 0 << N << u"0911"_s << QList<int>{Qt::Key_Enter} << 0 << M << 2
        << quiet;
    QTest::newRow("Enter in name: number of the next row")
        << one << nothing << 0 << M << nothing << QList<int>{Qt::Key_Return} << 1 << N << 2
        << quiet;
    QTest::newRow("Enter in name of the last row grows the list")
        << none << u"0911"_s << 0 << M << nothing << QList<int>{Qt::Key_Return} << 1 << N << 2
        << quiet;
    // The editor opens with its text selected, so the first Right only drops the selection and the
    // second leaves for the name cell.
    QTest::newRow("Right: first clears the selection, then moves")
        << one << nothing << 0 << N << nothing << QList<int>{Qt::Key_Right, Qt::Key_Right} << 0 << M
        << 2 << quiet;
    // Left then Right only move the caret inside "0911", so the editor stays put and no row is
    // added.
    QTest::newRow("Right inside the text moves the caret only")
        << none << nothing << 0 << N << u"0911"_s << QList<int>{Qt::Key_Left, Qt::Key_Right} << 0
        << N << 1 << quiet;
    QTest::newRow("Right at the end of the last name grows the list")
        << none << u"0911"_s << 0 << M << nothing << QList<int>{Qt::Key_Right} << 1 << N << 2
        << quiet;
    QTest::newRow("Down on the last row with a number grows the list")
        << none << u"0911"_s << 0 << N << nothing << QList<int>{Qt::Key_Down} << 1 << N << 2
        << quiet;
    QTest::newRow("Down keeps the column")
        << two << nothing << 0 << M << nothing << QList<int>{Qt::Key_Down} << 1 << M << 3 << quiet;
    QTest::newRow("Left at the start of a name: its number")
        << one << nothing << 0 << M << nothing << QList<int>{Qt::Key_Left} << 0 << N << 2 << quiet;
    QTest::newRow("Left at the start of a number: name of the row above")
        << one << nothing << 1 << N << nothing << QList<int>{Qt::Key_Left} << 0 << M << 2 << quiet;
    // Row 0's number is the first editable cell, so Left has nowhere to go.
    QTest::newRow("Left on the first number stays")
        << none << nothing << 0 << N << nothing << QList<int>{Qt::Key_Left} << 0 << N << 1 << quiet;
    // With the editor empty, Backspace leaves the cell the way Left does, to the name of the row
    // above.
    QTest::newRow("Backspace in an empty cell moves like Left")
        << one << nothing << 1 << N << nothing << QList<int>{Qt::Key_Backspace} << 0 << M << 2
        << quiet;
    QTest::newRow("Up: the row above")
        << two << nothing << 2 << M << nothing << QList<int>{Qt::Key_Up} << 1 << M << 3 << quiet;
    QTest::newRow("Up on row 1 stays")
        << one << nothing << 0 << M << nothing << QList<int>{Qt::Key_Up} << 0 << M << 2 << quiet;
    QTest::newRow("Up from the empty input row is allowed")
        << one << nothing << 1 << N << nothing << QList<int>{Qt::Key_Up} << 0 << N << 2 << quiet;

    // From here on, each move that leaves a row without a number is refused with the empty-number
    // text and the editor stays.
    QTest::newRow("Enter on the empty input row refused")
        << none << nothing << 0 << N << nothing << QList<int>{Qt::Key_Return} << 0 << N << 1
        << empty;
    QTest::newRow("Right on the empty input row refused")
        << none << nothing << 0 << N << nothing << QList<int>{Qt::Key_Right} << 0 << N << 1
        << empty;
    QTest::newRow("Down from the empty input row's name refused")
        << one << nothing << 1 << M << nothing << QList<int>{Qt::Key_Down} << 1 << M << 2 << empty;
    // Backspace deletes the selected 0911 and Down is then refused; the emptied row is kept, so
    // the count stays 3.
    QTest::newRow("leaving an emptied row refused, row kept")
        << two << nothing << 0 << N << nothing << QList<int>{Qt::Key_Backspace, Qt::Key_Down} << 0
        << N << 3 << empty;
    QTest::newRow("Up from an emptied row refused")
        << two << nothing << 1 << N << nothing << QList<int>{Qt::Key_Backspace, Qt::Key_Up} << 1
        << N << 3 << empty;
    // Row 0 has no number: leaving it by Enter is refused, but moving into its own number cell
    // with Left is allowed.
    QTest::newRow("Enter in the name of a row without number refused")
        << QStringList{nothing, u"0922"_s} << nothing << 0 << M << nothing
        << QList<int>{Qt::Key_Return} << 0 << M << 3 << empty;
    QTest::newRow("into its own empty number cell is allowed")
        << QStringList{nothing, u"0922"_s} << nothing << 0 << M << nothing
        << QList<int>{Qt::Key_Left} << 0 << N << 3 << quiet;

    // The input row repeats row 0's 0911, so Enter is refused and the editor stays in that number
    // cell.
    QTest::newRow("number typed twice refused on Enter")
        << one << nothing << 1 << N << u"0911"_s << QList<int>{Qt::Key_Return} << 1 << N << 2
        << QStringList{kDuplicate};
    // Row 0 holds " 0911 " with blanks and typing 0911 is still found as a repeat.
    QTest::newRow("repeat found despite blanks")
        << QStringList{u" 0911 "_s} << nothing << 1 << N << u"0911"_s << QList<int>{Qt::Key_Return}
        << 1 << N << 2 << QStringList{kDuplicate};
    // Enter on row 0 compares 0911 with the other rows, not with itself, so the move goes through.
    QTest::newRow("a row's own number is no repeat")
        << one << nothing << 0 << N << nothing << QList<int>{Qt::Key_Return} << 0 << M << 2
        << quiet;
}

void RecipientGridTest::navigation() {
    QFETCH(QStringList, numbers);
    QFETCH(QString, inputNumber);
    QFETCH(int, startRow);
    QFETCH(int, startColumn);
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(int, endRow);
    QFETCH(int, endColumn);
    QFETCH(int, rowCount);
    QFETCH(QStringList, messages);

    setUpList(numbers, inputNumber);
    goTo(startRow, startColumn);
    // The start position must be reached without any refusal, so every message checked later comes
    // from the typed text and keys.
    QVERIFY(m_messages.isEmpty());
    // The spy starts after setup, so it sees only count changes caused by the keys.
    QSignalSpy counts(m_grid.get(), &RecipientGrid::recipientCountChanged);
    typeText(m_grid->editor(), typed);
    for (const int key : keys)
        QTest::keyClick(m_grid->editor(), Qt::Key(key));

    QCOMPARE(m_messages, messages);
    verifyEditorAt(endRow, endColumn);
    const RecipientModel *model = m_grid->model();
    QCOMPARE(model->rowCount(), rowCount);
    // Whatever was typed stays where it was typed.
    if (!typed.isEmpty())
        QCOMPARE(model->text(startRow, startColumn), typed);
    // The list still ends in a numbered, ticked input row; a moving key recounts.
    QCOMPARE(model->text(model->lastRow(), Col::ColNo), QString::number(rowCount));
    QCOMPARE(model->text(model->lastRow(), Col::ColMark), u"V"_s);
    // Every row here is ticked, so after an accepted move the last count emitted equals the row
    // count and the input row's mark is green.
    if (messages.isEmpty() && (endRow != startRow || endColumn != startColumn)) {
        QVERIFY(!counts.isEmpty());
        QCOMPARE(counts.last().at(0).toInt(), rowCount);
        QCOMPARE(model->markColour(model->lastRow()), RecipientModel::MarkColour::Green);
    }
}

void RecipientGridTest::clickAfterEmptyingNumberGoesBack() {
    setUpList({u"0911"_s, u"0922"_s, u"0933"_s});
    goTo(1, Col::ColNumber);
    // The editor opened with its whole text selected, so one Backspace empties the number.
    QTest::keyClick(m_grid->editor(), Qt::Key_Backspace); // the selected number goes
    QCOMPARE(m_grid->model()->text(1, Col::ColNumber), QString());

    // Clicking another row while row 1 has no number is refused and the editor returns to row 1's
    // number.
    clickCell(2, Col::ColName);
    QCOMPARE(m_messages, QStringList{kEmptyNumber});
    verifyEditorAt(1, Col::ColNumber);
    // Clicking a mark cell is refused as well, giving the second message.
    clickCell(0, Col::ColMark); // the mark column is held back too
    QCOMPARE(m_messages.size(), 2);
    verifyEditorAt(1, Col::ColNumber);
    QCOMPARE(rows(), (QStringList{u"1|V|0911"_s, u"2|V|"_s, u"3|V|0933"_s, u"4|V|"_s}));

    // Once row 1 has a number again, the same click goes through with no new message.
    QTest::keyClicks(m_grid->editor(), u"0944"_s);
    clickCell(2, Col::ColName);
    QCOMPARE(m_messages.size(), 2);
    verifyEditorAt(2, Col::ColName);
    QCOMPARE(rows(), (QStringList{u"1|V|0911"_s, u"2|V|0944"_s, u"3|V|0933"_s, u"4|V|"_s}));
}

void RecipientGridTest::markToggling() {
    setUpList({u"0911"_s});
    // Two: the data row and the ticked input row.
    QCOMPARE(m_grid->recipientCount(), 2);
    QSignalSpy counts(m_grid.get(), &RecipientGrid::recipientCountChanged);
    const RecipientModel *model = m_grid->model();

    // A click on the mark cell toggles the mark, closes the editor and recounts: unticking row 0
    // gives a pink mark and a count of 1.
    clickCell(0, Col::ColMark);
    QVERIFY(!m_grid->editor()->isVisible());
    QCOMPARE(model->text(0, Col::ColMark), QString());
    QCOMPARE(model->markColour(0), RecipientModel::MarkColour::Pink);
    QCOMPARE(counts.last().at(0).toInt(), 1);

    clickCell(0, Col::ColMark);
    QCOMPARE(model->text(0, Col::ColMark), u"V"_s);
    QCOMPARE(model->markColour(0), RecipientModel::MarkColour::Green);
    QCOMPARE(counts.last().at(0).toInt(), 2);

    // Escape in the editor only ends the edit; with no cell being edited, Escape toggles the
    // current row.
    goTo(0, Col::ColName);
    QTest::keyClick(m_grid->editor(), Qt::Key_Escape);
    QVERIFY(!m_grid->editor()->isVisible());
    QCOMPARE(model->text(0, Col::ColMark), u"V"_s);
    QVERIFY(m_grid->view()->hasFocus());
    QTest::keyClick(m_grid->view(), Qt::Key_Escape);
    QCOMPARE(model->text(0, Col::ColMark), QString());
    QCOMPARE(counts.last().at(0).toInt(), 1);
    QTest::keyClick(m_grid->view(), Qt::Key_Escape);
    QCOMPARE(model->text(0, Col::ColMark), u"V"_s);
    QCOMPARE(counts.last().at(0).toInt(), 2);
    QVERIFY(m_messages.isEmpty());
}

// Row 2 is the input row under the two data rows.
void RecipientGridTest::escapeCancelsTheEdit_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::newRow("number retyped") << 0 << int(Col::ColNumber) << u"0999"_s;
    QTest::newRow("number emptied") << 0 << int(Col::ColNumber) << QString();
    QTest::newRow("name typed") << 1 << int(Col::ColName) << u"Lee"_s;
    QTest::newRow("number on the input row") << 2 << int(Col::ColNumber) << u"0955"_s;
}

void RecipientGridTest::escapeCancelsTheEdit() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    setUpList({u"0911"_s, u"0922"_s});
    RecipientModel *model = m_grid->model();
    model->setText(1, Col::ColName, u"Wang"_s);
    // The text before the edit and the count are kept, since Escape must give both back.
    const QString before = model->text(row, column);
    const int count = m_grid->recipientCount();
    goTo(row, column);
    // Whatever was in the cell is replaced by what is typed (the editor selects it all).
    if (!m_grid->editor()->text().isEmpty())
        QTest::keyClick(m_grid->editor(), Qt::Key_Backspace);
    if (!typed.isEmpty())
        QTest::keyClicks(m_grid->editor(), typed);
    QCOMPARE(model->text(row, column), typed);

    QTest::keyClick(m_grid->editor(), Qt::Key_Escape);
    // Escape puts back the earlier text, e.g. "Wang" after "Lee" was typed into row 1's name.
    QCOMPARE(model->text(row, column), before);
    QVERIFY(!m_grid->editor()->isVisible());
    QVERIFY(m_grid->view()->hasFocus());
    QCOMPARE(model->text(row, Col::ColMark), u"V"_s);
    QCOMPARE(m_grid->recipientCount(), count);
    QVERIFY(m_messages.isEmpty());
    // The row may be left: another cell opens without the empty-number message.
    goTo(row == 0 ? 1 : 0, Col::ColName);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(rows(), (QStringList{u"1|V|0911"_s, u"2|V|0922"_s, u"3|V|"_s}));
}

void RecipientGridTest::countNeverBelowZero() {
    setUpList({u"0911"_s});
    // selectNone unticks both rows, so the count is 0.
    m_grid->selectNone();
    QCOMPARE(m_grid->recipientCount(), 0);
    // Rows ticked behind the count's back (no recount yet), then unticked by the user.
    m_grid->model()->selectAll();
    QSignalSpy counts(m_grid.get(), &RecipientGrid::recipientCountChanged);
    // Unticking row 0 must emit 0, not -1.
    clickCell(0, Col::ColMark);
    QCOMPARE(counts.last().at(0).toInt(), 0);
    goTo(1, Col::ColNumber);
    // The first Escape only closes the editor; the second, on the view, unticks row 1 and the
    // count stays at 0.
    QTest::keyClick(m_grid->editor(), Qt::Key_Escape);
    QTest::keyClick(m_grid->view(), Qt::Key_Escape);
    QCOMPARE(counts.last().at(0).toInt(), 0);
    QCOMPARE(m_grid->recipientCount(), 0);
    // A third Escape ticks row 1 again and the count becomes 1.
    QTest::keyClick(m_grid->view(), Qt::Key_Escape);
    QCOMPARE(m_grid->recipientCount(), 1);
}

void RecipientGridTest::listButtons_data() {
    // "A|" is an unticked row holding A and "|V" a ticked empty input row.
    QTest::addColumn<QStringList>("fixture"); // "number|mark" per row, the input row last
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("expected"); // "No|mark|number"
    QTest::addColumn<int>("count");

    QTest::newRow("select all ticks the input row too")
        << QStringList{u"A|"_s, u"B|"_s, u"|"_s} << u"all"_s
        << QStringList{u"1|V|A"_s, u"2|V|B"_s, u"3|V|"_s} << 3;
    QTest::newRow("select none clears the input row too")
        << QStringList{u"A|V"_s, u"B|V"_s, u"|V"_s} << u"none"_s
        << QStringList{u"1||A"_s, u"2||B"_s, u"3||"_s} << 0;
    // A is unticked, B ticked and the input row unticked, leaving a count of 1.
    QTest::newRow("invert flips every row, input row included")
        << QStringList{u"A|V"_s, u"B|"_s, u"|V"_s} << u"invert"_s
        << QStringList{u"1||A"_s, u"2|V|B"_s, u"3||"_s} << 1;
    QTest::newRow("delete every ticked row: one ticked input row is left")
        << QStringList{u"A|V"_s, u"B|V"_s, u"|V"_s} << u"delete"_s << QStringList{u"1|V|"_s} << 1;
    // A, C and the ticked input row are removed; B and D are renumbered 1 and 2 and a new ticked
    // input row becomes 3, so the count is 1.
    QTest::newRow("delete keeps unticked rows in order and adds an input row")
        << QStringList{u"A|V"_s, u"B|"_s, u"C|V"_s, u"D|"_s, u"|V"_s} << u"delete"_s
        << QStringList{u"1||B"_s, u"2||D"_s, u"3|V|"_s} << 1;
    // The unticked input row stays as the last row and no new one is added, so the count is 0.
    QTest::newRow("delete keeps an unticked input row as it is")
        << QStringList{u"A|V"_s, u"B|"_s, u"|"_s} << u"delete"_s << QStringList{u"1||B"_s, u"2||"_s}
        << 0;
    QTest::newRow("delete with nothing ticked changes nothing")
        << QStringList{u"A|"_s, u"B|"_s, u"|"_s} << u"delete"_s
        << QStringList{u"1||A"_s, u"2||B"_s, u"3||"_s} << 0;
}

void RecipientGridTest::listButtons() {
    QFETCH(QStringList, fixture);
    QFETCH(QString, button);
    QFETCH(QStringList, expected);
    QFETCH(int, count);

    QStringList numbers;
    for (const QString &row : fixture)
        numbers << row.section(u'|', 0, 0);
    // The input row's number is taken out so setUpList appends only the data rows, then sets the
    // input row's number itself.
    const QString inputNumber = numbers.takeLast();
    setUpList(numbers, inputNumber);
    RecipientModel *model = m_grid->model();
    // setUpList leaves every row ticked, so only rows whose mark part is empty are toggled off.
    for (int row = 0; row < fixture.size(); ++row) {
        if (fixture.at(row).section(u'|', 1).isEmpty())
            model->toggleMark(row);
    }

    // The spy starts after the fixture toggles, so it sees only the button's effect.
    QSignalSpy counts(m_grid.get(), &RecipientGrid::recipientCountChanged);
    if (button == u"all"_s)
        m_grid->selectAll();
    else if (button == u"none"_s)
        m_grid->selectNone();
    else if (button == u"invert"_s)
        m_grid->reverseSelection();
    else
        m_grid->deleteSelected();

    QCOMPARE(rows(), expected);
    // Each button emits the count exactly once, even a delete that changes nothing.
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.last().at(0).toInt(), count);
    QVERIFY(!m_grid->editor()->isVisible());
    // After each button every row's colour must match its mark: green when ticked, pink when not.
    for (int row = 0; row <= model->lastRow(); ++row) {
        QCOMPARE(model->markColour(row), model->isMarked(row) ? RecipientModel::MarkColour::Green
                                                              : RecipientModel::MarkColour::Pink);
    }
}

void RecipientGridTest::editorLeavesWithScrollAndFocus() {
    QStringList numbers;
    for (int i = 0; i < 60; ++i)
        numbers << u"09%1"_s.arg(i, 8, 10, QChar(u'0'));
    setUpList(numbers);
    QScrollBar *scroll = m_grid->view()->verticalScrollBar();
    goTo(0, Col::ColNumber);
    QCOMPARE(scroll->value(), 0);

    // The editor's own keys scroll the view and keep it.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(m_grid->editor(), Qt::Key_Down);
    verifyEditorAt(40, Col::ColNumber);
    QVERIFY(scroll->value() > 0);
    QVERIFY(m_messages.isEmpty());

    // Scrolling by other means leaves it behind.
    scroll->setValue(0);
    QVERIFY(!m_grid->editor()->isVisible());

    goTo(3, Col::ColName);
    // Focus going to the view also closes the editor.
    m_grid->view()->setFocus();
    QVERIFY(!m_grid->editor()->isVisible());
}

void RecipientGridTest::columnsFollowTheLayout_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rowCount");

    // Two widths and two list lengths; the column widths checked must be the same in each case.
    QTest::newRow("main window size, short list") << 254 << 3;
    QTest::newRow("main window size, scrolling list") << 254 << 200;
    QTest::newRow("wider") << 401 << 3;
}

void RecipientGridTest::columnsFollowTheLayout() {
    QFETCH(int, width);
    QFETCH(int, rowCount);

    QStringList numbers;
    // Counting from 1 gives rowCount - 1 data rows, and the input row makes rowCount.
    for (int i = 1; i < rowCount; ++i)
        numbers << QString::number(i);
    setUpList(numbers);
    m_grid->resize(width, 202);
    // The resize and relayout are handled before the header is read.
    QCoreApplication::processEvents();

    // 500, 500, 1300 and 1300 twips at 15 twips to the pixel.
    const QHeaderView *header = m_grid->view()->horizontalHeader();
    QCOMPARE(header->sectionSize(Col::ColNo), 33);
    QCOMPARE(header->sectionSize(Col::ColMark), 33);
    QCOMPARE(header->sectionSize(Col::ColNumber), 87);
    QCOMPARE(header->sectionSize(Col::ColName), 87);
    // The four columns fit the viewport, so no horizontal scrolling is possible.
    QVERIFY(header->length() <= m_grid->view()->viewport()->width());
    QCOMPARE(m_grid->view()->horizontalScrollBar()->maximum(), 0);
    // Row heights cannot be resized.
    QCOMPARE(m_grid->view()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

void RecipientGridTest::typingANameKeepsTheNumberInView() {
    // The main window's font, whose metrics make the style's smallest column wider than the
    // first two columns.
    QFont font(u"Noto Sans CJK TC"_s);
    font.setPixelSize(12);
    m_grid->setFont(font);
    QStringList numbers;
    for (int i = 1; i < 200; ++i)
        numbers << u"09%1"_s.arg(i, 8, 10, QChar(u'0'));
    // The input row is filled, so Return on it is accepted.
    setUpList(numbers, u"0912345678"_s);
    m_grid->resize(254, 202);
    QCoreApplication::processEvents();
    // Taken before Return, which adds a new input row; last then names the row whose name is
    // typed.
    const int last = m_grid->model()->lastRow();
    QTest::keyClick(m_grid->editor(), Qt::Key_Return);
    verifyEditorAt(last, Col::ColName);
    // A name wider than its cell must not scroll the view sideways.
    typeText(m_grid->editor(), u"陳大文陳大文陳大文陳大文 Chan Tai Man of the long name"_s);
    QCoreApplication::processEvents();

    // The horizontal scroll and header offset stay at 0 and the row's number cell stays wholly in
    // view.
    QCOMPARE(m_grid->view()->horizontalScrollBar()->value(), 0);
    QCOMPARE(m_grid->view()->horizontalHeader()->offset(), 0);
    const QRect number = m_grid->view()->visualRect(m_grid->model()->index(last, Col::ColNumber));
    QVERIFY(m_grid->view()->viewport()->rect().contains(number));
    verifyEditorAt(last, Col::ColName);
}

void RecipientGridTest::hovering() {
    setUpList({u"0911"_s});
    // The hovered signal's argument is false over a cell and true over the editor.
    QSignalSpy hovered(m_grid.get(), &RecipientGrid::hovered);
    const QRect cell = m_grid->view()->visualRect(m_grid->model()->index(0, Col::ColNumber));
    QTest::mouseMove(m_grid->view()->viewport(), cell.center());
    // Hover events arrive through the event loop, so QTRY_VERIFY waits until the signal has fired.
    QTRY_VERIFY(!hovered.isEmpty());
    QCOMPARE(hovered.last().at(0).toBool(), false);

    hovered.clear();
    QTest::mouseMove(m_grid->editor(), m_grid->editor()->rect().center());
    QTRY_VERIFY(!hovered.isEmpty());
    QCOMPARE(hovered.last().at(0).toBool(), true);
}

// QTEST_MAIN supplies main, which builds the application and runs every private slot; the moc
// include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(RecipientGridTest)
#include "RecipientGridTest.moc"

void RecipientGridTest::keysOnTheClosedEditor_data() {
    // keys is either one of three key names or plain text typed.
    QTest::addColumn<int>("column");       // current cell of the list once the editor closed
    QTest::addColumn<QString>("keys");     // "F2", "Enter", "Space" or text typed
    QTest::addColumn<int>("editorColumn"); // -1: the editor stays closed
    QTest::addColumn<QString>("number");   // of row 1 afterwards
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mark");

    QTest::newRow("digits on the number cell")
        << int(Col::ColNumber) << u"0912345678"_s << int(Col::ColNumber) << u"0912345678"_s
        << QString() << u"V"_s;
    QTest::newRow("digits on the No cell go to the number")
        << int(Col::ColNo) << u"+886"_s << int(Col::ColNumber) << u"+886"_s << QString() << u"V"_s;
    QTest::newRow("digits on the mark cell go to the number")
        << int(Col::ColMark) << u"09"_s << int(Col::ColNumber) << u"09"_s << QString() << u"V"_s;
    QTest::newRow("a letter on the number cell opens it and is dropped")
        << int(Col::ColNumber) << u"a7"_s << int(Col::ColNumber) << u"7"_s << QString() << u"V"_s;
    QTest::newRow("letters on the name cell")
        << int(Col::ColName) << u"Amy"_s << int(Col::ColName) << QString() << u"Amy"_s << u"V"_s;
    QTest::newRow("F2 opens the cell")
        << int(Col::ColName) << u"F2"_s << int(Col::ColName) << QString() << QString() << u"V"_s;
    QTest::newRow("Enter opens the cell")
        << int(Col::ColNumber) << u"Enter"_s << int(Col::ColNumber) << QString() << QString()
        << u"V"_s;
    // Space on a ticked mark cell unticks row 1, keeps the editor closed and lowers the count by
    // one.
    QTest::newRow("Space on the mark cell toggles it")
        << int(Col::ColMark) << u"Space"_s << -1 << QString() << QString() << QString();
}

void RecipientGridTest::keysOnTheClosedEditor() {
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(int, editorColumn);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, mark);

    setUpList({u"0911"_s});
    // Something else took the focus and gave it back: the editor is closed, the list has it.
    auto *elsewhere = new QLineEdit(m_grid.get());
    elsewhere->show();
    elsewhere->setFocus();
    QVERIFY(!m_grid->editor()->isVisible());
    // The current cell is set while the editor is closed, before the grid gets focus back.
    m_grid->view()->setCurrentIndex(m_grid->model()->index(1, column));
    m_grid->takeFocus();
    QVERIFY(m_grid->view()->hasFocus());
    const int count = m_grid->recipientCount();

    QTableView *view = m_grid->view();
    if (keys == u"F2")
        QTest::keyClick(view, Qt::Key_F2);
    else if (keys == u"Enter")
        QTest::keyClick(view, Qt::Key_Return);
    else if (keys == u"Space")
        QTest::keyClick(view, Qt::Key_Space);
    else {
        // The first key lands on the list and opens the editor; the rest go to the editor.
        typeText(view, keys.left(1));
        // The rest is typed into whatever has focus now, which must be the editor the first key
        // opened.
        typeText(QApplication::focusWidget(), keys.mid(1));
    }

    if (editorColumn < 0) {
        QVERIFY(!m_grid->editor()->isVisible());
        // Only the Space row keeps the editor closed; it unticked row 1, so the count is one
        // lower.
        QCOMPARE(m_grid->recipientCount(), count - 1);
    } else {
        verifyEditorAt(1, editorColumn);
    }
    QCOMPARE(m_grid->model()->text(1, Col::ColNumber), number);
    QCOMPARE(m_grid->model()->text(1, Col::ColName), name);
    QCOMPARE(m_grid->model()->text(1, Col::ColMark), mark);
    QCOMPARE(m_grid->model()->text(0, Col::ColNumber), u"0911"_s);
    QVERIFY(m_messages.isEmpty());
}

void RecipientGridTest::newRowFromTheKeyboard_data() {
    QTest::addColumn<QString>("inputNumber"); // typed into the input row first
    // With -1, the editor stays on the input row setUpList opened; otherwise goTo moves it to that
    // row's name first.
    QTest::addColumn<int>("editRow"); // where the editor is when the keys come (-1: input row)
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("rowsAfter");
    QTest::addColumn<int>("editorRow");

    // The input row holding 0922 becomes a data row and a new input row is added, so the editor
    // goes to row 2.
    QTest::newRow("a number on the input row: a new row below")
        << u"0922"_s << -1 << QString() << QStringList{u"1|V|0911"_s, u"2|V|0922"_s, u"3|V|"_s}
        << 2;
    // An empty input row is the new row already, so nothing is added and the editor stays on row
    // 1's number.
    QTest::newRow("an empty input row is the new row")
        << QString() << -1 << QString() << QStringList{u"1|V|0911"_s, u"2|V|"_s} << 1;
    QTest::newRow("from an earlier row to the input row")
        << QString() << 0 << QString() << QStringList{u"1|V|0911"_s, u"2|V|"_s} << 1;
    // The input row's 0911 repeats row 0, so it is refused and stays as typed, and no row is
    // added.
    QTest::newRow("a number typed twice is refused")
        << u"0911"_s << -1 << kDuplicate << QStringList{u"1|V|0911"_s, u"2|V|0911"_s} << 1;
}

void RecipientGridTest::newRowFromTheKeyboard() {
    QFETCH(QString, inputNumber);
    QFETCH(int, editRow);
    QFETCH(QString, message);
    QFETCH(QStringList, rowsAfter);
    QFETCH(int, editorRow);

    setUpList({u"0911"_s});
    typeText(m_grid->editor(), inputNumber);
    if (editRow >= 0)
        goTo(editRow, Col::ColName);
    // newRow is called directly, as a keyboard command would call it, rather than through a key
    // press.
    m_grid->newRow();
    QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(rows(), rowsAfter);
    verifyEditorAt(editorRow, Col::ColNumber);
}
