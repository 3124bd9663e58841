#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QWidget>

/// A frameless window drawn from a background image inside a shaped outline. It can be dragged
/// by its background. Child windows close themselves on Escape and when they stop being active.
class SkinnedWindow : public QWidget {
    Q_OBJECT
public:
    enum class Closing { Manual, OnEscapeOrDeactivate };

    explicit SkinnedWindow(QWidget *parent = nullptr, Closing closing = Closing::Manual);

    /// Sets the background image by resource name and the window's size to it. Over the grip
    /// that a child window's background draws on its right tab, the pointer becomes the move
    /// pointer.
    void setBackground(const QString &name);
    /// FE: applies the window's outline.
    void FE(const QRegion &outline);

    /// Where the background's grip lies (empty when it has none).
    QRect grip() const { return m_grip; }

Q_SIGNALS:
    /// The mouse moves over the bare background (the window restores its skin buttons).
    void backgroundHovered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPixmap m_background;
    Closing m_closing;
    QRect m_grip; // the drawn grip on the tab at the right edge, if the background has one
    QPoint m_dragOffset;
    bool m_dragging = false;
};
