// The rows of the recipient list: set-up, appending from other windows, removing the rows a send
// reached, the recount and its colours.

#include "RecipientModel.h"

#include <QBrush>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Col = RecipientModel::Column;

// Every row as "No|mark|number|name".
QStringList rowsOf(const RecipientModel &model) {
    // The loop runs up to and including lastRow(), so the empty input row at the end is part of
    // the list; two data rows give three strings, the last being "3|V||".
    QStringList rows;
    for (int row = 0; row <= model.lastRow(); ++row) {
        rows << model.text(row, Col::ColNo) + u'|' + model.text(row, Col::ColMark) + u'|' +
                    model.text(row, Col::ColNumber) + u'|' + model.text(row, Col::ColName);
    }
    return rows;
}

// Pairs each number with the name "n" plus that number, so "0911" becomes ("0911", "n0911") and
// the tests can predict the name column from the number alone.
QList<QPair<QString, QString>> recipients(const QStringList &numbers) {
    QList<QPair<QString, QString>> rows;
    for (const QString &number : numbers)
        rows.append({number, u"n"_s + number});
    return rows;
}

} // namespace

class RecipientModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other test, so each RecipientModel built later already sees VOKA_HOME
    // pointing into the temporary folder.
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("VOKA_HOME", m_home.path().toUtf8());
    }

    void setUpGivesOneInputRow();
    void appendWritesOnTheInputRow();
    void appendKeepsWhatWasTypedOnTheInputRow();
    void appendManyInsertsOnce_data();
    void appendManyInsertsOnce();
    void removeRows_data();
    void removeRows();
    void recountPaintsAndCounts();
    void rowsToSendTo();
    void repeatedNumbersAreMarked_data();
    void repeatedNumbersAreMarked();

private:
    // Lives as long as the test object, so the folder named by VOKA_HOME stays in place for the
    // whole run.
    QTemporaryDir m_home;
};

void RecipientModelTest::setUpGivesOneInputRow() {
    RecipientModel model;
    // The rows appended here must be gone after 格子(), which the expected single row "1|V||"
    // proves.
    model.appendMany(recipients({u"0911"_s, u"0922"_s}));
    model.setHeaders(u"Mark"_s, u"Mobile"_s, u"Name"_s);
    model.格子();
    QCOMPARE(rowsOf(model), QStringList{u"1|V||"_s});
    QCOMPARE(model.markColour(0), RecipientModel::MarkColour::Green);
    QCOMPARE(model.data(model.index(0, Col::ColMark), Qt::BackgroundRole).value<QBrush>().color(),
             QColor(0xC0, 0xFF, 0xC0));
    // Only the last three headers come from setHeaders; "No" in the first column is expected
    // without being passed.
    const QStringList headers{u"No"_s, u"Mark"_s, u"Mobile"_s, u"Name"_s};
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));
        // Masking with AlignHorizontal_Mask ignores any vertical flags, so only left alignment is
        // checked on every column.
        QCOMPARE(model.data(model.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
    }
}

void RecipientModelTest::appendWritesOnTheInputRow() {
    RecipientModel model;
    model.append(u"0911"_s, u"Amy"_s);
    // The appended pair lands on the empty input row, and a fresh input row numbered 2 follows it.
    QCOMPARE(rowsOf(model), (QStringList{u"1|V|0911|Amy"_s, u"2|V||"_s}));
    // Texts only: the set-up colour stays, the new row has none until the next recount.
    QCOMPARE(model.markColour(0), RecipientModel::MarkColour::Green);
    QCOMPARE(model.markColour(1), RecipientModel::MarkColour::None);
    QVERIFY(!model.data(model.index(1, Col::ColMark), Qt::BackgroundRole).isValid());
}

void RecipientModelTest::appendKeepsWhatWasTypedOnTheInputRow() {
    RecipientModel model;
    // Something typed on the input row makes it a data row, so the append goes after it instead of
    // writing over it.
    model.setText(0, Col::ColNumber, u"0955"_s);
    model.append(u"0911"_s, u"Amy"_s);
    QCOMPARE(rowsOf(model), (QStringList{u"1|V|0955|"_s, u"2|V|0911|Amy"_s, u"3|V||"_s}));

    RecipientModel named;
    // A name alone is enough to keep the input row, even with no number.
    named.setText(0, Col::ColName, u"Bob"_s);
    named.appendMany(recipients({u"0911"_s, u"0922"_s}));
    QCOMPARE(rowsOf(named),
             (QStringList{u"1|V||Bob"_s, u"2|V|0911|n0911"_s, u"3|V|0922|n0922"_s, u"4|V||"_s}));
}

