/*
 * Appends one JSON object per request to a file opened once by open. write does nothing until open
 * has succeeded, so callers may call it whether or not a log was configured.
 */
#include "RequestLog.h"

#include "Codec.h"

using namespace Qt::StringLiterals;

bool RequestLog::open(const QString &path, QString *error) {
    m_file.setFileName(path);
    // The targets carry the subscribers' data: the file is for its owner only.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = path + u": "_s + m_file.errorString();
        return false;
    }
    return true;
}

void RequestLog::write(const QString &listener, const QByteArray &method,
                       const QByteArray &target) {
    if (!m_file.isOpen())
        return;
    const QByteArray line = "{\"listener\":\"" + Codec::jsonEscapeBytes(listener.toUtf8()) +
                            "\",\"target\":\"" + Codec::jsonEscapeBytes(target) +
                            "\",\"method\":\"" + Codec::jsonEscapeBytes(method) + "\"}\n";
    m_file.write(line);
    // Flushed line by line, so each entry reaches the file before its request is handled.
    m_file.flush();
}
