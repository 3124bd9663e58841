#pragma once

#include <QLabel>

/// The round close mark in a child window's header band. It closes from the mouse and, having
/// reached it by Tab, from Space, Enter or Return; the keyboard's focus shows as the skin's
/// amber ring.
class CloseMark final : public QLabel {
    Q_OBJECT
public:
    explicit CloseMark(QWidget *parent = nullptr);

    /// Moves the mark after every other control of its window in the Tab order, so the window's
    /// own controls come first and the keyboard never starts on the mark.
    void placeLastInTabOrder();

Q_SIGNALS:
    /// A left click released on the mark, or Space, Enter or Return while it has the focus.
    void clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
