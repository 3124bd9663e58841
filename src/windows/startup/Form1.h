#pragma once

#include "HttpChannel.h"
#include "SkinnedWindow.h"
#include "StartupSequence.h"

#include <QPointer>
#include <QStringList>

class FormYU;
class QApplication;
class QLabel;
class QLineEdit;
class QPushButton;

/// The start-up window: runs the start-up steps, then opens the main window at once or stays
/// as the prompt for the start-up password.
class Form1 final : public SkinnedWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    /// Starts the program: the start-up steps, then the main window or the password prompt, and
    /// the event loop. Returns the exit code.
    static int start(QApplication &app);

    /// The load handler. False when the program is to end (another copy runs).
    bool Form_Load(const QString &commandLine, int systemLcid);

    /// The main window once it is open.
    static FormYU *mainWindow();

    /// Loads Qt's own texts (the buttons of message boxes) in the language of a locale number.
    static void installQtTranslations(int localeId);

    /// What the load decided.
    StartupOutcome outcome() const { return m_outcome; }

    // What tests drive.
    QLineEdit *passwordBox() const { return Text1; }
    void Command1_Click();
    void Command3_Click();
    int wrongEntries() const { return m_wrong; }
    /// Time allowed to the forgotten-password message.
    void setRequestTimeouts(HttpTimeouts timeouts) { m_timeouts = timeouts; }

Q_SIGNALS:
    /// The program is to end (quit button, too many wrong passwords).
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void uvag();
    void createControls();
    void showTexts(); ///< the section's texts on the controls, once they are made
    void openMainWindow();
    void testvpn();

    QStringList m_text;  ///< texts of section "AAGB", index = key
    QString m_ownServer; ///< the start-up window's own host for its message
    QString m_lastReply;
    int m_wrong = 0;
    StartupOutcome m_outcome = StartupOutcome::AskPassword;
    HttpChannel Inet1;
    HttpTimeouts m_timeouts;

    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
};
