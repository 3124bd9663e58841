#include "Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

namespace dialogs {
namespace {

Handler &handler() {
    static Handler h;
    return h;
}

bool g_ending = false;

// A dialog that runs its own event loop until it is answered. A progress dialog is left to the
// work it shows: that work is stopped by whoever runs it.
bool answerable(QWidget *widget) {
    return qobject_cast<QDialog *>(widget) && !qobject_cast<QProgressDialog *>(widget);
}

// Closes each dialog as soon as it is shown, once the program is ending.
class Closer final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && answerable(widget)) {
                // After the show: a dialog's exec() starts its loop once show() has returned.
                auto *dialog = static_cast<QDialog *>(widget);
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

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
    if (g_ending)
        return;
    QMessageBox box(QMessageBox::NoIcon, titleOr(title), text, QMessageBox::Ok, parent);
    run(box, parent);
}

bool askYesNo(QWidget *parent, const QString &text, const QString &title) {
    if (handler())
        return handler()({Kind::Question, text, title});
    if (g_ending)
        return false;
    QMessageBox box(QMessageBox::Question, titleOr(title), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    return run(box, parent) == QMessageBox::Yes;
}

void setHandler(Handler h) {
    handler() = std::move(h);
}

void endAll() {
    if (g_ending)
        return;
    g_ending = true;
    qApp->installEventFilter(new Closer(qApp));
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && answerable(window))
            static_cast<QDialog *>(window)->reject();
    }
}

bool ending() {
    return g_ending;
}

} // namespace dialogs
