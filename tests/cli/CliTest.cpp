// voka-cli as a real process against the service emulator: each command's happy path, the send
// button's refusals with their texts, bad usage, the exit statuses, and the outbox commands on a
// batch the service broke off.

#include "CliProcess.h"
#include "LanguageFile.h"
#include "Password.h"
#include "Registry.h"
#include "SharedValues.h"
#include "StartupSequence.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Every request target that starts with this path followed by '?' counts as one message sent.
const QByteArray sendPath = "/STANDARD/SMS.ASP";

// Keeps only the send requests among the targets the service recorded, in the order targets()
// returns them. The tests read the result by index.
QList<QByteArray> sends(const ServiceProcess &service) {
    QList<QByteArray> out;
    for (const QByteArray &target : service.targets()) {
        if (target.startsWith(QByteArray(sendPath + '?')))
            out << target;
    }
    return out;
}

// Returns a query parameter's raw value, still percent-encoded, from the first pair that matches.
// Matching on name plus '=' stops "name" from matching a pair such as "names=". Without a '?',
// indexOf gives -1, so the whole target is split. An absent name gives an empty array. Example:
// "/X?a=1&movetel=09" with "movetel" gives "09".
QByteArray param(const QByteArray &target, const QByteArray &name) {
    for (const QByteArray &pair : target.mid(target.indexOf('?') + 1).split('&')) {
        if (pair.startsWith(QByteArray(name + '=')))
            return pair.mid(name.size() + 1);
    }
    return {};
}

// A text of the main window's section, as the program reads it from the language file.
QString t5ua(int key) {
    // Edition and path are set in this test process, so language::uvag reads the language file for
    // locale 1028, the same file the program reads by default.
    shared().gEdition = u"BIG5"_s;
    shared().gIniPath = StartupSequence::languageFilePath(1028);
    // value(key) gives an empty string for a key the section lacks. refusals() checks that its
    // expected text is not empty, so such a key cannot pass silently.
    return language::uvag(u"5UA"_s, 74).value(key);
}

// Used as the failure message of checks, so a failing row shows the exit code and both outputs.
QString report(const CliHome::Result &r) {
    return u"exit %1\nstdout:\n%2\nstderr:\n%3"_s.arg(r.exitCode).arg(r.out, r.err);
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void manners_data();
    void manners();
    void badUsage_data();
    void badUsage();
    void refusals_data();
    void refusals();
    void balanceFromTheServiceBeforeRefusing_data();
    void balanceFromTheServiceBeforeRefusing();
    void sendsToEveryRecipient();
    void numbersAsTheListTakesThem();
    void aNumberGivenTwice_data();
    void aNumberGivenTwice();
    void nightOkAndScheduled();
    void dryRunCountsEachName();
    void dryRunKeepsEachNameInItsColumn();
    void simplifiedEditionFromTheLocale();
    void recipientsFileWithBadLines();
    void stoppedPartWayThenOutboxCommands();
    void interruptStopsBeforeTheNextMessage();
    void damagedOutboxIsToldBeforeSending();
    void balance();
    void startupPasswordWithoutATerminal();

private:
    bool startService(const ServiceProcess::Options &options = {});
    ServiceProcess m_service;
    CliHome m_cli;
};

// Each test function starts with a fresh service and, through setUp, a fresh home, so no settings,
// outbox or recorded requests carry over.
void CliTest::init() {
    QVERIFY(startService());
}

void CliTest::cleanup() {
    m_service.stop();
}

// A test may call this again with its own options. setUp then replaces the home as well, so
// profile values must be written after this call.
bool CliTest::startService(const ServiceProcess::Options &options) {
    if (!m_service.start(options)) {
        qWarning("%s", qPrintable(m_service.error()));
        return false;
    }
    return m_cli.setUp(m_service);
}