void RecipientModelTest::appendManyInsertsOnce_data() {
    // before is the count of rows appended first; batch is the size of the single appendMany whose
    // signals are counted.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("batch");

    QTest::newRow("onto a fresh list") << 0 << 1;
    QTest::newRow("batch onto a fresh list") << 0 << 500;
    QTest::newRow("batch onto a filled list") << 3 << 500;
}

void RecipientModelTest::appendManyInsertsOnce() {
    QFETCH(int, before);
    QFETCH(int, batch);

    RecipientModel model;
    QStringList first;
    for (int i = 0; i < before; ++i)
        first << u"08%1"_s.arg(i);
    model.appendMany(recipients(first));

    QStringList numbers;
    for (int i = 0; i < batch; ++i)
        numbers << u"09%1"_s.arg(i, 8, 10, QChar(u'0'));
    // The spy starts after the first appendMany, so only the batch's signals are counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.appendMany(recipients(numbers));

    // The whole batch arrives in one rowsInserted, not one per row.
    QCOMPARE(inserted.size(), 1);
    // The data rows plus the one input row, e.g. 3 + 500 + 1 = 504.
    QCOMPARE(model.rowCount(), before + batch + 1);
    for (int i = 0; i < batch; ++i) {
        // The batch starts at index before, where the empty input row stood.
        const int row = before + i;
        QCOMPARE(model.text(row, Col::ColNo), QString::number(row + 1));
        QCOMPARE(model.text(row, Col::ColMark), u"V"_s);
        QCOMPARE(model.text(row, Col::ColNumber), numbers.at(i));
        QCOMPARE(model.text(row, Col::ColName), u"n"_s + numbers.at(i));
    }
    QCOMPARE(model.text(model.lastRow(), Col::ColNumber), QString());
    // The input row carries the last number, equal to rowCount(), e.g. 504.
    QCOMPARE(model.text(model.lastRow(), Col::ColNo), QString::number(model.rowCount()));
}

void RecipientModelTest::removeRows_data() {
    QTest::addColumn<QStringList>("numbers"); // data rows before the empty input row
    // Indices into the four rows: three data rows and the input row at index 3.
    QTest::addColumn<std::vector<int>>("remove");
    QTest::addColumn<QStringList>("rows");

    const QStringList abc{u"A"_s, u"B"_s, u"C"_s};
    QTest::newRow("keeps order and renumbers")
        << abc << std::vector<int>{0, 2} << QStringList{u"1|V|B|nB"_s, u"2|V||"_s};
    // The repeated 2 and the out-of-range -1 and 99 are dropped, leaving the same result as {0,
    // 2}.
    QTest::newRow("any order, repeats and strays ignored")
        << abc << std::vector<int>{2, -1, 0, 2, 99} << QStringList{u"1|V|B|nB"_s, u"2|V||"_s};
    QTest::newRow("input row removed: a new one follows")
        << abc << std::vector<int>{3}
        << QStringList{u"1|V|A|nA"_s, u"2|V|B|nB"_s, u"3|V|C|nC"_s, u"4|V||"_s};
    QTest::newRow("everything removed: row 1 again")
        << abc << std::vector<int>{0, 1, 2, 3} << QStringList{u"1|V||"_s};
    QTest::newRow("nothing removed")
        << abc << std::vector<int>{}
        << QStringList{u"1|V|A|nA"_s, u"2|V|B|nB"_s, u"3|V|C|nC"_s, u"4|V||"_s};
}

void RecipientModelTest::removeRows() {
    QFETCH(QStringList, numbers);
    QFETCH(std::vector<int>, remove);
    QFETCH(QStringList, rows);

    RecipientModel model;
    model.appendMany(recipients(numbers));
    model.removeRows(remove);
    QCOMPARE(rowsOf(model), rows);
}

void RecipientModelTest::recountPaintsAndCounts() {
    RecipientModel model;
    model.appendMany(recipients({u"A"_s, u"B"_s, u"C"_s}));
    // Unticking B makes toggleMark return false; ticking it again returns true below.
    QVERIFY(!model.toggleMark(1));
    // The input row counts because it is ticked "V" even without a number.
    QCOMPARE(model.RECNT(), 3); // A, C and the marked input row

    const QColor green(0xC0, 0xFF, 0xC0);
    const QColor pink(0xFF, 0xC0, 0xFF);
    // Only the unticked row 1 is pink after the recount; the number column has no background
    // because no number repeats.
    const QList<QColor> colours{green, pink, green, green};
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(
            model.data(model.index(row, Col::ColMark), Qt::BackgroundRole).value<QBrush>().color(),
            colours.at(row));
        QVERIFY(!model.data(model.index(row, Col::ColNumber), Qt::BackgroundRole).isValid());
    }

    QVERIFY(model.toggleMark(1)); // a toggle paints at once
    QCOMPARE(model.markColour(1), RecipientModel::MarkColour::Green);
    model.reverseSelection(); // the list buttons leave the painting to the recount
    QCOMPARE(model.markColour(1), RecipientModel::MarkColour::Green);
    // Before the reversal all four rows were ticked, so afterwards none are and the count is 0;
    // only now does row 1 turn pink.
    QCOMPARE(model.RECNT(), 0);
    QCOMPARE(model.markColour(1), RecipientModel::MarkColour::Pink);
}

