#pragma once

#include "InstanceLock.h"
#include "ProgramFacts.h"

#include <QString>

#include <functional>

/// What the start-up decided.
enum class StartupOutcome {
    ShowMainWindow, ///< no start-up password: the main window opens at once
    AskPassword,    ///< a password is stored: the start-up window asks for it
    SecondInstance, ///< another copy runs: its message was shown, the program ends
    FolderUnusable, ///< no lock can be made in the settings folder: said so, the program ends
    SameAddresses,  ///< two of the service's addresses are the same text: said so, it ends
};

/// The start-up work of the start-up window's load, as plain steps over the shared values and
/// the settings. The window supplies what only it can do through the hooks.
class StartupSequence {
public:
    struct Hooks {
        std::function<void()> testvpn;                    ///< probe of the public server
        std::function<void()> uvag;                       ///< the start-up window's texts
        std::function<InstanceLock()> instanceLock;       ///< the lock against a second copy
        std::function<void(const QString &)> showMessage; ///< message box with one OK
        std::function<QString(int key)> text;             ///< start-up window text by key
        /// Text of the start-up's own messages by key (1: the settings folder cannot be used,
        /// 4: two service addresses are the same); without it, English sentences.
        std::function<QString(int key)> startupText;
        /// Called once the edition is chosen, before any message is shown.
        std::function<void()> editionChosen;
    };

    StartupSequence(QString commandLine, int systemLcid, Hooks hooks);

    /// Runs every step in order and tells what happens next.
    StartupOutcome run();

    // The steps that tests look at one by one.
    static QString exchangeDirFor(const QString &commandLine, const QString &programFolder);
    static qint16 rvg2cFrom(const QString &stored);
    /// te1: edition, locale number and language file from the system locale number.
    static void te1(int systemLcid);
    /// The language file of a locale: the program folder first, then ../share/voka beside it.
    static QString languageFilePath(int localeId);
    /// TG5C: makes a new installation identifier, stores its code and sets gYHYC.
    static void TG5C();

private:
    QString startupText(int key, const QString &detail) const;

    QString m_commandLine;
    int m_systemLcid = 0;
    Hooks m_hooks;
};
