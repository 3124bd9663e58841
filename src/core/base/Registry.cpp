#include "Registry.h"

#include "RegistryFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <sys/stat.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString machineKey(const QString &keyWord) {
    return u"HKEY_LOCAL_MACHINE\\software\\"_s + keyWord;
}

// The settings file as read: a missing file is an empty one; a file that is there but cannot be
// read is not, and must never be written over.
struct Loaded {
    RegistryFile file;
    bool readable = true;
    QString error; ///< why it could not be read
};

Loaded readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return {RegistryFile(), true, {}};
        return {RegistryFile(), false, file.errorString()};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {RegistryFile(), false, file.errorString()};
    return {RegistryFile(bytes), true, {}};
}

// Which version of the file is on the disk: any write, ours or another program's, changes one of
// these. Read with one stat call, far cheaper than reading and parsing the file for each value.
struct FileStamp {
    bool exists = false;
    qint64 modified = 0; ///< nanoseconds since the epoch
    qint64 changed = 0;  ///< the same, of the inode change
    qint64 size = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FileStamp &) const = default;
};

// The file's stamp, or nothing where the platform does not tell one (the file is read each time).
std::optional<FileStamp> stampOf(const QString &path) {
#ifdef Q_OS_LINUX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? std::optional<FileStamp>(FileStamp{}) : std::nullopt;
    return FileStamp{true,
                     qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                     qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec,
                     qint64(info.st_size),
                     quint64(info.st_ino),
                     quint64(info.st_dev)};
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

qint64 nowNanoseconds() {
#ifdef Q_OS_LINUX
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
#else
    return 0;
#endif
}

// The file's time stamps move in steps of the kernel's clock tick (up to 10 ms), so a second
// write in the tick of the first, of the same size, could leave the stamp as it was. A file whose
// last change is older than this when it is looked at cannot change without a new stamp.
constexpr qint64 settleNanoseconds = 50'000'000;

// The file as last read, kept while its stamp stays the same: a start reads it once instead of
// once for each value. Our own writes drop it, so the next read sees what reached the disk.
struct Kept {
    QString path;
    FileStamp stamp;
    Loaded loaded;
};
std::optional<Kept> &kept() {
    static std::optional<Kept> file;
    return file;
}

Loaded load() {
    const QString path = registryPath();
    const qint64 lookedAt = nowNanoseconds();
    const std::optional<FileStamp> stamp = stampOf(path);
    std::optional<Kept> &k = kept();
    if (k && stamp && k->path == path && k->stamp == *stamp)
        return k->loaded;
    Loaded loaded = readFile(path);
    const bool settled =
        stamp && (!stamp->exists || (stamp->modified < lookedAt - settleNanoseconds &&
                                     stamp->changed < lookedAt - settleNanoseconds));
    if (settled && loaded.readable)
        k = Kept{path, *stamp, loaded};
    else
        k.reset();
    return loaded;
}

// Where a failed write is told; the first failure of a run only.
settings::WriteFailureHandler &failureHandler() {
    static settings::WriteFailureHandler handler;
    return handler;
}
bool g_failureReported = false;

void reportFailure(const QString &reason) {
    if (g_failureReported)
        return;
    g_failureReported = true;
    const QString path = registryPath();
    if (failureHandler()) {
        failureHandler()(path, reason);
        return;
    }
    std::fprintf(stderr, "voka: the settings could not be saved to %s: %s\n",
                 QFile::encodeName(path).constData(), reason.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool failed(const QString &reason) {
    reportFailure(reason);
    return false;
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

// The values that wait for the open write batch, in the order they were stored.
bool g_batchOpen = false;
QList<RegValue> &pending() {
    static QList<RegValue> values;
    return values;
}

bool sameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The waiting value of that name, or null.
const RegValue *pendingValue(const QString &keyWord, const QString &valueName) {
    const QList<RegValue> &values = pending();
    for (auto it = values.crbegin(); it != values.crend(); ++it) {
        if (sameName(it->keyWord, keyWord) && sameName(it->valueName, valueName))
            return &*it;
    }
    return nullptr;
}

// Whether the file already holds every value as that text: writing them would change nothing.
bool alreadyHeld(const Loaded &loaded, const QList<RegValue> &values) {
    if (!loaded.readable)
        return false;
    return std::all_of(values.begin(), values.end(), [&loaded](const RegValue &v) {
        const RegistryFile::Value held = loaded.file.value(machineKey(v.keyWord), v.valueName);
        return held.type == RegistryFile::Type::Text && held.text == v.text;
    });
}

bool writeValues(const QList<RegValue> &values);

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
    if (const RegValue *waiting = pendingValue(keyWord, valueName))
        return waiting->text;
    const RegistryFile::Value v = load().file.value(machineKey(keyWord), valueName);
    return v.type == RegistryFile::Type::Text ? v.text : QString();
}

bool saveRegValueChecked(const QString &keyWord, const QString &valueName, const QString &text) {
    return saveRegValues({{keyWord, valueName, text}});
}

bool saveRegValues(const QList<RegValue> &values) {
    for (const RegValue &v : values) {
        if (!fitsOneLine(v.keyWord) || !fitsOneLine(v.valueName))
            return false; // a caller's mistake, not the disk's: nothing to tell the user
    }
    if (pending().isEmpty())
        return writeValues(values);
    // The batch's waiting values go first, so these stored later win over them.
    QList<RegValue> all = std::exchange(pending(), {});
    all += values;
    return writeValues(all);
}

namespace {

bool writeValues(const QList<RegValue> &values) {
    const QString home = vokaHome();
    if (values.isEmpty() || alreadyHeld(load(), values))
        return true;
    if (!QDir().mkpath(home))
        return failed(u"the folder %1 cannot be made"_s.arg(home));
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QLockFile lock(home + u"/registry.reg.lock"_s);
    lock.setStaleLockTime(10000);
    if (!takeLock(lock))
        return failed(lock.error() == QLockFile::LockFailedError
                          ? u"another program kept the settings locked"_s
                          : u"the lock file in %1 cannot be made"_s.arg(home));

    Loaded loaded = load();
    if (!loaded.readable)
        return failed(
            u"the file could not be read (%1), so it was left as it is"_s.arg(loaded.error));
    for (const RegValue &v : values)
        loaded.file.setText(machineKey(v.keyWord), v.valueName, v.text);

    QSaveFile out(registryPath());
    if (!out.open(QIODevice::WriteOnly))
        return failed(out.errorString());
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // A disk that fills up may take part of the bytes and report no error for them: only the
    // size of what reached the file tells.
    const QByteArray bytes = loaded.file.contents();
    if (out.write(bytes) != bytes.size() || !out.flush() || out.size() != bytes.size()) {
        const QString reason = out.error() != QFileDevice::NoError
                                   ? out.errorString()
                                   : u"only part of the file could be written"_s;
        out.cancelWriting();
        return failed(reason);
    }
    kept().reset();
    if (!out.commit())
        return failed(out.errorString());
    return true;
}

} // namespace

namespace settings {

void setWriteFailureHandler(WriteFailureHandler handler) {
    failureHandler() = std::move(handler);
    g_failureReported = false;
}

WriteBatch::WriteBatch() {
    g_batchOpen = true;
}

WriteBatch::~WriteBatch() {
    commit();
}

bool WriteBatch::commit() {
    if (!m_open)
        return true;
    m_open = false;
    g_batchOpen = false;
    return pending().isEmpty() || saveRegValues({});
}

} // namespace settings

void SaveRegValue(const QString &keyWord, const QString &valueName, const QString &text) {
    if (g_batchOpen && fitsOneLine(keyWord) && fitsOneLine(valueName)) {
        pending().append({keyWord, valueName, text});
        return;
    }
    saveRegValueChecked(keyWord, valueName, text);
}

QString readSettingsStore(const QString &section, const QString &key) {
    const QString path =
        u"HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\vozevo\\"_s + section;
    const RegistryFile::Value v = load().file.value(path, key);
    return v.type == RegistryFile::Type::Text ? v.text : QString();
}
