// The punctuation filter on real text boxes: typed keys and input-method text reach the box with
// the edition's full-width punctuation; pasted and dropped text (a link, a time, a decimal) stays
// as it was copied.

#include "PunctuationFilter.h"
#include "SharedValues.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Which of the three Qt text widgets a data row builds; it is carried through QTest data columns
// as a registered metatype.
enum class Kind { Line, Plain, Rich };

// The caller owns the returned widget; the final empty pointer is reached only for a value outside
// the three enumerators.
std::unique_ptr<QWidget> makeEditor(Kind kind) {
    switch (kind) {
    case Kind::Line:
        return std::make_unique<QLineEdit>();
    case Kind::Plain:
        return std::make_unique<QPlainTextEdit>();
    case Kind::Rich:
        return std::make_unique<QTextEdit>();
    }
    return {};
}

// Reads the whole text from any of the three widgets. A QTextEdit is read as plain text, so
// comparisons see characters, not formatting. The last cast assumes the widget is a QTextEdit once
// the other two casts fail.
QString textOf(QWidget *editor) {
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        return plain->toPlainText();
    return qobject_cast<QTextEdit *>(editor)->toPlainText();
}

// Sets text directly, without key or input-method events; the typing row "text already in the box
// stays" relies on this text being left as it is.
void setTextOf(QWidget *editor, const QString &text) {
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        plain->setPlainText(text);
    else
        qobject_cast<QTextEdit *>(editor)->setPlainText(text);
}

// Ctrl+End puts the cursor after the last character in all three widgets, so what is typed or
// pasted next is appended to the text from setTextOf.
void moveToEnd(QWidget *editor) {
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
}

// Where mouse, menu and drop events of the box arrive.
QWidget *surfaceOf(QWidget *editor) {
    // QPlainTextEdit and QTextEdit are scroll areas whose viewport receives these events; a
    // QLineEdit receives them itself.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(editor))
        return area->viewport();
    return editor;
}

// A link, a time and a decimal: every mark in it is one the filter replaces when typed.
const QString kCopied = u"http://x.tw/a?b=1 at 10:30, 2.5%"_s;

// Adds one row per editor kind, naming each row after the widget plus the given suffix.
void addKinds(const char *what) {
    QTest::addRow("line edit %s", what) << Kind::Line;
    QTest::addRow("plain text edit %s", what) << Kind::Plain;
    QTest::addRow("text edit %s", what) << Kind::Rich;
}

} // namespace

// Lets Kind be stored in QTest::addColumn and read back with QFETCH.
Q_DECLARE_METATYPE(Kind)

class PunctuationFilterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function: it resets the shared values, selects BIG5, and empties the
    // clipboard so no paste sees an earlier test's text.
    void init();

    void typing_data();
    void typing();
    void typingKeepsTheLengthLimit();
    void pasteShortcut_data();
    void pasteShortcut();
    void contextMenuPaste_data();
    void contextMenuPaste();
    void dropFromElsewhere_data();
    void dropFromElsewhere();
    void inputMethodCommit_data();
    void inputMethodCommit();
    void readOnlyBoxTakesNoPaste();

private:
    std::unique_ptr<QWidget> showEditor(Kind kind);
};

void PunctuationFilterTest::init() {
    resetShared();
    shared().gEdition = u"BIG5"_s;
    QGuiApplication::clipboard()->clear();
}

std::unique_ptr<QWidget> PunctuationFilterTest::showEditor(Kind kind) {
    std::unique_ptr<QWidget> editor = makeEditor(kind);
    editor->resize(300, 120);
    // The filter is attached before the editor is shown or focused, so each later key, paste, drop
    // and commit reaches a filtered box.
    PunctuationFilter::attach(editor.get());
    editor->show();
    editor->activateWindow();
    editor->setFocus();
    // A window that never becomes active only produces a warning; the test then goes on and its
    // comparisons decide the result.
    if (!QTest::qWaitForWindowActive(editor.get()))
        qWarning("the editor did not become active");
    return editor;
}

void PunctuationFilterTest::typing_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // These are the 19 typed marks, in the same order as both expected strings below, so the n-th
    // typed mark pairs with the n-th expected character.
    const QString every = uR"(!"#%&'*,./:;<=>?[]~)"_s;
    const QString big5 = u"\uFF01\u201D\uFF03\uFF05\uFF06\u2019\uFF0A\uFF0C\u3002\uFF0F\uFF1A\uFF1B"
                         u"\uFF1C\uFF1D\uFF1E\uFF1F\u3014\u3015\uFF5E"_s;
    // Under GB2 the marks , . / < > [ ] ~ stay as typed, and the other eleven become full-width.
    const QString gb =
        u"\uFF01\uFF02\uFF03\uFF05\uFF06\uFF07\uFF0A,./\uFF1A\uFF1B<\uFF1D>\uFF1F[]~"_s;
    const QList<std::pair<const char *, Kind>> kinds = {
        {"line edit", Kind::Line}, {"plain text edit", Kind::Plain}, {"text edit", Kind::Rich}};
    for (const auto &[name, kind] : kinds) {
        QTest::addRow("%s BIG5 every listed character", name)
            << kind << u"BIG5"_s << QString() << every << big5;
        QTest::addRow("%s GB2 every listed character", name)
            << kind << u"GB2"_s << QString() << every << gb;
    }
    // This row and the next use only the line edit.
    QTest::newRow("letters, digits and other signs pass")
        << Kind::Line << u"BIG5"_s << QString() << u"Ab9 $(-)@+"_s << u"Ab9 $(-)@+"_s;
    // Text the program put there stays as it is; only what is typed is replaced.
    QTest::newRow("text already in the box stays")
        << Kind::Line << u"BIG5"_s << u"a,b"_s << u","_s << u"a,b\uFF0C"_s;
}

