// The group and birthday picker on real widgets, opened from the real main window's button 07
// over a real address book file, handing contacts to the main window's recipient list.

#include "ContactStore.h"
#include "FormYU.h"
#include "LanguageFile.h"
#include "MainWindowHarness.h"
#include "RecipientGrid.h"
#include "RecipientModel.h"
#include "SharedValues.h"
#include "Skin.h"
#include "TVBV.h"
#include "Text.h"

#include <QApplication>
#include <QPointer>

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using contacts::Contact;

namespace {

struct Person {
    QString name;
    QString tel;
    QDate birthday;
    QStringList groups;
};

// ann and bob in Family, bob and cat in Work, dan in no group and without a number, Empty
// without members.
const QList<Person> kBook = {
    {u"ann"_s, u"0911000001"_s, QDate(1980, 12, 20), {u"Family"_s}},
    {u"bob"_s, u"0911000002"_s, QDate(1975, 1, 10), {u"Family"_s, u"Work"_s}},
    {u"cat"_s, u"0911000003"_s, QDate(1990, 1, 11), {u"Work"_s}},
    {u"dan"_s, QString(), QDate(1984, 2, 29), {}},
    {u"O'Hara 100%"_s, u"0911000005"_s, QDate(), {}}, // stored as "O’Hara 100％"
};

// Reads the display text of one column, row by row in model order.
QStringList column(const QAbstractItemModel *model, int col) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, col).data().toString();
    return out;
}

// The recipient list as "number|name|mark" rows.
QStringList recipientRows(const RecipientModel *m) {
    // Runs up to and including lastRow. Each row reads as row number, mark, phone number and name,
    // for example 1|V|0911000001|ann.
    QStringList out;
    for (int r = 0; r <= m->lastRow(); ++r)
        out << m->text(r, RecipientModel::ColNo) + u'|' + m->text(r, RecipientModel::ColMark) +
                   u'|' + m->text(r, RecipientModel::ColNumber) + u'|' +
                   m->text(r, RecipientModel::ColName);
    return out;
}

// The name column is the default. Scrolling first puts the cell inside the viewport, so the centre
// of its visual rectangle is clickable.
void clickRow(QTableView *view, int row, int col = 2) {
    const QModelIndex index = view->model()->index(row, col);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Keeps the hand-over flag as it is when the picker closes.
class FlagAtClose final : public QObject {
public:
    // Stays -1 until a Close event reaches the filter, so a picker that never closes fails the
    // check against 1.
    int seen = -1;

protected:
    // Records the flag at the moment of closing and returns false, so the close itself goes ahead.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Close)
            seen = shared().gListHandOver;
        return false;
    }
};

} // namespace

class PickerWindowTest : public QObject {
    Q_OBJECT

private:
    // A new harness for each test, reset in cleanup, so no book or recipient list carries over
    // between tests.
    std::unique_ptr<MainWindowHarness> m_harness;
    // Cleared in cleanup before the harness is reset.
    FormYU *m_main = nullptr;

    // A main window over a book of kBook, in an edition.
    bool start(const QString &edition = u"BIG5"_s) {
        m_harness = std::make_unique<MainWindowHarness>(); // a settings folder of its own
        MainWindowHarness &m_h = *m_harness;
        MainWindowHarness::Setup setup;
        setup.edition = edition;
        if (!m_h.start(setup)) {
            qWarning("%s", qPrintable(m_h.error()));
            return false;
        }
        {
            // The same path the picker's store must report in opensOnTheGroupTab.
            ContactStore store(m_harness->home() + u"/rvwk/rvwk.db"_s, edition);
            if (store.open() != ContactStore::OpenResult::ReadWrite)
                return false;
            QHash<QString, qint64> groups;
            for (const QString &g : {u"Family"_s, u"Work"_s, u"Empty"_s})
                groups.insert(g, store.addGroup(g).vc);
            for (const Person &p : kBook) {
                Contact c;
                c.name = p.name;
                c.tel = p.tel;
                c.birthday = p.birthday;
                QList<qint64> keys;
                for (const QString &g : p.groups)
                    keys << groups.value(g);
                // Any contact that fails to be added fails the whole start.
                if (!store.addContact(c, keys).ok())
                    return false;
            }
        }
        m_main = m_h.load();
        return m_main != nullptr;
    }

