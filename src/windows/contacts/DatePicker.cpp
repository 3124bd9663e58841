/*
 * Combines a check box and a date editor into one birthday field: an unticked box means no date,
 * and ticking it enables the editor. A date outside the editor's allowed range is kept aside in
 * m_kept so value() can still return it, until the user changes either control. Enter in either
 * child is turned into returnPressed.
 */
#include "DatePicker.h"

#include "CalendarKeys.h"
#include "ContactStore.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>

using namespace Qt::StringLiterals;

DatePicker::DatePicker(QWidget *parent)
    : QWidget(parent)
    , m_check(new QCheckBox(this))
    , m_edit(new QDateEdit(this)) {
    m_check->setObjectName(u"check"_s);
    m_edit->setObjectName(u"date"_s);
    m_edit->setDisplayFormat(u"yyyy/MM/dd"_s);
    m_edit->setCalendarPopup(true);
    m_edit->setMinimumDate(contacts::firstBirthday);
    m_edit->setMaximumDate(contacts::lastBirthday);
    m_edit->setEnabled(false);
    connect(m_check, &QCheckBox::toggled, m_edit, &QWidget::setEnabled);
    // Any change by the user (or a new value) ends the kept date.
    connect(m_check, &QCheckBox::toggled, this, [this] { m_kept = QDate(); });
    connect(m_edit, &QDateEdit::dateChanged, this, [this] { m_kept = QDate(); });
    calendar::addKeys(m_edit);
    // Focus given to the picker lands on the check box, so the box is reached first.
    setFocusProxy(m_check);
    for (QWidget *w : {static_cast<QWidget *>(m_check), static_cast<QWidget *>(m_edit)})
        w->installEventFilter(this);
}

QDate DatePicker::value() const {
    if (!m_check->isChecked())
        return QDate();
    // A kept out-of-range date wins over the editor's date.
    return m_kept.isValid() ? m_kept : m_edit->date();
}

void DatePicker::setValue(const QDate &date) {
    if (date.isValid())
        m_edit->setDate(date);
    m_check->setChecked(date.isValid());
    // This runs after setChecked and setDate, whose signals clear m_kept, so the kept date
    // survives them.
    if (date.isValid() && (date < m_edit->minimumDate() || date > m_edit->maximumDate()))
        m_kept = date;
}

void DatePicker::setShownDate(const QDate &date) {
    m_edit->setDate(date);
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT returnPressed();
            return true;
        }
        // From the check box too, once it is ticked.
        if (watched == m_check && calendar::opens(key, int(keyEvent->modifiers()))) {
            calendar::show(m_edit);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DatePicker::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A square box at the left, the editor beside it: at 200×24 the box is 24×24 and the editor
    // starts at x 24, 176 wide.
    const int box = height();
    m_check->setGeometry(0, 0, box, height());
    m_edit->setGeometry(box, 0, width() - box, height());
}