void RecipientModelTest::rowsToSendTo() {
    RecipientModel model;
    model.appendMany(recipients({u"A"_s, u"  "_s, u"C"_s, u"D"_s}));
    // Unticks C, the third row.
    model.toggleMark(2);
    // B's number is only blanks, C is not ticked, the input row has no number.
    QCOMPARE(model.markedRowsWithNumber(), (std::vector<int>{0, 3}));
}

// A number on more than one row shows in its own colour with the hint, whichever way the rows
// came: appended by the picker and the imports, typed, or left after a removal.
void RecipientModelTest::repeatedNumbersAreMarked_data() {
    QTest::addColumn<QStringList>("numbers");
    // "type 0 " splits into "type", "0" and an empty word, so the number on row 0 is cleared.
    QTest::addColumn<QString>("change"); // "type ROW NUMBER", "remove ROW" or ""
    QTest::addColumn<QList<int>>("repeated");
    const QStringList two{u"0911"_s, u"0922"_s, u"0911"_s};
    QTest::newRow("appended twice") << two << QString() << QList<int>{0, 2};
    // A dash does not make a different number: both rows count as repeats.
    QTest::newRow("written differently")
        << QStringList{u"0911-222"_s, u"0911222"_s} << QString() << QList<int>{0, 1};
    QTest::newRow("typed over: no longer repeated") << two << u"type 2 0933"_s << QList<int>{};
    // 0922 now appears on rows 1 and 3, while 0911 is still on rows 0 and 2, so all four rows are
    // marked.
    QTest::newRow("typed into the input row") << two << u"type 3 0922"_s << QList<int>{0, 1, 2, 3};
    QTest::newRow("emptied") << two << u"type 0 "_s << QList<int>{};
    QTest::newRow("one of them removed") << two << u"remove 0"_s << QList<int>{};
    // Removing row 1 moves the second 0911 up, so the repeat shows on rows 0 and 1.
    QTest::newRow("another row removed") << two << u"remove 1"_s << QList<int>{0, 1};
}

void RecipientModelTest::repeatedNumbersAreMarked() {
    QFETCH(QStringList, numbers);
    QFETCH(QString, change);
    QFETCH(QList<int>, repeated);
    RecipientModel model;
    model.setRepeatHint(u"more than once"_s);
    model.appendMany(recipients(numbers));
    // Starts after the rows are appended, so only signals caused by the change are recorded.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // An empty change splits into one empty word, which matches neither branch.
    const QStringList words = change.split(u' ');
    if (words.first() == u"type")
        model.setText(words.at(1).toInt(), Col::ColNumber, words.value(2));
    else if (words.first() == u"remove")
        model.removeRows(std::vector<int>{words.at(1).toInt()});

    QList<int> got;
    for (int row = 0; row <= model.lastRow(); ++row) {
        const QModelIndex cell = model.index(row, Col::ColNumber);
        const bool marked = model.isRepeated(row);
        if (marked)
            got << row;
        // The hint set above is the tooltip on repeated rows only; every other row has none.
        QCOMPARE(model.data(cell, Qt::ToolTipRole).toString(),
                 marked ? u"more than once"_s : QString());
        const QVariant background = model.data(cell, Qt::BackgroundRole);
        QCOMPARE(background.isValid(), marked);
        if (marked)
            QCOMPARE(background.value<QBrush>().color().rgba(), RecipientModel::repeatedColour);
    }
    QCOMPARE(got, repeated);
    // A typed change that makes or ends a repeat repaints the other rows of the number too.
    if (words.first() == u"type") {
        // Looks for one dataChanged that spans row 0 to the last row, which shows the whole number
        // column was repainted and not just the typed cell.
        const bool wholeColumn = std::any_of(changed.cbegin(), changed.cend(), [&](const auto &a) {
            return a.at(0).toModelIndex().row() == 0 &&
                   a.at(1).toModelIndex().row() == model.lastRow();
        });
        QVERIFY(wholeColumn);
    }
}

QTEST_MAIN(RecipientModelTest)
#include "RecipientModelTest.moc"
