/*
 * Polls every 20 ms for the active modal QMessageBox. A newly shown box is recorded in boxes,
 * handed to onShown, and then answered. A question takes Yes or No from answerYes. Any other box
 * takes a click on the button matching buttonText, or else the press mode. If the box already
 * answered is still visible after 2000 ms, its text goes to stuck and it is hidden. waitForDialog
 * works apart from the timer and only waits for any modal widget.
 */
#include "ModalBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

namespace {
constexpr int kPollMs = 20;
constexpr int kStuckMs = 2000;
} // namespace

ModalBoxes::ModalBoxes(QObject *parent)
    : QObject(parent) {
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &ModalBoxes::poll);
    m_timer.start();
}

ModalBoxes::~ModalBoxes() = default;

QWidget *ModalBoxes::waitForDialog(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
            return modal;
        QTest::qWait(kPollMs);
    }
    return nullptr;
}

void ModalBoxes::poll() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // m_pressed is a QPointer, so it turns null when its box is destroyed, and a later box is then
    // answered as new.
    if (box == m_pressed) {
        // Still open after it was answered: the input went nowhere.
        m_waited += kPollMs;
        // At 20 ms a poll, a box counts as stuck after 100 polls that find it still open.
        if (m_waited >= kStuckMs) {
            stuck << box->text();
            m_pressed = nullptr;
            // Hiding ends the box's event loop even where a blocker swallows its close.
            box->hide();
        }
        return;
    }
    answer(box);
}

void ModalBoxes::answer(QMessageBox *box) {
    m_pressed = box;
    m_waited = 0;
    // A box counts as a question whenever it has a Yes button, whatever other buttons it holds.
    const bool question = box->button(QMessageBox::Yes) != nullptr;
    boxes.append({question, box->text(), box->windowTitle()});
    if (onShown)
        onShown(box);
    if (question) {
        QAbstractButton *button = box->button(answerYes ? QMessageBox::Yes : QMessageBox::No);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        return;
    }
    // Reached only for boxes without Yes; an empty buttonText matches nothing, so the press mode
    // decides.
    for (QAbstractButton *button : box->buttons()) {
        if (!buttonText.isEmpty() && button->text() == buttonText) {
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            return;
        }
    }
    switch (press) {
    case Press::Click: {
        QAbstractButton *button = box->button(QMessageBox::Ok);
        // A box without OK gets its first button clicked; a box with no buttons is left
        // unanswered.
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        break;
    }
    case Press::Enter:
        QTest::keyClick(box, Qt::Key_Enter);
        break;
    case Press::Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case Press::WindowClose: {
        // As the window manager closes a window: through its native window.
        QCloseEvent close;
        if (box->windowHandle())
            QCoreApplication::sendEvent(box->windowHandle(), &close);
        break;
    }
    }
}
