#include "Registry.h"

#include "RegistryFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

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

// A key word or value name with a line break would write lines of its own into the file.
bool fitsOneLine(const QString &s) {
    return std::none_of(s.begin(), s.end(), [](QChar c) { return c < u' '; });
}

// QLockFile's own wait backs off to seconds between attempts, so another program that writes
// many values in a row would keep this write out until it gave up. Short, uneven pauses get a
// turn between the other program's writes.
bool takeLock(QLockFile &lock) {
    const QDeadlineTimer deadline(10000);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(2 + QRandomGenerator::global()->bounded(8));
    }
    return true;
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
    if (!fitsOneLine(keyWord) || !fitsOneLine(valueName))
        return false;
    const QString home = vokaHome();
    if (!QDir().mkpath(home))
        return false;
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QLockFile lock(home + u"/registry.reg.lock"_s);
    lock.setStaleLockTime(10000);
    if (!takeLock(lock))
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
