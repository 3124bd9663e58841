/*
 * Drives the address-book window BVYX with real mouse and keyboard events against a temporary
 * SQLite contact book, then checks its grids, frames, message boxes and the stored data. Before
 * each test, init() wipes the book directory and seeds two groups and three contacts through
 * ContactStore. The test then calls open() and finds controls by object name through child<T>(),
 * which ends the whole run if a name is missing. Results are read back from the grid models with
 * cell, column and colour, and where storage matters, by reopening the book with a second
 * ContactStore. cleanup() deletes the window after every test, and BoxPresser collects message-box
 * texts so they can be compared with m_text entries from the real language file.
 */
#include "BVYX.h"
#include "BoxPresser.h"
#include "ContactStore.h"
#include "DatePicker.h"
#include "LanguageFile.h"
#include "Registry.h"
#include "SharedValues.h"
#include "Unwritable.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using contacts::Contact;

namespace {

// Only name and telephone are set; every other Contact field keeps its default, so seeded contacts
// have no birthday.
Contact person(const QString &name, const QString &tel) {
    Contact c;
    c.name = name;
    c.tel = tel;
    return c;
}

// Reads the display text of one model cell; an out-of-range row or column gives an invalid index,
// whose data converts to an empty string.
QString cell(QTableView *view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

// Where the model sets no background, value<QColor>() yields an invalid QColor, which the tests
// read as "not painted". Column 1 is the default because column 0 holds row numbers, which are
// never painted.
QColor colour(QTableView *view, int row, int column = 1) {
    return view->model()->index(row, column).data(Qt::BackgroundRole).value<QColor>();
}

// Walks every model row from top to bottom, so comparisons check the order of a list as well as
// its content.
QStringList column(QTableView *view, int c) {
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << cell(view, r, c);
    return out;
}

} // namespace

class AddressBookWindowTest : public QObject {
    Q_OBJECT

private:
    // Home directory for the whole run; the book lives in its rvwk subdirectory, and the directory
    // is removed when the test object is destroyed.
    QTemporaryDir m_home;
    // A QPointer reads as null once the window has been deleted, so the delete in cleanup() and
    // the checks on m_window stay valid after a test has already deleted it.
    QPointer<BVYX> m_window;
    QStringList m_text; // BVYX texts of the real language file
    // Ids of the seeded groups, set again in every init() because the book is recreated for each
    // test.
    qint64 m_family = 0;
    qint64 m_work = 0;

    QString dbPath() const { return m_home.filePath(u"rvwk/rvwk.db"_s); }

