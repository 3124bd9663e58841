#pragma once

#include <QString>
#include <QStringList>

// The language file: an INI file in the edition's code page, one section per window, keys "1" to
// "N". Reads behave like the old ANSI profile reader the texts were written for: the value is cut
// to 199 bytes of its code page, blanks and a pair of surrounding quotes are stripped, and a
// missing file, section or key gives "".
namespace language {

/// The value of key in section of the file at path, decoded in the edition's code page.
QString readString(const QString &section, const QString &key, const QString &path,
                   const QString &edition);

/// uvag: reads keys 1..lastKey of section from the language file of the shared values into a
/// table indexed by key (index 0 stays empty); each text trimmed, a trailing NUL dropped.
QStringList uvag(const QString &section, int lastKey);

/// Forgets the files read so far (a test rewrites a language file).
void clearCache();

} // namespace language
