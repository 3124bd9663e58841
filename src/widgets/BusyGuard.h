#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

/// While it lives, the program shows the busy pointer and ignores the user's clicks and keys
/// (windows keep painting): the action that started a request stays the only one running. Input
/// still reaches an allowed widget and its children (a progress dialog with its stop button) and
/// any modal dialog opened while the guard lives, so a message box can always be answered.
class BusyGuard : public QObject {
public:
    explicit BusyGuard(QWidget *allowed = nullptr);
    ~BusyGuard() override;

    void allow(QWidget *widget) { m_allowed = widget; }

    /// Close requests for this window pass: it decides itself what a close means while busy
    /// (the main window stops its batch and then ends the program).
    void letClose(QWidget *window) { m_closable = window; }

    /// Whether a guard is active anywhere.
    static bool active();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool reachesAllowed(QObject *watched) const;

    QPointer<QWidget> m_allowed;
    QPointer<QWidget> m_closable;
};