void PunctuationFilterTest::typing() {
    QFETCH(Kind, kind);
    QFETCH(QString, edition);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // The edition is set before the editor is built and shown, overriding the BIG5 that init
    // chose.
    shared().gEdition = edition;
    const auto editor = showEditor(kind);
    setTextOf(editor.get(), before);
    moveToEnd(editor.get());
    // keyClicks sends one key event per character, which is the path the filter replaces.
    QTest::keyClicks(editor.get(), typed);
    QCOMPARE(textOf(editor.get()), expected);
}

void PunctuationFilterTest::typingKeepsTheLengthLimit() {
    const auto editor = showEditor(Kind::Line);
    auto *line = static_cast<QLineEdit *>(editor.get());
    line->setMaxLength(3);
    QTest::keyClicks(line, u"a,b,c"_s);
    QCOMPARE(line->text(), u"a\uFF0Cb"_s);
}

void PunctuationFilterTest::pasteShortcut_data() {
    QTest::addColumn<Kind>("kind");
    addKinds("");
}

void PunctuationFilterTest::pasteShortcut() {
    QFETCH(Kind, kind);
    const auto editor = showEditor(kind);
    setTextOf(editor.get(), u"x"_s);
    moveToEnd(editor.get());
    QGuiApplication::clipboard()->setText(kCopied);
    QTest::keySequence(editor.get(), QKeySequence::Paste);
    QCOMPARE(textOf(editor.get()), u"x"_s + kCopied);
    // What is typed after the paste is still replaced.
    QTest::keyClicks(editor.get(), u"?"_s);
    QCOMPARE(textOf(editor.get()), u"x"_s + kCopied + u"\uFF1F"_s);
}

void PunctuationFilterTest::contextMenuPaste_data() {
    QTest::addColumn<Kind>("kind");
    addKinds("");
}

// Opens the widget's own context menu by sending a mouse context-menu event to the surface, then
// triggers its Paste action.
void PunctuationFilterTest::contextMenuPaste() {
    QFETCH(Kind, kind);
    const auto editor = showEditor(kind);
    QGuiApplication::clipboard()->setText(kCopied);
    QWidget *surface = surfaceOf(editor.get());
    const QPoint at(10, 10);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, surface->mapToGlobal(at));
    QCoreApplication::sendEvent(surface, &menuEvent);

    QMenu *menu = nullptr;
    // Polls until the popup appears. The assignment inside the check keeps the menu that was
    // found.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QAction *paste = nullptr;
    const QList<QAction *> actions = menu->actions();
    // startsWith tolerates extra text after the label; if several actions match, the last one is
    // used.
    for (QAction *action : actions)
        if (action->text().startsWith(u"&Paste"_s))
            paste = action;
    QVERIFY(paste);
    paste->trigger();
    // Closes the popup so it does not stay open as the active popup for the next test.
    menu->close();
    QCOMPARE(textOf(editor.get()), kCopied);
}

void PunctuationFilterTest::dropFromElsewhere_data() {
    QTest::addColumn<Kind>("kind");
    addKinds("");
}

void PunctuationFilterTest::dropFromElsewhere() {
    QFETCH(Kind, kind);
    const auto editor = showEditor(kind);
    QMimeData data;
    data.setText(kCopied);
    QWidget *surface = surfaceOf(editor.get());
    // The box accepts the drop only if it first accepts the drag-enter; both accept flags are
    // checked before the text is compared.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &dropEvent);
    QVERIFY(dropEvent.isAccepted());
    QCOMPARE(textOf(editor.get()), kCopied);
}

void PunctuationFilterTest::inputMethodCommit_data() {
    QTest::addColumn<Kind>("kind");
    addKinds("");
}

void PunctuationFilterTest::inputMethodCommit() {
    QFETCH(Kind, kind);
    const auto editor = showEditor(kind);
    // The commit string holds a comma between two Chinese characters. The comma is replaced and
    // the Chinese characters are kept, so input-method text is filtered like typed keys.
    QInputMethodEvent commit;
    commit.setCommitString(u"王,明"_s);
    QCoreApplication::sendEvent(editor.get(), &commit);
    QCOMPARE(textOf(editor.get()), u"王\uFF0C明"_s);
}

// With the box read-only, neither the paste shortcut nor the typed keys change "fixed", even with
// the filter attached.
void PunctuationFilterTest::readOnlyBoxTakesNoPaste() {
    const auto editor = showEditor(Kind::Line);
    auto *line = static_cast<QLineEdit *>(editor.get());
    line->setText(u"fixed"_s);
    line->setReadOnly(true);
    QGuiApplication::clipboard()->setText(u"a,b"_s);
    QTest::keySequence(line, QKeySequence::Paste);
    QTest::keyClicks(line, u",x"_s);
    QCOMPARE(line->text(), u"fixed"_s);
}

QTEST_MAIN(PunctuationFilterTest)
#include "PunctuationFilterTest.moc"