    // qFatal stops the run at once with the missing name, instead of handing back a null pointer
    // that would crash a later line with no hint.
    template <typename T> T *child(const QString &name) {
        T *w = m_window->findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QTableView *grid(const QString &name) { return child<QTableView>(name); }
    QPushButton *button(const QString &name) { return child<QPushButton>(name); }
    QLineEdit *box(const QString &name) { return child<QLineEdit>(name); }
    QWidget *frame(const QString &name) { return child<QWidget>(name); }

    // The window has no parent and uses the fixed book path. Waiting for activation matters
    // because several tests rely on keyboard focus, and one test relies on the window reacting to
    // losing activation.
    void open() {
        m_window = new BVYX(nullptr, dbPath());
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    // A real click in the middle of a cell.
    void clickRow(const QString &gridName, int row, int col = 1) {
        // scrollTo comes first because visualRect of a row outside the viewport lies outside it,
        // and the click would miss the row.
        QTableView *view = grid(gridName);
        const QModelIndex index = view->model()->index(row, col);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    void press(const QString &name) {
        QPushButton *b = button(name);
        // Fails with the button's name rather than sending a click that a disabled or hidden
        // button would silently ignore.
        QVERIFY2(b->isEnabled() && b->isVisible(), qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Returns the first matching row, or -1 when no row in that column holds the text.
    int rowOf(const QString &gridName, int col, const QString &text) {
        return int(column(grid(gridName), col).indexOf(text));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // Points the program's home at the temporary directory; showForKeepsOneWindow checks that
        // the window's store then resolves to dbPath().
        qputenv("VOKA_HOME", m_home.path().toUtf8());
        SharedValues &g = shared();
        // Shared settings have to be in place before any window is built; the ini file is read
        // from the program directory supplied at build time.
        g.gEdition = u"BIG5"_s;
        g.gLocaleId = 1028;
        g.gIniPath = QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka_font_1028.INI"_s;
        // Loads 44 texts of the BVYX section. Checking that entry 40 is non-empty makes the run
        // fail at the start if the language file did not load, rather than in every message
        // comparison.
        m_text = language::uvag(u"BVYX"_s, 44);
        QVERIFY(!m_text[40].isEmpty());
    }

    // Groups Family (Amy, Bob) and Work (Bob); Carl in no group.
    void init() {
        // Removing the whole directory means each test sees only the seeded rows and none of the
        // previous test's changes.
        QDir(m_home.filePath(u"rvwk"_s)).removeRecursively();
        ContactStore store(dbPath());
        QCOMPARE(store.open(), ContactStore::OpenResult::ReadWrite);
        m_family = store.addGroup(u"Family"_s).vc;
        m_work = store.addGroup(u"Work"_s).vc;
        store.addContact(person(u"Amy"_s, u"0911"_s), {m_family});
        // The lower-case name shows that the lists sort without regard to case: bob falls between
        // Amy and Carl.
        store.addContact(person(u"bob"_s, u"0922"_s), {m_family, m_work});
        store.addContact(person(u"Carl"_s, u"0933"_s), {});
    }

    // Runs after every test, including failed ones, so a failing test cannot leave a window open
    // for the next.
    void cleanup() { delete m_window; }

    void opensWithGroupListAndCounts() {
        open();
        QTableView *g1 = grid(u"Grid1"_s);
        // Grid1 lists the two pseudo-groups first, titled by texts 30 and 31, and then the real
        // groups by name.
        QCOMPARE(column(g1, 1), (QStringList{m_text[30], m_text[31], u"Family"_s, u"Work"_s}));
        // Counts come from memberships: 3 contacts in all, 1 in no group (Carl), 2 in Family (Amy,
        // bob) and 1 in Work (bob), so bob is counted in both groups.
        QCOMPARE(column(g1, 2), (QStringList{u"3"_s, u"1"_s, u"2"_s, u"1"_s}));
        // Column 3 holds each row's group id; 0 and -1 mark the two pseudo-groups, and real groups
        // show their stored ids.
        QCOMPARE(column(g1, 3), (QStringList{u"0"_s, u"-1"_s, QString::number(m_family),
                                             QString::number(m_work)}));
        QCOMPARE(child<QLabel>(u"Label4"_s)->text(), u"3"_s);
        // No group row has been clicked yet, so the contact list starts empty and neither the edit
        // button nor the delete button has anything to act on.
        QCOMPARE(grid(u"Grid2"_s)->model()->rowCount(), 0);
        QVERIFY(!button(u"Command1"_s)->isEnabled());
        QVERIFY(!button(u"Command8"_s)->isEnabled());
        QCOMPARE(button(u"Command9"_s)->text(), m_text[1]);
    }

    // Another program changes the book while the window is open: the counts and the total
    // follow without the window being opened again.
    void countsFollowAnotherProgramsChanges() {
        open();
        {
            // The scope closes this second store before the window is polled, so every change is
            // written by then.
            ContactStore other(dbPath());
            QCOMPARE(other.open(), ContactStore::OpenResult::ReadWrite);
            QVERIFY(other.addContact(person(u"Dora"_s, u"0944"_s), {m_work}).ok());
            QVERIFY(other.addContact(person(u"Eve"_s, u"0955"_s), {}).ok());
            // value(0) gives a default Contact if nothing matches, which would make the delete
            // fail and the next check catch it.
            QVERIFY(other.deleteContact(other.findContacts(u"Amy"_s, u"0911"_s).value(0).vc).ok());
        }
        // QTRY_COMPARE keeps polling until the window picks up the change. Expected counts: all
        // 3+2-1=4; none is Carl and Eve, so 2; Family keeps only bob, so 1; Work has bob and Dora,
        // so 2.
        QTRY_COMPARE(column(grid(u"Grid1"_s), 2), (QStringList{u"4"_s, u"2"_s, u"1"_s, u"2"_s}));
        QCOMPARE(child<QLabel>(u"Label4"_s)->text(), u"4"_s);
    }

    void groupRowsListTheirContacts_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("listed");
        // Each row index of Grid1 is paired with the names Grid2 must list after that row is
        // clicked.
        QTest::newRow("all contacts") << 0 << QStringList{u"Amy"_s, u"bob"_s, u"Carl"_s};
        QTest::newRow("in no group") << 1 << QStringList{u"Carl"_s};
        QTest::newRow("Family") << 2 << QStringList{u"Amy"_s, u"bob"_s};
        QTest::newRow("Work") << 3 << QStringList{u"bob"_s};
    }
    void groupRowsListTheirContacts() {
        QFETCH(int, row);
        QFETCH(QStringList, listed);
        open();
        clickRow(u"Grid1"_s, row);
        QCOMPARE(column(grid(u"Grid2"_s), 1), listed);
        // The pseudo-groups can be neither edited nor deleted.
        QCOMPARE(button(u"Command1"_s)->isEnabled(), row >= 2);
        // Rows 0 and 1 are the pseudo-groups, so both buttons are enabled only from row 2 onwards.
        QCOMPARE(button(u"Command8"_s)->isEnabled(), row >= 2);
    }

    // Even a forced press of the edit and delete buttons on a pseudo-group changes nothing.
    void pseudoGroupsAreNeverEditedOrDeleted() {
        open();
        // The answer is Yes, so any confirmation would go through; the empty text list at the end
        // proves that no confirmation was asked at all.
        BoxPresser boxes(QMessageBox::Yes);
        for (int row : {0, 1}) {
            clickRow(u"Grid1"_s, row);
            // Calls click() through the meta-object instead of a mouse event, so the test does not
            // depend on the buttons being usable.
            QMetaObject::invokeMethod(button(u"Command8"_s), &QPushButton::click);
            QMetaObject::invokeMethod(button(u"Command1"_s), &QPushButton::click);
            QVERIFY(!frame(u"Frame1"_s)->isVisible());
        }
        QVERIFY(boxes.texts().isEmpty());
        // All four group rows are still listed after both pseudo-groups were tried.
        QCOMPARE(grid(u"Grid1"_s)->model()->rowCount(), 4);
    }

    void newContactStartsInViewedGroup() {
        open();
        clickRow(u"Grid1"_s, 2); // Family
        press(u"Command9"_s);
        QVERIFY(frame(u"Frame2"_s)->isVisible());
        QTableView *choice = grid(u"Grid3_1"_s);
        // The group choice lists only real groups. Column 1 carries the "V" mark, preset from the
        // group being viewed: Family is marked and Work is not.
        QCOMPARE(column(choice, 2), (QStringList{u"Family"_s, u"Work"_s}));
        QCOMPARE(column(choice, 1), (QStringList{u"V"_s, u""_s}));
        // The birthday starts unticked, so the picker's value is an invalid QDate.
        QVERIFY(!child<DatePicker>(u"DTPicker1"_s)->value().isValid());
        QTest::keyClicks(box(u"Text1"_s), u"Dora"_s);
        QTest::keyClicks(box(u"Text2"_s), u"0944"_s);
        press(u"Command4"_s);
        QVERIFY(!frame(u"Frame2"_s)->isVisible());
        // Dora sorts after bob in Family, whose count goes from 2 to 3, while the total goes from
        // 3 to 4.
        QCOMPARE(column(grid(u"Grid2"_s), 1), (QStringList{u"Amy"_s, u"bob"_s, u"Dora"_s}));
        QCOMPARE(cell(grid(u"Grid1"_s), 2, 2), u"3"_s);
        QCOMPARE(child<QLabel>(u"Label4"_s)->text(), u"4"_s);
        // The viewed group stays selected after the save.
        QCOMPARE(colour(grid(u"Grid1"_s), 2), grid::kSelected);
        ContactStore store(dbPath());
        store.open();
        const Contact dora = store.findContacts(u"Dora"_s, u"0944"_s).value(0);
        QVERIFY(!dora.birthday.isValid()); // the box was left unticked
        QCOMPARE(store.groupsOf(dora.vc), QList<qint64>{m_family});
    }

    void unmarkingAllGroupsLeavesContactInNone() {
        open();
        clickRow(u"Grid1"_s, 2);
        press(u"Command9"_s);
        // Clicking a row of the choice toggles its mark, so one click on the preset Family mark
        // clears it.
        clickRow(u"Grid3_1"_s, 0); // unmark Family
        QCOMPARE(cell(grid(u"Grid3_1"_s), 0, 1), u""_s);
        QTest::keyClicks(box(u"Text1"_s), u"Eve"_s);
        auto *picker = child<DatePicker>(u"DTPicker1"_s);
        // The box is ticked before the date is set, because an unticked picker yields an invalid
        // value.
        picker->checkBox()->click();
        // A valid leap day; it is shown further down in yyyy/MM/dd form.
        picker->setValue(QDate(2000, 2, 29));
        press(u"Command4"_s);
        // Row 1 is the pseudo-group for contacts in no group, which now holds Carl and Eve.
        clickRow(u"Grid1"_s, 1);
        QCOMPARE(column(grid(u"Grid2"_s), 1), (QStringList{u"Carl"_s, u"Eve"_s}));
        QCOMPARE(cell(grid(u"Grid2"_s), 1, 3), u"2000/02/29"_s);

        // Editing a member and unmarking its groups leaves it in none as well.
        clickRow(u"Grid1"_s, 3); // Work: bob
        clickRow(u"Grid2"_s, 0);
        press(u"Command8"_s);
        QCOMPARE(box(u"Text1"_s)->text(), u"bob"_s);
        // bob is in both groups, so both rows carry the mark when his edit form opens.
        QCOMPARE(column(grid(u"Grid3_1"_s), 1), (QStringList{u"V"_s, u"V"_s}));
        clickRow(u"Grid3_1"_s, 0);
        clickRow(u"Grid3_1"_s, 1);
        press(u"Command4"_s);
        // Work is now empty and no longer listed. Counts: all 4 (Amy, bob, Carl, Eve); none 3
        // (Carl, Eve, bob); Family 1 (Amy); Work 0.
        QCOMPARE(grid(u"Grid2"_s)->model()->rowCount(), 0);
        QCOMPARE(column(grid(u"Grid1"_s), 2), (QStringList{u"4"_s, u"3"_s, u"1"_s, u"0"_s}));
    }

    void typingRules() {
        open();
        press(u"Command9"_s);
        // The number box keeps digits and '+', and drops every other key: from "09a1+2-x" the a, -
        // and x are lost, which leaves "091+2".
        QTest::keyClicks(box(u"Text2"_s), u"09a1+2-x"_s);
        QCOMPARE(box(u"Text2"_s)->text(), u"091+2"_s);
        QTest::keyClicks(box(u"Text1"_s), u"O'Neil"_s);
        QVERIFY(!box(u"Text1"_s)->text().contains(u'\''));
        // Enter moves through the form; the birthday picker is one stop.
        auto *picker = child<DatePicker>(u"DTPicker1"_s);
        // The expected Return order runs Text1, Text2, the birthday tick box, Text4, Text5 and
        // Text3; while the box is unticked, the date edit is not a stop.
        const QList<QWidget *> order = {box(u"Text1"_s), box(u"Text2"_s), picker->checkBox(),
                                        box(u"Text4"_s), box(u"Text5"_s), box(u"Text3"_s)};
        order.first()->setFocus();
        for (qsizetype i = 0; i + 1 < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), order[i + 1]);
        }
        // Ticked, Enter in the date itself moves on as well.
        picker->checkBox()->click();
        picker->dateEdit()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box(u"Text4"_s));
    }

    void refusedContactsGetTheirMessage_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<bool>("pasted"); // the name put in as a paste is, past the typing filter
        QTest::addColumn<int>("key");
        // A name of spaces only counts as empty, which gives text 39.
        QTest::newRow("empty name") << u"   "_s << u"1"_s << false << 39;
        // "AMY" with Amy's number is refused as a duplicate, so the comparison ignores case.
        QTest::newRow("same name and number") << u"AMY"_s << u"0911"_s << false << 40;
        // The book holds "O’Hara" (typed with the typographic apostrophe, as voka-cli takes it).
        QTest::newRow("same name, its apostrophe typed")
            << u"O'Hara"_s << u"0912345678"_s << false << 40;
        // Both forms must be judged the same as the stored name: typed, where the filter drops the
        // apostrophe, and pasted, where it stays as an ASCII apostrophe.
        QTest::newRow("same name, its apostrophe pasted")
            << u"O'Hara"_s << u"0912345678"_s << true << 40;
    }
    void refusedContactsGetTheirMessage() {
        QFETCH(QString, name);
        QFETCH(QString, tel);
        QFETCH(bool, pasted);
        QFETCH(int, key);
        {
            ContactStore store(dbPath());
            QCOMPARE(store.open(), ContactStore::OpenResult::ReadWrite);
            // This extra contact brings the total to 4; the final check proves that the refused
            // save added nothing.
            QVERIFY(store.addContact(person(u"O’Hara"_s, u"0912345678"_s), {}).ok());
        }
        open();
        press(u"Command9"_s);
        // insert() puts the whole string in at once, as a paste does, instead of sending one key
        // event per character.
        if (pasted)
            box(u"Text1"_s)->insert(name);
        else
            QTest::keyClicks(box(u"Text1"_s), name);
        QTest::keyClicks(box(u"Text2"_s), tel);
        // Created after the typing, so only the message caused by the save is recorded.
        BoxPresser boxes;
        press(u"Command4"_s);
        // Exactly one message, and it is the text chosen for this row.
        QCOMPARE(boxes.texts(), QStringList{m_text[key]});
        QVERIFY(frame(u"Frame2"_s)->isVisible()); // what was typed stays
        // The keyboard is back in the window, so typing goes on where it was.
        QTRY_COMPARE(QApplication::activeWindow(), m_window.data());
        QVERIFY(QApplication::focusWidget());
        QVERIFY(m_window->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(child<QLabel>(u"Label4"_s)->text(), u"4"_s);
    }

    void groupEditingMovesContactsAndSaves() {
        open();
        // Row 3 is Work, whose only member is bob.
        clickRow(u"Grid1"_s, 3); // Work: bob
        press(u"Command8"_s);
        QVERIFY(frame(u"Frame1"_s)->isVisible());
        QCOMPARE(box(u"Text7"_s)->text(), u"Work"_s);
        // In the group editor, Grid2_1 lists contacts outside the group and Grid2_2 lists its
        // members.
        QCOMPARE(column(grid(u"Grid2_1"_s), 1), (QStringList{u"Amy"_s, u"Carl"_s}));
        QCOMPARE(column(grid(u"Grid2_2"_s), 1), QStringList{u"bob"_s});
        // Moving a contact in stays disabled until an outside contact is chosen.
        QVERIFY(!button(u"Command6"_s)->isEnabled());

        clickRow(u"Grid2_1"_s, 1); // Carl
        QCOMPARE(colour(grid(u"Grid2_1"_s), 1), grid::kSelected);
        // Moving a contact out is disabled while the choice is in the outside list.
        QVERIFY(!button(u"Command7"_s)->isEnabled());
        press(u"Command6"_s);
        // After the move, no outside contact is chosen, so moving in is disabled again.
        QVERIFY(!button(u"Command6"_s)->isEnabled());
        QCOMPARE(column(grid(u"Grid2_1"_s), 1), QStringList{u"Amy"_s});
        QCOMPARE(column(grid(u"Grid2_2"_s), 1), (QStringList{u"bob"_s, u"Carl"_s}));
        // Column 0 numbers the members from 1 again after each move.
        QCOMPARE(column(grid(u"Grid2_2"_s), 0), (QStringList{u"1"_s, u"2"_s}));

        clickRow(u"Grid2_2"_s, 0); // bob
        press(u"Command7"_s);
        QCOMPARE(column(grid(u"Grid2_1"_s), 1), (QStringList{u"Amy"_s, u"bob"_s}));

        // setText skips the key filter; the rename is stored only when Command2 saves.
        box(u"Text7"_s)->setText(u"Office"_s);
        press(u"Command2"_s);
        QVERIFY(!frame(u"Frame1"_s)->isVisible());
        // Work is renamed Office and now holds Carl alone. Counts: all 3, none 0 (Carl has joined
        // Office), Family 2, Office 1.
        QCOMPARE(column(grid(u"Grid2"_s), 1), QStringList{u"Carl"_s});
        QCOMPARE(column(grid(u"Grid1"_s), 1).mid(2), (QStringList{u"Family"_s, u"Office"_s}));
        QCOMPARE(column(grid(u"Grid1"_s), 2), (QStringList{u"3"_s, u"0"_s, u"2"_s, u"1"_s}));
        // Office keeps Work's place at row 3, after Family, and stays selected.
        QCOMPARE(colour(grid(u"Grid1"_s), 3), grid::kSelected);
    }

    void groupEditingCancelStoresNothing() {
        open();
        clickRow(u"Grid1"_s, 2);
        press(u"Command8"_s);
        clickRow(u"Grid2_2"_s, 0);
        press(u"Command7"_s);
        // Command3 cancels, so the removal of Family's first member is never stored and the count
        // stays at 2.
        press(u"Command3"_s);
        QCOMPARE(cell(grid(u"Grid1"_s), 2, 2), u"2"_s);
    }

    void groupNameRules_data() {
        QTest::addColumn<bool>("newGroup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("left"); // what the name box holds afterwards
        // A new name of one space gives text 36 and stays in the box. An existing name, matched
        // without regard to case, gives 37 and empties the box. A refused rename gives 36 or 38
        // and puts back "Work".
        QTest::newRow("new: empty") << true << u" "_s << 36 << u" "_s;
        QTest::newRow("new: exists") << true << u"FAMILY"_s << 37 << u""_s;
        QTest::newRow("edit: empty") << false << u""_s << 36 << u"Work"_s;
        QTest::newRow("edit: taken") << false << u"family"_s << 38 << u"Work"_s;
    }
    void groupNameRules() {
        QFETCH(bool, newGroup);
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(QString, left);
        open();
        BoxPresser boxes;
        QString boxName;
        if (newGroup) {
            press(u"Command10"_s);
            boxName = u"Text6"_s;
            QTest::keyClicks(box(boxName), name);
            press(u"Command11"_s);
        } else {
            clickRow(u"Grid1"_s, 3);
            press(u"Command8"_s);
            boxName = u"Text7"_s;
            box(boxName)->setText(name);
            press(u"Command2"_s);
        }
        QCOMPARE(boxes.texts(), QStringList{m_text[key]});
        QCOMPARE(box(boxName)->text(), left);
        // Each refusal leaves all four group rows in place: nothing was added or renamed.
        QCOMPARE(grid(u"Grid1"_s)->model()->rowCount(), 4);
    }

    void newGroupIsListed() {
        open();
        // Work is selected beforehand, and the checks below show that the selection still moves to
        // all contacts after the new group is added.
        clickRow(u"Grid1"_s, 3);
        press(u"Command10"_s);
        QVERIFY(frame(u"Frame3"_s)->isVisible());
        QTest::keyClicks(box(u"Text6"_s), u"Club"_s);
        press(u"Command11"_s);
        QVERIFY(!frame(u"Frame3"_s)->isVisible());
        // Club sorts before Family and Work among the real groups.
        QCOMPARE(column(grid(u"Grid1"_s), 1).mid(2),
                 (QStringList{u"Club"_s, u"Family"_s, u"Work"_s}));
        QCOMPARE(column(grid(u"Grid2"_s), 1), (QStringList{u"Amy"_s, u"bob"_s, u"Carl"_s}));
        // After adding a group, the selection is the all-contacts row.
        QCOMPARE(colour(grid(u"Grid1"_s), 0), grid::kSelected);
        // The shown choice is all contacts: a new contact starts in no group.
        press(u"Command9"_s);
        // Three real groups, none marked, because all contacts is the group being viewed.
        QCOMPARE(column(grid(u"Grid3_1"_s), 1), (QStringList{u""_s, u""_s, u""_s}));
    }

    void selectionColoursFollowLastClickedList() {
        open();
        clickRow(u"Grid1"_s, 2);
        QTableView *g1 = grid(u"Grid1"_s);
        QTableView *g2 = grid(u"Grid2"_s);
        QCOMPARE(colour(g1, 2), grid::kSelected);
        QCOMPARE(colour(g1, 0), grid::kStripe); // odd data rows are green
        QVERIFY(!colour(g1, 1).isValid());      // even ones the window colour
        QVERIFY(!colour(g1, 2, 0).isValid());   // the number column is never painted
        QCOMPARE(colour(g2, 1), QColor());      // no contact chosen yet

        // Clicking a contact makes Grid2 the last-clicked list; Grid1 then paints its chosen row
        // with kOtherSelected instead of kSelected.
        clickRow(u"Grid2"_s, 1);
        QCOMPARE(colour(g2, 1), grid::kSelected);
        QCOMPARE(colour(g2, 0), grid::kStripe);
        QCOMPARE(colour(g1, 2), grid::kOtherSelected);
        // With a contact chosen in a real group, Command1 is enabled and acts on that contact, as
        // deleteContactAsksFirst shows.
        QVERIFY(button(u"Command1"_s)->isEnabled());

        clickRow(u"Grid1"_s, 0);
        QCOMPARE(colour(g1, 0), grid::kSelected);
        QCOMPARE(colour(g1, 2), grid::kStripe);
        // Choosing a group again clears the contact choice, so Grid2's row loses its colour.
        QCOMPARE(colour(g2, 1), QColor());
    }

    void deleteContactAsksFirst() {
        open();
        clickRow(u"Grid1"_s, 2); // Family: Amy, bob
        clickRow(u"Grid2"_s, 1); // bob
        // The first answer is No, so the contact must still be listed afterwards.
        BoxPresser boxes(QMessageBox::No);
        press(u"Command1"_s);
        // Text 32 is the question asked before a contact is deleted.
        QCOMPARE(boxes.texts(), QStringList{m_text[32]});
        QCOMPARE(column(grid(u"Grid2"_s), 1), (QStringList{u"Amy"_s, u"bob"_s}));
        boxes.setButton(QMessageBox::Yes);
        press(u"Command1"_s);
        QCOMPARE(column(grid(u"Grid2"_s), 1), QStringList{u"Amy"_s});
        // bob is gone from every group. Counts: all 2, none 1 (Carl), Family 1 (Amy), Work 0; the
        // total label reads 2.
        QCOMPARE(column(grid(u"Grid1"_s), 2), (QStringList{u"2"_s, u"1"_s, u"1"_s, u"0"_s}));
        QCOMPARE(child<QLabel>(u"Label4"_s)->text(), u"2"_s);
        // The group row is the selection again, and a real group's buttons act on it.
        QCOMPARE(colour(grid(u"Grid1"_s), 2), grid::kSelected);
        QVERIFY(button(u"Command1"_s)->isEnabled());
    }

    void deleteGroupAsksFirst() {
        open();
        clickRow(u"Grid1"_s, 2); // Family
        BoxPresser boxes(QMessageBox::Yes);
        press(u"Command1"_s);
        // Text 34 is the question asked before a group is deleted.
        QCOMPARE(boxes.texts(), QStringList{m_text[34]});
        QCOMPARE(column(grid(u"Grid1"_s), 1).mid(2), QStringList{u"Work"_s});
        // Amy was only in Family: now in no group, counted and listed so.
        QCOMPARE(column(grid(u"Grid1"_s), 2), (QStringList{u"3"_s, u"2"_s, u"1"_s}));
        QCOMPARE(column(grid(u"Grid2"_s), 1), (QStringList{u"Amy"_s, u"bob"_s, u"Carl"_s}));
        // With its group deleted, the selection falls back to the all-contacts row, which lists
        // everyone.
        QCOMPARE(colour(grid(u"Grid1"_s), 0), grid::kSelected);
        clickRow(u"Grid1"_s, 1);
        QCOMPARE(column(grid(u"Grid2"_s), 1), (QStringList{u"Amy"_s, u"Carl"_s}));
    }

    void closes_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape in the window") << u"window"_s;
        QTest::newRow("Escape in Grid2") << u"Grid2"_s;
        QTest::newRow("Escape in Text1") << u"Text1"_s;
        QTest::newRow("Escape in Text2") << u"Text2"_s;
        QTest::newRow("close label") << u"Label1"_s;
        QTest::newRow("close label by the keyboard") << u"Tab"_s;
        QTest::newRow("another window active") << u"deactivate"_s;
    }
    void closes() {
        QFETCH(QString, how);
        open();
        // A second guard on the same window; it reads null if the window is deleted in reaction to
        // closing.
        QPointer<BVYX> window = m_window;
        if (how == u"window") {
            QTest::keyClick(m_window, Qt::Key_Escape);
        } else if (how == u"Grid2") {
            // A group is clicked first so Grid2 holds rows; Escape there still closes the window.
            clickRow(u"Grid1"_s, 0);
            grid(u"Grid2"_s)->setFocus();
            QTest::keyClick(grid(u"Grid2"_s), Qt::Key_Escape);
        } else if (how.startsWith(u"Text")) {
            press(u"Command9"_s);
            // Escape in the contact form's boxes closes the whole window, not just the frame.
            QTest::keyClick(box(how), Qt::Key_Escape);
        } else if (how == u"Label1") {
            QTest::mouseClick(child<QLabel>(u"Label1"_s), Qt::LeftButton);
        } else if (how == u"Tab") {
            QLabel *mark = child<QLabel>(u"Label1"_s);
            grid(u"Grid1"_s)->setFocus();
            // The walk stops after 60 Tab presses, so a focus cycle that never reaches the label
            // ends in a failed comparison instead of a hang.
            for (int i = 0; i < 60 && QApplication::focusWidget() != mark; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), mark);
            QTest::keyClick(mark, Qt::Key_Space);
        } else {
            // A separate top-level window taking activation is what closes BVYX in this row; the
            // outcome is checked after the block.
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        }
        // Either outcome counts: the window was deleted or it is hidden.
        QTRY_VERIFY(!window || !window->isVisible());
    }

