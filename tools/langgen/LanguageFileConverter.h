#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

/// Outcome of one conversion: the code-page bytes, or every problem found in the source.
struct LanguageFileResult {
    QByteArray bytes;
    QStringList errors; ///< "file:line: what is wrong", one entry per problem
    bool ok() const { return errors.isEmpty(); }
};

/// Converts a language-file source (UTF-8 INI: "[section]" and "key=value" lines, ";" or "#"
/// comments) into the form the program reads: the same sections and keys in one code page,
/// CRLF line ends, comments and blank lines dropped. Values are written trimmed.
///
/// The program's reader takes at most 199 bytes of a value, so a value longer than the limit
/// in the target code page is an error, as is any character the code page has no code for;
/// both would otherwise show up as cut or garbled captions only at run time.
class LanguageFileConverter {
public:
    /// codecName is a name QStringEncoder knows ("Big5", "GBK"); maxValueBytes the longest
    /// value allowed, in bytes of that code page.
    LanguageFileConverter(QByteArray codecName, int maxValueBytes);

    /// Whether the code page is known on this system.
    bool isValid() const;

    /// "@name@" in a value is replaced by the text; an undefined "@NAME@" is an error.
    void define(const QString &name, const QString &value);

    /// Converts the UTF-8 source; fileName only names the source in error texts.
    LanguageFileResult convert(const QByteArray &utf8, const QString &fileName) const;

private:
    QString checkValue(const QString &value, const QString &where) const;

    QByteArray m_codecName;
    int m_maxValueBytes;
    QHash<QString, QString> m_defines;
};
