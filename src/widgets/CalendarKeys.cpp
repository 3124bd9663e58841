/*
 * Opens a date box's calendar pop-up from the keyboard. addKeys installs a filter owned by the box
 * that turns F4 or Alt+Down into a call to show, which selects the box's date, sizes the pop-up
 * and places it below the box, or above it when the screen's available area has no room below,
 * kept inside the screen horizontally.
 */
#include "CalendarKeys.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

namespace calendar {

namespace {

class Keys final : public QObject {
public:
    explicit Keys(QDateTimeEdit *edit)
        : QObject(edit)
        , m_edit(edit) {}

protected:
    // Consumes the key only when it opens the calendar; every other key, and any event for another
    // object, reaches the box.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_edit && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (opens(key->key(), int(key->modifiers()))) {
                show(m_edit);
                return true;
            }
        }
        return false;
    }

private:
    QDateTimeEdit *m_edit;
};

} // namespace

bool opens(int key, int modifiers) {
    // Keypad is masked so Alt with the keypad's Down arrow still counts; any other extra modifier,
    // such as Shift with F4, does not open.
    const int plain = modifiers & ~int(Qt::KeypadModifier);
    return (key == Qt::Key_F4 && plain == Qt::NoModifier) ||
           (key == Qt::Key_Down && plain == Qt::AltModifier);
}

void addKeys(QDateTimeEdit *edit) {
    edit->installEventFilter(new Keys(edit));
}

bool show(QDateTimeEdit *edit) {
    if (!edit->isEnabled() || !edit->calendarPopup())
        return false;
    QCalendarWidget *calendar = edit->calendarWidget(); // made with its pop-up on first use
    if (!calendar)
        return false;
    QWidget *popup = calendar->window();
    calendar->setSelectedDate(edit->date());
    popup->adjustSize();
    QPoint at = edit->mapToGlobal(QPoint(0, edit->height()));
    if (const QScreen *screen = edit->screen()) {
        const QRect room = screen->availableGeometry();
        // Example: edit bottom at y 1000, pop-up 200 high, available bottom 1050: 1200 exceeds
        // 1050, so the pop-up ends at the edit's top instead.
        if (at.y() + popup->height() > room.bottom())
            at.setY(edit->mapToGlobal(QPoint(0, 0)).y() - popup->height());
        // The max keeps the clamp range valid when the pop-up is wider than the available area; it
        // then starts at the left edge.
        at.setX(
            std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup->width())));
    }
    popup->move(at);
    popup->show();
    // Focus goes to the calendar so arrow keys move its date at once.
    calendar->setFocus(Qt::PopupFocusReason);
    return true;
}

} // namespace calendar
