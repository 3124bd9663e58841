// The real program started with an empty settings folder: which servers it probes, and what it
// remembers about the network, with the public server up or down. The start-up steps in processes
// of their own: two copies started at the same moment, and a settings folder that takes no lock.

#include "Codecs.h"
#include "ServiceProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class StartupProbeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void publicServerUp();
    void publicServerDown();
    void twoCopiesAtOnceAgreeOnIdentifier();
    void unusableSettingsFolder_data();
    void unusableSettingsFolder();
    void noDisplaySaysSo();

private:
    // Runs voka once (it saves pictures of its windows and closes) and returns its settings text.
    QByteArray runOnce(const QString &publicHost, const QString &privateHost, const QString &alt);
    QTemporaryDir m_home;
};

QByteArray StartupProbeTest::runOnce(const QString &publicHost, const QString &privateHost,
                                     const QString &alt) {
    QTemporaryDir pictures;
    QProcess voka;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"LC_ALL"_s, u"zh_TW.UTF-8"_s);
    env.insert(u"VOKA_HOME"_s, m_home.path());
    env.insert(u"VOKA_PUBLIC_HOST"_s, publicHost);
    env.insert(u"VOKA_PUBLIC_HOST_ALT"_s, alt);
    env.insert(u"VOKA_PRIVATE_HOST"_s, privateHost);
    env.insert(u"VOKA_PRIVATE_SMS_HOST"_s, u"127.0.0.4:9"_s);
    env.insert(u"VOKA_SCREENSHOT_DIR"_s, pictures.path());
    env.insert(u"VOKA_SCREENSHOT_QUIT"_s, u"1"_s);
    voka.setProcessEnvironment(env);
    voka.start(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka"_s, {m_home.path() + u"/exchange/"_s});
    if (!voka.waitForFinished(60000)) {
        voka.kill();
        return {};
    }
    QFile settings(m_home.path() + u"/registry.reg"_s);
    return settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
}

void StartupProbeTest::publicServerUp() {
    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));
    const QByteArray settings = runOnce(service.address(), u"127.0.0.3:9"_s, u"127.0.0.2:9"_s);
    QVERIFY(settings.contains("\"VPN\"=\"\""));
    int probes = 0;
    for (const auto &[listener, target] : service.requests()) {
        if (target == "/standard/testvpn.asp") {
            QCOMPARE(listener, service.address());
            ++probes;
        }
    }
    // One probe by the start-up window, one by the main window.
    QCOMPARE(probes, 2);

    // The first start stored the installation identifier as 36 digits; the next start keeps it.
    const QRegularExpression code(uR"re("YHYC"="(\d{36})")re"_s);
    const auto first = code.match(QString::fromUtf8(settings));
    QVERIFY(settings.contains("[HKEY_LOCAL_MACHINE\\software\\DODEDEVOZUK]"));
    QVERIFY(first.hasMatch());
    const QByteArray again = runOnce(service.address(), u"127.0.0.3:9"_s, u"127.0.0.2:9"_s);
    QCOMPARE(code.match(QString::fromUtf8(again)).captured(1), first.captured(1));
}

void StartupProbeTest::publicServerDown() {
    ServiceProcess service;
    QVERIFY2(service.start({}), qPrintable(service.error()));
    // Nothing listens on port 9 of the public address; the private server is up.
    const QByteArray settings = runOnce(u"127.0.0.1:9"_s, service.address(), u"127.0.0.2:9"_s);
    QVERIFY(settings.contains("\"VPN\"=\"E\""));
    for (const auto &[listener, target] : service.requests())
        QVERIFY2(target != "/standard/testvpn.asp", "the private server is not probed");
}

namespace {

struct RunnerResult {
    QString message;
    int outcome = -1;
    QString identifier;
};

RunnerResult resultOf(QProcess &runner) {
    RunnerResult result;
    if (!runner.waitForFinished(30000) || runner.exitCode() != 0)
        return result;
    const QStringList lines = QString::fromLocal8Bit(runner.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(u"message: "_s))
            result.message = line.mid(9);
        else if (line.startsWith(u"outcome: "_s))
            result.outcome = line.mid(9).toInt();
        else if (line.startsWith(u"identifier: "_s))
            result.identifier = line.mid(12);
    }
    return result;
}