// Each row is one call of voka-cli that must not send anything. The row gives its exit status, its
// first line or parts of stdout, and its stderr text.
void CliTest::manners_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("locale"); // empty: the default, the Traditional edition
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("firstLine"); // of stdout; empty: not compared
    QTest::addColumn<QStringList>("outHas");
    QTest::addColumn<QString>("errSays"); // empty: nothing on stderr

    const QString cn = u"zh_CN.UTF-8"_s;
    const QByteArray none;
    // Help names the program and the command, never the path it was started with.
    QTest::newRow("help") << QStringList{u"--help"_s} << QString() << none << 0
                          << u"用法：voka-cli 命令 [選項]"_s
                          << QStringList{u"add、list、delete、pick、import、export"_s,
                                         u"--version"_s}
                          << QString();
    QTest::newRow("send --help") << QStringList{u"send"_s, u"--help"_s} << QString() << none << 0
                                 << u"用法：voka-cli send [選項] [RECIPIENT...]"_s
                                 << QStringList{u"--night-ok"_s, u"--recipients <FILE>"_s}
                                 << QString();
    QTest::newRow("help send") << QStringList{u"help"_s, u"send"_s} << QString() << none << 0
                               << u"用法：voka-cli send [選項] [RECIPIENT...]"_s
                               << QStringList{u"--dry-run"_s} << QString();
    QTest::newRow("outbox -h")
        << QStringList{u"outbox"_s, u"-h"_s} << QString() << none << 0
        << u"用法：voka-cli outbox [選項] [show ID | resume [ID] | discard ID]"_s
        << QStringList{u"discard ID"_s} << QString();
    QTest::newRow("balance --help")
        << QStringList{u"balance"_s, u"--help"_s} << QString() << none << 0
        << u"用法：voka-cli balance [選項]"_s << QStringList{u"剩餘通數"_s} << QString();
    QTest::newRow("contacts --help")
        << QStringList{u"contacts"_s, u"--help"_s} << QString() << none << 0
        << u"用法：voka-cli contacts [選項] add|list|delete|pick|import FILE|export"_s
        << QStringList{u"contacts export [--format vcard|csv] [-o FILE]"_s, u"pick --birthday"_s}
        << QString();
    QTest::newRow("groups --help")
        << QStringList{u"groups"_s, u"--help"_s} << QString() << none << 0
        << u"用法：voka-cli groups [選項] [add NAME | rename OLD NEW | delete NAME]"_s
        << QStringList{u"rename OLD NEW"_s} << QString();
    QTest::newRow("phrases --help") << QStringList{u"phrases"_s, u"--help"_s} << QString() << none
                                    << 0 << u"用法：voka-cli phrases [選項] [add TEXT | public]"_s
                                    << QStringList{u"--categories"_s} << QString();
    QTest::newRow("import --help") << QStringList{u"import"_s, u"--help"_s} << QString() << none
                                   << 0 << u"用法：voka-cli import [選項] FILE"_s
                                   << QStringList{u"--number-column <NAME>"_s} << QString();
    QTest::newRow("Simplified help")
        << QStringList{u"send"_s, u"--help"_s} << cn << none << 0
        << u"用法：voka-cli send [选项] [RECIPIENT...]"_s << QStringList{u"收信人"_s} << QString();
    QTest::newRow("--version") << QStringList{u"--version"_s} << QString() << none << 0
                               << u"voka-cli %1.%2.%3"_s.arg(VOKA_VERSION_MAJOR)
                                      .arg(VOKA_VERSION_MINOR)
                                      .arg(VOKA_VERSION_PATCH)
                               << QStringList() << QString();
    // Only the program's own options: none of Qt's.
    QTest::newRow("send --help-all")
        << QStringList{u"send"_s, u"--help-all"_s} << QString() << none << 2 << QString()
        << QStringList() << u"voka-cli: 沒有 --help-all 這個選項（請看 voka-cli send --help）"_s;
    QTest::newRow("--help-all") << QStringList{u"--help-all"_s} << QString() << none << 2
                                << QString() << QStringList()
                                << u"voka-cli: 沒有 --help-all 這個選項（請看 voka-cli --help）"_s;
    QTest::newRow("value missing")
        << QStringList{u"send"_s, u"--message"_s} << QString() << none << 2 << QString()
        << QStringList() << u"voka-cli: 選項 --message 需要一個值（請看 voka-cli send --help）"_s;
    QTest::newRow("Simplified usage error")
        << QStringList{u"fly"_s} << cn << none << 2 << QString() << QStringList()
        << u"voka-cli: 没有“fly”这个命令（请参阅 voka-cli --help）"_s;
    // "--recipients -" reads standard input.
    QTest::newRow("recipients from stdin")
        << QStringList{u"send"_s, u"--dry-run"_s,    u"--message"_s,
                       u"hi"_s,   u"--recipients"_s, u"-"_s}
        << QString() << QByteArray("0912000001,Amy\n0912000002,Bob\n") << 0 << QString()
        << QStringList{u"0912000001\tAmy"_s, u"0912000002\tBob"_s} << QString();
    QTest::newRow("bad line on stdin")
        << QStringList{u"send"_s, u"--message"_s, u"hi"_s, u"--recipients"_s, u"-"_s} << QString()
        << QByteArray("0912000001,Amy\nabc,Bob\n") << 1 << QString() << QStringList()
        << u"voka-cli: 標準輸入:2: 「abc」不是行動電話號碼"_s;
    // An empty outbox says so, on stderr: standard output holds batches only.
    QTest::newRow("empty outbox") << QStringList{u"outbox"_s} << QString() << none << 0 << QString()
                                  << QStringList() << u"voka-cli: 寄件匣中沒有未完成的批次。"_s;
    QTest::newRow("empty outbox, Simplified")
        << QStringList{u"outbox"_s} << cn << none << 0 << QString() << QStringList()
        << u"voka-cli: 发件箱中没有未完成的批次。"_s;
}

