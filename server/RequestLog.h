#pragma once

#include <QFile>
#include <QString>

/// The request log: one JSON line per request, written and flushed as the request arrives,
/// before it is answered. The target is kept byte for byte: bytes outside printable ASCII are
/// written as \u00XX of the byte.
class RequestLog {
public:
    /// Opens (or creates with mode 0600) the file for appending.
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_file.isOpen(); }

    void write(const QString &listener, const QByteArray &method, const QByteArray &target);

private:
    QFile m_file;
};
