#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

// What every fuzz target shares: the input as bytes, an application object for the Qt parts
// that want one, and a scratch file for readers that take a path.
namespace fuzzing {

inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

/// The edition an input speaks, taken from its first byte's lowest bit.
inline QString edition(const uint8_t *data, size_t size) {
    return size > 0 && (data[0] & 1) ? QStringLiteral("GB2") : QStringLiteral("BIG5");
}

inline void startApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

/// A file holding the input, under a name with the given suffix (readers choose by the suffix);
/// one per process, rewritten for every input.
inline QString writeScratch(const QByteArray &contents, const QString &suffix) {
    static const QString folder = [] {
        const QString shm = QStringLiteral("/dev/shm");
        return QDir(shm).exists() ? shm : QDir::tempPath();
    }();
    const QString path =
        folder + QStringLiteral("/voka-fuzz-%1").arg(QString::number(getpid())) + suffix;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
    return path;
}

} // namespace fuzzing
