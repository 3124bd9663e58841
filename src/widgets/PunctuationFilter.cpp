#include "PunctuationFilter.h"

#include "Punctuation.h"
#include "SharedValues.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

QString converted(const QString &text) {
    return punctuation::apply(text, shared().gEdition);
}

} // namespace

PunctuationFilter *PunctuationFilter::attach(QWidget *editor) {
    if (!qobject_cast<QLineEdit *>(editor) && !qobject_cast<QPlainTextEdit *>(editor) &&
        !qobject_cast<QTextEdit *>(editor))
        return nullptr;
    return new PunctuationFilter(editor);
}

PunctuationFilter::PunctuationFilter(QWidget *editor)
    : QObject(editor) {
    // Keys and input-method text reach the box itself; the viewport of a scroll area only sees
    // the mouse, menus and drops, which are not typing.
    editor->installEventFilter(this);
}

bool PunctuationFilter::retypeKey(QObject *watched, QKeyEvent *event) {
    // Shortcuts keep their keys (Ctrl+V pastes the clipboard as it is); only text that would be
    // inserted is exchanged.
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
    QCoreApplication::sendEvent(watched, &retyped);
    event->setAccepted(retyped.isAccepted());
    return true;
}

bool PunctuationFilter::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        return retypeKey(watched, static_cast<QKeyEvent *>(event));
    case QEvent::InputMethod: {
        // An input method's text is typed too: its punctuation keys give ASCII marks as well.
        auto *im = static_cast<QInputMethodEvent *>(event);
        const QString replaced = converted(im->commitString());
        if (replaced != im->commitString())
            im->setCommitString(replaced, im->replacementStart(), im->replacementLength());
        return false;
    }
    default:
        return false;
    }
}