    // A message box of the window does not count as leaving it.
    void messageBoxKeepsWindowOpen() {
        open();
        press(u"Command9"_s);
        BoxPresser boxes;
        // The save is refused, because the name is empty, and the message box it raises must not
        // count as leaving the window.
        press(u"Command4"_s);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(m_window && m_window->isVisible());
    }

    // The birthday's calendar opens over the window without closing it, and Escape there closes
    // only the calendar.
    void calendarPopupKeepsWindowOpen() {
        open();
        press(u"Command9"_s);
        auto *picker = child<DatePicker>(u"DTPicker1"_s);
        picker->checkBox()->click();
        QDateEdit *edit = picker->dateEdit();
        // The drop-down arrow sits at the right end of the box.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 8, edit->height() / 2));
        // The popup can appear after further event processing, hence QTRY.
        QTRY_VERIFY(QApplication::activePopupWidget());
        QVERIFY(m_window && m_window->isVisible());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // The short wait gives any close triggered late by the popup closing a chance to happen
        // before the check.
        QTest::qWait(50);
        QVERIFY(m_window && m_window->isVisible());
    }

    void unreadableBookIsReportedAndKept() {
        // The book is replaced by a plain text file that SQLite cannot read as a database.
        QFile::remove(dbPath());
        {
            QFile f(dbPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Amy,0911\nthis is not a database\n");
        }
        // The hash taken before opening lets the end of the test prove that the window left the
        // file byte for byte unchanged.
        const QByteArray before = QCryptographicHash::hash(
            [&] {
                QFile f(dbPath());
                f.open(QIODevice::ReadOnly);
                return f.readAll();
            }(),
            QCryptographicHash::Sha256);
        QWidget parent;
        parent.show();
        BoxPresser boxes;
        // showFor returns no window for an unreadable book; it reports once, and the message names
        // the book's path.
        QCOMPARE(BVYX::showFor(&parent), nullptr);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.last().contains(dbPath()));
        // No window is left behind as a child of the parent.
        QVERIFY(!parent.findChild<BVYX *>());
        QFile f(dbPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
    }

    // An older book's name over the box's limit (the book keeps no such name today).
    void longNameShownAndSavedWhole() {
        // 10000 characters, more than the name box's own limit, which the last check shows to be
        // below 10000.
        const QString longName(10000, u'名');
        {
            // A separate named connection writes the row directly, so the name passes no check of
            // the window or the store; FYF links the new row to Work.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"older"_s);
            db.setDatabaseName(dbPath());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"INSERT INTO DC (NAME, TEL, GB, [ADD], email, PS, NAMEKEY, NAMEFOLD)"
                           " VALUES ('%1', '', NULL, '', '', '', x'00', '%1')"_s.arg(longName)));
            QVERIFY(q.exec(u"INSERT INTO FYF (FYVC, DCVC) VALUES (%1, %2)"_s.arg(m_work).arg(
                q.lastInsertId().toLongLong())));
        }
        // Called after the block ends, so no QSqlDatabase object still uses the connection when it
        // is removed.
        QSqlDatabase::removeDatabase(u"older"_s);
        open();
        clickRow(u"Grid1"_s, 3); // Work: the long name (a Chinese name first), bob
        QCOMPARE(column(grid(u"Grid2"_s), 1), (QStringList{longName, u"bob"_s}));
        clickRow(u"Grid2"_s, 0);
        press(u"Command8"_s);
        QCOMPARE(box(u"Text1"_s)->text(), longName);
        BoxPresser boxes;
        press(u"Command4"_s); // unchanged: allowed
        QVERIFY(boxes.texts().isEmpty());
        ContactStore store(dbPath());
        store.open();
        // Exactly one contact has the long name, so the save kept it whole and did not create a
        // second row.
        QCOMPARE(store.findContacts(longName, u""_s).size(), 1);
        // The next new contact has the box's own limit again.
        press(u"Command9"_s);
        QVERIFY(box(u"Text1"_s)->maxLength() < 10000);
    }