void CliTest::manners() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, locale);
    QFETCH(QByteArray, input);
    QFETCH(int, exit);
    QFETCH(QString, firstLine);
    QFETCH(QStringList, outHas);
    QFETCH(QString, errSays);
    // The basic data is written for every row, so a refusal for missing data cannot take the place
    // of the message a row expects.
    m_cli.setProfile();
    // LC_ALL and LANG are both set only for rows that name a locale. The others keep setUp's
    // C.UTF-8, which gives the Traditional edition.
    if (!locale.isEmpty()) {
        m_cli.setEnvironment(u"LC_ALL"_s, locale);
        m_cli.setEnvironment(u"LANG"_s, locale);
    }
    const CliHome::Result r = m_cli.run(arguments, 60000, input);
    QVERIFY2(r.exitCode == exit, qPrintable(report(r)));
    if (!firstLine.isEmpty())
        QCOMPARE(r.outLines().value(0), firstLine);
    for (const QString &text : outHas)
        QVERIFY2(r.out.contains(text), qPrintable(text + u"\n"_s + report(r)));
    // A row that names neither a first line nor any contents requires stdout to be empty.
    if (firstLine.isEmpty() && outHas.isEmpty())
        QVERIFY2(r.out.isEmpty(), qPrintable(report(r)));
    // The full path of the program must never appear on stdout, whatever the row.
    QVERIFY2(!r.out.contains(CliHome::program()), qPrintable(report(r)));
    if (errSays.isEmpty())
        QVERIFY2(r.err.isEmpty(), qPrintable(report(r)));
    else
        QVERIFY2(r.err.contains(errSays), qPrintable(report(r)));
    // One prefix on every line of stderr.
    for (const QString &line : r.errLines())
        QVERIFY2(line.startsWith(u"voka-cli: "_s), qPrintable(report(r)));
    // No row of help, usage or outbox listing may reach the send path of the service.
    QVERIFY(sends(m_service).isEmpty());
}

// Every row is a usage error: exit status 2, exactly one stderr line, and a pointer to the help.
void CliTest::badUsage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("no command") << QStringList() << u"沒有指定命令"_s;
    QTest::newRow("unknown command") << QStringList{u"fly"_s} << u"沒有「fly」這個命令"_s;
    QTest::newRow("unknown option") << QStringList{u"send"_s, u"--colour"_s} << u"colour"_s;
    QTest::newRow("no message") << QStringList{u"send"_s, u"0912000001"_s} << u"--message"_s;
    QTest::newRow("no recipient") << QStringList{u"send"_s, u"--message"_s, u"hi"_s}
                                  << u"沒有指定收訊人"_s;
    QTest::newRow("not a number") << QStringList{u"send"_s, u"--message"_s, u"hi"_s, u"09x1:Amy"_s}
                                  << u"09x1:Amy"_s;
    QTest::newRow("bad --at") << QStringList{u"send"_s, u"--message"_s, u"hi"_s,
                                             u"--at"_s, u"tomorrow"_s,  u"0912000001"_s}
                              << u"YYYY-MM-DD HH:MM"_s;
    QTest::newRow("bad --signature")
        << QStringList{u"send"_s,        u"--message"_s, u"hi"_s,
                       u"--signature"_s, u"4"_s,         u"0912000001"_s}
        << u"1、2 或 3"_s;
    QTest::newRow("missing recipients file")
        << QStringList{u"send"_s, u"--message"_s, u"hi"_s, u"--recipients"_s, u"/nonexistent"_s}
        << u"/nonexistent"_s;
    QTest::newRow("outbox show without id")
        << QStringList{u"outbox"_s, u"show"_s} << u"outbox 不接受「show」"_s;
    QTest::newRow("outbox id not a number")
        << QStringList{u"outbox"_s, u"discard"_s, u"x"_s} << u"「x」不是批次編號"_s;
}

void CliTest::badUsage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    m_cli.setProfile();
    // The profile is complete, so only the argument error can stop the run.
    const CliHome::Result r = m_cli.run(arguments);
    // Status 2 tells bad usage apart from a refusal (1) and from a batch that was broken off (3).
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.errLines().size(), 1);
    QVERIFY2(r.err.contains(says), qPrintable(report(r)));
    QVERIFY2(r.err.startsWith(u"voka-cli: "_s) && r.err.contains(u"（請看 voka-cli"_s),
             qPrintable(report(r)));
    QVERIFY(sends(m_service).isEmpty());
}

