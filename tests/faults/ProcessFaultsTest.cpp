// The service failing on every page a send asks, for the real programs as processes: voka-cli's
// send, and voka and voka-cli stopped by SIGTERM while a request of that page never ends. For
// each case the program says what failed, keeps every message it did not send (pending in the
// outbox, or in the files beside the exchange file), never counts as sent what the service's
// store does not hold, and ends by itself.

#include "CliProcess.h"
#include "FaultCases.h"
#include "LanguageFile.h"
#include "MainWindowHarness.h"
#include "ProgramFacts.h"
#include "Registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using faultcases::actionBoundMs;
using faultcases::namesTheFailure;

const QByteArray hostPath = "/STANDARD/SMSIP.ASP";
const QByteArray sendPath = "/STANDARD/SMS.ASP";

bool isAccountPage(const QByteArray &path) {
    return path == faultcases::version.path || path == faultcases::notice.path ||
           path == faultcases::account.path;
}

// Recipients "NUMBER:NAME" of run number run.
QStringList recipients(int run, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << u"09%1%2:客戶%3"_s.arg(run).arg(i, 7, 10, QChar(u'0')).arg(i);
    return out;
}

// How many requests of a page (any case) the emulator has logged.
qsizetype requestsOf(const ServiceProcess &service, const QByteArray &path) {
    qsizetype n = 0;
    for (const QByteArray &target : service.targets()) {
        const qsizetype mark = target.indexOf('?');
        if ((mark < 0 ? target : target.left(mark)).compare(path, Qt::CaseInsensitive) == 0)
            ++n;
    }
    return n;
}

} // namespace

class ProcessFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // voka-cli and voka take it from the environment the test gives them.
        qputenv("VOKA_REQUEST_TIMEOUT_MS", QByteArray::number(faultcases::requestTimeoutMs));
    }

    void cliSend_data();
    void cliSend();
    void cliSigterm_data();
    void cliSigterm();
    void windowSigterm_data();
    void windowSigterm();
    void sigtermWithBoxOpen_data();
    void sigtermWithBoxOpen();

private:
    static void columns() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("at");
    }
    static void hangRows(const char *entry, const QList<faultcases::Page> &pages);
    /// After a run of voka-cli send that did not send everything: its outbox batch lists every
    /// recipient once, those sent are in the store, the pending ones are not.
    void checkOutbox(const CliHome &cli, const ServiceProcess &service, const QString &err,
                     const QStringList &given);
};

// ---------------------------------------------------------------------------------------------

void ProcessFaultsTest::cliSend_data() {
    columns();
    using namespace faultcases;
    // Twelve recipients a run; an account page fails later at the second run.
    addRows("voka-cli send",
            {version, notice, account, {"send host", hostPath, 3}, {"send", sendPath, 6}});
}

void ProcessFaultsTest::checkOutbox(const CliHome &cli, const ServiceProcess &service,
                                    const QString &err, const QStringList &given) {
    const QRegularExpressionMatch batch = QRegularExpression(u"寄件匣批次 (\\d+)"_s).match(err);
    QVERIFY2(batch.hasMatch(), qPrintable(err));
    const CliHome::Result shown = cli.run({u"outbox"_s, u"show"_s, batch.captured(1)});
    QCOMPARE(shown.exitCode, 0);
    const QHash<QString, int> stored = faultcases::storedPerNumber(service.dataDir());
    QStringList listed;
    int inDoubt = 0;
    for (const QString &line : shown.outLines()) {
        const QString state = line.section(u'\t', 0, 0);
        const QString number = line.section(u'\t', 1, 1);
        listed << number + u':' + line.section(u'\t', 2, 2);
        if (state == u"sent")
            QVERIFY2(stored.contains(number), qPrintable(number + u" counted sent, not sent"_s));
        else if (state == u"pending")
            QVERIFY2(!stored.contains(number), qPrintable(number + u" sent, yet pending"_s));
        else if (state == u"in-doubt")
            ++inDoubt;
        else
            QFAIL(qPrintable(u"unknown state: "_s + line));
    }
    QCOMPARE(listed, given);
    QVERIFY(inDoubt <= 1);
    QCOMPARE(err.contains(u"1 則無法確定是否送達"_s), inDoubt == 1);
}