    // A birthday and a group name the window cannot show (an older book's, from before the book
    // refused them) come back unchanged from a save that did not touch them.
    void olderValuesSurviveAnUnchangedSave() {
        // A 60-character group name, longer than the window can show, per the comment above.
        const QString longGroup(60, u'組');
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"older"_s);
            db.setDatabaseName(dbPath());
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Set through SQL so that the store's own rules are bypassed.
            QVERIFY(q.exec(u"UPDATE DC SET GB = '1850-03-04' WHERE NAME = 'Carl'"_s));
            QVERIFY(q.exec(
                u"UPDATE FY SET FYAT = '%1', FYATFOLD = '%1' WHERE VC = %2"_s.arg(longGroup).arg(
                    m_work)));
        }
        QSqlDatabase::removeDatabase(u"older"_s);
        open();
        clickRow(u"Grid1"_s, 0); // all contacts: Amy, bob, Carl
        clickRow(u"Grid2"_s, 2);
        press(u"Command8"_s);
        QCOMPARE(box(u"Text1"_s)->text(), u"Carl"_s);
        BoxPresser boxes;
        press(u"Command4"_s);
        QVERIFY(boxes.texts().isEmpty());
        // Work's row is found by its id in column 3, because the long name may sort anywhere; a
        // result of 2 or more rules out the pseudo-groups.
        const int work = rowOf(u"Grid1"_s, 3, QString::number(m_work));
        QVERIFY(work >= 2);
        clickRow(u"Grid1"_s, work);
        press(u"Command8"_s);
        QCOMPARE(box(u"Text7"_s)->text(), longGroup);
        press(u"Command2"_s);
        QVERIFY(boxes.texts().isEmpty());
        ContactStore store(dbPath());
        QCOMPARE(store.open(), ContactStore::OpenResult::ReadWrite);
        // The unchanged save kept the old birthday, the long group name still belongs to Work, and
        // Work still has its single member.
        QCOMPARE(store.findContacts(u"Carl"_s, u"0933"_s).value(0).birthday, QDate(1850, 3, 4));
        QCOMPARE(store.findGroup(longGroup)->vc, m_work);
        QCOMPARE(store.groupMembers(m_work).size(), 1);
    }

    void lockedBookIsReported() {
        // This second connection takes an exclusive lock and holds an open write transaction, so
        // the window cannot use the book while it lasts.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"locker"_s);
        other.setDatabaseName(dbPath());
        QVERIFY(other.open());
        {
            QSqlQuery q(other);
            QVERIFY(q.exec(u"PRAGMA locking_mode=EXCLUSIVE"_s));
            QVERIFY(q.exec(u"PRAGMA journal_mode=DELETE"_s));
            QVERIFY(q.exec(u"BEGIN EXCLUSIVE"_s));
            QVERIFY(q.exec(u"DELETE FROM FYF"_s));
        }
        QWidget parent;
        parent.show();
        BoxPresser boxes;
        QCOMPARE(BVYX::showFor(&parent), nullptr);
        QCOMPARE(boxes.texts().size(), 1);
        // The report must contain this fixed phrase.
        QVERIFY(boxes.last().contains(u"其他程式"_s));
        // Rolling back restores the rows the transaction deleted; the final check shows that
        // Family still counts 2.
        QVERIFY(other.rollback());
        other.close();
        // The handle is emptied so no live copy of the connection is left when it is removed.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"locker"_s);
        open();
        QCOMPARE(cell(grid(u"Grid1"_s), 2, 2), u"2"_s); // nothing was lost
    }

    void unwritableBookOpensReadOnly() {
        // A book the window has used before, so its side files are there as they would be.
        open();
        // Opening once and deleting the window leaves the book and its side files as normal use
        // would.
        delete m_window;
        const QByteArray before = QCryptographicHash::hash(
            [&] {
                QFile f(dbPath());
                f.open(QIODevice::ReadOnly);
                return f.readAll();
            }(),
            QCryptographicHash::Sha256);
        Unwritable locked(dbPath());
        // done() reports whether the file could be made unwritable; where it could not, the test
        // cannot run.
        if (!locked.done())
            QSKIP("this file system cannot make a file unwritable for this user");
        QWidget parent;
        parent.show();
        BoxPresser boxes;
        // Assigned to m_window so cleanup deletes it even if a later check fails.
        m_window = BVYX::showFor(&parent);
        QVERIFY(m_window);
        // One message, naming the book's path, and the window still opens.
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.last().contains(dbPath()));
        QCOMPARE(column(grid(u"Grid1"_s), 2), (QStringList{u"3"_s, u"1"_s, u"2"_s, u"1"_s}));
        // Read-only mode disables adding contacts and groups, and deleting a group or a contact.
        QVERIFY(!button(u"Command9"_s)->isEnabled());
        QVERIFY(!button(u"Command10"_s)->isEnabled());
        clickRow(u"Grid1"_s, 2);
        QVERIFY(!button(u"Command1"_s)->isEnabled());
        clickRow(u"Grid2"_s, 0);
        QVERIFY(!button(u"Command1"_s)->isEnabled());
        press(u"Command8"_s); // the contact can be looked at, not saved
        QCOMPARE(box(u"Text1"_s)->text(), u"Amy"_s);
        // The edit form opens and shows the contact, but its save button is disabled.
        QVERIFY(!button(u"Command4"_s)->isEnabled());
        // The window is deleted before the second hash, so anything it might write on closing
        // would show up in the comparison.
        delete m_window;
        QFile f(dbPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
    }

    // The lists inside the frames show their names and numbers whole, also with a scroll bar
    // beside them: every column fits the list and holds its widest text.
    void frameListsShowWholeTexts_data() {
        QTest::addColumn<QString>("opener"); // button that opens the frame
        QTest::addColumn<QString>("gridName");
        QTest::newRow("contact: groups") << u"Command9"_s << u"Grid3_1"_s;
        QTest::newRow("group: outside") << u"Command8"_s << u"Grid2_1"_s;
        QTest::newRow("group: inside") << u"Command8"_s << u"Grid2_2"_s;
        QTest::newRow("group list") << QString() << u"Grid1"_s;
    }
    void frameListsShowWholeTexts() {
        QFETCH(QString, opener);
        QFETCH(QString, gridName);
        {
            ContactStore store(dbPath());
            QCOMPARE(store.open(), ContactStore::OpenResult::ReadWrite);
            QList<qint64> groups{m_family};
            // Twelve extra groups, each named by a shared base plus one distinct character.
            for (int i = 0; i < 12; ++i)
                groups.append(
                    store.addGroup(u"登山健行社"_s + u"甲乙丙丁戊己庚辛壬癸子丑"_s[i]).vc);
            for (int i = 0; i < 24; ++i) {
                // Odd i goes to Family; even i goes to its own new group groups[1 + i/2]. For
                // example, i=0 goes to groups[1] and i=22 to groups[12], so Family gains 12
                // contacts.
                const qint64 group = groups[i % 2 ? 0 : 1 + i / 2];
                store.addContact(person(u"歐陽美玲%1"_s.arg(i, 2, 10, QChar(u'0')),
                                        u"+88691234567%1"_s.arg(i % 10)),
                                 {group});
            }
        }
        open();
        // Family then holds 14 contacts, enough to make the lists scroll.
        clickRow(u"Grid1"_s, rowOf(u"Grid1"_s, 1, u"Family"_s)); // half of the contacts
        if (!opener.isEmpty())
            press(opener);
        QTableView *view = grid(gridName);
        QVERIFY(view->isVisible());
        // The scroll bar appears only after layout, hence QTRY; the checks below must hold while
        // it takes room.
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        const int room = view->viewport()->width();
        const QFontMetrics metrics(view->font());
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            if (view->isColumnHidden(c))
                continue;
            const int right = view->columnViewportPosition(c) + view->columnWidth(c);
            // Each visible column must end inside the viewport, beside the scroll bar.
            QVERIFY2(right <= room,
                     qPrintable(u"column %1 ends at %2 of %3"_s.arg(c).arg(right).arg(room)));
            for (int r = 0; r < view->model()->rowCount(); ++r) {
                const QString text = cell(view, r, c);
                // The 6 extra pixels leave room for the cell's padding around the widest text.
                QVERIFY2(metrics.horizontalAdvance(text) + 6 <= view->columnWidth(c),
                         qPrintable(u"%1: %2 in %3"_s.arg(text)
                                        .arg(metrics.horizontalAdvance(text))
                                        .arg(view->columnWidth(c))));
            }
        }
    }

    // Tab goes round the open frame's controls only, never to a list the frame covers.
    void tabStaysInOpenFrame_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("frameName");
        QTest::newRow("contact") << u"Command9"_s << u"Frame2"_s;
        QTest::newRow("new group") << u"Command10"_s << u"Frame3"_s;
        QTest::newRow("group editing") << u"Command8"_s << u"Frame1"_s;
    }
    void tabStaysInOpenFrame() {
        QFETCH(QString, opener);
        QFETCH(QString, frameName);
        open();
        clickRow(u"Grid1"_s, 2);
        press(opener);
        QWidget *open = frame(frameName);
        QVERIFY(open->isVisible());
        // 30 Tab presses; each focused widget must lie inside the frame or outside the area the
        // frame covers.
        for (int i = 0; i < 30; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            const QRect shown(focus->mapTo(m_window, QPoint(0, 0)), focus->size());
            const QRect covered(open->geometry());
            QVERIFY2(open->isAncestorOf(focus) || !covered.intersects(shown),
                     qPrintable(focus->objectName()));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
    }

    // Keyboard only: a frame opened by its button and saved gives the keyboard back to that
    // button, so the next Space opens the frame again instead of closing the window (as the
    // close mark, the next control Qt would find, does). Enter in the new group's name saves.
    void savedFrameGivesKeyboardBack_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("frameName");
        QTest::addColumn<QString>("saveKey"); // "Enter" in the box, else the save button's name
        QTest::newRow("new contact") << u"Command9"_s << u"Frame2"_s << u"Command4"_s;
        QTest::newRow("new group, Enter") << u"Command10"_s << u"Frame3"_s << u"Enter"_s;
        QTest::newRow("new group, button") << u"Command10"_s << u"Frame3"_s << u"Command11"_s;
        QTest::newRow("group editing") << u"Command8"_s << u"Frame1"_s << u"Command2"_s;
    }
    void savedFrameGivesKeyboardBack() {
        QFETCH(QString, opener);
        QFETCH(QString, frameName);
        QFETCH(QString, saveKey);
        open();
        QTableView *groups = grid(u"Grid1"_s);
        // TabFocusReason gives the list focus as the keyboard would.
        groups->setFocus(Qt::TabFocusReason);
        // Down, Down: Family is chosen at once (the group editing acts on it).
        QTest::keyClick(groups, Qt::Key_Down);
        // Two Down presses land on row 2, Family, and list its contacts at once, without Space.
        QTest::keyClick(groups, Qt::Key_Down);
        QCOMPARE(column(grid(u"Grid2"_s), 1), (QStringList{u"Amy"_s, u"bob"_s}));
        const auto tabTo = [&](QWidget *target) {
            // Up to 40 Tab presses, then the comparison fails if the target was never reached.
            for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), target);
        };
        tabTo(button(opener));
        QTest::keyClick(button(opener), Qt::Key_Space);
        QVERIFY(frame(frameName)->isVisible());
        QWidget *typing = QApplication::focusWidget();
        QVERIFY(typing && frame(frameName)->isAncestorOf(typing));
        // When focus lands in a name box, selectAll makes "Dora" replace the text already there.
        if (auto *name = qobject_cast<QLineEdit *>(typing)) {
            name->selectAll();
            QTest::keyClicks(name, u"Dora"_s);
        }
        if (saveKey == u"Enter") {
            QTest::keyClick(typing, Qt::Key_Return);
        } else {
            tabTo(button(saveKey));
            QTest::keyClick(button(saveKey), Qt::Key_Space);
        }
        QVERIFY(!frame(frameName)->isVisible());
        QCOMPARE(QApplication::focusWidget(), button(opener));
        // A new contact shows up in Grid2, which views Family; a new or renamed group shows up in
        // Grid1.
        QVERIFY(rowOf(frameName == u"Frame2" ? u"Grid2"_s : u"Grid1"_s, 1, u"Dora"_s) >= 0);
        // Space on the button that got focus back must open the frame again, not close the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(m_window && m_window->isVisible());
        QVERIFY(frame(frameName)->isVisible());
    }

    // The arrow keys choose a group or a contact as a click does, without Space.
    void arrowKeysChooseRows() {
        open();
        QTableView *groups = grid(u"Grid1"_s);
        QTableView *people = grid(u"Grid2"_s);
        groups->setFocus(Qt::TabFocusReason);
        // One Down moves from all contacts to the in-no-group row; Up moves back.
        QTest::keyClick(groups, Qt::Key_Down);
        QCOMPARE(column(people, 1), QStringList{u"Carl"_s}); // in no group
        QTest::keyClick(groups, Qt::Key_Up);
        QCOMPARE(column(people, 1), (QStringList{u"Amy"_s, u"bob"_s, u"Carl"_s}));
        people->setFocus(Qt::TabFocusReason);
        // At most four presses, until the current row is the third contact, Carl.
        for (int i = 0; i < 4 && people->currentIndex().row() != 2; ++i)
            QTest::keyClick(people, Qt::Key_Down);
        QCOMPARE(people->currentIndex().row(), 2);
        QCOMPARE(colour(people, 2), grid::kSelected);
        QVERIFY(button(u"Command8"_s)->isEnabled());
        press(u"Command8"_s); // edits the contact the keyboard is on
        QCOMPARE(box(u"Text1"_s)->text(), u"Carl"_s);
    }

    // F4 and Alt+Down open the birthday's calendar (Alt+Down alone would step the year back);
    // Enter there takes the day shown and closes it.
    void calendarByKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Key and modifiers are stored as int for the data table and cast back in the test.
        QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
    }
    void calendarByKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        open();
        press(u"Command9"_s);
        auto *picker = child<DatePicker>(u"DTPicker1"_s);
        picker->checkBox()->setFocus(Qt::TabFocusReason);
        // Space ticks the box, which makes the date edit reachable by Tab.
        QTest::keyClick(picker->checkBox(), Qt::Key_Space);
        QVERIFY(picker->checkBox()->isChecked());
        QDateEdit *edit = picker->dateEdit();
        QTest::keyClick(picker->checkBox(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit);
        const QDate shown = edit->date();
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(QApplication::activePopupWidget());
        // Opening the calendar must leave the date as it was.
        QCOMPARE(edit->date(), shown);
        QVERIFY(m_window && m_window->isVisible());
        QWidget *calendar = QApplication::focusWidget();
        QVERIFY(calendar);
        QTest::keyClick(calendar, Qt::Key_Right);
        // Right picks the next day, and Return takes it; the edit and the picker's value both show
        // shown+1.
        QTest::keyClick(calendar, Qt::Key_Return);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(edit->date(), shown.addDays(1));
        QCOMPARE(picker->value(), shown.addDays(1));
        QVERIFY(m_window && m_window->isVisible());
    }

    // The contact list's columns fit beside its scroll bar: it never scrolls sideways.
    void contactListNeverScrollsSideways() {
        {
            ContactStore store(dbPath());
            QCOMPARE(store.open(), ContactStore::OpenResult::ReadWrite);
            for (int i = 0; i < 20; ++i) {
                // Twenty contacts with long names, numbers, birthdays and addresses widen every
                // column and force a vertical scroll bar.
                Contact c = person(u"歐陽美玲%1"_s.arg(i), u"+886912345678"_s);
                c.birthday = QDate(1990, 12, 31);
                c.address = u"台北市信義區松仁路一百號二十樓之三"_s;
                store.addContact(c, {});
            }
        }
        open();
        clickRow(u"Grid1"_s, 0);
        QTableView *people = grid(u"Grid2"_s);
        QTRY_VERIFY(people->verticalScrollBar()->isVisible());
        // A horizontal maximum of 0 means the list has nothing to scroll sideways.
        QCOMPARE(people->horizontalScrollBar()->maximum(), 0);
        int right = 0;
        for (int c = 0; c < people->model()->columnCount(); ++c) {
            if (!people->isColumnHidden(c))
                right = std::max(right, people->columnViewportPosition(c) + people->columnWidth(c));
        }
        QVERIFY2(right <= people->viewport()->width(),
                 qPrintable(u"%1 of %2"_s.arg(right).arg(people->viewport()->width())));
    }

    void showForKeepsOneWindow() {
        QWidget parent;
        parent.show();
        qputenv("VOKA_HOME", m_home.path().toUtf8());
        BVYX *first = BVYX::showFor(&parent);
        QVERIFY(first);
        // A second call for the same parent returns the same window, and only one child window
        // exists.
        QCOMPARE(BVYX::showFor(&parent), first);
        QCOMPARE(parent.findChildren<BVYX *>().size(), 1);
        // The store resolves its path from the home directory set above, which gives dbPath().
        QCOMPARE(first->store().path(), dbPath());
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test; the moc include
// is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(AddressBookWindowTest)
#include "AddressBookWindowTest.moc"
