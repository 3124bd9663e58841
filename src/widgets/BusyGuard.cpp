#include "BusyGuard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {
int g_active = 0;

// Whether watched is the widget or lies inside it; input reaches a window's native window before
// its widgets, so that counts too.
bool within(const QWidget *widget, QObject *watched) {
    if (!widget)
        return false;
    if (auto *w = qobject_cast<QWidget *>(watched))
        return w == widget || widget->isAncestorOf(w);
    return watched->isWindowType() && widget->window()->windowHandle() == watched;
}
} // namespace

BusyGuard::BusyGuard(QWidget *allowed)
    : m_allowed(allowed) {
    ++g_active;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

BusyGuard::~BusyGuard() {
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    --g_active;
}

bool BusyGuard::active() {
    return g_active > 0;
}

bool BusyGuard::reachesAllowed(QObject *watched) const {
    if (within(m_allowed, watched))
        return true;
    // A modal dialog shuts every other window off by itself, so its input is safe to pass: a
    // message box shown while a request runs can always be read and closed.
    QWidget *modal = QApplication::activeModalWidget();
    return modal && within(modal->window(), watched);
}

bool BusyGuard::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut: {
        if (reachesAllowed(watched))
            return false;
        return watched->isWidgetType() || watched->isWindowType();
    }
    case QEvent::Close: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only top-level windows are kept open; the native window's close becomes the widget's.
        if (!widget || !widget->isWindow() || reachesAllowed(watched) ||
            within(m_closable, watched))
            return false;
        event->ignore();
        return true;
    }
    default:
        return false;
    }
}
