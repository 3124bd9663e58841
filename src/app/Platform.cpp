/*
 * Reads facts about the host: a locale number from the locale environment variables, a serial from
 * the file-system id of a path, and a network adapter's hardware address from /sys/class/net or
 * VOKA_ADAPTER_ADDRESS.
 */
#include "Platform.h"

#include <QDir>
#include <QFile>

#include <sys/statvfs.h>

using namespace Qt::StringLiterals;

namespace platform {

int systemDefaultLcid() {
    QString locale;
    // The first non-empty variable decides, checked in the order LC_ALL, LC_MESSAGES, LANG.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(variable);
        if (!locale.isEmpty())
            break;
    }
    // Drops the codeset and the modifier, so "zh_TW.UTF-8@x" becomes "zh_TW"; any tag not listed
    // below gives 0.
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

QString GetAdapterAddress() {
    const QByteArray forced = qgetenv("VOKA_ADAPTER_ADDRESS");
    // Any value of VOKA_ADAPTER_ADDRESS that is not null is returned as it stands, without the
    // checks below.
    if (!forced.isNull())
        return QString::fromLatin1(forced);
    const QDir net(u"/sys/class/net"_s);
    const QStringList names = net.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Interfaces are tried in name order, so the first one by name with a usable address wins.
    for (const QString &name : names) {
        if (name == u"lo")
            continue;
        QFile file(net.filePath(name) + u"/address"_s);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "aa:bb:cc:dd:ee:ff" becomes "AABBCCDDEEFF"; only twelve characters that are not all
        // zeros are accepted.
        QString address = QString::fromLatin1(file.readAll()).trimmed().remove(u':').toUpper();
        if (address.size() == 12 && address != u"000000000000")
            return address;
    }
    return {};
}

} // namespace platform
