#include "SkinnedWindow.h"

#include "Skin.h"
#include "SkinStyle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

SkinnedWindow::SkinnedWindow(QWidget *parent, Closing closing)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_closing(closing) {
    SkinStyle::install(); // focus marks in the skin's colours, in this window and its dialogs
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
}

void SkinnedWindow::setBackground(const QString &name) {
    m_background = skin::pixmap(name);
    if (!m_background.isNull())
        setFixedSize(m_background.deviceIndependentSize().toSize());
    // The child backgrounds draw a grip on the tab at their right edge: it drags the window.
    m_grip = name.startsWith(u"102_"_s) || name.startsWith(u"103_"_s)
                 ? QRect(580, 121, std::max(0, width() - 580), 116)
                 : QRect();
    update();
}

void SkinnedWindow::FE(const QRegion &outline) {
    setMask(outline);
}

void SkinnedWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (m_background.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawPixmap(0, 0, m_background);
}

void SkinnedWindow::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void SkinnedWindow::mouseMoveEvent(QMouseEvent *event) {
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    // Moves that a control let pass up to the window are not moves over the background.
    const QPoint at = event->position().toPoint();
    if (!childAt(at))
        Q_EMIT backgroundHovered();
    if (m_grip.contains(at) && !childAt(at))
        setCursor(Qt::SizeAllCursor);
    else if (testAttribute(Qt::WA_SetCursor))
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void SkinnedWindow::mouseReleaseEvent(QMouseEvent *event) {
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void SkinnedWindow::keyPressEvent(QKeyEvent *event) {
    if (m_closing == Closing::OnEscapeOrDeactivate && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SkinnedWindow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && m_closing == Closing::OnEscapeOrDeactivate &&
        !isActiveWindow() && isVisible()) {
        // A window or pop-up of ours that opened on top (a message box, a date picker's
        // calendar) does not count as leaving.
        QWidget *active = QApplication::activePopupWidget();
        if (!active)
            active = QApplication::activeWindow();
        bool ours = false;
        for (QWidget *w = active ? active->parentWidget() : nullptr; w && !ours;
             w = w->parentWidget())
            ours = w == this;
        if (!ours)
            close();
    }
    QWidget::changeEvent(event);
}