QString storedIdentifier(const QString &home) {
    QFile file(home + u"/registry.reg"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression code(uR"re("YHYC"="(\d{36})")re"_s);
    return DecodeCodes(code.match(QString::fromUtf8(file.readAll())).captured(1));
}

} // namespace

// Two copies started together on a fresh settings folder: one goes on, the other is told another
// copy runs; the identifier the running one uses is the one stored. Repeated, as the moment at
// which each copy reads the settings varies from run to run.
void StartupProbeTest::twoCopiesAtOnceAgreeOnIdentifier() {
    for (int round = 0; round < 12; ++round) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VOKA_HOME"_s, home.path());
        const QString go = home.path() + u"/go"_s;
        QProcess first;
        QProcess second;
        for (QProcess *runner : {&first, &second}) {
            runner->setProcessEnvironment(env);
            runner->setProcessChannelMode(QProcess::SeparateChannels);
            runner->start(QStringLiteral(VOKA_STARTUP_RUNNER), {go});
            QVERIFY(runner->waitForStarted());
        }
        QThread::msleep(100);
        QFile(go).open(QIODevice::WriteOnly);
        const RunnerResult a = resultOf(first);
        const RunnerResult b = resultOf(second);
        const QString stored = storedIdentifier(home.path());
        QVERIFY(!stored.isEmpty());
        int running = 0;
        for (const RunnerResult &r : {a, b}) {
            QVERIFY2(r.outcome == 0 || r.outcome == 2, qPrintable(QString::number(r.outcome)));
            if (r.outcome == 0) {
                ++running;
                QCOMPARE(r.identifier, stored);
            } else {
                QCOMPARE(r.message, u"text 15"_s);
                QCOMPARE(r.identifier, QString()); // made none
            }
        }
        QCOMPARE(running, 1);
    }
}

void StartupProbeTest::unusableSettingsFolder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("below a plain file") << u"file"_s << QString::fromLocal8Bit(strerror(ENOTDIR));
    QTest::newRow("read-only folder") << u"read-only"_s << QString::fromLocal8Bit(strerror(EACCES));
}

// A settings folder where no lock can be made is named with the reason; no copy is said to run.
void StartupProbeTest::unusableSettingsFolder() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir root;
    QString home = root.path() + u"/home"_s;
    QProcess runner;
    if (kind == u"file") {
        QFile plain(root.path() + u"/plain"_s);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        home = plain.fileName() + u"/home"_s;
    } else {
        QVERIFY(QDir().mkpath(home));
        QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(home).constData(), 0555) == 0);
        // The administrator writes anywhere, so the program runs as an ordinary user.
        runner.setChildProcessModifier([] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(99);
        });
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VOKA_HOME"_s, home);
    runner.setProcessEnvironment(env);
    runner.start(QStringLiteral(VOKA_STARTUP_RUNNER), {});
    const RunnerResult result = resultOf(runner);
    QCOMPARE(result.outcome, 3);
    QVERIFY2(result.message.contains(home), qPrintable(result.message));
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
    QVERIFY(!result.message.contains(u"text 15"_s));
}

// Without a display the real program says so in one line and ends, instead of Qt's abort.
void StartupProbeTest::noDisplaySaysSo() {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    env.insert(u"VOKA_HOME"_s, home.path());
    QProcess voka;
    voka.setProcessEnvironment(env);
    voka.start(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka"_s, {});
    QVERIFY(voka.waitForFinished(30000));
    QCOMPARE(voka.exitStatus(), QProcess::NormalExit);
    QCOMPARE(voka.exitCode(), 1);
    const QByteArray errors = voka.readAllStandardError();
    QCOMPARE(errors.count('\n'), 1);
    QVERIFY2(errors.startsWith("voka: no display"), errors.constData());
    QVERIFY(QDir(home.path()).isEmpty()); // nothing started, nothing written
}

QTEST_GUILESS_MAIN(StartupProbeTest)
#include "StartupProbeTest.moc"
