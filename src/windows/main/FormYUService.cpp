// The main window's service buttons: the account exchange, the balance, the notice line, the
// service's pages and the update check. What they ask and decide is MainAccount's; this shows it.

#include "FormYU.h"

#include "ABOUT_1.h"
#include "Browser.h"
#include "Dialogs.h"
#include "MainWindowTexts.h"
#include "Notices.h"
#include "ProgramFacts.h"
#include "SharedValues.h"
#include "Text.h"
#include "TextFit.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <cstdio>

using namespace Qt::StringLiterals;
using mainwindow::editionText;
using mainwindow::titled;
using text::trimBlanks;

double FormYU::balance() const {
    return m_account.balance();
}

void FormYU::setBalance(double value, bool show) {
    m_account.setBalance(value);
    if (!show)
        return;
    m_labels[13]->setText(text::shortestDecimal(value));
    updateTopUp();
}

QString FormYU::failureText(const HttpReply &failure) const {
    return MainAccount::failureText(failure, m_fail);
}

void FormYU::showFailure(const HttpReply &failure) {
    dialogs::message(this, failureText(failure));
}

void FormYU::openPage(const QString &address) {
    browser::openOrShow(this, address, trimBlanks(m_fail.value(11)));
}

bool FormYU::註冊(HttpReply *failure) {
    const AccountOutcome outcome = m_account.exchange();
    if (outcome.noticeChanged)
        通告處理();
    if (!outcome.ok) {
        *failure = outcome.failure;
        return false;
    }
    setBalance(outcome.balance);
    return true;
}

void FormYU::通告處理() {
    m_notice = notices::通告處理(t(59));
    // Blanks after the notice let it scroll through the whole strip.
    QLabel *line = m_labels[6];
    m_notice = textfit::padPastWidth(m_notice, QFontMetrics(line->font()), line->width(), 2000);
    line->setText(m_notice);
}

void FormYU::Timer2_Timer() {
    if (m_notice.size() > 1)
        m_notice = m_notice.mid(1) + m_notice.at(0);
    m_labels[6]->setText(m_notice);
}

void FormYU::升級處理() {
    const bool newer = m_account.updateOffered();
    m_skins.setBase(5, (newer ? u"05_1_D"_s : u"05_0_D"_s) + shared().gResSuffix);
}

bool FormYU::askAccount(HttpReply *failure) {
    Busy busy(this);
    return 註冊(failure);
}

bool FormYU::exchangeForButton() {
    HttpReply failure;
    const bool ok = askAccount(&failure);
    if (closeIfPending())
        return false;
    if (!ok)
        showFailure(failure);
    return ok;
}

void FormYU::pageRequest(int number) {
    if (MainAccount::profileMissing()) {
        dialogs::message(this, t(52));
        return;
    }
    if (number == 3)
        dialogs::message(this, t(56));
    if (const auto page = MainAccount::pageOf(number); page && exchangeForButton())
        openPage(MainAccount::pageAddress(*page, m_network.flag()));
}

void FormYU::Image16_Click() {
    if (MainAccount::profileMissing()) {
        dialogs::message(this, t(52));
        return;
    }
    if (exchangeForButton())
        dialogs::message(this, notices::balanceMessage(t(55), text::shortestDecimal(balance())));
}

void FormYU::profileSaved() {
    if (m_account.balanceKnown() || MainAccount::profileMissing())
        return;
    // After the profile window has closed: the request is the main window's own action.
    QTimer::singleShot(0, this, [this] {
        if (m_account.balanceKnown() || MainAccount::profileMissing() || m_closing ||
            m_closePending || m_running > 0)
            return;
        HttpReply failure;
        const bool ok = askAccount(&failure);
        if (closeIfPending())
            return;
        // Nobody asked here: a failure leaves the balance unknown, and the balance button asks.
        if (!ok)
            std::fprintf(stderr, "voka: %s\n", qPrintable(failureText(failure)));
    });
}

void FormYU::Image5_Click() {
    if (!exchangeForButton())
        return;
    if (m_account.upToDate()) {
        dialogs::message(this, t(57));
        return;
    }
    dialogs::message(this, t(58));
    openPage(requests::updateDownload());
}

bool FormYU::clickLabel(QObject *label) {
    if (label == m_labels[8]) {
        saveState();
        close();
        return true;
    }
    if (label == m_labels[11]) {
        openHelp();
        return true;
    }
    if (label == m_labels[9]) {
        Command3->hide();
        titled(ABOUT_1::open(this), editionText(u"關於本系統"_s, u"关于本系统"_s));
        return true;
    }
    return false;
}

void FormYU::openHelp() {
    openPage(helpPage(u"HELP.htm"_s));
}

QString FormYU::helpPage(const QString &file) const {
    // The help pages hold both editions; each opens at its own part. An installed copy keeps
    // them in the shared data folder beside the program folder.
    const QString folder = ProgramFacts::current().folder;
    QString path = folder + u"/help/"_s + file;
    if (!QFileInfo::exists(path)) {
        const QString installed = folder + u"/../share/voka/help/"_s + file;
        if (QFileInfo::exists(installed))
            path = QFileInfo(installed).absoluteFilePath();
    }
    return path + editionText(u"#zh-Hant"_s, u"#zh-Hans"_s);
}