    // Gives nullptr if button 07 is missing or the picker does not become visible in time. A click
    // that makes no TVBV returns the null from findChild.
    TVBV *openPicker() {
        auto *image7 = m_main->findChild<SkinButton *>(u"Image7"_s);
        if (!image7)
            return nullptr;
        QTest::mouseClick(image7, Qt::LeftButton);
        auto *picker = m_main->findChild<TVBV *>();
        if (picker && !QTest::qWaitFor([&] { return picker->isVisible(); }))
            return nullptr;
        return picker;
    }

    // The row of a group in the picker's group list, from 0.
    static int groupRow(TVBV *picker, const QString &name) {
        // Column 2 holds the group names. indexOf gives -1 for an unknown name, and callers check
        // for that.
        const QStringList names = column(picker->groupGrid()->model(), 2);
        return int(names.indexOf(name));
    }

private Q_SLOTS:
    // The hand-over flag is shared state. handOver expects 1 at close and closesOnEscapeAndLabel
    // expects 0, so each test starts from 0.
    void init() { shared().gListHandOver = 0; }
    void cleanup() {
        m_main = nullptr;
        m_harness.reset();
    }

    void opensOnTheGroupTab_data() {
        QTest::addColumn<QString>("edition");
        QTest::newRow("Traditional") << u"BIG5"_s;
        QTest::newRow("Simplified") << u"GB2"_s;
    }
    void opensOnTheGroupTab() {
        QFETCH(QString, edition);
        QVERIFY(start(edition));
        TVBV *picker = openPicker();
        QVERIFY(picker);
        QCOMPARE(picker->store().path(), m_harness->home() + u"/rvwk/rvwk.db"_s);
        // The texts of the window's own section, the group tab's image lit.
        const QStringList t = language::uvag(u"TVBV"_s, 20);
        // Checked not empty first, so the next comparison cannot pass with two empty texts.
        QVERIFY(!t[5].isEmpty());
        QCOMPARE(picker->handOverButton()->text(), t[5]);
        QCOMPARE(picker->findChild<QLabel *>(u"Label2_0"_s)->text(), t[2]);
        // Each edition's tabs carry its own captions.
        const QString suffix = edition == u"GB2" ? u"_GB"_s : QString();
        QCOMPARE(picker->skins().base(1), u"BT_01_1_D"_s + suffix);
        QCOMPARE(picker->skins().base(2), u"BT_02_0_D"_s + suffix);
        QCOMPARE(picker->skins().base(3), u"BT_03_0_D"_s + suffix);
        // All contacts, no group, then the groups by name, with their counts and no marks.
        const QAbstractItemModel *groups = picker->groupGrid()->model();
        QCOMPARE(column(groups, 2), (QStringList{text::trimBlanks(t[20]), text::trimBlanks(t[15]),
                                                 u"Empty"_s, u"Family"_s, u"Work"_s}));
        // Counts from kBook: 5 contacts in all; 2 without a group (dan and O'Hara); Empty 0;
        // Family ann and bob 2; Work bob and cat 2.
        QCOMPARE(column(groups, 3), (QStringList{u"5"_s, u"2"_s, u"0"_s, u"2"_s, u"2"_s}));
        QCOMPARE(column(groups, 1), QStringList(5, QString()));
        QCOMPARE(picker->totalText(), u"5"_s);
        // Nothing is marked yet, so there is nothing to hand over.
        QVERIFY(!picker->handOverButton()->isEnabled());
        // One picker however often the button is pressed.
        QCOMPARE(openPicker(), picker);
        QCOMPARE(m_main->findChildren<TVBV *>().size(), 1);
        QVERIFY(picker->close());
    }

