#pragma once

#include "Account.h"
#include "HttpChannel.h"
#include "Requests.h"

#include <QString>
#include <QStringList>

#include <optional>

/// The main window's account, without widgets: the balance and the version it shows, and what
/// its service buttons ask of the service (the account exchange, the pages, the update check).
/// The window shows what this holds and never reads a value back from a label.
class MainAccount {
public:
    explicit MainAccount(HttpChannel &channel)
        : m_channel(channel) {}

    /// The balance as last stored or answered.
    double balance() const { return m_balance; }
    /// Whether the balance was ever stored or fetched: one never fetched is unknown, not low.
    bool balanceKnown() const { return m_balanceKnown; }
    void setBalance(double balance);
    /// Takes the balance stored at the last close ("QWGMK"); a blank one was never fetched.
    void setStoredBalance(const QString &stored);

    /// 註冊 for this installation; when it is answered, the balance is the service's.
    AccountOutcome exchange();

    /// The version shown: major.minor.patch, marked "(VPN)" on the private network ("E").
    void setNetwork(const QString &vpnFlag);
    QString version() const { return m_version; }
    /// 升級處理: the service has named a newer version than this one.
    bool updateOffered() const;
    /// This version is the newest the service named (the update button's check).
    bool upToDate() const;

    /// The basic data lacks a name or an address: the service buttons refuse.
    static bool profileMissing();

    /// The page a service button opens: 2 scheduled messages, 3 top-up, 6 sent results,
    /// 13 the toolbox; none for any other button.
    static std::optional<requests::Page> pageOf(int button);
    /// The address of a service page for this installation, its number from the shared values.
    static QString pageAddress(requests::Page page, const QString &vpnFlag);

    /// A failed request in words: the sentence for its kind from the "FAIL" texts (keys 1 to
    /// 10), then the number and description on a second line; only the detail when the
    /// sentence is missing.
    static QString failureText(const HttpReply &failure, const QStringList &failTexts);

private:
    HttpChannel &m_channel;
    double m_balance = 0;
    bool m_balanceKnown = false;
    QString m_version;
};
