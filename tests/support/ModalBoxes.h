#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QMessageBox;

/// Answers the real message boxes of the code under test the way a user does: it waits for the
/// active modal dialog (QApplication::activeModalWidget) and presses its button through Qt Test,
/// so an input blocker that swallows the user's events fails the test. A box that is still open
/// two seconds after it was pressed is closed by force and recorded in stuck.
class ModalBoxes : public QObject {
    Q_OBJECT
public:
    /// How a box is answered.
    enum class Press { Click, Enter, Escape, WindowClose };

    /// One box as it was shown.
    struct Box {
        bool question = false; ///< a Yes/No question
        QString text;
        QString title;
    };

    explicit ModalBoxes(QObject *parent = nullptr);
    ~ModalBoxes() override;

    /// Questions are answered Yes (by a click on Yes) when this is true, else No.
    bool answerYes = false;
    /// How message boxes (OK only) are answered.
    Press press = Press::Click;
    /// A box with a button of this text is answered by a click on it (a choice of several).
    QString buttonText;
    /// Called with each box before it is pressed (a test may look at the window then).
    std::function<void(QMessageBox *)> onShown;

    QList<Box> boxes;
    /// Texts of the boxes that did not take the input.
    QStringList stuck;

    /// Waits up to timeoutMs for an active modal dialog; nullptr when none came.
    static QWidget *waitForDialog(int timeoutMs = 10000);

private:
    void poll();
    void answer(QMessageBox *box);

    QTimer m_timer;
    QPointer<QMessageBox> m_pressed;
    int m_waited = 0;
};
