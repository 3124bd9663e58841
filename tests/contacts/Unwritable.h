#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

#include <unistd.h>

/// Makes a file that this process cannot write, for as long as the object lives: mode 0400, or
/// for root (who may write any file) the immutable attribute where the file system has one.
class Unwritable {
public:
    explicit Unwritable(const QString &path)
        : m_path(path) {
        if (::geteuid() != 0) {
            m_done = QFile::setPermissions(path, QFile::ReadOwner);
            return;
        }
        m_immutable =
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        m_done = m_immutable;
    }
    ~Unwritable() {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        else
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;

    /// False when the file could not be made unwritable here (the test is skipped).
    bool done() const { return m_done; }

private:
    QString m_path;
    bool m_done = false;
    bool m_immutable = false;
};