void ProcessFaultsTest::cliSend() {
    QFETCH(QByteArray, path);
    QFETCH(QString, fault);
    QFETCH(bool, fails);
    QFETCH(int, at);
    ServiceProcess service;
    ServiceProcess::Options options;
    options.faults = {fault};
    options.balance = 1000;
    QVERIFY2(service.start(options), qPrintable(service.error()));
    CliHome cli;
    QVERIFY(cli.setUp(service));
    cli.setProfile(1000);

    const int runs = isAccountPage(path) ? at : 1;
    for (int run = 1; run <= runs; ++run) {
        const QStringList given = recipients(run, 12);
        QElapsedTimer clock;
        clock.start();
        const CliHome::Result r =
            cli.run(QStringList{u"send"_s, u"--message"_s, u"通知 ％％％"_s} + given);
        QVERIFY2(clock.elapsed() < actionBoundMs, "voka-cli did not end by its own time-outs");
        const QHash<QString, int> stored = faultcases::storedPerNumber(service.dataDir());
        QString twice;
        QVERIFY2(faultcases::noneTwice(stored, &twice), qPrintable(twice + u" sent twice"_s));
        if (run < runs || !fails) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            for (const QString &recipient : given)
                QVERIFY2(stored.contains(recipient.section(u':', 0, 0)), qPrintable(recipient));
            continue;
        }
        QVERIFY2(r.exitCode == 3, qPrintable(r.err));
        // After the progress lines ("已發送 N／M"), one line that says what failed.
        const QStringList lines = r.errLines();
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines.first(lines.size() - 1))
            QVERIFY2(line.contains(u"已發送 "_s), qPrintable(line));
        QVERIFY2(namesTheFailure(lines.last()), qPrintable(r.err));
        checkOutbox(cli, service, r.err, given);
    }
}

// ---------------------------------------------------------------------------------------------

void ProcessFaultsTest::hangRows(const char *entry, const QList<faultcases::Page> &pages) {
    for (const faultcases::Page &page : pages) {
        for (const char *rule : {"hang", "delay:60000"}) {
            for (const bool later : {false, true}) {
                const int n = later ? page.later : 1;
                QTest::addRow("%s: %s, %s, %s", entry, page.name,
                              qstrcmp(rule, "hang") == 0 ? "never ends" : "no answer",
                              later ? "later" : "first")
                    << page.path
                    << QString::fromLatin1(page.path) + u'=' + QString::fromLatin1(rule) + u'@' +
                           QString::number(n)
                    << true << n;
            }
        }
    }
}

void ProcessFaultsTest::cliSigterm_data() {
    columns();
    using namespace faultcases;
    hangRows("voka-cli send, SIGTERM",
             {version, notice, account, {"send host", hostPath, 3}, {"send", sendPath, 6}});
}

