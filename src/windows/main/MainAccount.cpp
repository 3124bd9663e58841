/*
 * Holds the main window's balance and its shown version, and answers the questions its service
 * buttons ask. exchange sends ::註冊 over the shared channel and, when answered, takes the service's
 * balance. setStoredBalance seeds the balance kept at the last close instead. updateOffered and
 * upToDate compare m_version, which only setNetwork builds, so setNetwork comes first. The static
 * helpers need no account: they map a button to its page, build that page's address and put a
 * failed reply into words.
 */
#include "MainAccount.h"

#include "Notices.h"
#include "SendPlan.h"
#include "SharedValues.h"
#include "Text.h"

using namespace Qt::StringLiterals;

void MainAccount::setBalance(double balance) {
    m_balance = balance;
    m_balanceKnown = true;
}

void MainAccount::setStoredBalance(const QString &stored) {
    // A blank stored value marks the balance unknown, though a number is still read from the same
    // text.
    m_balanceKnown = !text::trimBlanks(stored).isEmpty();
    m_balance = text::leadingNumber(stored);
}

AccountOutcome MainAccount::exchange() {
    const AccountOutcome outcome = ::註冊(m_channel, shared().gDriveSerial);
    // A failed exchange leaves the previous balance and its known flag untouched.
    if (outcome.ok)
        setBalance(outcome.balance);
    return outcome;
}

void MainAccount::setNetwork(const QString &vpnFlag) {
    m_version =
        u"%1.%2.%3"_s.arg(VOKA_VERSION_MAJOR).arg(VOKA_VERSION_MINOR).arg(VOKA_VERSION_PATCH);
    // Only the exact flag "E" adds the mark; major 1, minor 2, patch 3 gives "1.2.3(VPN)".
    if (vpnFlag == u"E")
        m_version += u"(VPN)"_s;
}

bool MainAccount::updateOffered() const {
    return notices::升級處理(m_version);
}

bool MainAccount::upToDate() const {
    return notices::upToDate(m_version);
}

bool MainAccount::profileMissing() {
    return !send::profileSet();
}

std::optional<requests::Page> MainAccount::pageOf(int button) {
    switch (button) {
    case 2:
        return requests::Page::Scheduled;
    case 3:
        return requests::Page::TopUp;
    case 6:
        return requests::Page::SentResults;
    case 13:
        return requests::Page::Toolbox;
    default:
        return std::nullopt;
    }
}

QString MainAccount::pageAddress(requests::Page page, const QString &vpnFlag) {
    return QString::fromLatin1(requests::page(page, vpnFlag, shared().gDriveSerial));
}

QString MainAccount::failureText(const HttpReply &failure, const QStringList &failTexts) {
    // Key 10 stays for any code the cases below do not match.
    int key = 10; // any other failure
    switch (failure.errorNumber) {
    case HttpChannel::TimedOut:
        key = 1;
        break;
    case HttpChannel::NoHost:
        key = 2;
        break;
    case HttpChannel::CannotConnect:
        key = 3;
        break;
    case HttpChannel::ConnectionAborted:
        key = 4;
        break;
    case HttpChannel::BadReply:
        key = 5;
        break;
    case HttpChannel::TooLarge:
        key = 6;
        break;
    case HttpChannel::Busy:
        key = 7;
        break;
    case HttpChannel::BadUrl:
        key = 8;
        break;
    default:
        // Any HTTP status from 400 to 599 shares key 9; 404 gives key 9.
        if (failure.errorNumber >= 400 && failure.errorNumber <= 599)
            key = 9;
        break;
    }
    // Error 404 with error "Not Found" gives "404:Not Found"; a key past the list's end reads as
    // empty, so only this detail is returned.
    const QString detail = QString::number(failure.errorNumber) + u':' + failure.error;
    const QString sentence = text::trimBlanks(failTexts.value(key));
    return sentence.isEmpty() ? detail : sentence + u'\n' + detail;
}
