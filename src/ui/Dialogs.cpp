#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace dialogs {
namespace {

Handler &handler() {
    static Handler h;
    return h;
}

QString titleOr(const QString &title) {
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

// Shows the box and, once it is answered, gives the keyboard back to the window that asked and
// to the control that had it, whatever the window manager activates next.
int run(QMessageBox &box, QWidget *parent) {
    const QPointer<QWidget> window = parent ? parent->window() : nullptr;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const int answer = box.exec();
    if (window && window->isVisible()) {
        window->activateWindow();
        if (focus && window->isAncestorOf(focus) && focus->isVisible() && focus->isEnabled())
            focus->setFocus(Qt::OtherFocusReason);
    }
    return answer;
}

} // namespace

void message(QWidget *parent, const QString &text, const QString &title) {
    if (handler()) {
        handler()({Kind::Message, text, title});
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, titleOr(title), text, QMessageBox::Ok, parent);
    run(box, parent);
}

bool askYesNo(QWidget *parent, const QString &text, const QString &title) {
    if (handler())
        return handler()({Kind::Question, text, title});
    QMessageBox box(QMessageBox::Question, titleOr(title), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    return run(box, parent) == QMessageBox::Yes;
}

void setHandler(Handler h) {
    handler() = std::move(h);
}

} // namespace dialogs