// SIGTERM while a request never ends: the batch stops after it, the rest stays pending.
void ProcessFaultsTest::cliSigterm() {
    QFETCH(QByteArray, path);
    QFETCH(QString, fault);
    QFETCH(int, at);
    ServiceProcess service;
    ServiceProcess::Options options;
    options.faults = {fault};
    options.balance = 1000;
    QVERIFY2(service.start(options), qPrintable(service.error()));
    CliHome cli;
    QVERIFY(cli.setUp(service));
    cli.setProfile(1000);

    const int runs = isAccountPage(path) ? at : 1;
    for (int run = 1; run < runs; ++run)
        QCOMPARE(cli.run(QStringList{u"send"_s, u"--message"_s, u"通知"_s} + recipients(run, 12))
                     .exitCode,
                 0);
    const QStringList given = recipients(runs, 12);
    const std::unique_ptr<QProcess> program =
        cli.start(QStringList{u"send"_s, u"--message"_s, u"通知"_s} + given);
    QVERIFY(program->waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(requestsOf(service, path) >= at, 30000);
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    program->terminate();
    QVERIFY2(program->waitForFinished(actionBoundMs), "voka-cli did not end after SIGTERM");
    const qint64 took = clock.elapsed();
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(program->readAllStandardError());
    QVERIFY2(program->exitCode() == 3, qPrintable(err));
    QVERIFY2(took < faultcases::requestTimeoutMs + 5000, qPrintable(QString::number(took)));
    QString twice;
    QVERIFY2(faultcases::noneTwice(faultcases::storedPerNumber(service.dataDir()), &twice),
             qPrintable(twice));
    checkOutbox(cli, service, err, given);
}

// ---------------------------------------------------------------------------------------------

void ProcessFaultsTest::windowSigterm_data() {
    columns();
    using namespace faultcases;
    // Two exchange files, each its own batch: an account page fails later at the second.
    hangRows("voka file batch, SIGTERM",
             {version, notice, account, {"send host", hostPath, 3}, {"send", sendPath, 3}});
}

// The real program sending the batches of two exchange files as it starts, stopped by SIGTERM
// while a request never ends: it ends by itself, every line is sent or kept, the file it had
// not reached yet is left for the next start.
void ProcessFaultsTest::windowSigterm() {
    QFETCH(QByteArray, path);
    QFETCH(QString, fault);
    QFETCH(int, at);
    MainWindowHarness h;
    MainWindowHarness::Setup setup;
    setup.faults = {fault};
    setup.balance = 1000;
    QVERIFY2(h.start(setup), qPrintable(h.error()));
    const QString key = profileKeyWord();
    SaveRegValue(key, u"USERNAME"_s, u"陳大文"_s);
    SaveRegValue(key, u"USERADD"_s, u"台北市"_s);
    SaveRegValue(key, u"TEXT2"_s, u"留著的訊息"_s);
    struct File {
        QString suffix;
        QStringList lines;
    };
    QList<File> files{{u"FLE.TXT"_s, {}}, {u"FLE_EXCEL.TXT"_s, {}}};
    for (int i = 1; i <= 4; ++i)
        files[0].lines << u"客戶%1 09120000%2 2026/12/24 09:30:00 第%1則"_s.arg(i).arg(i, 2, 10,
                                                                                       QChar(u'0'));
    for (int i = 1; i <= 2; ++i)
        files[1].lines << u"客戶%1\t09330000%2\t\t\t你好 %1"_s.arg(i).arg(i, 2, 10, QChar(u'0'));
    for (const File &file : std::as_const(files))
        QVERIFY(h.writeExchangeFile(file.suffix, file.lines.join(u"\r\n"_s) + u"\r\n"_s));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VOKA_HOME"_s, h.home());
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    program.setProcessEnvironment(env);
    program.setProgram(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka"_s);
    program.setArguments({h.exchangeDir()});
    program.start();
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(requestsOf(h.service(), path) >= at, 30000);
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    program.terminate();
    QVERIFY2(program.waitForFinished(actionBoundMs), "voka did not end after SIGTERM");
    const qint64 took = clock.elapsed();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitCode() == 0, qPrintable(err));
    QVERIFY2(took < faultcases::requestTimeoutMs + 5000, qPrintable(QString::number(took)));
    // What the window stores on a close.
    QCOMPARE(GetRegValue(key, u"TEXT2"_s), u"留著的訊息"_s);

    auto linesOf = [&h](const QString &name) {
        QFile file(h.exchangeDir() + name);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString(QStringDecoder("Big5").decode(file.readAll()))
            .split(u"\r\n"_s, Qt::SkipEmptyParts);
    };
    const QHash<QString, int> stored = faultcases::storedPerNumber(h.service().dataDir());
    QString twice;
    QVERIFY2(faultcases::noneTwice(stored, &twice), qPrintable(twice));
    int kept = 0;
    for (const File &file : std::as_const(files)) {
        const QString base = u"voka"_s + file.suffix.section(u'.', 0, 0);
        const QStringList unsent = linesOf(base + u"_UNSENT.TXT"_s);
        const QStringList doubt = linesOf(base + u"_INDOUBT.TXT"_s);
        const QStringList untaken = linesOf(u"voka"_s + file.suffix);
        for (const QString &line : file.lines) {
            const QString number = line.section(QRegularExpression(u"[ \\t]"_s), 1, 1);
            const bool keptHere =
                unsent.contains(line) || doubt.contains(line) || untaken.contains(line);
            if (stored.contains(number))
                QVERIFY2(!unsent.contains(line) && !untaken.contains(line),
                         qPrintable(line + u" sent, kept to go again"_s));
            else
                QVERIFY2(keptHere, qPrintable(line + u" neither sent nor kept"_s));
            kept += keptHere ? 1 : 0;
        }
    }
    QVERIFY(kept > 0);
    // The failure and what was kept are on stderr, since no box can be shown any more.
    QVERIFY2(namesTheFailure(err), qPrintable(err));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Whether a program holds the lock against a second copy in home.
bool instanceLockHeld(const QString &home) {
    const QByteArray path = QFile::encodeName(home + u"/voka.instance.lock"_s);
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

void ProcessFaultsTest::sigtermWithBoxOpen_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("a batch's report") << u"report"_s;
    QTest::newRow("start-up: two service addresses the same") << u"same addresses"_s;
    QTest::newRow("start-up: a second copy") << u"second copy"_s;
}

// The real program stopped by SIGTERM while a message box waits for the user: the box is closed,
// the program ends by itself with exit status 0 (no crash, no wait for the user).
void ProcessFaultsTest::sigtermWithBoxOpen() {
    QFETCH(QString, box);
    MainWindowHarness h;
    MainWindowHarness::Setup setup;
    if (box == u"report")
        setup.faults = {QString::fromLatin1(sendPath) + u"=500"_s};
    QVERIFY2(h.start(setup), qPrintable(h.error()));
    const QString key = profileKeyWord();
    SaveRegValue(key, u"USERNAME"_s, u"陳大文"_s);
    SaveRegValue(key, u"USERADD"_s, u"台北市"_s);
    SaveRegValue(key, u"TEXT2"_s, u"留著的訊息"_s);
    if (box == u"report")
        QVERIFY(
            h.writeExchangeFile(u"FLE.TXT"_s, u"客戶1 0912000001 2026/12/24 09:30:00 你好\r\n"_s));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VOKA_HOME"_s, h.home());
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    if (box == u"same addresses")
        env.insert(u"VOKA_PUBLIC_HOST_ALT"_s, env.value(u"VOKA_PUBLIC_HOST"_s));
    const auto startVoka = [&](QProcess &p) {
        p.setProcessEnvironment(env);
        p.setProgram(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka"_s);
        p.setArguments({h.exchangeDir()});
        p.start();
        return p.waitForStarted(10000);
    };
    QProcess first;
    if (box == u"second copy") {
        QVERIFY(startVoka(first));
        QTRY_VERIFY_WITH_TIMEOUT(instanceLockHeld(h.home()), 30000);
    }
    // What the program says on stderr as its box opens.
    const QString said = box == u"report"        ? QString()
                         : box == u"second copy" ? language::uvag(u"AAGB"_s, 15).value(15).trimmed()
                                                 : env.value(u"VOKA_PUBLIC_HOST"_s);
    QProcess program;
    QVERIFY2(startVoka(program), qPrintable(program.errorString()));
    QString err;
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(program.readAllStandardError()),
                              said.isEmpty() ? namesTheFailure(err) : err.contains(said)),
                             30000);
    QTest::qWait(200);
    program.terminate();
    QVERIFY2(program.waitForFinished(15000), "voka did not end after SIGTERM");
    err += QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, qPrintable(err));
    if (box == u"report")
        QCOMPARE(GetRegValue(key, u"TEXT2"_s), u"留著的訊息"_s); // what a close stores

    if (first.state() != QProcess::NotRunning) {
        first.terminate();
        QVERIFY(first.waitForFinished(15000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }
}

QTEST_MAIN(ProcessFaultsTest)
#include "ProcessFaultsTest.moc"
