#pragma once

#include "HttpChannel.h"
#include "NetworkChoice.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// What every voka-cli command shares: the settings of the window program beside it, the
// language texts, the network choice, and the way it talks to the user on stderr.
namespace cli {

/// Exit statuses of every command.
enum Exit { Done = 0, Refused = 1, BadUsage = 2, StoppedPartWay = 3 };

/// One line on stderr, "voka-cli: " in front.
void error(const QString &line);
/// A text of the language file on stderr, "voka-cli: " in front like every other line there.
void note(const QString &line);
/// One line on stdout.
void out(const QString &line);
/// A field of a tab-separated line: backslash, tab, carriage return and line feed written as
/// \\, \t, \r and \n, so a text of several lines, or with a tab, stays one field of one line.
QString field(const QString &text);

class Context {
public:
    /// The start-up steps that need no window: the program's settings under the key word of
    /// "voka", edition and language file, identifier (made on a fresh VOKA_HOME), profile. Asks
    /// for the start-up password on the terminal when one is set. False after telling why.
    bool startUp();

    /// Only the edition and its language file, as voka beside this program finds them: for a
    /// command that reads files and touches no settings.
    static void chooseEdition();

    /// Public or private network, as the main window chooses it when it opens.
    void chooseNetwork();

    /// A text of the main window's section "5UA" of the language file.
    QString t(int key) const { return m_5ua.value(key); }

    HttpChannel &channel() { return m_channel; }
    NetworkChoice &network() { return m_network; }

    /// The drive serial the main window shows and sends as dc2a.
    QString dc2a() const;
    /// The balance the main window stored when it last closed (or voka-cli after a send).
    double storedBalance() const;
    void storeBalance(double balance) const;

private:
    bool askPassword();

    QStringList m_5ua;
    HttpChannel m_channel;
    HttpChannel m_probe;
    NetworkChoice m_network;
};

} // namespace cli
