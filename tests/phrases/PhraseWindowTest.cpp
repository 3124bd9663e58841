// The phrase window driven from the real main window, against the real service emulator on
// loopback and a real QM.db in the test's VOKA_HOME.
#include "ABOUT_1.h"
#include "FormYU.h"
#include "MainLayout.h"
#include "MainWindowHarness.h"
#include "PhraseStore.h"
#include "SharedValues.h"
#include "Skin.h"
#include "ewvv.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Looks a child up by object name through the whole widget tree; when none matches it logs the
// name and returns null, so the log shows which control was missing before the caller uses the
// result.
template <typename T> T *control(QWidget *window, const char *name) {
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

// Returns the first visible phrase window among the top-level widgets, or null; hidden ones are
// skipped. It both fetches the window after Command3 opens it and finds a leftover one in
// cleanup().
ewvv *openWindow() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *phrases = qobject_cast<ewvv *>(w); phrases && phrases->isVisible())
            return phrases;
    }
    return nullptr;
}

// Types text key by key as a keyboard (or an input method, for Chinese) would.
void type(QWidget *box, const QString &text) {
    for (const QChar c : text) {
        // ASCII characters go through keyClick, which gives the event both a key code and text;
        // anything else is sent as Key_unknown carrying only its text. For "王's $", 王 takes the
        // second path and the apostrophe, "s", blank and "$" the first.
        if (c.unicode() < 128)
            QTest::keyClick(box, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The window is the active one (a window's transient children count as active with it, so
// QTest::qWaitForWindowActive would not tell).
bool becomesActive(QWidget *window) {
    // activateWindow only asks the window system, so qWaitFor polls the real active window until
    // it matches or the wait times out, and the result is false on time-out.
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

void clickRow(QTableWidget *grid, int row) {
    // Clicks the centre of column 1, the phrase text, rather than column 0 with the row number;
    // the click goes to the viewport because that widget receives the table's mouse events.
    const QRect cell = grid->visualItemRect(grid->item(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Reads one column top to bottom, so comparing the result checks the displayed order as well as
// the contents.
QStringList column(QTableWidget *grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, c)->text();
    return out;
}

// Texts of all list entries in displayed order.
QStringList entries(QListWidget *list) {
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        out << list->item(r)->text();
    return out;
}

// Presses a button of the next real message box as a user would, once it is up.
void pressInNextBox(QMessageBox::StandardButton button, QString *seen) {
    // The box runs its own nested event loop and blocks the click that opens it, so a timer
    // started beforehand polls every 20 ms from inside that loop. It keeps polling until a modal
    // message box is up, then saves the box's text while the box still exists, stops and schedules
    // its own deletion before clicking, so no second tick can press a later box.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (seen)
            *seen = box->text();
        timer->stop();
        timer->deleteLater();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
    timer->start();
}

// Tabs from the focused control round to the close mark and presses it with Space.
void pressByKeyboard(QWidget *mark) {
    // Presses Tab at most 60 times from whatever has focus; if the mark is still not focused the
    // QCOMPARE fails and Space is never pressed, so the mark has to be reachable by tab focus.
    for (int i = 0; i < 60 && QApplication::focusWidget() != mark; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), mark);
    QTest::keyClick(mark, Qt::Key_Space);
}

} // namespace

class PhraseWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function: a phrase window still open is deleted, then the harness is
    // dropped, so the next begin() starts from a fresh one.
    void cleanup() {
        if (ewvv *w = openWindow())
            delete w;
        m_h.reset();
    }

    void opensOnTheCustomTabAndSwitchesModes_data();
    void opensOnTheCustomTabAndSwitchesModes();
    void editsCategoriesAndPhrases();
    void deletesWithTheRealQuestion();
    void picksIntoTheMessageAtTheCursor_data();
    void picksIntoTheMessageAtTheCursor();
    void withoutCustomCategoriesOpensOnThePublicTab();
    void publicListsAreFetchedOnEverySelection();
    void aSuggestionMatchingNoCategorySelectsTheFirst();
    void aFailingServerLeavesTheCustomTabUsable();
    void aSilentServiceKeepsNobodyWaiting();
    void pastedTextKeepsItsMarks();
    void anUnusableServerAddressIsNotAsked();
    void aDamagedDatabaseIsReportedAndKept();
    void refusesCharactersTheEditionCannotHold();
    void closes_data();
    void closes();
    void theAboutLabelOpensTheAboutBox();

private:
    bool begin(const MainWindowHarness::Setup &setup = {});
    /// Seeds QM.db with categories and their phrases before the window opens.
    void seed(const QList<QPair<QString, QStringList>> &categories);
    ewvv *openFromMainWindow();
    // Looks the text up through the window itself, so the expected captions and messages come from
    // the same language data the window shows rather than from strings written here.
    QString text(int key) const { return m_window->text(key); }

    // Created anew by begin() and released in cleanup().
    std::unique_ptr<MainWindowHarness> m_h;
    // Set by openFromMainWindow() or directly by tests that load the main window themselves.
    FormYU *m_main = nullptr;
    // Set to null by tests that watch the window close, since it has been deleted by then.
    ewvv *m_window = nullptr;
};

// Forces recorded boxes whatever the caller passes, so each refusal can be read back through
// messages(); a failed start logs the harness's error and returns false, which the
// QVERIFY(begin(...)) at the top of every test turns into a failure.
bool PhraseWindowTest::begin(const MainWindowHarness::Setup &given) {
    // The window's refusals are read from recorded boxes; the delete question is answered in a
    // real box (deletesWithTheRealQuestion), pressed by this test itself.
    MainWindowHarness::Setup setup = given;
    setup.cannedBoxes = true;
    m_h = std::make_unique<MainWindowHarness>();
    if (!m_h->start(setup)) {
        qWarning("%s", qPrintable(m_h->error()));
        return false;
    }
    return true;
}

// Opens the store for the edition held in shared().gEdition and adds each category before its
// phrases, since addPhraseTo names the category; any step that does not report ok is recorded as a
// failure of the running test.
void PhraseWindowTest::seed(const QList<QPair<QString, QStringList>> &categories) {
    phrases::PhraseStore store(shared().gEdition);
    QVERIFY(store.open());
    for (const auto &[name, texts] : categories) {
        QVERIFY(store.addCategory(name).ok());
        for (const QString &t : texts)
            QVERIFY(store.addPhraseTo(name, t).ok());
    }
}

// The main window must be active before Command3 is clicked; null is returned when it does not
// become active, when no visible phrase window appears, or when the phrase window does not become
// active in turn.
ewvv *PhraseWindowTest::openFromMainWindow() {
    m_main = m_h->load();
    m_main->show();
    if (!becomesActive(m_main))
        return nullptr;
    control<QPushButton>(m_main, "Command3")->click();
    m_window = openWindow();
    if (m_window && !becomesActive(m_window))
        return nullptr;
    return m_window;
}

void PhraseWindowTest::opensOnTheCustomTabAndSwitchesModes_data() {
    // Runs the same checks under both editions; only the tab image names depend on the row.
    QTest::addColumn<QString>("edition");
    QTest::newRow("Traditional") << u"BIG5"_s;
    QTest::newRow("Simplified") << u"GB2"_s;
}

void PhraseWindowTest::opensOnTheCustomTabAndSwitchesModes() {
    QFETCH(QString, edition);
    MainWindowHarness::Setup setup;
    setup.edition = edition;
    QVERIFY(begin(setup));
    seed({{u"家人"_s, {u"早點回家"_s, u"大家辛苦了"_s}}, {u"工作"_s, {u"會議改到三點"_s}}});
    QVERIFY(openFromMainWindow());
    QCOMPARE(m_window->editMode(), u"EN"_s);

    auto *Image1 = control<SkinButton>(m_window, "Image1");
    auto *Image2 = control<SkinButton>(m_window, "Image2");
    auto *List1 = control<QListWidget>(m_window, "List1");
    auto *List2 = control<QListWidget>(m_window, "List2");
    auto *Grid1 = control<QTableWidget>(m_window, "Grid1");
    auto *Grid2 = control<QTableWidget>(m_window, "Grid2");
    auto *Text2 = control<QLineEdit>(m_window, "Text2");
    auto *Text3 = control<QPlainTextEdit>(m_window, "Text3");
    auto *Command1 = control<QPushButton>(m_window, "Command1");
    auto *Command2 = control<QPushButton>(m_window, "Command2");
    auto *Command3 = control<QPushButton>(m_window, "Command3");

    // Each edition's tabs carry its own captions.
    const QString suffix = edition == u"GB2" ? u"_GB"_s : QString();
    QCOMPARE(Image1->image(), u"18_0_D"_s + suffix);
    QCOMPARE(Image2->image(), u"19_1_D"_s + suffix);
    // The address book's order of names: 工 (three strokes, gong) before 家 in both editions.
    QCOMPARE(entries(List2), (QStringList{u"工作"_s, u"家人"_s}));
    QCOMPARE(List2->currentRow(), 0);
    // Row 0, 工作, is selected on opening, so the grid holds its single phrase numbered "1".
    QCOMPARE(column(Grid2, 0), QStringList{u"1"_s});
    QCOMPARE(column(Grid2, 1), QStringList{u"會議改到三點"_s});
    QVERIFY(Grid2->isColumnHidden(2));
    // Row colours: odd rows green, the number cell in the button face colour.
    QCOMPARE(Grid2->item(0, 1)->background().color(), QColor(0xC0, 0xFF, 0xC0));
    QVERIFY(List2->isVisible() && Grid2->isVisible() && Command1->isVisible());
    QVERIFY(!List1->isVisible() && !Grid1->isVisible() && !Command3->isVisible());
    // Top 64 and height 279 put the grid's bottom edge at 343; in phrase editing below, top 160
    // and height 183 also end at 343, so the edit box takes space from the top only.
    QCOMPARE(Grid2->geometry().top(), 64);
    QCOMPARE(Grid2->height(), 279);
    QCOMPARE(Command1->text(), text(12));
    QCOMPARE(Command2->text(), text(10));
    // The public list is fetched all the same, while the window is in use.
    QTRY_VERIFY(List1->count() >= 5);

    // Row 1 is 家人; its two phrases come out by strokes, 大 (three) before 早 (six), numbered 1 and
    // 2.
    List2->setCurrentRow(1);
    QCOMPARE(column(Grid2, 1), (QStringList{u"大家辛苦了"_s, u"早點回家"_s}));
    QCOMPARE(column(Grid2, 0), (QStringList{u"1"_s, u"2"_s}));
    // The second row, index 1, is an even row and so has no brush, unlike row 0 checked above.
    QCOMPARE(Grid2->item(1, 1)->background().style(), Qt::NoBrush);

    // Phrase editing on, then off again (texts 11 and 13 read the same).
    Command1->click();
    // Command1 toggles phrase editing, shown as "QU", and back to "EN"; the grid's bottom stays at
    // 343 in both layouts.
    QCOMPARE(m_window->editMode(), u"QU"_s);
    QCOMPARE(Command1->text(), text(13));
    QVERIFY(Text3->isVisible() && Command3->isVisible() && !Text2->isVisible());
    QCOMPARE(Grid2->geometry().top(), 160);
    QCOMPARE(Grid2->height(), 183);
    Command1->click();
    QCOMPARE(m_window->editMode(), u"EN"_s);
    QCOMPARE(Command1->text(), text(12));
    QVERIFY(!Text3->isVisible() && !Command3->isVisible());
    QCOMPARE(Grid2->geometry().top(), 64);

    // Category editing on and off.
    Command2->click();
    // Command2 toggles category editing, "X1", which hides the grid and shows the name box; both
    // command captions change with it.
    QCOMPARE(m_window->editMode(), u"X1"_s);
    QCOMPARE(Command2->text(), text(15));
    QCOMPARE(Command1->text(), text(1));
    QCOMPARE(control<QLabel>(m_window, "Label2")->text(), text(14));
    QVERIFY(Text2->isVisible() && !Grid2->isVisible() && !Text3->isVisible());
    Command2->click();
    QCOMPARE(m_window->editMode(), u"EN"_s);
    QCOMPARE(Command2->text(), text(2));
    QVERIFY(!Text2->isVisible() && Grid2->isVisible());

    // The tabs.
    QTest::mouseClick(Image1, Qt::LeftButton);
    QVERIFY(List1->isVisible() && Grid1->isVisible());
    QVERIFY(!List2->isVisible() && !Grid2->isVisible() && !Command1->isVisible());
    // The two tab images swap their 0 and 1 states on each click, with the edition's suffix kept.
    QCOMPARE(Image1->image(), u"18_1_D"_s + suffix);
    QCOMPARE(Image2->image(), u"19_0_D"_s + suffix);
    QTest::mouseClick(Image2, Qt::LeftButton);
    QVERIFY(List2->isVisible() && Grid2->isVisible() && !List1->isVisible());
    // Switching tabs back leaves the custom tab in its normal mode.
    QCOMPARE(m_window->editMode(), u"EN"_s);
}

void PhraseWindowTest::editsCategoriesAndPhrases() {
    QVERIFY(begin());
    seed({{u"家人"_s, {u"早點回家"_s}}});
    QVERIFY(openFromMainWindow());
    auto *List2 = control<QListWidget>(m_window, "List2");
    auto *Grid2 = control<QTableWidget>(m_window, "Grid2");
    auto *Text2 = control<QLineEdit>(m_window, "Text2");
    auto *Text3 = control<QPlainTextEdit>(m_window, "Text3");
    auto *Command3 = control<QPushButton>(m_window, "Command3");
    auto *Command4 = control<QPushButton>(m_window, "Command4");
    auto *Command5 = control<QPushButton>(m_window, "Command5");

    // Enters category editing so the name box Text2 and the add button Command3 are in use.
    control<QPushButton>(m_window, "Command2")->click();
    // Typed punctuation arrives full-width; "$" stays as it is.
    type(Text2, u"王's $"_s);
    QCOMPARE(Text2->text(), u"王’s $"_s);
    Command3->click();
    // In the address book's order: 王 (four strokes) before 家.
    QCOMPARE(entries(List2), (QStringList{u"王’s $"_s, u"家人"_s}));
    QVERIFY(Text2->text().isEmpty());
    // After adding, no category is selected, so change and delete both stay disabled.
    QVERIFY(!Command4->isEnabled() && !Command5->isEnabled());

    // Clears the recorded boxes, presses the button and expects exactly one message equal to
    // text(key) and focus back on the edit box; it returns a bool so the QVERIFY reporting a
    // failure stands in the test itself.
    const auto refusedWith = [&](QWidget *box, QPushButton *button, int key) {
        m_h->boxes.clear();
        button->click();
        if (m_h->messages() != QStringList{text(key)} || QApplication::focusWidget() != box) {
            qWarning() << m_h->messages() << QApplication::focusWidget() << box;
            return false;
        }
        return true;
    };
    // A name already present is refused with text 17, and one of blanks only with text 16.
    type(Text2, u"家人"_s);
    QVERIFY(refusedWith(Text2, Command3, 17));
    Text2->clear();
    type(Text2, u"   "_s);
    QVERIFY(refusedWith(Text2, Command3, 16));

    // Renaming: selecting a category puts its name in the box and allows the change.
    List2->setCurrentRow(1);
    QCOMPARE(Text2->text(), u"家人"_s);
    QVERIFY(Command4->isEnabled() && Command5->isEnabled());
    QVERIFY(!Grid2->isVisible());
    Command4->click(); // its own name: accepted
    QVERIFY(m_h->messages().isEmpty() || m_h->messages() == QStringList{text(16)});
    m_h->boxes.clear();
    List2->setCurrentRow(1);
    Text2->setText(u"王’s $"_s);
    QVERIFY(refusedWith(Text2, Command4, 17));
    // Selecting the row again reloads its name before the rename; 親人 keeps its place after 王’s $.
    List2->setCurrentRow(1);
    Text2->setText(u"親人"_s);
    Command4->click();
    QCOMPARE(entries(List2), (QStringList{u"王’s $"_s, u"親人"_s}));

    // Phrases of the selected category.
    // From category editing, Command1 goes straight to phrase editing.
    control<QPushButton>(m_window, "Command1")->click();
    QCOMPARE(m_window->editMode(), u"QU"_s);
    // Selecting the category in phrase editing fills the grid with its phrases.
    List2->setCurrentRow(1);
    QCOMPARE(column(Grid2, 1), QStringList{u"早點回家"_s});
    Text3->setFocus();
    type(Text3, u"到了打給我!"_s);
    Command3->click();
    // By strokes: 早 (six) before 到 (eight).
    QCOMPARE(column(Grid2, 1), (QStringList{u"早點回家"_s, u"到了打給我！"_s}));
    // A phrase accepted by Command3 empties the edit box; the typed "!" was stored as "！".
    QVERIFY(Text3->toPlainText().isEmpty());
    // A phrase already in the category is refused with text 19 and an empty box with text 18.
    type(Text3, u"早點回家"_s);
    QVERIFY(refusedWith(Text3, Command3, 19));
    Text3->clear();
    QVERIFY(refusedWith(Text3, Command3, 18));

    // A click on a phrase loads it for changing.
    clickRow(Grid2, 0);
    QCOMPARE(Text3->toPlainText(), u"早點回家"_s);
    QVERIFY(Command4->isEnabled() && Command5->isEnabled());
    // Appending to the loaded text turns it into an edit, which Command4 saves in place of the old
    // phrase.
    type(Text3, u"吧"_s);
    QVERIFY(!Command5->isEnabled()); // typing takes back the delete
    Command4->click();
    QCOMPARE(column(Grid2, 1), (QStringList{u"早點回家吧"_s, u"到了打給我！"_s}));

    // Reads the database behind the window directly: the new category is there and the renamed 親人
    // kept its two phrases.
    phrases::PhraseStore store(u"BIG5"_s);
    QVERIFY(store.open());
    QCOMPARE(store.findCategory(u"王’s $"_s).has_value(), true);
    QCOMPARE(store.phrasesOf(store.findCategory(u"親人"_s).value()).value().size(), 2);
}

void PhraseWindowTest::deletesWithTheRealQuestion() {
    QVERIFY(begin());
    seed({{u"工作"_s, {u"會議改到三點"_s}}, {u"家人"_s, {u"早點回家"_s, u"晚安"_s}}});
    QVERIFY(openFromMainWindow());
    dialogs::setHandler({}); // the real boxes from here on
    auto *List2 = control<QListWidget>(m_window, "List2");
    auto *Grid2 = control<QTableWidget>(m_window, "Grid2");
    auto *Text2 = control<QLineEdit>(m_window, "Text2");
    auto *Command5 = control<QPushButton>(m_window, "Command5");

    // Phrase editing with 家人 at row 1, after 工作; its phrases sort 早點回家 before 晚安, so row 0 is
    // 早點回家.
    control<QPushButton>(m_window, "Command1")->click();
    List2->setCurrentRow(1);
    clickRow(Grid2, 0);
    QString asked;
    // The answer must be armed before the click, because Command5 blocks inside the box until it
    // is answered.
    pressInNextBox(QMessageBox::No, &asked);
    Command5->click();
    QCOMPARE(asked, text(20));
    // Answering No leaves both phrases in place.
    QCOMPARE(Grid2->rowCount(), 2);
    clickRow(Grid2, 0);
    pressInNextBox(QMessageBox::Yes, nullptr);
    Command5->click();
    QCOMPARE(column(Grid2, 1), QStringList{u"晚安"_s});
    // Once the selected phrase is gone, delete is disabled again.
    QVERIFY(!Command5->isEnabled());

    // A category goes with its phrases, and the question says so with their number.
    control<QPushButton>(m_window, "Command2")->click();
    QCOMPARE(List2->currentItem()->text(), u"家人"_s);
    // A click on the category already selected puts it in the box for deleting.
    QTest::mouseClick(List2->viewport(), Qt::LeftButton, {},
                      List2->visualItemRect(List2->item(1)).center());
    QCOMPARE(Text2->text(), u"家人"_s);
    pressInNextBox(QMessageBox::No, &asked);
    Command5->click();
    // With one phrase left the question is text 31 filled with the name and the count 1.
    QCOMPARE(asked, text(31).arg(u"家人"_s).arg(1));
    QCOMPARE(entries(List2), (QStringList{u"工作"_s, u"家人"_s}));
    // setCurrentRow on the row already current changes nothing, so the selection goes to row 0 and
    // back to reload 家人 into the box.
    List2->setCurrentRow(0);
    List2->setCurrentRow(1);
    pressInNextBox(QMessageBox::Yes, nullptr);
    Command5->click();
    QCOMPARE(entries(List2), QStringList{u"工作"_s});

    // Made again, it is empty, its old phrase can be added again, and a category without
    // phrases is asked about as any other item.
    type(Text2, u"家人"_s);
    control<QPushButton>(m_window, "Command3")->click();
    List2->setCurrentRow(1);
    QCOMPARE(Text2->text(), u"家人"_s);
    // Without phrases the category gets the plain question, text 20, instead of the one with a
    // count.
    pressInNextBox(QMessageBox::No, &asked);
    Command5->click();
    QCOMPARE(asked, text(20));
    control<QPushButton>(m_window, "Command2")->click();
    List2->setCurrentRow(0);
    List2->setCurrentRow(1);
    // The recreated category starts empty.
    QCOMPARE(Grid2->rowCount(), 0);
    control<QPushButton>(m_window, "Command1")->click();
    auto *Text3 = control<QPlainTextEdit>(m_window, "Text3");
    type(Text3, u"晚安"_s);
    control<QPushButton>(m_window, "Command3")->click();
    // The deleted phrase is accepted again, so deleting the category also removed its phrases from
    // the store.
    QCOMPARE(column(Grid2, 1), QStringList{u"晚安"_s});
}

void PhraseWindowTest::picksIntoTheMessageAtTheCursor_data() {
    // Four rows cover both tabs and both ways of picking, spread over the two editions.
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("custom phrase, click") << u"BIG5"_s << true << false;
    QTest::newRow("custom phrase, Enter") << u"GB2"_s << true << true;
    QTest::newRow("public phrase, click") << u"GB2"_s << false << false;
    QTest::newRow("public phrase, Enter") << u"BIG5"_s << false << true;
}

void PhraseWindowTest::picksIntoTheMessageAtTheCursor() {
    QFETCH(QString, edition);
    QFETCH(bool, custom);
    QFETCH(bool, byEnter);
    MainWindowHarness::Setup setup;
    setup.edition = edition;
    QVERIFY(begin(setup));
    seed({{u"ABC"_s, {u"第一則"_s, u"第二則"_s}}});
    // The main window is loaded here rather than through openFromMainWindow(), because the message
    // and its cursor must be set before the phrase window opens.
    m_main = m_h->load();
    m_main->setMessageText(u"開頭結尾"_s);
    auto *message = qobject_cast<QPlainTextEdit *>(m_main->messageBox());
    QVERIFY(message);
    QTextCursor cursor = message->textCursor();
    // Position 2 lies between 開頭 and 結尾, which is where the picked phrase is expected to go.
    cursor.setPosition(2);
    message->setTextCursor(cursor);
    message->setFocus();
    QVERIFY(becomesActive(m_main));
    control<QPushButton>(m_main, "Command3")->click();
    m_window = openWindow();
    QVERIFY(m_window);
    QVERIFY(becomesActive(m_window));
    // The pointer turns null once the window is deleted, which is how its closing after a pick is
    // detected.
    QPointer<ewvv> guard(m_window);

    QTableWidget *grid = nullptr;
    if (custom) {
        grid = control<QTableWidget>(m_window, "Grid2");
    } else {
        // The public tab is opened by its image and fills its grid only when the service answers,
        // hence the wait for two rows below.
        QTest::mouseClick(control<SkinButton>(m_window, "Image1"), Qt::LeftButton);
        grid = control<QTableWidget>(m_window, "Grid1");
    }
    QTRY_VERIFY(grid->rowCount() >= 2);
    // Read before picking, since the window and its grid are gone afterwards.
    const QString phrase = grid->item(1, 1)->text();
    if (byEnter) {
        grid->setFocus();
        // Enter acts on the current cell, so row 1 is made current with focus in the grid first.
        grid->setCurrentCell(1, 0);
        QTest::keyClick(grid, Qt::Key_Return);
    } else {
        clickRow(grid, 1);
    }
    QTRY_VERIFY(!guard);
    QTRY_COMPARE(m_main->messageText(), u"開頭"_s + phrase + u"結尾"_s);
    // The handed-over phrase is cleared once it is in the message.
    QVERIFY(shared().gPickedPhrase.isEmpty());
}

void PhraseWindowTest::withoutCustomCategoriesOpensOnThePublicTab() {
    QVERIFY(begin());
    QVERIFY(openFromMainWindow());
    // With no custom categories the window has no edit mode and opens on the public tab.
    QCOMPARE(m_window->editMode(), QString());
    QCOMPARE(control<SkinButton>(m_window, "Image1")->image(), u"18_1_D"_s);
    QCOMPARE(control<SkinButton>(m_window, "Image2")->image(), u"19_0_D"_s);
    QVERIFY(control<QListWidget>(m_window, "List1")->isVisible());
    QTRY_VERIFY(control<QTableWidget>(m_window, "Grid1")->rowCount() > 0);
    QVERIFY(!control<QListWidget>(m_window, "List2")->isVisible());
    QVERIFY(m_h->messages().isEmpty());

    QTest::mouseClick(control<SkinButton>(m_window, "Image2"), Qt::LeftButton);
    auto *Command1 = control<QPushButton>(m_window, "Command1");
    QVERIFY(Command1->isVisible());
    Command1->click();
    // Phrase editing without a category is refused with text 8, leaving the mode at "EN" and the
    // edit box hidden.
    QCOMPARE(m_h->messages(), QStringList{text(8)});
    QCOMPARE(m_window->editMode(), u"EN"_s);
    QVERIFY(!control<QPlainTextEdit>(m_window, "Text3")->isVisible());
}

void PhraseWindowTest::publicListsAreFetchedOnEverySelection() {
    QVERIFY(begin());
    QVERIFY(openFromMainWindow());
    auto *List1 = control<QListWidget>(m_window, "List1");
    auto *Grid1 = control<QTableWidget>(m_window, "Grid1");
    QTRY_VERIFY(List1->count() >= 5);
    QCOMPARE(List1->currentRow(), 0); // the service's suggestion is its first category
    QTRY_VERIFY(Grid1->rowCount() > 0);
    // Counted before the selections, so only the requests they cause are compared.
    const qsizetype before = m_h->requestCount();
    // Each selection must empty the grid at once and fill it only when the reply arrives.
    const auto select = [&](int row) {
        List1->setCurrentRow(row);
        QCOMPARE(Grid1->rowCount(), 0); // emptied at once, filled when the list arrives
        QTRY_VERIFY(Grid1->rowCount() > 0);
    };
    select(1);
    const QStringList second = column(Grid1, 1);
    QVERIFY(second.size() >= 5);
    QCOMPARE(column(Grid1, 0).constFirst(), u"1"_s);
    select(0);
    select(1);
    QCOMPARE(column(Grid1, 1), second);
    const QList<QByteArray> asked = m_h->targetsSince(before, "/uig/wevv_2.asp");
    // Rows 1, 0 and 1 give three requests, the third the same as the first, so a list already seen
    // is fetched again rather than reused.
    QCOMPARE(asked.size(), 3);
    QCOMPARE(targets::value(asked.at(0), "ewx1"),
             targets::encoded(List1->item(1)->text(), u"BIG5"_s));
    QCOMPARE(asked.at(0), asked.at(2));
}

void PhraseWindowTest::aSuggestionMatchingNoCategorySelectsTheFirst() {
    MainWindowHarness::Setup setup;
    // The emulator answers wevv_3 with an empty reply, so the suggestion names no category.
    setup.faults = {u"/uig/wevv_3.asp=empty"_s};
    QVERIFY(begin(setup));
    QVERIFY(openFromMainWindow());
    QTRY_COMPARE(control<QListWidget>(m_window, "List1")->currentRow(), 0);
    QTRY_VERIFY(control<QTableWidget>(m_window, "Grid1")->rowCount() > 0);
}

void PhraseWindowTest::aFailingServerLeavesTheCustomTabUsable() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/uig/wevv_1.asp=500"_s};
    QVERIFY(begin(setup));
    seed({{u"家人"_s, {u"早點回家"_s}}});
    QVERIFY(openFromMainWindow());
    // Behind the custom tab the failure waits in the public tab's state line, without a box.
    auto *Label4 = control<QLabel>(m_window, "Label4");
    QTRY_VERIFY(Label4->text().contains(u"500"_s));
    // section(u'%', 0, 0) keeps text 30 up to its first placeholder, so only the fixed start of
    // the state line is compared.
    QVERIFY(Label4->text().startsWith(text(30).section(u'%', 0, 0)));
    QVERIFY(!Label4->isVisible());
    QVERIFY(m_h->messages().isEmpty());
    // The failed request leaves the public tab empty while the custom tab is still used.
    QCOMPARE(control<QListWidget>(m_window, "List1")->count(), 0);
    QCOMPARE(control<QTableWidget>(m_window, "Grid1")->rowCount(), 0);
    QCOMPARE(m_window->editMode(), u"EN"_s);

    control<QPushButton>(m_window, "Command1")->click();
    type(control<QPlainTextEdit>(m_window, "Text3"), u"晚安"_s);
    // The new phrase sorts after 早點回家, 早 having six strokes and 晚 more.
    control<QPushButton>(m_window, "Command3")->click();
    QCOMPARE(column(control<QTableWidget>(m_window, "Grid2"), 1),
             (QStringList{u"早點回家"_s, u"晚安"_s}));

    // The public tab asks again, and tells at once when it fails in front.
    QTest::mouseClick(control<SkinButton>(m_window, "Image1"), Qt::LeftButton);
    QTRY_COMPARE(m_h->messages().size(), 1);
    QVERIFY(m_h->messages().constFirst().contains(u"500"_s));
    QVERIFY(Label4->isVisible());
}

// The service takes the request and never answers: the window opens and its custom tab works
// at once; the public tab says it is waiting, Stop ends the request, and the window closes at
// once whatever is still running.
void PhraseWindowTest::aSilentServiceKeepsNobodyWaiting() {
    MainWindowHarness::Setup setup;
    setup.faults = {u"/uig/wevv_1.asp=hang"_s};
    QVERIFY(begin(setup));
    seed({{u"家人"_s, {u"早點回家"_s}}});
    // Counted first so that only requests sent after opening are counted.
    const qsizetype before = m_h->requestCount();
    QVERIFY(openFromMainWindow());
    QPointer<ewvv> guard(m_window);
    auto *Label4 = control<QLabel>(m_window, "Label4");
    auto *Command6 = control<QPushButton>(m_window, "Command6");
    // Waits until the hanging request has been received by the emulator.
    QTRY_COMPARE(m_h->targetsSince(before, "/uig/wevv_1.asp").size(), 1);

    control<QPushButton>(m_window, "Command1")->click();
    type(control<QPlainTextEdit>(m_window, "Text3"), u"晚安"_s);
    control<QPushButton>(m_window, "Command3")->click();
    QCOMPARE(column(control<QTableWidget>(m_window, "Grid2"), 1),
             (QStringList{u"早點回家"_s, u"晚安"_s}));

    QTest::mouseClick(control<SkinButton>(m_window, "Image1"), Qt::LeftButton);
    // The public tab shows the waiting text 32 and the Stop button Command6.
    QVERIFY(Label4->isVisible() && Command6->isVisible());
    QCOMPARE(Label4->text(), text(32));
    QTest::mouseClick(Command6, Qt::LeftButton);
    // After Stop the line shows text 34 and the button is hidden.
    QCOMPARE(Label4->text(), text(34));
    QVERIFY(!Command6->isVisible());
    // Stopped means the request ended: the tab asks again at once, not after the first one's
    // time-out.
    QTest::mouseClick(control<SkinButton>(m_window, "Image2"), Qt::LeftButton);
    QTest::mouseClick(control<SkinButton>(m_window, "Image1"), Qt::LeftButton);
    QVERIFY(Command6->isVisible());
    // Leaving the tab and coming back sends a second request at once.
    QTRY_COMPARE(m_h->targetsSince(before, "/uig/wevv_1.asp").size(), 2);
    QVERIFY(m_h->messages().isEmpty());

    // Closed while the second request hangs.
    QTest::keyClick(control<QListWidget>(m_window, "List1"), Qt::Key_Escape);
    QTRY_VERIFY(!guard);
    // Deleted with the window, so it is not left pointing at it.
    m_window = nullptr;
}

// A link, a time or a decimal pasted into a phrase keeps its marks; typed marks are replaced.
void PhraseWindowTest::pastedTextKeepsItsMarks() {
    QVERIFY(begin());
    seed({{u"家人"_s, {}}});
    QVERIFY(openFromMainWindow());
    control<QPushButton>(m_window, "Command1")->click();
    auto *Text3 = control<QPlainTextEdit>(m_window, "Text3");
    // The text holds a colon, slashes, a question mark, an equals sign, a comma and a full stop
    // that must all survive pasting.
    const QString link = u"http://x.tw/a?b=1 at 10:30, 2.5"_s;
    QApplication::clipboard()->setText(link);
    QTest::keySequence(Text3, QKeySequence::Paste);
    type(Text3, u"!"_s);
    control<QPushButton>(m_window, "Command3")->click();
    // Only the typed "!" becomes "！"; the pasted part is stored unchanged.
    QCOMPARE(column(control<QTableWidget>(m_window, "Grid2"), 1), QStringList{link + u"！"_s});
    phrases::PhraseStore store(u"BIG5"_s);
    QVERIFY(store.open());
    QCOMPARE(store.phrasesOf(store.findCategory(u"家人"_s).value()).value().constFirst().text,
             link + u"！"_s);
}

void PhraseWindowTest::anUnusableServerAddressIsNotAsked() {
    QVERIFY(begin());
    m_main = m_h->load();
    // Set after loading and before the window opens, so the phrase window reads this address when
    // it starts.
    shared().gServerAddr = u"sms.example.com"_s;
    const qsizetype before = m_h->requestCount();
    QVERIFY(becomesActive(m_main));
    control<QPushButton>(m_main, "Command3")->click();
    m_window = openWindow();
    QVERIFY(m_window);
    QCOMPARE(m_h->messages(), QStringList{text(22)});
    // No category request reaches the emulator; the only result is message 22.
    QCOMPARE(m_h->targetsSince(before, "/uig/wevv_1.asp").size(), 0);
    QCOMPARE(control<QListWidget>(m_window, "List1")->count(), 0);
}

void PhraseWindowTest::aDamagedDatabaseIsReportedAndKept() {
    QVERIFY(begin());
    // The file is written at the path the window uses for its store before the window opens.
    QVERIFY(QDir().mkpath(m_h->home() + u"/rvwk"_s));
    const QString path = m_h->home() + u"/rvwk/QM.db"_s;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a database at all, but it is the user's file");
    file.close();
    QVERIFY(openFromMainWindow());
    // Exactly one message, naming the damaged file's path.
    QCOMPARE(m_h->messages().size(), 1);
    QVERIFY(m_h->messages().constFirst().contains(path));
    // The public tab still works.
    QTRY_VERIFY(control<QListWidget>(m_window, "List1")->count() > 0);
    QTest::mouseClick(control<SkinButton>(m_window, "Image2"), Qt::LeftButton);
    control<QPushButton>(m_window, "Command2")->click();
    type(control<QLineEdit>(m_window, "Text2"), u"新的"_s);
    m_h->boxes.clear();
    control<QPushButton>(m_window, "Command3")->click();
    // Adding a category fails with one message again, after the boxes were cleared.
    QCOMPARE(m_h->messages().size(), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file's bytes are as written, so the window neither replaced nor repaired it.
    QCOMPARE(file.readAll(), QByteArray("not a database at all, but it is the user's file"));
}

void PhraseWindowTest::refusesCharactersTheEditionCannotHold() {
    QVERIFY(begin());
    seed({{u"家人"_s, {}}});
    QVERIFY(openFromMainWindow());
    control<QPushButton>(m_window, "Command1")->click();
    auto *Text3 = control<QPlainTextEdit>(m_window, "Text3");
    // Inserted directly rather than typed, so the text reaches the check as it is.
    Text3->insertPlainText(u"这是笑脸😀"_s);
    control<QPushButton>(m_window, "Command3")->click();
    // The message lists 这, 脸 and 😀 in order of appearance, the characters the default BIG5 edition
    // has no code for; 是 and 笑 are left out.
    QCOMPARE(m_h->messages(), QStringList{text(27).arg(u"这脸😀"_s)});
    QCOMPARE(control<QTableWidget>(m_window, "Grid2")->rowCount(), 0);
    // Nothing is added and focus goes back to the edit box.
    QCOMPARE(QApplication::focusWidget(), Text3);
}

void PhraseWindowTest::closes_data() {
    // Five ways to close the window, each expected to delete it and pick nothing.
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape in the grid") << u"escape-grid"_s;
    QTest::newRow("Escape in the list") << u"escape-list"_s;
    QTest::newRow("close label") << u"label"_s;
    QTest::newRow("close label by the keyboard") << u"tab"_s;
    QTest::newRow("another window active") << u"deactivate"_s;
}

void PhraseWindowTest::closes() {
    QFETCH(QString, how);
    QVERIFY(begin());
    seed({{u"家人"_s, {u"早點回家"_s}}});
    QVERIFY(openFromMainWindow());
    QPointer<ewvv> guard(m_window);
    if (how == u"escape-grid")
        QTest::keyClick(control<QTableWidget>(m_window, "Grid2"), Qt::Key_Escape);
    else if (how == u"escape-list")
        QTest::keyClick(control<QListWidget>(m_window, "List2"), Qt::Key_Escape);
    else if (how == u"label")
        QTest::mouseClick(control<QLabel>(m_window, "Label1"), Qt::LeftButton);
    else if (how == u"tab")
        pressByKeyboard(control<QLabel>(m_window, "Label1"));
    else
        m_main->activateWindow();
    // Making the main window active is enough to close the phrase window.
    QTRY_VERIFY(!guard);
    m_window = nullptr;
    QVERIFY(shared().gPickedPhrase.isEmpty());
    // Closing picks nothing: the message is as it was.
    QVERIFY(m_main->messageText().isEmpty());
}

void PhraseWindowTest::theAboutLabelOpensTheAboutBox() {
    QVERIFY(begin());
    m_main = m_h->load();
    QVERIFY(becomesActive(m_main));
    // The about label is found by its place in the main window's layout, not by object name.
    QWidget *label9 = m_main->childAt(MainLayout::label9About.center());
    QVERIFY(label9);
    QTest::mouseClick(label9, Qt::LeftButton);
    ABOUT_1 *about = m_main->findChild<ABOUT_1 *>();
    QVERIFY(about && about->isVisible());
    // While the about box is up Command3 is not visible.
    QVERIFY(!control<QPushButton>(m_main, "Command3")->isVisible());
    const QString page = control<QPlainTextEdit>(about, "Text1")->toPlainText();
    QVERIFY(page.startsWith(u"1. "_s));
    // Exactly one line of the page carries the version text, and it is indented rather than
    // numbered.
    const QStringList version = page.split(u'\n').filter(QStringLiteral(VOKA_VERSION_TEXT));
    QCOMPARE(version.size(), 1);
    QVERIFY(version.constFirst().startsWith(u"      "_s)); // not a numbered heading
    QPointer<ABOUT_1> guard(about);
    // The box must become active first, so that activating the main window afterwards counts as a
    // click outside it.
    QVERIFY(becomesActive(about));
    QVERIFY(becomesActive(m_main)); // a click outside closes it
    QTRY_VERIFY(!guard);
}

QTEST_MAIN(PhraseWindowTest)
#include "PhraseWindowTest.moc"
