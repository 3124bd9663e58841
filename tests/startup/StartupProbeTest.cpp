// The real program started with an empty settings folder: which servers it probes, and what it
// remembers about the network, with the public server up or down. The start-up steps in processes
// of their own: two copies started at the same moment, and a settings folder that takes no lock.

#include "Codecs.h"
#include "ServiceProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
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
    void passwordWindowClosedByWindowManager();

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
#ifndef VOKA_TEST_HOOKS
    QSKIP("runOnce ends voka through the screenshot hook, left out without VOKA_TEST_HOOKS");
#endif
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
#ifndef VOKA_TEST_HOOKS
    QSKIP("runOnce ends voka through the screenshot hook, left out without VOKA_TEST_HOOKS");
#endif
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

// The real program on a real X server with a window manager: closing the password window with the
// window manager's key ends the program, and the next start finds no copy running.
void StartupProbeTest::passwordWindowClosedByWindowManager() {
    for (const char *tool : {"Xvfb", "openbox", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("needs Xvfb, openbox and xdotool (scripts/setup)");
    }
    QProcess xvfb;
    xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s,
                           u"-nolisten"_s, u"tcp"_s});
    QVERIFY(xvfb.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine(), 20000);
    const QString display = u":"_s + QString::fromLatin1(xvfb.readLine().trimmed());
    const auto stopXvfb = qScopeGuard([&xvfb] {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    });

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"DISPLAY"_s, display);
    QProcess openbox;
    openbox.setProcessEnvironment(env);
    openbox.start(u"openbox"_s, {});
    QVERIFY(openbox.waitForStarted());
    const auto stopOpenbox = qScopeGuard([&openbox] {
        openbox.terminate();
        openbox.waitForFinished(5000);
    });

    QTemporaryDir home;
    QFile settings(home.path() + u"/registry.reg"_s);
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_LOCAL_MACHINE\\software\\vokaK]\r\n\"USERPW\"=\"Secret9\"\r\n");
    settings.close();
    env.insert(u"VOKA_HOME"_s, home.path());
    env.insert(u"LC_ALL"_s, u"zh_TW.UTF-8"_s);
    // Nothing listens on port 9: the start-up's probe fails at once.
    env.insert(u"VOKA_PUBLIC_HOST"_s, u"127.0.0.1:9"_s);
    env.insert(u"VOKA_PUBLIC_HOST_ALT"_s, u"127.0.0.2:9"_s);
    env.insert(u"VOKA_PRIVATE_HOST"_s, u"127.0.0.3:9"_s);
    env.insert(u"VOKA_PRIVATE_SMS_HOST"_s, u"127.0.0.4:9"_s);

    const auto xdotool = [&env](const QStringList &args) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(u"xdotool"_s, args);
        tool.waitForFinished(30000);
        return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
    };
    // The window manager is up once it names itself on the root window. On a loaded machine it
    // may give up while starting; it is started again then, and without one the close cannot be
    // tested here (the window's own test covers the close on the offscreen platform).
    const auto managed = [&env] {
        QProcess xprop;
        xprop.setProcessEnvironment(env);
        xprop.start(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
        xprop.waitForFinished(5000);
        return xprop.readAllStandardOutput().contains("window id");
    };
    QDeadlineTimer wmDeadline(90000);
    QByteArray wmOutput;
    while (!managed() && !wmDeadline.hasExpired()) {
        if (openbox.state() == QProcess::NotRunning) {
            wmOutput += openbox.readAllStandardError();
            openbox.start(u"openbox"_s, {});
            openbox.waitForStarted();
        }
        QTest::qWait(200);
    }
    if (!managed())
        QSKIP(qPrintable(u"the window manager did not start: "_s +
                         QString::fromLocal8Bit(wmOutput + openbox.readAllStandardError())));
    for (int run = 0; run < 2; ++run) {
        QProcess voka;
        voka.setProcessEnvironment(env);
        voka.start(QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka"_s, {home.path() + u"/"_s});
        QVERIFY(voka.waitForStarted());
        const QString pid = QString::number(voka.processId());
        const QString window =
            xdotool({u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--pid"_s, pid})
                .section(u'\n', 0, 0);
        QVERIFY2(!window.isEmpty(), "the password window did not appear");
        xdotool({u"windowactivate"_s, u"--sync"_s, window});
        xdotool({u"key"_s, u"--clearmodifiers"_s, u"alt+F4"_s});
        const bool ended = voka.waitForFinished(10000);
        if (!ended)
            voka.kill();
        QVERIFY2(ended, "the program runs on after its only window was closed");
        QCOMPARE(voka.exitStatus(), QProcess::NormalExit);
        QCOMPARE(voka.exitCode(), 0);
    }
}

QTEST_GUILESS_MAIN(StartupProbeTest)
#include "StartupProbeTest.moc"
