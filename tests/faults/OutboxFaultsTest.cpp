// The outbox in trouble, through the real programs: a disk that fills during a batch, an outbox
// file that is damaged or from a newer version, and a batch that a running voka-cli holds while
// the window opens and other commands reach for it. In every case no message reaches the service
// twice, nothing the outbox held is lost without a word, and the user is told.

#include "CliProcess.h"
#include "FaultCases.h"
#include "FormYU.h"
#include "MainWindowHarness.h"
#include "Outbox.h"
#include "ProgramFacts.h"
#include "Registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray sendPath = "/STANDARD/SMS.ASP?";

QString numberOf(int i) {
    return u"0955%1"_s.arg(i, 6, 10, QChar(u'0'));
}

// The numbers of the send requests the emulator had, in order.
QStringList sentNumbers(const ServiceProcess &service) {
    QStringList numbers;
    for (const QByteArray &target : service.targets()) {
        if (!target.startsWith(sendPath))
            continue;
        const qsizetype at = target.indexOf("movetel=") + 8;
        numbers << QString::fromLatin1(target.mid(at, target.indexOf('&', at) - at));
    }
    return numbers;
}

// Numbers asked for more than once.
QStringList twice(const QStringList &numbers) {
    QSet<QString> seen;
    QStringList repeated;
    for (const QString &number : numbers) {
        if (seen.contains(number))
            repeated << number;
        seen.insert(number);
    }
    return repeated;
}

// The state of each message of a batch, by number, as `voka-cli outbox show` lists it.
QHash<QString, QString> statesByNumber(const CliHome &cli, const QString &id) {
    QHash<QString, QString> state;
    for (const QString &line : cli.run({u"outbox"_s, u"show"_s, id}).outLines())
        state.insert(line.section(u'\t', 1, 1), line.section(u'\t', 0, 0));
    return state;
}

bool run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// voka-cli in the window harness's VOKA_HOME, against its emulator (both in the environment).
std::unique_ptr<QProcess> startCli(const QStringList &arguments) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    env.insert(u"VOKA_NOW"_s, u"2026-06-15 10:00:00"_s);
    process->setProcessEnvironment(env);
    process->start(CliHome::program(), arguments);
    return process;
}

CliHome::Result runCli(const QStringList &arguments) {
    return CliHome::finish(*startCli(arguments));
}

// Name, address and a balance in the settings file, as the window leaves them for voka-cli.
void writeProfile() {
    const QString key = profileKeyWord();
    SaveRegValue(key, u"USERNAME"_s, u"王小明"_s);
    SaveRegValue(key, u"USERADD"_s, u"台北市一號"_s);
    SaveRegValue(key, u"QWGMK"_s, u"1000"_s);
}

// The outbox of a newer version: one open batch with a message sent, one in doubt and two never
// tried, the schema version above this program's.
bool writeNewerOutbox(const QString &path) {
    std::vector<send::OutgoingMessage> messages;
    for (int i = 0; i < 4; ++i) {
        send::OutgoingMessage m;
        m.number = numberOf(i);
        m.name = u"客戶%1"_s.arg(i);
        m.text = u"會員通知"_s;
        m.characterSet.smsAuto = u"BIG5"_s;
        messages.push_back(m);
    }
    {
        Outbox outbox(path);
        if (!outbox.open())
            return false;
        const auto id = outbox.addBatch(send::Kind::Button, messages);
        if (!id || !outbox.setState(*id, 0, Outbox::State::Sent) ||
            !outbox.setState(*id, 1, Outbox::State::InDoubt))
            return false;
    }
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"newer"_s);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        ok = db.open() && q.exec(u"PRAGMA user_version=7"_s);
    }
    QSqlDatabase::removeDatabase(u"newer"_s);
    return ok;
}

} // namespace

class OutboxFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullDisk();
    void unusableOutbox_data();
    void unusableOutbox();
    void batchHeldByARunningProcess();
};