// Every row must end in a refusal, exit 1. says is mostly a text of section 5UA chosen by key,
// built with t5ua. For the night rows it is key 45, then the time as HH:MM, then key 46. For
// example, 07:00:30 is shown as "07:00".
void CliTest::refusals_data() {
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");

    const QString day = u"2026-06-15 10:00:00"_s;
    const QStringList two{u"0912000001"_s, u"0912000002:Amy"_s};
    QTest::newRow("42: no basic data")
        << day << false << 100.0 << QStringList{u"--message"_s, u"hi"_s} + two << t5ua(42);
    QTest::newRow("43: needed above the balance")
        << day << true << 1.0 << QStringList{u"--message"_s, u"hi"_s} + two << t5ua(43);
    // With a balance of 1 and a blank message, both checks fail. The balance text is expected,
    // which fixes the balance check before the empty-text check.
    QTest::newRow("43 before 44: order of the checks")
        << day << true << 1.0 << QStringList{u"--message"_s, u"  "_s} + two << t5ua(43);
    QTest::newRow("44: empty text")
        << day << true << 100.0 << QStringList{u"--message"_s, u"  "_s} + two << t5ua(44);
    QTest::newRow("night: 21:00 without --night-ok")
        << u"2026-06-15 21:00:00"_s << true << 100.0 << QStringList{u"--message"_s, u"hi"_s} + two
        << t5ua(45) + u"21:00"_s + t5ua(46);
    QTest::newRow("night: 07:00 without --night-ok")
        << u"2026-06-15 07:00:30"_s << true << 100.0 << QStringList{u"--message"_s, u"hi"_s} + two
        << t5ua(45) + u"07:00"_s + t5ua(46);
    QTest::newRow("48: scheduled for yesterday")
        << day << true << 100.0
        << QStringList{u"--message"_s, u"hi"_s, u"--at"_s, u"2026-06-14 12:00"_s} + two << t5ua(48);
    QTest::newRow("49: scheduled for a time already past")
        << day << true << 100.0
        << QStringList{u"--message"_s, u"hi"_s, u"--at"_s, u"2026-06-15 09:59"_s} + two << t5ua(49);
    QTest::newRow("50/51: scheduled at night")
        << day << true << 100.0
        << QStringList{u"--message"_s, u"hi"_s, u"--at"_s, u"2026-06-16 21:30"_s} + two
        << t5ua(50) + u"2026/06/16 21:30:00"_s + t5ua(51);
    // The emoji cannot be written in the edition's code page. The refusal names the character
    // together with its code point.
    QTest::newRow("an emoji the code page cannot carry")
        << day << true << 100.0 << QStringList{u"--message"_s, u"好 \U0001F600"_s} + two
        << u"\U0001F600 (U+1F600)"_s;
    // The refused character here sits in a recipient's name, not in the message, so names go
    // through the same code-page check.
    QTest::newRow("a simplified character in a name")
        << day << true << 100.0
        << QStringList{u"--message"_s, u"您好％％％"_s, u"0912000003:这位"_s} << u"这 (U+8FD9)"_s;
    QTest::newRow("signature missing")
        << day << true << 100.0
        << QStringList{u"--message"_s, u"hi"_s, u"--signature"_s, u"2"_s} + two << t5ua(53);
}

void CliTest::refusals() {
    QFETCH(QString, now);
    QFETCH(bool, profile);
    QFETCH(double, balance);
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    // Only rows with a stored balance below 100 restart the service, so that the service's figure
    // is just as short.
    if (balance < 100) {
        // The service is asked when the stored balance is short: it holds no more.
        ServiceProcess::Options options;
        options.balance = int(balance);
        QVERIFY(startService(options));
    }
    // Without a profile only the balance is written, so the basic data is missing and row 42
    // applies.
    if (profile)
        m_cli.setProfile(balance);
    else
        m_cli.setProfileValue(u"QWGMK"_s, QString::number(balance));
    m_cli.setNow(now);
    const CliHome::Result r = m_cli.run(QStringList{u"send"_s} + arguments);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(says), qPrintable(report(r)));
    QVERIFY(!says.isEmpty());
    for (const QString &line : r.errLines())
        QVERIFY2(line.startsWith(u"voka-cli: "_s), qPrintable(report(r)));
    QVERIFY(sends(m_service).isEmpty());
    // A refused send must leave the stored balance exactly as written.
    QCOMPARE(m_cli.profileValue(u"QWGMK"_s), QString::number(balance)); // balance untouched
}

// As the send button does, a stored balance too short for the send is checked with the service
// before the send is refused.
void CliTest::balanceFromTheServiceBeforeRefusing_data() {
    // Two recipients need 2 messages. stored is the balance in the profile, service is the balance
    // the service reports, and accounts counts requests to the account path.
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("service");
    QTest::addColumn<int>("exit");
    QTest::addColumn<int>("accounts"); // account requests: the check's and the batch's
    // Example: stored 0 is below 2, so the check asks the service, which answers 100. The batch
    // then asks again, which makes 2 requests. Two messages go out and 98 is kept.
    QTest::newRow("a new installation's 0: the service's 100 decides") << 0 << 100 << 0 << 2;
    // The service's 1 is also below 2, so the send is refused after the one check request, and 1
    // is kept.
    QTest::newRow("short on the service too") << 0 << 1 << 1 << 1;
    // A stored 5 covers 2, so no check runs. Only the batch asks, and 100 less 2 gives 98.
    QTest::newRow("enough stored: the batch asks alone") << 5 << 100 << 0 << 1;
}

