#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

/// While it lives, the program shows the busy pointer and ignores the user's clicks and keys
/// (windows keep painting): the action that started a request stays the only one running. Input
/// to an allowed widget and its children (a progress dialog with its stop button) still passes.
class BusyGuard : public QObject {
public:
    explicit BusyGuard(QWidget *allowed = nullptr);
    ~BusyGuard() override;

    void allow(QWidget *widget) { m_allowed = widget; }

    /// Whether a guard is active anywhere.
    static bool active();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_allowed;
};
