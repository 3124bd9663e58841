#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

/// Answers the real message boxes a window opens: while it lives, every modal message box that
/// appears is pressed with the given button through a mouse click, and its text is kept.
class BoxPresser final : public QObject {
public:
    explicit BoxPresser(QMessageBox::StandardButton button = QMessageBox::Ok)
        : m_button(button) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &BoxPresser::poll);
        m_timer.start();
    }

    void setButton(QMessageBox::StandardButton button) { m_button = button; }
    /// Texts of the boxes pressed so far, in order.
    const QStringList &texts() const { return m_texts; }
    QString last() const { return m_texts.value(m_texts.size() - 1); }

private:
    void poll() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        QAbstractButton *button = box->button(m_button);
        if (!button)
            button = box->defaultButton(); // a box without that button: its default
        m_texts << box->text();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QMessageBox::StandardButton m_button;
    QTimer m_timer;
    QStringList m_texts;
};