void CliTest::balanceFromTheServiceBeforeRefusing() {
    QFETCH(int, stored);
    QFETCH(int, service);
    QFETCH(int, exit);
    QFETCH(int, accounts);
    ServiceProcess::Options options;
    options.balance = service;
    QVERIFY(startService(options));
    m_cli.setProfile(stored);
    const CliHome::Result r =
        m_cli.run({u"send"_s, u"--message"_s, u"hi"_s, u"0912000001"_s, u"0912000002"_s});
    QVERIFY2(r.exitCode == exit, qPrintable(report(r)));
    int asked = 0;
    for (const QByteArray &target : m_service.targets())
        asked += target.startsWith("/STANDARD/SMS5H.ASP") ? 1 : 0;
    QCOMPARE(asked, accounts);
    QCOMPARE(sends(m_service).size(), exit == 0 ? 2 : 0);
    if (exit != 0)
        QVERIFY2(r.err.contains(t5ua(43)), qPrintable(report(r)));
    // The service's figure is kept (less the messages sent), as the window shows it.
    QCOMPARE(m_cli.profileValue(u"QWGMK"_s), QString::number(service - (exit == 0 ? 2 : 0)));
}

void CliTest::sendsToEveryRecipient() {
    // A fresh settings folder but for the basic data: the identifier is made on the way.
    m_cli.setProfile(10);
    // The test adds one more profile value of its own on top of what setProfile writes.
    m_cli.setProfileValue(u"USERFA"_s, u"王經理"_s);
    QFile file(m_cli.home() + u"/list.csv"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file starts with an empty line, and its last line has a number and no name. The empty
    // line is skipped, and both lines with numbers are sent after the two recipients from the
    // arguments.
    file.write(u"\n0912000003,陳大文\n0912000004\n"_s.toUtf8());
    file.close();

    const CliHome::Result r =
        m_cli.run({u"send"_s, u"--message"_s, u"Hi %%%"_s, u"--signature"_s, u"1"_s,
                   u"0912000001"_s, u"0912000002:Amy"_s, u"--recipients"_s, file.fileName()});
    QVERIFY2(r.exitCode == 0, qPrintable(report(r)));
    // Success is reported on stderr with text 69. stdout stays empty on a real send.
    QVERIFY2(r.err.contains(t5ua(69)), qPrintable(report(r)));
    QVERIFY(r.out.isEmpty());

    const QList<QByteArray> sent = sends(m_service);
    QCOMPARE(sent.size(), 4);
    QCOMPARE(param(sent.at(0), "movetel"), "0912000001"_ba);
    // A recipient given without a name is sent its number in the name parameter.
    QCOMPARE(param(sent.at(0), "name"), "0912000001"_ba);
    // SB is the message in the edition's code page, percent-encoded, with %%% replaced by the
    // recipient's name. The first recipient has none, so there is nothing between the two spaces.
    // The second has Amy. The encoded tail after the name is the same in both.
    QCOMPARE(param(sent.at(0), "SB"), "Hi++%A4%FD%B8%67%B2%7A"_ba);
    QCOMPARE(param(sent.at(1), "SB"), "Hi+Amy+%A4%FD%B8%67%B2%7A"_ba);
    QCOMPARE(param(sent.at(2), "movetel"), "0912000003"_ba);
    QCOMPARE(param(sent.at(3), "movetel"), "0912000004"_ba);
    // sms_auto carries the edition, BIG5 in the default locale.
    QCOMPARE(param(sent.at(0), "sms_auto"), "BIG5"_ba);
    // The balance the service gave, less one a message, kept for the window.
    QCOMPARE(m_cli.profileValue(u"QWGMK"_s), u"96"_s);
    // The send leaves a non-empty YHYC value under the DODEDEVOZUK key word.
    QVERIFY(!GetRegValue(u"DODEDEVOZUK"_s, u"YHYC"_s).isEmpty());
    // A batch where every message went out leaves the outbox listing empty.
    QCOMPARE(m_cli.run({u"outbox"_s}).out, QString());
}

// A number is taken as the recipient list takes a typed one: digits and "+" only, however short.
void CliTest::numbersAsTheListTakesThem() {
    m_cli.setProfile(10);
    QFile file(m_cli.home() + u"/list.csv"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file's number carries a country prefix, spaces and dashes.
    file.write("+886 912-000-003,Bob\n");
    file.close();
    const CliHome::Result r =
        m_cli.run({u"send"_s, u"--message"_s, u"hi"_s, u"(02) 1234-5678:Amy"_s, u"1"_s,
                   u"--recipients"_s, file.fileName()});
    QVERIFY2(r.exitCode == 0, qPrintable(report(r)));
    QByteArrayList sent;
    for (const QByteArray &target : sends(m_service))
        sent << QByteArray::fromPercentEncoding(param(target, "movetel"));
    // The + is percent-encoded in the request, hence the decoding above. Example: "(02) 1234-5678"
    // gives "0212345678", the one-digit "1" is kept, and the file's number becomes
    // "+886912000003". Arguments come first, then the file.
    QCOMPARE(sent, (QByteArrayList{"0212345678", "1", "+886912000003"}));
}

void CliTest::aNumberGivenTwice_data() {
    QTest::addColumn<bool>("eachRow");
    QTest::addColumn<QByteArrayList>("movetels");
    // "0912-000-001" normalizes to the number already given, so A, B and C make one number.
    // Without --each-row, B and C are skipped as the 2 duplicates.
    QTest::newRow("once to each number") << false << QByteArrayList{"0912000001", "0912000002"};
    QTest::newRow("--each-row sends to every one")
        << true << QByteArrayList{"0912000001", "0912000001", "0912000002", "0912000001"};
}

void CliTest::aNumberGivenTwice() {
    QFETCH(bool, eachRow);
    QFETCH(QByteArrayList, movetels);
    m_cli.setProfile(10);
    QStringList arguments{u"send"_s,           u"--message"_s,  u"hi"_s,          u"0912000001:A"_s,
                          u"0912-000-001:B"_s, u"0912000002"_s, u"0912000001:C"_s};
    if (eachRow)
        arguments << u"--each-row"_s;
    const CliHome::Result r = m_cli.run(arguments);
    QVERIFY2(r.exitCode == 0, qPrintable(report(r)));
    QByteArrayList sent;
    for (const QByteArray &target : sends(m_service))
        sent << QByteArray::fromPercentEncoding(param(target, "movetel"));
    QCOMPARE(sent, movetels);
    // The message about skipped duplicates appears only when duplicates were actually dropped.
    QCOMPARE(r.err.contains(u"略過 2 個重複的號碼"_s), !eachRow);
}

void CliTest::nightOkAndScheduled() {
    m_cli.setProfile();
    m_cli.setNow(u"2026-06-15 22:15:00"_s);
    // At 22:15, --night-ok lets an immediate send go out.
    CliHome::Result r =
        m_cli.run({u"send"_s, u"--night-ok"_s, u"--message"_s, u"晚安"_s, u"0912000001"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(report(r)));
    // The scheduled time of 06:30 also falls in the night, so it needs --night-ok as well. A
    // scheduled send reports text 74.
    r = m_cli.run({u"send"_s, u"--night-ok"_s, u"--at"_s, u"2026-06-16 06:30"_s, u"--message"_s,
                   u"早安"_s, u"0912000001"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(report(r)));
    QVERIFY2(r.err.contains(t5ua(74)), qPrintable(report(r)));
    const QList<QByteArray> sent = sends(m_service);
    QCOMPARE(sent.size(), 2);
    // An immediate send carries an empty bf. A scheduled one ends in the percent-encoded "
    // 06:30:00".
    QCOMPARE(param(sent.at(0), "bf"), QByteArray());
    QVERIFY2(param(sent.at(1), "bf").endsWith("%2006%3A30%3A00"), sent.at(1).constData());
}

void CliTest::dryRunCountsEachName() {
    m_cli.setProfile(3);
    // The body is 60 characters long, and %%% takes each recipient's name.
    const QString body(60, u'字');
    const CliHome::Result r =
        m_cli.run({u"send"_s, u"--dry-run"_s, u"--message"_s, body + u"％％％"_s,
                   u"0912000001:王"_s, u"0912000002:"_s + QString(20, u'名'), u"0912000003"_s});
    // Lengths and message counts from the rows: "王" makes 61 characters and 1 message, a
    // 20-character name makes 80 and 2 messages, and no name makes 60 and 1 message. That is 4
    // messages against a stored 3, so the dry run refuses with text 43.
    QCOMPARE(r.exitCode, 1); // 4 messages against a balance of 3
    QCOMPARE(r.outLines(),
             (QStringList{u"0912000001\t王\t61\t1"_s,
                          u"0912000002\t"_s + QString(20, u'名') + u"\t80\t2"_s,
                          u"0912000003\t0912000003\t60\t1"_s, u"total\t4\tbalance\t3"_s}));
    QVERIFY2(r.err.contains(t5ua(43)), qPrintable(report(r)));
    // A dry run sends no request at all, not even an account check, although the balance is short.
    QVERIFY(m_service.targets().isEmpty());
}

// A name holding a tab or a backslash stays one column of the dry run's lines.
void CliTest::dryRunKeepsEachNameInItsColumn() {
    m_cli.setProfile(10);
    const CliHome::Result r = m_cli.run({u"send"_s, u"--dry-run"_s, u"--message"_s, u"hi"_s,
                                         u"0912000001:陳\t大文"_s, u"0912000002:C:\\tmp"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(report(r)));
    // In a name, a tab is written as \t and a backslash is doubled, so every line keeps its
    // columns. "hi" counts 2 characters.
    QCOMPARE(r.outLines(),
             (QStringList{u"0912000001\t陳\\t大文\t2\t1"_s, u"0912000002\tC:\\\\tmp\t2\t1"_s,
                          u"total\t2\tbalance\t10"_s}));
}

// A simplified-Chinese locale gives the GB2 edition: its own limit of 65 characters a message,
// and the settings of the simplified program's key word.
void CliTest::simplifiedEditionFromTheLocale() {
    // gVW2A is set in this test process before setProfile, so the profile is written under the
    // simplified program's key word.
    shared().gVW2A = u"NILO-CH"_s;
    m_cli.setProfile(10);
    QProcessEnvironment env = m_cli.environment();
    // Only LC_ALL changes here. LANG keeps setUp's C.UTF-8, so LC_ALL alone must pick the edition.
    env.insert(u"LC_ALL"_s, u"zh_CN.UTF-8"_s);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(CliHome::program());
    process.setArguments(
        {u"send"_s, u"--dry-run"_s, u"--message"_s, QString(66, u'字'), u"0912000001:张三"_s});
    process.start();
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             u"0912000001\t张三\t66\t2\ntotal\t2\tbalance\t10\n"_s);
}

void CliTest::recipientsFileWithBadLines() {
    m_cli.setProfile();
    QFile file(m_cli.home() + u"/list.csv"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0912000001,A\nabc,B\n\n,C\n0912000002,D\n\xff\xfe,E\n");
    file.close();
    const QStringList arguments{u"send"_s, u"--message"_s, u"hi"_s, u"--recipients"_s,
                                file.fileName()};
    CliHome::Result r = m_cli.run(arguments);
    QCOMPARE(r.exitCode, 1);
    const QStringList err = r.errLines();
    // There are four stderr lines: the three bad lines checked below and one more that is not
    // checked.
    QCOMPARE(err.size(), 4);
    QVERIFY2(err.at(0).contains(file.fileName() + u":2:"_s), qPrintable(report(r)));
    QVERIFY(err.at(1).contains(file.fileName() + u":4:"_s));
    QVERIFY(err.at(2).contains(file.fileName() + u":6:"_s));
    QVERIFY(sends(m_service).isEmpty());

    // With --skip-bad, the two good lines are sent and the run succeeds.
    r = m_cli.run(arguments + QStringList{u"--skip-bad"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(report(r)));
    const QList<QByteArray> sent = sends(m_service);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(param(sent.at(1), "movetel"), "0912000002"_ba);
}

void CliTest::stoppedPartWayThenOutboxCommands() {
    ServiceProcess::Options faulty;
    // The service answers a send request with status 500. By the expectations below, the third one
    // fails: two sent, one in doubt, one pending.
    faulty.faults = {u"/STANDARD/SMS.ASP=500@3"_s};
    QVERIFY(startService(faulty));
    m_cli.setProfile();
    CliHome::Result r = m_cli.run({u"send"_s, u"--message"_s, u"hi"_s, u"0912000001:A"_s,
                                   u"0912000002:B"_s, u"0912000003:C"_s, u"0912000004:D"_s});
    // Exit status 3 marks a batch that was broken off part way.
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains(u"500"_s), qPrintable(report(r)));

    r = m_cli.run({u"outbox"_s});
    QCOMPARE(r.exitCode, 0);
    // By the checks in this file, the two counts after the timestamp read as pending, then in
    // doubt. "1\t1" here becomes "0\t1" after resume.
    const QRegularExpression line(
        u"^(\\d+)\\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t1\\t1$"_s);
    QCOMPARE(r.outLines().size(), 1);
    const QRegularExpressionMatch match = line.match(r.outLines().first());
    QVERIFY2(match.hasMatch(), qPrintable(report(r)));
    const QString id = match.captured(1);

    // The service read the third request before it answered with an error: it may have sent it.
    r = m_cli.run({u"outbox"_s, u"show"_s, id});
    QCOMPARE(r.outLines(),
             (QStringList{u"sent\t0912000001\tA"_s, u"sent\t0912000002\tB"_s,
                          u"in-doubt\t0912000003\tC"_s, u"pending\t0912000004\tD"_s}));

    // The service is back: the pending one goes out, the one in doubt is not sent again.
    const QString data = m_service.dataDir();
    m_service.stop();
    ServiceProcess::Options again;
    again.dataDir = data;
    QVERIFY(m_service.start(again));
    m_cli.useService(m_service);
    r = m_cli.run({u"outbox"_s, u"resume"_s, id});
    QVERIFY2(r.exitCode == 0, qPrintable(report(r)));
    QList<QByteArray> numbers;
    for (const QByteArray &target : sends(m_service))
        numbers << param(target, "movetel");
    QCOMPARE(numbers, (QList<QByteArray>{"0912000004"}));
    QVERIFY(m_cli.run({u"outbox"_s}).out.contains(u"\t0\t1"_s));
    r = m_cli.run({u"outbox"_s, u"show"_s, id});
    // Three are now sent. The one in doubt keeps its state.
    QCOMPARE(r.outLines().filter(u"sent\t"_s).size(), 3);

    // Discard: the batch with the message in doubt is closed, and only an unfinished batch.
    r = m_cli.run({u"outbox"_s, u"discard"_s, id});
    QVERIFY2(r.exitCode == 0, qPrintable(report(r)));
    QCOMPARE(m_cli.run({u"outbox"_s}).out, QString());
    // Once discarded, the batch cannot be discarded again: exit 1 with a single stderr line.
    r = m_cli.run({u"outbox"_s, u"discard"_s, id});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.errLines().size(), 1);
    // An id with no batch behind it also fails with exit 1.
    r = m_cli.run({u"outbox"_s, u"show"_s, u"999"_s});
    QCOMPARE(r.exitCode, 1);
}

// Ctrl+C (SIGINT) ends the batch after the message in flight: exit 3, the rest pending.
void CliTest::interruptStopsBeforeTheNextMessage() {
    ServiceProcess::Options slow;
    // The service delays every send request, which leaves time to interrupt while the batch runs.
    slow.faults = {u"/STANDARD/SMS.ASP=delay:50"_s};
    QVERIFY(startService(slow));
    m_cli.setProfile();
    QStringList arguments{u"send"_s, u"--message"_s, u"hi"_s};
    // The numbers 0912000001 to 0912000060, with i padded to two digits.
    for (int i = 1; i <= 60; ++i)
        arguments << u"09120000%1"_s.arg(i, 2, 10, QChar(u'0'));
    const std::unique_ptr<QProcess> process = m_cli.start(arguments);
    QVERIFY(process->waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // The test waits, for at most 20 seconds, until at least 3 sends have reached the service.
    while (sends(m_service).size() < 3 && waited.elapsed() < 20000)
        QTest::qWait(10);
    ::kill(pid_t(process->processId()), SIGINT);
    QVERIFY(process->waitForFinished(20000));
    // A normal exit with code 3 means the program caught SIGINT and ended the batch itself,
    // instead of being killed by the signal.
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 3);
    const int sent = int(sends(m_service).size());
    // At least the 3 seen before the signal were sent, and the batch did not run to the end.
    QVERIFY(sent >= 3 && sent < 60);
    const CliHome::Result r = m_cli.run({u"outbox"_s});
    QCOMPARE(r.outLines().size(), 1);
    // Every message not sent stays pending and none is in doubt. For example, 5 sent leaves
    // "\t55\t0".
    QVERIFY2(r.outLines().first().endsWith(u"\t%1\t0"_s.arg(60 - sent)), qPrintable(r.out));
}

// A damaged outbox is moved aside and told before anything is sent: the send stops with exit
// status 1 (a script sees it), and the next run, on the new outbox, sends.
void CliTest::damagedOutboxIsToldBeforeSending() {
    m_cli.setProfile();
    {
        // 2048 'x' bytes stand in as an outbox file the program cannot read. The block closes the
        // file before the run.
        QFile file(m_cli.home() + u"/outbox.db"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
    }
    const QStringList send{u"send"_s, u"--message"_s, u"hi"_s, u"0912000001"_s};
    CliHome::Result r = m_cli.run(send);
    QVERIFY2(r.exitCode == 1, qPrintable(report(r)));
    // The move is reported exactly once.
    QCOMPARE(r.err.count(u"moved to"_s), 1);
    QVERIFY(sends(m_service).isEmpty());
    // Exactly one moved-aside copy is left in the home.
    QCOMPARE(QDir(m_cli.home()).entryList({u"outbox.db.damaged-*"_s}).size(), 1);
    r = m_cli.run(send);
    QVERIFY2(r.exitCode == 0, qPrintable(report(r)));
    // The second run starts a new outbox and reports no move.
    QVERIFY(!r.err.contains(u"moved to"_s));
    QCOMPARE(sends(m_service).size(), 1);
}

void CliTest::balance() {
    ServiceProcess::Options options;
    options.balance = 42;
    QVERIFY(startService(options));
    // A stored 0 is replaced by the service's 42, which is both printed and kept.
    m_cli.setProfile(0);
    const CliHome::Result r = m_cli.run({u"balance"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(report(r)));
    QCOMPARE(r.out, u"42\n"_s);
    QCOMPARE(m_cli.profileValue(u"QWGMK"_s), u"42"_s);
}

// The start-up password guards voka-cli too: without a terminal to type it on, nothing runs.
void CliTest::startupPasswordWithoutATerminal() {
    m_cli.setProfile();
    // A stored password hash makes start-up ask for the password.
    m_cli.setProfileValue(u"USERPW"_s, password::hash(u"secret"_s));
    QProcess process;
    process.setProcessEnvironment(m_cli.environment());
    process.setProgram(CliHome::program());
    process.setArguments({u"send"_s, u"--message"_s, u"hi"_s, u"0912000001"_s});
    // A new session has no controlling terminal, whatever runs the test.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start();
    QVERIFY(process.waitForFinished(20000));
    // With no terminal, the run fails with exit 1, says why on stderr, and sends no request.
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(u"密碼"_s));
    QVERIFY(m_service.targets().isEmpty());
}

// QTEST_GUILESS_MAIN makes a QCoreApplication only, since this test shows no widgets.
QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
