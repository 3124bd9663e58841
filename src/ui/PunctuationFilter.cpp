/*
 * Watches a line edit, plain text edit or rich text edit and rewrites incoming text through
 * punctuation::apply with the current edition before the box takes it. attach checks the widget's
 * type and parents the filter to it, and the constructor hooks both the box and, for scroll areas,
 * its viewport. eventFilter sorts events by type: key presses are re-sent with replaced text,
 * input-method commits are rewritten in place, and paste shortcuts, middle-button releases and the
 * rich boxes' Paste entry insert converted clipboard text themselves. Foreign drops are re-sent
 * with a replaced copy of their data, while a line edit's own menu paste is corrected after it
 * happens by convertPaste.
 */
#include "PunctuationFilter.h"

#include "Punctuation.h"
#include "SharedValues.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace {

// Reads the edition anew on every call, so a change in the shared values affects the next edit
// without re-attaching the filter.
QString converted(const QString &text) {
    return punctuation::apply(text, shared().gEdition);
}

// Null for a QLineEdit, which is not a scroll area; the other two supported boxes yield their
// viewport.
QWidget *viewportOf(QWidget *editor) {
    if (auto *area = qobject_cast<QAbstractScrollArea *>(editor))
        return area->viewport();
    return nullptr;
}

} // namespace

// Any other widget gets no filter, since readOnly and insert only know these three types.
PunctuationFilter *PunctuationFilter::attach(QWidget *editor) {
    if (!qobject_cast<QLineEdit *>(editor) && !qobject_cast<QPlainTextEdit *>(editor) &&
        !qobject_cast<QTextEdit *>(editor))
        return nullptr;
    return new PunctuationFilter(editor);
}

// Parenting to the editor makes the box delete the filter together with itself, so the returned
// pointer needs no other owner.
PunctuationFilter::PunctuationFilter(QWidget *editor)
    : QObject(editor)
    , m_editor(editor) {
    editor->installEventFilter(this);
    // Text boxes with a scroll area take mouse, menu and drop events on their viewport.
    if (QWidget *viewport = viewportOf(editor))
        viewport->installEventFilter(this);
}

// attach only creates filters for the three types, so the final true is a fallback that makes
// every paste and drop path refuse.
bool PunctuationFilter::readOnly() const {
    if (auto *line = qobject_cast<QLineEdit *>(m_editor))
        return line->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(m_editor))
        return plain->isReadOnly();
    if (auto *rich = qobject_cast<QTextEdit *>(m_editor))
        return rich->isReadOnly();
    return true;
}

// Inserts at the caret, replacing any selection, and always as plain text, even in a rich text
// box.
void PunctuationFilter::insert(const QString &text) {
    if (auto *line = qobject_cast<QLineEdit *>(m_editor))
        line->insert(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(m_editor))
        plain->insertPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(m_editor))
        rich->insertPlainText(text);
}

// clipboardMode carries a QClipboard::Mode: Clipboard for the shortcut and menu, Selection for the
// middle button. An empty clipboard inserts nothing and leaves any selection in place.
void PunctuationFilter::pasteFrom(int clipboardMode) {
    if (readOnly())
        return;
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Mode(clipboardMode));
    if (!text.isEmpty())
        insert(converted(text));
}

// Returns true only when the key's text changed and the retyped copy was delivered instead; the
// original is then swallowed, and its accepted state mirrors the copy's so parents still see
// whether the key was used.
bool PunctuationFilter::retypeKey(QObject *watched, QKeyEvent *event) {
    // Shortcuts keep their keys; only text that would be inserted is exchanged.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    const QString replaced = converted(text);
    if (replaced == text)
        return false;
    // The box handles the key as usual (length limit, overwrite mode, undo), with the replaced
    // text. The replacement holds no listed character, so it passes this filter unchanged.
    QKeyEvent retyped(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                      event->nativeVirtualKey(), event->nativeModifiers(), replaced,
                      event->isAutoRepeat(), quint16(event->count()), event->device());
    // Delivery is synchronous, so the copy's accepted state is final when it is read on the next
    // line.
    QCoreApplication::sendEvent(watched, &retyped);
    event->setAccepted(retyped.isAccepted());
    return true;
}

// Replaces the box's own menu so pasting goes through the filter: plain and rich boxes get their
// Paste action rewired, a line edit's paste is corrected afterwards. Returns false, leaving the
// event to the box, when no menu could be made.
bool PunctuationFilter::showContextMenu(QContextMenuEvent *event) {
    QMenu *menu = nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(m_editor)) {
        // The line edit's Paste entry cannot be told apart from the others, so the paste it
        // makes is recognised afterwards: exactly the clipboard text in place of the selection.
        menu = line->createStandardContextMenu();
        // Example: text "abcdef" with "cd" selected records start 2 and selected 2; with no
        // selection, start is the caret and selected is 0.
        const EditPoint before{
            line->text(), line->hasSelectedText() ? line->selectionStart() : line->cursorPosition(),
            int(line->selectedText().size())};
        // The menu is the connection's context object, so the check ends when the menu is deleted.
        connect(line, &QLineEdit::textEdited, menu,
                [this, line, before] { convertPaste(line, before); });
    } else {
        QWidget *viewport = viewportOf(m_editor);
        // The standard menu takes the click position in viewport coordinates.
        const QPoint at = viewport->mapFromGlobal(event->globalPos());
        if (auto *plain = qobject_cast<QPlainTextEdit *>(m_editor))
            menu = plain->createStandardContextMenu(at);
        else if (auto *rich = qobject_cast<QTextEdit *>(m_editor))
            menu = rich->createStandardContextMenu(at);
        if (!menu)
            return false;
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions) {
            // The standard menus name their Paste action edit-paste; its existing connections are
            // cut so only the converting paste runs.
            if (action->objectName() != u"edit-paste"_s)
                continue;
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { pasteFrom(QClipboard::Clipboard); });
        }
    }
    // popup does not block, so the menu deletes itself when closed rather than at the end of this
    // method.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
    return true;
}

