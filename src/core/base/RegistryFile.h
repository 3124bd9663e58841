#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// A settings file in the text form of a registry export ("Windows Registry Editor Version 5.00",
/// sections "[HKEY_LOCAL_MACHINE\software\<key word>]", values "NAME"="text" or typed values such
/// as dword:00000001). Key and value names compare without regard to case, as in the registry.
///
/// Reading is lenient: a broken line, an unknown type or bytes that are not UTF-8 are skipped,
/// the rest is still read. Writing changes only the one line it sets (or adds one line, or one
/// section at the end) and keeps every other line byte for byte, so values it cannot read are
/// never lost.
class RegistryFile {
public:
    enum class Type { Missing, Text, Other };
    struct Value {
        Type type = Type::Missing;
        QString text; ///< the text up to the first NUL, for Type::Text
    };

    /// Parses the bytes of a file.
    explicit RegistryFile(const QByteArray &contents = {});

    /// The value NAME of the section [keyPath]; keyPath like "HKEY_LOCAL_MACHINE\software\vokaK".
    Value value(const QString &keyPath, const QString &name) const;

    /// Sets NAME in [keyPath] to a text value, creating the section at the end when needed.
    void setText(const QString &keyPath, const QString &name, const QString &text);

    /// The file's bytes, ready to write.
    QByteArray contents() const;

private:
    struct Located {
        qsizetype sectionLine = -1; ///< line of the section header, -1 when absent
        qsizetype valueLine = -1;   ///< first line of the value, -1 when absent
        qsizetype valueEnd = -1;    ///< one past the value's last line (continuations)
        qsizetype sectionEnd = -1;  ///< one past the section's last non-blank line
    };
    Located locate(const QString &keyPath, const QString &name) const;
    void insertLine(qsizetype at, const QByteArray &line);

    QList<QByteArray> m_lines;     ///< lines without their line ends
    QList<QByteArray> m_ends;      ///< each line's own line end, "" for a last line without one
    QByteArray m_lineEnd = "\r\n"; ///< line end of lines this class adds
};
