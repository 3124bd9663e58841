#include "Registry.h"

#include "RegistryFile.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QString machineKey(const QString &keyWord) {
    return u"HKEY_LOCAL_MACHINE\\software\\"_s + keyWord;
}

RegistryFile load() {
    QFile file(registryPath());
    if (!file.open(QIODevice::ReadOnly))
        return RegistryFile();
    return RegistryFile(file.readAll());
}

} // namespace

QString vokaHome() {
    const QString fromEnvironment = qEnvironmentVariable("VOKA_HOME");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.isEmpty())
        return config + u"/voka"_s;
    return QDir::homePath() + u"/.config/voka"_s;
}

QString registryPath() {
    return vokaHome() + u"/registry.reg"_s;
}

QString GetRegValue(const QString &keyWord, const QString &valueName) {
    const RegistryFile::Value v = load().value(machineKey(keyWord), valueName);
    return v.type == RegistryFile::Type::Text ? v.text : QString();
}

bool saveRegValueChecked(const QString &keyWord, const QString &valueName, const QString &text) {
    const QString home = vokaHome();
    if (!QDir().mkpath(home))
        return false;
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QLockFile lock(home + u"/registry.reg.lock"_s);
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000))
        return false;

    RegistryFile file = load();
    file.setText(machineKey(keyWord), valueName, text);

    QSaveFile out(registryPath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (out.write(file.contents()) < 0)
        return false;
    return out.commit();
}

void SaveRegValue(const QString &keyWord, const QString &valueName, const QString &text) {
    saveRegValueChecked(keyWord, valueName, text);
}

QString readSettingsStore(const QString &section, const QString &key) {
    const QString path =
        u"HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\vozevo\\"_s + section;
    const RegistryFile::Value v = load().value(path, key);
    return v.type == RegistryFile::Type::Text ? v.text : QString();
}
