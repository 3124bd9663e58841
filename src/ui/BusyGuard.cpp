/*
 * Blocks user input across the application while a guard lives, by filtering every event that
 * reaches the application. g_active counts live guards for active(), and each guard pushes and
 * pops its own override cursor. Input to the allowed widget, its children or its window's native
 * window passes; other clicks, keys, wheel turns and shortcuts are swallowed, and closing a
 * top-level window is refused.
 */
#include "BusyGuard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {
int g_active = 0;
}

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

bool BusyGuard::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::Close: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // m_allowed is a QPointer, so once that widget is deleted nothing is allowed through any
        // more.
        if (widget && m_allowed && (widget == m_allowed || m_allowed->isAncestorOf(widget)))
            return false;
        // Input reaches a window's native window before its widgets.
        if (watched->isWindowType() && m_allowed && m_allowed->window()->windowHandle() == watched)
            return false;
        // Close events to non-widgets and to child widgets pass; only a top-level window's close
        // is ignored, so that window stays open.
        if (event->type() == QEvent::Close && !widget)
            return false;
        if (event->type() == QEvent::Close && widget && !widget->isWindow())
            return false;
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return widget != nullptr || watched->isWindowType();
    }
    default:
        return false;
    }
}