// VOKA_HOME on a 512 KiB file system: the journal of a 2,000-message batch fills it part-way.
// The batch stops at the first message whose going out cannot be recorded, says so in one line
// and exits 3; once the disk has room again, a resume sends the rest, and no number reaches the
// service twice.
void OutboxFaultsTest::fullDisk() {
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root (the CI runs as root)");
    constexpr int kMessages = 2000;
    ServiceProcess service;
    ServiceProcess::Options options;
    options.balance = 1000000;
    QVERIFY2(service.start(options), qPrintable(service.error()));
    CliHome cli;
    QVERIFY(cli.setUp(service));
    const QString home = cli.home();
    if (!run(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=512k"_s, u"tmpfs"_s, home}))
        QSKIP("mount -t tmpfs failed (not allowed in this container?)");
    const auto unmount = qScopeGuard([&] { run(u"umount"_s, {home}); });
    cli.setProfile(1000000);
    QTemporaryDir lists;
    QFile list(lists.filePath(u"recipients.csv"_s));
    QVERIFY(list.open(QIODevice::WriteOnly));
    for (int i = 0; i < kMessages; ++i)
        list.write((numberOf(i) + u",客戶"_s + QString::number(i) + u'\n').toUtf8());
    list.close();

    CliHome::Result r = cli.run(
        {u"send"_s, u"--message"_s, u"會員通知 ％％％"_s, u"--recipients"_s, list.fileName()},
        240000);
    QCOMPARE(r.exitCode, 3);
    const QStringList told =
        r.errLines().filter(QRegularExpression(u"^voka-cli: 寄件匣無法寫入"_s));
    QVERIFY2(told.size() == 1, qPrintable(r.err));
    const QRegularExpressionMatch batch =
        QRegularExpression(u"已發送 (\\d+)，未發送 (\\d+)（寄件匣批次 (\\d+)）"_s)
            .match(told.first());
    QVERIFY2(batch.hasMatch(), qPrintable(told.first()));
    const int sentFirst = batch.captured(1).toInt();
    qInfo("the full disk stopped the batch after %d messages", sentFirst);
    QVERIFY2(sentFirst < kMessages, qPrintable(told.first()));
    QCOMPARE(sentNumbers(service).size(), sentFirst);

    // Room again: the rest goes out once.
    QVERIFY(run(u"mount"_s, {u"-o"_s, u"remount,size=64m"_s, home}));
    r = cli.run({u"outbox"_s, u"resume"_s}, 240000);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList numbers = sentNumbers(service);
    QVERIFY2(twice(numbers).isEmpty(), qPrintable(twice(numbers).mid(0, 10).join(u' ')));
    const QHash<QString, QString> state = statesByNumber(cli, batch.captured(3));
    const QHash<QString, int> stored = faultcases::storedPerNumber(service.dataDir());
    int inDoubt = 0;
    for (int i = 0; i < kMessages; ++i) {
        const QString number = numberOf(i);
        const QString s = state.value(number);
        if (s == u"in-doubt")
            ++inDoubt;
        else
            QVERIFY2(s == u"sent" && stored.value(number) == 1, qPrintable(number + u' ' + s));
    }
    // At most the message whose mark as sent could not be written; it did go out once.
    QVERIFY(inDoubt <= 1);
    QCOMPARE(numbers.size(), kMessages);
}

void OutboxFaultsTest::unusableOutbox_data() {
    QTest::addColumn<QString>("program"); // "window" or the voka-cli command
    QTest::addColumn<bool>("newer");      // a newer version's outbox; else bytes of no database
    QTest::newRow("window, a newer version's outbox") << u"window"_s << true;
    QTest::newRow("window, not a database") << u"window"_s << false;
    QTest::newRow("voka-cli outbox, a newer version's outbox") << u"outbox"_s << true;
    QTest::newRow("voka-cli send, not a database") << u"send"_s << false;
}

// The old file is moved aside, never lost; the user hears where it went and what it held, and
// its unfinished messages are offered again (the one in doubt named, never sent on its own).
void OutboxFaultsTest::unusableOutbox() {
    QFETCH(QString, program);
    QFETCH(bool, newer);
    MainWindowHarness h;
    QVERIFY2(h.start({}), qPrintable(h.error()));
    writeProfile();
    const QString path = Outbox::defaultPath();
    if (newer) {
        QVERIFY(writeNewerOutbox(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    auto asideFile = [&] {
        // The file itself (its log and shared-memory file, when it had them, moved beside it).
        QStringList found = QDir(h.home()).entryList({u"outbox.db.damaged-*"_s}, QDir::Files);
        found.removeIf([](const QString &name) {
            return name.endsWith(u"-wal"_s) || name.endsWith(u"-shm"_s);
        });
        return found.size() == 1 ? QDir(h.home()).filePath(found.first()) : QString();
    };

    if (program == u"window") {
        QString offered;
        h.realBoxes().buttonText = h.textSEND(19); // keep them for later
        h.onBox = [&](QMessageBox *box) {
            if (box->objectName() == u"outboxQuestion"_s)
                offered = box->text();
        };
        h.load();
        const QString aside = asideFile();
        QVERIFY(!aside.isEmpty());
        QVERIFY2(!h.boxes.isEmpty(), "nothing was shown");
        const QString told = h.boxes.first().text;
        const QString where = h.textSEND(25).arg(path, aside);
        QVERIFY2(told.startsWith(where), qPrintable(told));
        if (newer) {
            QCOMPARE(told, where + u"\n\n"_s + h.textSEND(26).arg(2).arg(1));
            QCOMPARE(offered, h.textSEND(16).arg(2).arg(1));
        } else {
            const QString unread = h.textSEND(27);
            QVERIFY2(told.contains(unread.left(unread.indexOf(u"%1"_s))), qPrintable(told));
            QVERIFY(offered.isEmpty());
        }
        QVERIFY(h.stuckBoxes().isEmpty());
    } else {
        QStringList arguments{u"outbox"_s};
        if (program == u"send")
            arguments = QStringList{u"send"_s, u"--message"_s, u"通知"_s, numberOf(9)};
        CliHome::Result r = runCli(arguments);
        // Stopped before anything else, with the news on stderr.
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        const QString aside = asideFile();
        QVERIFY(!aside.isEmpty());
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY2(r.err.contains(aside), qPrintable(r.err));
        QVERIFY2(r.err.contains(newer ? u"3 unfinished messages (2 pending, 1 in doubt)"_s
                                      : u"could not be read"_s),
                 qPrintable(r.err));
        QVERIFY(sentNumbers(h.service()).isEmpty());
        // The next run finds the new outbox, with the old batch in it when it could be read.
        r = runCli({u"outbox"_s});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err.isEmpty(), newer); // an empty outbox is said so
        QCOMPARE(r.outLines().size(), newer ? 1 : 0);
        if (newer)
            QVERIFY2(r.out.endsWith(u"\t2\t1\n"_s), qPrintable(r.out));
    }
}

// voka-cli holds a batch while its third message's reply is held back: the window does not offer
// it, and neither `outbox discard` nor `outbox resume` touches it. Once that process is dead, its
// lock is stale: the window offers the batch and a resume sends the rest, each number once.
void OutboxFaultsTest::batchHeldByARunningProcess() {
    MainWindowHarness h;
    MainWindowHarness::Setup setup;
    setup.faults = {u"/STANDARD/SMS.ASP=delay:60000@3"_s, u"/STANDARD/SMS.ASP=delay:0@4"_s};
    QVERIFY2(h.start(setup), qPrintable(h.error()));
    writeProfile();
    QStringList arguments{u"send"_s, u"--message"_s, u"會員通知"_s};
    for (int i = 0; i < 6; ++i)
        arguments << numberOf(i);
    const std::unique_ptr<QProcess> sender = startCli(arguments);
    QVERIFY(sender->waitForStarted(10000));
    const auto killSender = qScopeGuard([&] {
        if (sender->state() != QProcess::NotRunning) {
            ::kill(pid_t(sender->processId()), SIGKILL);
            sender->waitForFinished(5000);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(
        sentNumbers(h.service()).size() == 3 || sender->state() == QProcess::NotRunning, 30000);
    QVERIFY2(sender->state() == QProcess::Running, sender->readAllStandardError().constData());

    CliHome::Result r = runCli({u"outbox"_s});
    QCOMPARE(r.outLines().size(), 1);
    const QString id = r.outLines().first().section(u'\t', 0, 0);
    for (const QStringList &command :
         {QStringList{u"outbox"_s, u"discard"_s, id}, QStringList{u"outbox"_s, u"resume"_s, id},
          QStringList{u"outbox"_s, u"resume"_s}}) {
        r = runCli(command);
        QVERIFY2(r.exitCode == 1, qPrintable(command.join(u' ') + u": "_s + r.err));
        QVERIFY2(r.err.contains(u"批次 %1 正由另一個程式發送中"_s.arg(id)), qPrintable(r.err));
    }
    int questions = 0;
    h.realBoxes().buttonText = h.textSEND(19); // keep them for later
    h.onBox = [&](QMessageBox *box) {
        if (box->objectName() == u"outboxQuestion"_s)
            ++questions;
    };
    h.load();
    QCOMPARE(questions, 0);
    QCOMPARE(sentNumbers(h.service()).size(), 3);
    QCOMPARE(runCli({u"outbox"_s}).outLines().size(), 1); // still there, untouched
    h.dropWindow();

    ::kill(pid_t(sender->processId()), SIGKILL);
    QVERIFY(sender->waitForFinished(5000));
    h.load();
    QCOMPARE(questions, 1);
    h.dropWindow();
    r = runCli({u"outbox"_s, u"resume"_s, id});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList numbers = sentNumbers(h.service());
    QVERIFY2(twice(numbers).isEmpty(), qPrintable(numbers.join(u' ')));
    // The third is in doubt (its request went, its reply never came) and is not sent again.
    QCOMPARE(numbers.size(), 6);
}

QTEST_MAIN(OutboxFaultsTest)
#include "OutboxFaultsTest.moc"
