/*
 * Gives every voka-cli command its stderr and stdout helpers and the start-up path they share.
 * startUp points the program facts at this executable's directory under the key word "voka" and
 * runs the start-up sequence with its messages sent to stderr. It then loads the language section
 * that t() reads and, when the sequence asks for it, reads the start-up password from the
 * terminal. chooseEdition repeats only the facts override and the edition step. The balance is
 * kept as text under the profile's key word.
 */
#include "Context.h"

#include "Command.h"
#include "LanguageFile.h"
#include "Password.h"
#include "Platform.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "SharedValues.h"
#include "StartupSequence.h"
#include "Text.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace cli {

void error(const QString &line) {
    std::fprintf(stderr, "voka-cli: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void note(const QString &line) {
    // Language-file texts are trimmed of blanks before they go through error, so they get the same
    // "voka-cli: " prefix.
    error(text::trimBlanks(line));
}

void out(const QString &line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
}

bool Context::startUp() {
    // The settings belong to the window program beside this one: the same key word, so the same
    // profile, identifier and balance.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    ProgramFacts::override({exe.absolutePath(), u"voka"_s});
    StartupSequence::Hooks hooks;
    hooks.showMessage = [](const QString &text) { note(text); };
    StartupSequence sequence(QString(), platform::systemDefaultLcid(), hooks);
    const StartupOutcome outcome = sequence.run();
    m_5ua = language::uvag(u"5UA"_s, 74);
    if (outcome == StartupOutcome::AskPassword)
        return askPassword();
    return true;
}

void Context::chooseEdition() {
    ProgramFacts::override(
        {QFileInfo(QCoreApplication::applicationFilePath()).absolutePath(), u"voka"_s});
    StartupSequence::te1(platform::systemDefaultLcid());
}

bool Context::askPassword() {
    const QStringList texts = language::uvag(u"AAGB"_s, 15);
    // /dev/tty is used instead of stdin so the password comes from the terminal even when stdin is
    // redirected, and O_NOCTTY keeps it from becoming the controlling terminal; with no terminal
    // the open fails and start-up refuses.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0) {
        error(say(u"已設定啟動密碼，請在終端機中執行 voka-cli 並輸入密碼"_s,
                  u"已设置启动密码，请在终端中运行 voka-cli 并输入密码"_s));
        return false;
    }
    const QByteArray prompt =
        (texts.value(2).isEmpty() ? u"Password"_s : texts.value(2)).toUtf8() + ": ";
    (void)!::write(tty, prompt.constData(), size_t(prompt.size()));
    termios saved{};
    // If tcgetattr fails, the device is not a terminal: echo is left as it is and nothing is
    // restored afterwards.
    const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    QByteArray typed;
    char c = 0;
    // Reads one byte at a time until a newline, end of input or a read error, keeping at most 1024
    // bytes; the newline itself is not stored.
    while (::read(tty, &c, 1) == 1 && c != '\n' && typed.size() < 1024)
        typed += c;
    // Echo is restored before anything else, and a newline is written because the user's Enter was
    // not echoed.
    if (isTerminal)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    (void)!::write(tty, "\n", 1);
    ::close(tty);
    // On a mismatch, entry 6 of the section is shown and startUp returns false.
    if (!password::matches(shared().gUserPw, QString::fromUtf8(typed))) {
        note(texts.value(6));
        return false;
    }
    return true;
}

void Context::chooseNetwork() {
    m_network.chooseAtLoad(m_probe);
}

QString Context::dc2a() const {
    return shared().gDriveSerial;
}

double Context::storedBalance() const {
    // The stored text is parsed by its leading number; storeBalance writes it back in the form
    // text::shortestDecimal gives.
    return text::leadingNumber(GetRegValue(profileKeyWord(), u"QWGMK"_s));
}

void Context::storeBalance(double balance) const {
    SaveRegValue(profileKeyWord(), u"QWGMK"_s, text::shortestDecimal(balance));
}

} // namespace cli
