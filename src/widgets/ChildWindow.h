#pragma once

#include <QString>
#include <QWidget>

// How a window opens another: each kind of child window is open once at a time; the one open
// comes to the front, otherwise a new one is made and shown. Child windows are modeless: the
// opener's activation handler runs when the user comes back to it.
namespace childwindow {

/// Shows a window at the front with the keyboard's focus: shown, raised and made active.
inline void toFront(QWidget *window) {
    window->show();
    window->raise();
    window->activateWindow();
}

/// The window of kind W that parent has open, or nullptr. A window with WA_DeleteOnClose hides
/// when it closes and is deleted a moment later, so a hidden one is closing and does not count.
template <class W> W *openOf(const QWidget *parent) {
    if (!parent)
        return nullptr;
    for (W *window : parent->findChildren<W *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

/// Brings open to the front when it is open; otherwise make() builds a new window (nullptr when
/// it cannot open, having told the user why), which is shown. Returns the window shown.
template <class W, class Make> W *open(W *open, Make &&make) {
    W *window = open && open->isVisible() ? open : make();
    if (window)
        toFront(window);
    return window;
}

} // namespace childwindow
