#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace dialogs {
namespace {

Handler &handler() {
    static Handler h;
    return h;
}

QString titleOr(const QString &title) {
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

} // namespace

void message(QWidget *parent, const QString &text, const QString &title) {
    if (handler()) {
        handler()({Kind::Message, text, title});
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, titleOr(title), text, QMessageBox::Ok, parent);
    box.exec();
}

bool askYesNo(QWidget *parent, const QString &text, const QString &title) {
    if (handler())
        return handler()({Kind::Question, text, title});
    QMessageBox box(QMessageBox::Question, titleOr(title), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void setHandler(Handler h) {
    handler() = std::move(h);
}

} // namespace dialogs
