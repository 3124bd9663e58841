// Facts of the machine read from a fake system root: which network interface gives the adapter
// address. And the service's addresses, which must be four different texts.

#include "Platform.h"
#include "Endpoints.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class PlatformTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void adapterAddress_data();
    void adapterAddress();
    void sameHosts_data();
    void sameHosts();
};

namespace {

// Creates missing parent folders first, since the fake root starts empty.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Header line of the route table; each row below gives the same columns separated by tabs.
const QByteArray routeHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask"
                               "\t\tMTU\tWindow\tIRTT\n";

// Builds one row with a fixed gateway and flags and zero counters, varying only interface,
// destination, metric and mask; in these rows destination and mask 00000000 mark a default route.
QByteArray route(const char *iface, const char *destination, int metric, const char *mask) {
    return QByteArray(iface) + '\t' + destination + "\t0101A8C0\t0003\t0\t0\t" +
           QByteArray::number(metric) + '\t' + mask + "\t0\t0\t0\n";
}

} // namespace

void PlatformTest::adapterAddress_data() {
    // Interfaces as "name=address" with a "+" before the name when a device is behind it.
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QByteArray>("routes");
    QTest::addColumn<QString>("expected");

    // br-lan has no device folder, so it counts as virtual though it sorts first by name; with no
    // route table the first physical interface by name, enp3s0, wins, and its address comes back
    // upper case without colons.
    const QStringList bridgeFirst{u"br-lan=02:42:ac:11:00:01"_s, u"+enp3s0=00:1a:2b:3c:4d:5e"_s,
                                  u"+wlp2s0=a4:c3:f0:11:22:33"_s, u"lo=00:00:00:00:00:00"_s};
    QTest::newRow("bridge sorts first, no route table")
        << bridgeFirst << QByteArray() << u"001A2B3C4D5E"_s;
    // A default route picks its physical interface over one that only has a plain route, even at
    // metric 0.
    QTest::newRow("default route on the wireless one")
        << bridgeFirst
        << routeHeader + route("enp3s0", "0001A8C0", 0, "00FFFFFF") +
               route("wlp2s0", "00000000", 600, "00000000")
        << u"A4C3F0112233"_s;
    // Of two default routes the one with metric 100 wins over 600, whatever their order in the
    // table.
    QTest::newRow("two default routes: lowest metric")
        << bridgeFirst
        << routeHeader + route("wlp2s0", "00000000", 600, "00000000") +
               route("enp3s0", "00000000", 100, "00000000")
        << u"001A2B3C4D5E"_s;
    // A default route through a virtual interface does not beat a physical one, which is then
    // chosen by name.
    QTest::newRow("default route through the bridge: a physical one still wins")
        << bridgeFirst << routeHeader + route("br-lan", "00000000", 0, "00000000")
        << u"001A2B3C4D5E"_s;
    // An empty or all-zero address does not count, so eth2 is taken.
    QTest::newRow("physical one without an address is passed over")
        << QStringList{u"+eth0="_s, u"+eth1=00:00:00:00:00:00"_s, u"+eth2=00:11:22:33:44:55"_s}
        << QByteArray() << u"001122334455"_s;
    // With no physical interface, a default route chooses among the virtual ones.
    QTest::newRow("only virtual ones: the default route's")
        << QStringList{u"docker0=02:42:00:00:00:01"_s, u"veth9=02:42:00:00:00:09"_s}
        << routeHeader + route("veth9", "00000000", 0, "00000000") << u"024200000009"_s;
    // Without a route, the first virtual one by name, docker0, wins though listed second.
    QTest::newRow("only virtual ones, no route: first by name")
        << QStringList{u"veth9=02:42:00:00:00:09"_s, u"docker0=02:42:00:00:00:01"_s} << QByteArray()
        << u"024200000001"_s;
    // The all-zero loopback address gives an empty result, as does having no interface at all.
    QTest::newRow("loopback only")
        << QStringList{u"lo=00:00:00:00:00:00"_s} << QByteArray() << QString();
    QTest::newRow("nothing at all") << QStringList{} << QByteArray() << QString();
}

void PlatformTest::adapterAddress() {
    QFETCH(QStringList, interfaces);
    QFETCH(QByteArray, routes);
    QFETCH(QString, expected);
    QTemporaryDir root;
    // entry is a copy, so the + marker can be cut from it; the text after the first = goes into
    // the address file with a newline, and only a physical interface gets a device folder.
    for (QString entry : interfaces) {
        const bool physical = entry.startsWith(u'+');
        if (physical)
            entry.remove(0, 1);
        const QString name = entry.section(u'=', 0, 0);
        const QString folder = root.path() + u"/sys/class/net/"_s + name;
        writeFile(folder + u"/address"_s, entry.section(u'=', 1).toLatin1() + '\n');
        if (physical)
            QVERIFY(QDir().mkpath(folder + u"/device"_s));
    }
    // Rows without routes get no route file at all rather than an empty one.
    if (!routes.isEmpty())
        writeFile(root.path() + u"/proc/net/route"_s, routes);
    QCOMPARE(platform::adapterAddressUnder(root.path()), expected);
}

void PlatformTest::sameHosts_data() {
    QTest::addColumn<QStringList>("hosts"); // public, public alt, private, private send
    QTest::addColumn<QString>("expected");
    // Hosts are compared as whole texts, so the same address with another port is no clash, and an
    // empty result means all four differ.
    QTest::newRow("four different")
        << QStringList{u"127.0.0.1:1"_s, u"127.0.0.2:1"_s, u"127.0.0.3:1"_s, u"127.0.0.4:1"_s}
        << QString();
    QTest::newRow("same host, other port")
        << QStringList{u"127.0.0.1:1"_s, u"127.0.0.1:2"_s, u"127.0.0.3:1"_s, u"127.0.0.4:1"_s}
        << QString();
    // The message names both variables, in the order of the column, and the value they share.
    QTest::newRow("public and private")
        << QStringList{u"127.0.0.1:1"_s, u"127.0.0.2:1"_s, u"127.0.0.1:1"_s, u"127.0.0.4:1"_s}
        << u"VOKA_PUBLIC_HOST and VOKA_PRIVATE_HOST are both 127.0.0.1:1"_s;
    QTest::newRow("the two private ones")
        << QStringList{u"127.0.0.1:1"_s, u"127.0.0.2:1"_s, u"10.0.0.9"_s, u"10.0.0.9"_s}
        << u"VOKA_PRIVATE_HOST and VOKA_PRIVATE_SMS_HOST are both 10.0.0.9"_s;
}

void PlatformTest::sameHosts() {
    QFETCH(QStringList, hosts);
    QFETCH(QString, expected);
    const char *names[] = {"VOKA_PUBLIC_HOST", "VOKA_PUBLIC_HOST_ALT", "VOKA_PRIVATE_HOST",
                           "VOKA_PRIVATE_SMS_HOST"};
    // names follows the order of the hosts column, and the variables are removed afterwards so no
    // later row or test inherits them.
    for (int i = 0; i < 4; ++i)
        qputenv(names[i], hosts.at(i).toUtf8());
    QCOMPARE(endpoints::sameHosts(), expected);
    for (const char *name : names)
        qunsetenv(name);
}

QTEST_GUILESS_MAIN(PlatformTest)
#include "PlatformTest.moc"
