#pragma once

#include "Dialogs.h"
#include "ModalBoxes.h"
#include "ServiceProcess.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class FormYU;
class QMessageBox;

/// What the main window's tests share: a temporary VOKA_HOME and exchange folder, the real
/// service emulator on loopback with the endpoint variables pointing at it, the shared values as
/// the start-up would leave them, the real message boxes answered through Qt Test (or canned
/// answers where a test asks for them), and a fixed clock.
class MainWindowHarness {
public:
    struct Setup {
        QString edition = QStringLiteral("BIG5"); ///< "BIG5" or "GB2"
        bool profile = true;                      ///< user name and address filled in
        QStringList faults;                       ///< emulator faults, PAGE=MODE[@N]
        int balance = 100;                        ///< balance the emulator gives a new account
        /// Message boxes replaced by recorded requests with canned answers instead of real boxes.
        bool cannedBoxes = false;
    };

    MainWindowHarness();
    ~MainWindowHarness();
    MainWindowHarness(const MainWindowHarness &) = delete;
    MainWindowHarness &operator=(const MainWindowHarness &) = delete;

    /// Starts the emulator and sets the environment and the shared values. False with error().
    bool start(const Setup &setup);
    QString error() const { return m_error; }

    /// A new main window, loaded. The harness owns it until the next load or its end.
    FormYU *load();
    /// The same, with the rest of the load left to run after the window's first paint as in the
    /// program; returns once it has.
    FormYU *loadAsProgram();
    FormYU *window() const { return m_window.get(); }
    /// Destroys the window without the close handler.
    void dropWindow();

    // Message boxes: every box is recorded; questions get answerYes.
    bool answerYes = false;
    QList<dialogs::Request> boxes;
    QStringList messages() const;
    QStringList questions() const;
    /// The real boxes: how message boxes are pressed, and the texts of those that did not take
    /// the input (always empty with canned boxes).
    ModalBoxes &realBoxes() { return *m_modal; }
    /// Called with each real box before it is answered (to look at files or windows meanwhile).
    std::function<void(QMessageBox *)> onBox;
    QStringList stuckBoxes() const { return m_modal ? m_modal->stuck : QStringList(); }

    /// The clock the program sees from now on.
    void setClock(const QDateTime &now);

    /// A text of the main window's section of the language file, as the program reads it.
    static QString text5UA(int key);
    /// A text of the send section (results, stops, kept rows).
    static QString textSEND(int key);
    /// The result box of a send that went through: "5UA" text 69 or 74 and how many were sent.
    static QString sentResult(int key, int sent);

    // The emulator.
    ServiceProcess &service() { return m_service; }
    /// How many requests the emulator has seen so far.
    qsizetype requestCount() const;
    /// The raw targets from request number `from` on, optionally only those on one path.
    QList<QByteArray> targetsSince(qsizetype from, const QByteArray &path = {}) const;
    /// HOST:PORT the send requests must go to, and the start-up window's own host.
    QString sendHost() const { return m_service.address(2); }
    QString alternateHost() const { return m_service.address(1); }

    // Exchange folder and settings.
    QString exchangeDir() const { return m_exchange.path() + u'/'; }
    /// Writes an exchange file (program name + suffix) in the edition's code page.
    bool writeExchangeFile(const QString &suffix, const QString &text) const;
    QString home() const { return m_home.path(); }
    QString edition() const { return m_edition; }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_exchange;
    ServiceProcess m_service;
    std::unique_ptr<ModalBoxes> m_modal;
    std::unique_ptr<FormYU> m_window;
    QString m_edition;
    QString m_error;
};

// Helpers for looking at request targets.
namespace targets {

/// The path of a target (before "?").
QByteArray pathOf(const QByteArray &target);
/// The name=value pairs of a target's query, values raw as they went on the wire.
QList<QPair<QByteArray, QByteArray>> params(const QByteArray &target);
/// The raw value of one parameter ("" when absent).
QByteArray value(const QByteArray &target, const QByteArray &name);
/// Whether the query has the parameter at all.
bool has(const QByteArray &target, const QByteArray &name);
/// Text percent-encoded in the edition's code page, as names and other values go on the wire.
QByteArray encoded(const QString &text, const QString &edition);
/// Every byte of the text in the edition's code page as %XX: how the message escaping writes
/// double-byte characters.
QByteArray escapedBytes(const QString &text, const QString &edition);
/// A raw value decoded: percent escapes and "+" undone, then the edition's code page.
QString decoded(const QByteArray &raw, const QString &edition);

} // namespace targets