// Acts only when the line holds exactly what a plain paste would have made, so other edits are
// left alone. Example: "abcd" with the caret at 2, maxLength 5 and clipboard "xyz": room is 5 - 4
// = 1, pasted is "x", and the expected text is "abxcd".
void PunctuationFilter::convertPaste(QLineEdit *line, const EditPoint &before) {
    const QString clip = QGuiApplication::clipboard()->text();
    const qsizetype room = line->maxLength() - (before.text.size() - before.selected);
    // room falls below zero when the old text exceeds maxLength; qMax keeps left() at zero
    // characters, and the empty paste then ends the method.
    const QString pasted = clip.left(qMax<qsizetype>(0, room));
    const QString afterPaste =
        before.text.left(before.start) + pasted + before.text.mid(before.start + before.selected);
    if (pasted.isEmpty() || line->text() != afterPaste)
        return;
    const QString replaced = converted(pasted);
    if (replaced == pasted)
        return;
    // Selects exactly the pasted characters, so insert replaces them and nothing else.
    line->setSelection(before.start, int(pasted.size()));
    line->insert(replaced);
}

// Returns true only when it re-sent the drop itself; drops inside the box, unchanged text and
// drops without text reach the box as they came.
bool PunctuationFilter::drop(QObject *watched, QDropEvent *event) {
    const QMimeData *data = event->mimeData();
    if (readOnly() || !data || !data->hasText())
        return false;
    // Text moved or copied inside the box has passed this filter already. Any other text is
    // dropped again in its replaced form, so the box places it as usual.
    QObject *source = event->source();
    if (source && (source == m_editor || source == viewportOf(m_editor)))
        return false;
    const QString text = data->text();
    const QString replaced = converted(text);
    if (replaced == text)
        return false;
    // The copy holds only the replaced text, so other formats of the dragged data do not reach the
    // box.
    QMimeData plain;
    plain.setText(replaced);
    QDropEvent redropped(event->position(), event->possibleActions(), &plain, event->buttons(),
                         event->modifiers(), event->type());
    // The original's proposed action is set so the box sees the same move or copy choice, and the
    // outcome is copied back so the drag source learns what happened.
    redropped.setDropAction(event->proposedAction());
    QCoreApplication::sendEvent(watched, &redropped);
    event->setDropAction(redropped.dropAction());
    event->setAccepted(redropped.isAccepted());
    return true;
}

// Runs for both the box and its viewport; watched tells which one received the event and is where
// retyped and re-dropped events go.
bool PunctuationFilter::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // The paste shortcut is handled before retyping so the clipboard text is converted as a
        // whole; in a read-only box the key goes on to the box.
        if (key->matches(QKeySequence::Paste)) {
            if (readOnly())
                return false;
            pasteFrom(QClipboard::Clipboard);
            key->accept();
            return true;
        }
        return retypeKey(watched, key);
    }
    // The commit string is changed in the event itself, which then continues to the box with the
    // replacement range the input method asked for.
    case QEvent::InputMethod: {
        auto *im = static_cast<QInputMethodEvent *>(event);
        const QString replaced = converted(im->commitString());
        if (replaced != im->commitString())
            im->setCommitString(replaced, im->replacementStart(), im->replacementLength());
        return false;
    }
    case QEvent::ContextMenu:
        return showContextMenu(static_cast<QContextMenuEvent *>(event));
    case QEvent::Drop:
        return drop(watched, static_cast<QDropEvent *>(event));
    // Only platforms whose clipboard has a selection are handled here; elsewhere the box keeps its
    // own middle-button behaviour.
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::MiddleButton || readOnly() ||
            !QGuiApplication::clipboard()->supportsSelection())
            return false;
        // The middle button pastes the selection where it was pressed, as the boxes do.
        if (auto *line = qobject_cast<QLineEdit *>(m_editor)) {
            // The selection is dropped so insert places the text at the caret instead of over
            // selected text.
            line->deselect();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(m_editor)) {
            // The event arrived at the viewport, so its position is already in the coordinates
            // cursorForPosition expects.
            plain->setTextCursor(plain->cursorForPosition(mouse->position().toPoint()));
        } else if (auto *rich = qobject_cast<QTextEdit *>(m_editor)) {
            rich->setTextCursor(rich->cursorForPosition(mouse->position().toPoint()));
        }
        pasteFrom(QClipboard::Selection);
        mouse->accept();
        return true;
    }
    default:
        return false;
    }
}
