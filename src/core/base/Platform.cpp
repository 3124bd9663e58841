#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>

#include <algorithm>

#include <sys/statvfs.h>

using namespace Qt::StringLiterals;

namespace platform {

int systemDefaultLcid() {
    QString locale;
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(variable);
        if (!locale.isEmpty())
            break;
    }
    const QString tag = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    if (tag == u"zh_CN" || tag == u"zh_SG")
        return 2052;
    if (tag == u"zh_TW" || tag == u"zh_HK" || tag == u"zh_MO")
        return 1028;
    if (tag == u"en_US")
        return 1033;
    return 0;
}

QString volumeSerial(const QString &path) {
    struct statvfs info {};
    if (statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // The file-system id is stable for a mounted volume; its low 32 bits play the serial's part.
    const auto serial = qint32(quint32(info.f_fsid & 0xFFFFFFFFu));
    return QString::number(serial);
}

namespace {

// The interfaces of the default routes in /proc/net/route, lowest metric first.
QStringList defaultRouteInterfaces(const QString &root) {
    QFile file(root + u"/proc/net/route"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QPair<int, QString>> routes;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        if (fields.size() < 8 || fields[1] != "00000000" || fields[7] != "00000000")
            continue;
        routes.append({fields[6].toInt(), QString::fromLatin1(fields[0])});
    }
    std::stable_sort(routes.begin(), routes.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (const auto &route : routes)
        names << route.second;
    return names;
}

// The hardware address of an interface as 12 upper-case hexadecimal digits, or "".
QString addressOf(const QDir &net, const QString &name) {
    QFile file(net.filePath(name) + u"/address"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString address = QString::fromLatin1(file.readAll()).trimmed().remove(u':').toUpper();
    if (address.size() != 12 || address == u"000000000000")
        return {};
    return address;
}

} // namespace

QString adapterAddressUnder(const QString &root) {
    const QDir net(root + u"/sys/class/net"_s);
    QStringList names = defaultRouteInterfaces(root);
    names += net.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    names.removeDuplicates();
    names.removeAll(u"lo"_s);
    // A physical interface has a device behind it; bridges, bonds, tunnels and virtual pairs
    // have none, and their addresses change with the configuration. Only without any physical
    // one does a virtual interface serve.
    for (const bool physical : {true, false}) {
        for (const QString &name : names) {
            if (physical && !QFileInfo::exists(net.filePath(name) + u"/device"_s))
                continue;
            const QString address = addressOf(net, name);
            if (!address.isEmpty())
                return address;
        }
    }
    return {};
}

QString GetAdapterAddress() {
    const QByteArray forced = qgetenv("VOKA_ADAPTER_ADDRESS");
    if (!forced.isNull())
        return QString::fromLatin1(forced);
    return adapterAddressUnder(u""_s);
}

} // namespace platform