    void groupMarks_data() {
        // "*" and "-" stand for rows 0 and 1, all contacts and no group. Other names are looked up
        // by groupRow.
        QTest::addColumn<QStringList>("clicks"); // group rows clicked, by name
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("one group") << QStringList{u"Family"_s} << QStringList{u"ann"_s, u"bob"_s};
        QTest::newRow("shared member once")
            << QStringList{u"Work"_s, u"Family"_s} << QStringList{u"ann"_s, u"bob"_s, u"cat"_s};
        QTest::newRow("empty group cannot be marked") << QStringList{u"Empty"_s} << QStringList{};
        // A second click on the same group clears its mark, leaving no members.
        QTest::newRow("unmarked again") << QStringList{u"Work"_s, u"Work"_s} << QStringList{};
        QTest::newRow("all contacts with a group")
            << QStringList{u"Work"_s, u"*"_s}
            << QStringList{u"ann"_s, u"bob"_s, u"cat"_s, u"dan"_s, u"O’Hara 100％"_s};
        // No group gives dan and O'Hara, and Work gives bob and cat. They are listed in the
        // store's order, not the order clicked.
        QTest::newRow("no group with a group")
            << QStringList{u"-"_s, u"Work"_s}
            << QStringList{u"bob"_s, u"cat"_s, u"dan"_s, u"O’Hara 100％"_s};
    }
    void groupMarks() {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, listed);
        QVERIFY(start());
        TVBV *picker = openPicker();
        QVERIFY(picker);
        for (const QString &g : clicks) {
            const int row = g == u"*" ? 0 : g == u"-" ? 1 : groupRow(picker, g);
            QVERIFY(row >= 0);
            clickRow(picker->groupGrid(), row);
        }
        const QAbstractItemModel *members = picker->memberGrid()->model();
        QCOMPARE(column(members, 2), listed);
        // Numbered, every one marked; the empty group's mark stays clear.
        QStringList numbers;
        // Group picks number their members from 1, unlike name searches, which leave column 0
        // empty.
        for (int i = 1; i <= listed.size(); ++i)
            numbers << QString::number(i);
        QCOMPARE(column(members, 0), numbers);
        QVERIFY(!picker->memberGrid()->isColumnHidden(0));
        QCOMPARE(column(members, 1), QStringList(listed.size(), u"V"_s));
        // Clicking Empty must not mark it, since it has no one to add.
        QCOMPARE(picker->groups().rowAt(groupRow(picker, u"Empty"_s)).marked, false);
        // Hand-over is enabled exactly when the member list has someone in it.
        QCOMPARE(picker->handOverButton()->isEnabled(), !listed.isEmpty());
        QVERIFY(picker->close());
    }

    void markButtons() {
        QVERIFY(start());
        TVBV *picker = openPicker();
        QVERIFY(picker);
        clickRow(picker->groupGrid(), 0);
        const QAbstractItemModel *members = picker->memberGrid()->model();
        // Row 1 is bob among all five, so only his mark clears.
        clickRow(picker->memberGrid(), 1);
        QCOMPARE(column(members, 1), (QStringList{u"V"_s, u""_s, u"V"_s, u"V"_s, u"V"_s}));
        // Command5 turns every mark over, Command2 clears them all and Command3 sets them all.
        // Focus goes back to the member grid afterwards.
        QTest::mouseClick(picker->findChild<QPushButton *>(u"Command5"_s), Qt::LeftButton);
        QCOMPARE(column(members, 1), (QStringList{u""_s, u"V"_s, u""_s, u""_s, u""_s}));
        QTest::mouseClick(picker->findChild<QPushButton *>(u"Command2"_s), Qt::LeftButton);
        QCOMPARE(column(members, 1), QStringList(5, QString()));
        QTest::mouseClick(picker->findChild<QPushButton *>(u"Command3"_s), Qt::LeftButton);
        QCOMPARE(column(members, 1), QStringList(5, u"V"_s));
        QCOMPARE(picker->focusWidget(), picker->memberGrid());
        QVERIFY(picker->close());
    }

    void byKeyboard() {
        // Without the mouse: Tab reaches the group list and leaves it again (the arrow keys
        // move within it), Space marks the current group as a click does, Enter unmarks a
        // contact, and Tab goes on to the buttons.
        QVERIFY(start());
        TVBV *picker = openPicker();
        QVERIFY(picker);
        // Key clicks only reach focus in an active window, so the test waits for activation first.
        picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(picker));
        QTableView *groups = picker->groupGrid();
        groups->setFocus(Qt::TabFocusReason);
        const int family = groupRow(picker, u"Family"_s);
        QVERIFY(family > 0);
        // Starts at row 0 and presses Down once per row, so reaching Family proves the arrow keys
        // move within the list.
        groups->setCurrentIndex(groups->model()->index(0, 2));
        for (int i = 0; i < family; ++i)
            QTest::keyClick(groups, Qt::Key_Down);
        QCOMPARE(groups->currentIndex().row(), family);
        QTest::keyClick(groups, Qt::Key_Space);
        QVERIFY(picker->groups().rowAt(family).marked);
        const QAbstractItemModel *members = picker->memberGrid()->model();
        QCOMPARE(column(members, 2), (QStringList{u"ann"_s, u"bob"_s}));

        // One Tab leaves the group list for the member grid, not the next row.
        QTest::keyClick(groups, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), picker->memberGrid());
        picker->memberGrid()->setCurrentIndex(members->index(0, 2));
        QTest::keyClick(picker->memberGrid(), Qt::Key_Down);
        // Return on row 1, bob, clears his mark and keeps ann's.
        QTest::keyClick(picker->memberGrid(), Qt::Key_Return);
        QCOMPARE(column(members, 1), (QStringList{u"V"_s, u""_s}));
        QTest::keyClick(picker->memberGrid(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"Command3"_s);
        // Shift+Tab from the first button comes back to the member grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), picker->memberGrid());
        QVERIFY(picker->close());
    }

    void nameSearch_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("one character")
            << u"a"_s << QStringList{u"ann"_s, u"cat"_s, u"dan"_s, u"O’Hara 100％"_s};
        // The typed ASCII quote and percent find the name stored with ’ and ％, so the typed text
        // is matched in the same stored form.
        QTest::newRow("quote") << u"'"_s << QStringList{u"O’Hara 100％"_s};
        QTest::newRow("percent") << u"%"_s << QStringList{u"O’Hara 100％"_s};
        QTest::newRow("wildcards of other dialects") << u"*_?"_s << QStringList{};
        QTest::newRow("backslash") << u"\\"_s << QStringList{};
        QTest::newRow("only blanks") << u"    "_s << QStringList{};
        QTest::newRow("10,000 characters") << QString(10000, u'n') << QStringList{};
    }
    void nameSearch() {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        QVERIFY(start());
        TVBV *picker = openPicker();
        QVERIFY(picker);
        // Image2 shows the name tab. Its skin turns to the lit image, and the group list and date
        // pickers hide.
        QTest::mouseClick(picker->findChild<SkinButton *>(u"Image2"_s), Qt::LeftButton);
        QCOMPARE(picker->skins().base(2), u"BT_02_1_D"_s);
        QVERIFY(picker->nameBox()->isVisible());
        QVERIFY(!picker->groupGrid()->isVisible());
        QVERIFY(!picker->startPicker()->isVisible());
        picker->nameBox()->setText(typed);
        QTest::keyClick(picker->nameBox(), Qt::Key_Return);
        const QAbstractItemModel *members = picker->memberGrid()->model();
        QCOMPARE(column(members, 2), listed);
        // Not numbered: column 0 stays empty, and is not shown, so it does not read as a column
        // left blank.
        QCOMPARE(column(members, 0), QStringList(listed.size(), QString()));
        // Column 0 is hidden only when there are rows to show.
        if (!listed.isEmpty())
            QVERIFY(picker->memberGrid()->isColumnHidden(0));
        QCOMPARE(picker->handOverButton()->isEnabled(), !listed.isEmpty());
        QVERIFY(picker->close());
    }

    void birthdaySearch_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("across the year end")
            << QDate(2026, 12, 20) << QDate(2027, 1, 10) << QStringList{u"ann"_s, u"bob"_s};
        // 2027 has no 29 February, so dan's birthday falls on 28 February.
        QTest::newRow("29 February on 28 February")
            << QDate(2027, 2, 28) << QDate(2027, 2, 28) << QStringList{u"dan"_s};
        QTest::newRow("pickers at their limits")
            << QDate(1900, 1, 1) << QDate(9999, 12, 31)
            << QStringList{u"ann"_s, u"bob"_s, u"cat"_s, u"dan"_s};
    }
    void birthdaySearch() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, listed);
        QVERIFY(start());
        TVBV *picker = openPicker();
        QVERIFY(picker);
        QTest::mouseClick(picker->findChild<SkinButton *>(u"Image3"_s), Qt::LeftButton);
        QVERIFY(picker->startPicker()->isVisible());
        QVERIFY(!picker->nameBox()->isVisible());
        // The end is set before the start. The range rule can move the other picker, so the next
        // two checks confirm both dates held.
        picker->endPicker()->setDate(to);
        picker->startPicker()->setDate(from);
        QCOMPARE(picker->startPicker()->date(), from);
        QCOMPARE(picker->endPicker()->date(), to);
        QTest::mouseClick(picker->searchButton(), Qt::LeftButton);
        QCOMPARE(column(picker->memberGrid()->model(), 2), listed);
        QVERIFY(picker->close());
    }

    void rangeRule() {
        QVERIFY(start());
        TVBV *picker = openPicker();
        QVERIFY(picker);
        QDateEdit *start = picker->startPicker();
        QDateEdit *end = picker->endPicker();
        // Opens on the month of today.
        const QDate today = QDate::currentDate();
        // A new picker covers the current month, from its 1st to its last day.
        QCOMPARE(start->date(), QDate(today.year(), today.month(), 1));
        QCOMPARE(end->date(), QDate(today.year(), today.month(), today.daysInMonth()));
        // A start of 5 May 2030, after the month's end, pulls the end forward to the same day. An
        // end of 2 January 2020 then pulls the start back.
        start->setDate(QDate(2030, 5, 5));
        QCOMPARE(end->date(), QDate(2030, 5, 5));
        end->setDate(QDate(2020, 1, 2));
        QCOMPARE(start->date(), QDate(2020, 1, 2));
        // At the pickers' extreme minimum and maximum, start must still stay on or before end.
        start->setDate(start->minimumDate());
        end->setDate(end->maximumDate());
        QVERIFY(start->date() <= end->date());
        end->setDate(end->minimumDate());
        QCOMPARE(start->date(), end->minimumDate());
        QVERIFY(picker->close());
    }

    void handOver_data() {
        QTest::addColumn<QString>("typed");      // typed into the list's input row first
        QTest::addColumn<QStringList>("unmark"); // contacts unmarked before the hand-over
        QTest::addColumn<QStringList>("rows");   // the recipient list afterwards
        // dan has no number and is left out. The empty input row moves below the four added
        // contacts, to row 5.
        QTest::newRow("marked contacts with a number")
            << QString() << QStringList{}
            << QStringList{u"1|V|0911000001|ann"_s, u"2|V|0911000002|bob"_s,
                           u"3|V|0911000003|cat"_s, u"4|V|0911000005|O’Hara 100％"_s, u"5|V||"_s};
        // A number typed but not entered stays as row 1. The contacts still marked, bob and cat,
        // go below it, and a new empty input row follows.
        QTest::newRow("below a typed number")
            << u"0933"_s << QStringList{u"ann"_s, u"O’Hara 100％"_s}
            << QStringList{u"1|V|0933|"_s, u"2|V|0911000002|bob"_s, u"3|V|0911000003|cat"_s,
                           u"4|V||"_s};
        // The contact with the same number is still added, not merged with the typed row.
        QTest::newRow("a number already in the list is added again")
            << u"0911000002"_s << QStringList{u"ann"_s, u"cat"_s, u"O’Hara 100％"_s}
            << QStringList{u"1|V|0911000002|"_s, u"2|V|0911000002|bob"_s, u"3|V||"_s};
        // With no marks, the list keeps only its empty input row.
        QTest::newRow("none marked: the input row only")
            << QString() << QStringList{u"ann"_s, u"bob"_s, u"cat"_s, u"dan"_s, u"O’Hara 100％"_s}
            << QStringList{u"1|V||"_s};
    }
    void handOver() {
        QFETCH(QString, typed);
        QFETCH(QStringList, unmark);
        QFETCH(QStringList, rows);
        QVERIFY(start());
        RecipientModel *list = m_main->recipients();
        if (!typed.isEmpty()) {
            // Typed into the input row and left there without Enter.
            QTest::keyClicks(m_main->grid()->editor(), typed);
            QCOMPARE(list->text(0, RecipientModel::ColNumber), typed);
        }
        TVBV *picker = openPicker();
        QVERIFY(picker);
        // Row 0 lists all five contacts, in the order column 2 gives.
        clickRow(picker->groupGrid(), 0); // all contacts, dan without a number among them
        const QStringList listed = column(picker->memberGrid()->model(), 2);
        // Row indexes come from the list read before any click, and a click on a marked contact
        // clears its mark.
        for (const QString &name : unmark)
            clickRow(picker->memberGrid(), int(listed.indexOf(name)));
        // QPointer turns null once the picker is deleted, which shows it was destroyed after
        // closing, not merely hidden.
        QPointer<TVBV> guard(picker);
        FlagAtClose flag;
        picker->installEventFilter(&flag);
        QTest::mouseClick(picker->handOverButton(), Qt::LeftButton);
        QTRY_VERIFY(!guard); // closed and gone
        QCOMPARE(recipientRows(list), rows);
        // The flag was 1 at close, so the picker raised it before going.
        QCOMPARE(flag.seen, 1);
        // The picker writes texts only; the main window recounts when it is active again (here
        // at once, as the picker closed) and clears the flag.
        if (shared().gListHandOver == 1)
            m_main->activateWindow();
        QTRY_COMPARE(shared().gListHandOver, 0);
        for (int r = 0; r <= list->lastRow(); ++r)
            QCOMPARE(list->markColour(r), RecipientModel::MarkColour::Green);
        // The grid's count matches every row listed, the trailing input row included.
        QCOMPARE(m_main->grid()->recipientCount(), int(rows.size()));
    }

    void closesOnEscapeAndLabel() {
        QVERIFY(start());
        // Escape in the name box, a date picker, either grid; then the close label, clicked and
        // reached by Tab and pressed with Space.
        for (int way = 0; way < 6; ++way) {
            // A new picker for each way, since the way before deleted the last one.
            TVBV *picker = openPicker();
            QVERIFY(picker);
            QPointer<TVBV> guard(picker);
            if (way == 0) {
                QTest::mouseClick(picker->findChild<SkinButton *>(u"Image2"_s), Qt::LeftButton);
                QTest::keyClick(picker->nameBox(), Qt::Key_Escape);
            } else if (way == 1) {
                QTest::mouseClick(picker->findChild<SkinButton *>(u"Image3"_s), Qt::LeftButton);
                QTest::keyClick(picker->startPicker(), Qt::Key_Escape);
            } else if (way == 2) {
                QTest::keyClick(picker->groupGrid(), Qt::Key_Escape);
            } else if (way == 3) {
                QTest::keyClick(picker->memberGrid(), Qt::Key_Escape);
            } else if (way == 4) {
                QLabel *close = picker->findChild<QLabel *>(u"Label1"_s);
                QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
            } else {
                QLabel *mark = picker->findChild<QLabel *>(u"Label1"_s);
                picker->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(picker));
                picker->groupGrid()->setFocus();
                // At most 60 Tabs, so a close label that never takes focus ends the loop and fails
                // the next check, instead of looping forever.
                for (int i = 0; i < 60 && QApplication::focusWidget() != mark; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), mark);
                QTest::keyClick(mark, Qt::Key_Space);
            }
            // The way number is shown if that picker is not deleted in time.
            QTRY_VERIFY2(!guard, qPrintable(QString::number(way)));
            // Closing without a hand-over must leave the flag at 0.
            QCOMPARE(shared().gListHandOver, 0);
        }
    }
};

QTEST_MAIN(PickerWindowTest)
#include "PickerWindowTest.moc"
