/*
 * A label drawn as a round × mark that acts as a close button: a left release inside it, or a key
 * that skin::pressesButton accepts, emits clicked, and placeLastInTabOrder moves it after the
 * window's last tab-focusable widget.
 */
#include "CloseMark.h"

#include "Skin.h"

#include <QKeyEvent>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

CloseMark::CloseMark(QWidget *parent)
    : QLabel(parent) {
    setObjectName(u"Label1"_s);
    setAlignment(Qt::AlignCenter);
    setText(u"\u00D7"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setStyleSheet(u"QLabel { color: white; background: rgba(0, 0, 0, 70); border-radius: 12px;"
                  " font-size: 18px; border: 2px solid transparent; }"
                  " QLabel:hover { background: rgba(192, 57, 43, 200); }"
                  " QLabel:focus { border-color: #f4a73b; }"_s);
}

// Walks the focus chain backward from the window to the last other widget that takes Tab focus and
// puts this mark after it; with none found the order stays as it is.
void CloseMark::placeLastInTabOrder() {
    QWidget *top = window();
    for (QWidget *w = top->previousInFocusChain(); w && w != top; w = w->previousInFocusChain()) {
        if (w != this && (w->focusPolicy() & Qt::TabFocus) && top->isAncestorOf(w)) {
            QWidget::setTabOrder(w, this);
            return;
        }
    }
}

void CloseMark::keyPressEvent(QKeyEvent *event) {
    if (!skin::pressesButton(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    // A held key clicks once, not once per repeat.
    if (!event->isAutoRepeat())
        Q_EMIT clicked();
    event->accept();
}

void CloseMark::mouseReleaseEvent(QMouseEvent *event) {
    // No press inside is required: any left release inside emits clicked.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}
