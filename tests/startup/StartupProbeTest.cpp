// The real program started with an empty settings folder: which servers it probes, and what it
// remembers about the network, with the public server up or down.

#include "ServiceProcess.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class StartupProbeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void publicServerUp();
    void publicServerDown();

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

QTEST_GUILESS_MAIN(StartupProbeTest)
#include "StartupProbeTest.moc"
