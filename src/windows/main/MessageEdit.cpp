/*
 * A plain-text message box that holds at most maxLength units, where each line break counts as two
 * because windowsText sends it as carriage return and line feed. Every path that adds text checks
 * room(). keyPressEvent refuses a key that would not fit, and insertFromMimeData and
 * inputMethodEvent cut pasted or committed text down to what fits. Each edit and each setEdition
 * call reruns markUncarried, which underlines what send::uncarried reports for the current
 * edition. setWindowsText and fits take text with any line ends and pass it through plainOf first.
 */
#include "MessageEdit.h"

#include "Message.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCharFormat>
#include <QTextCursor>

using namespace Qt::StringLiterals;

MessageEdit::MessageEdit(QWidget *parent)
    : QPlainTextEdit(parent) {
    setMouseTracking(true);
    // Tracking on the viewport as well lets mouseMoveEvent, and so hovered, fire with no button
    // pressed.
    viewport()->setMouseTracking(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &MessageEdit::markUncarried);
}

void MessageEdit::setEdition(const QString &edition) {
    m_edition = edition;
    markUncarried();
}

void MessageEdit::markUncarried() {
    QList<QTextEdit::ExtraSelection> marks;
    const QString text = toPlainText();
    const QStringList uncarried =
        m_edition.isEmpty() ? QStringList() : send::uncarried(text, m_edition);
    if (!uncarried.isEmpty()) {
        QTextCharFormat format;
        format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        format.setUnderlineColor(Qt::red);
        // Steps by code point, taking a high surrogate followed by a low one as one unit. For "a"
        // and one emoji (3 code units) it checks "a" at 0, then the pair at 1. An empty edition or
        // an empty list leaves marks empty, which clears the old marks.
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() &&
                                             text.at(i + 1).isLowSurrogate()
                                         ? 2
                                         : 1;
            if (uncarried.contains(text.mid(i, length))) {
                QTextCursor cursor(document());
                cursor.setPosition(int(i));
                cursor.setPosition(int(i + length), QTextCursor::KeepAnchor);
                marks.append({cursor, format});
            }
            i += length;
        }
    }
    setExtraSelections(marks);
}

int MessageEdit::lengthOf(const QString &plain) {
    // A break counts twice: "ab\ncd" is 5 units plus 1 break, so 6.
    return int(plain.size() + plain.count(u'\n'));
}

int MessageEdit::room() const {
    // Typing replaces the selection, so its length is given back: 330 used with "x\ny" selected
    // gives 335 - 330 + 4 = 9. selectedText gives breaks as paragraph separators, which are turned
    // back here so they count two.
    const QString selected = textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    return maxLength - lengthOf(toPlainText()) + lengthOf(selected);
}

QString MessageEdit::windowsText() const {
    QString t = toPlainText();
    t.replace(u'\n', u"\r\n"_s);
    return t;
}

QString MessageEdit::plainOf(const QString &text) {
    QString t = text;
    // CR LF is replaced first; replacing a lone CR first would make each CR LF two breaks.
    t.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    return t;
}

bool MessageEdit::fits(const QString &text) {
    return lengthOf(plainOf(text)) <= maxLength;
}

bool MessageEdit::setWindowsText(const QString &text) {
    QString t = plainOf(text);
    // Decided before cutting; the loop then drops one code unit from the end at a time.
    const bool whole = lengthOf(t) <= maxLength;
    while (lengthOf(t) > maxLength)
        t.chop(1);
    setPlainText(t);
    moveCursor(QTextCursor::End);
    return whole;
}

void MessageEdit::keyPressEvent(QKeyEvent *event) {
    const QString typed = event->text();
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool inserts = lineBreak || (!typed.isEmpty() && typed.at(0).isPrint());
    // Control combinations pass through; a paste comes through insertFromMimeData, which cuts on
    // its own.
    if (inserts && !(event->modifiers() & Qt::ControlModifier)) {
        const int needed = lineBreak ? 2 : lengthOf(typed);
        if (needed > room())
            return; // the box is full
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MessageEdit::insertFromMimeData(const QMimeData *source) {
    if (!source || !source->hasText())
        return;
    QString pasted = source->text();
    pasted.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    const int space = room();
    while (!pasted.isEmpty() && lengthOf(pasted) > space)
        pasted.chop(1);
    if (!pasted.isEmpty())
        insertPlainText(pasted);
}

void MessageEdit::inputMethodEvent(QInputMethodEvent *event) {
    // An input method commits whole words or phrases at once; what does not fit is dropped like
    // typed characters would be. The text being composed is not in the box yet and passes.
    QString committed = plainOf(event->commitString());
    if (committed.isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    int space = room();
    if (event->replacementLength() > 0) {
        QTextCursor replaced = textCursor();
        replaced.clearSelection();
        // replacementStart is relative to the cursor, and the replaced range leaves the box, so
        // its length counts as room too.
        replaced.setPosition(replaced.position() + event->replacementStart());
        replaced.setPosition(replaced.position() + event->replacementLength(),
                             QTextCursor::KeepAnchor);
        space += lengthOf(replaced.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    }
    if (lengthOf(committed) <= space) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    while (!committed.isEmpty() && lengthOf(committed) > space)
        committed.chop(1);
    // A high surrogate cut from its pair is dropped as well. With room 2, "a" plus an emoji (3
    // units) is first cut to "a" and the high surrogate, then to "a".
    if (!committed.isEmpty() && committed.back().isHighSurrogate())
        committed.chop(1);
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(committed, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
}

void MessageEdit::mouseMoveEvent(QMouseEvent *event) {
    Q_EMIT hovered();
    QPlainTextEdit::mouseMoveEvent(event);
}

void MessageEdit::focusInEvent(QFocusEvent *event) {
    setAttribute(Qt::WA_InputMethodEnabled, true);
    QPlainTextEdit::focusInEvent(event);
}
