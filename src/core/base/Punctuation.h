#pragma once

#include <QChar>
#include <QString>

// ASCII punctuation typed into names, signatures and phrases is replaced by the edition's
// full-width character, so quotes and separators never reach a request or a statement and the
// text reads as Chinese text does. "GB2" takes the simplified table; every other edition key takes
// the traditional one.
namespace punctuation {

/// The replacement of one typed character in the edition, or the character itself when the
/// table does not list it.
QString substitute(QChar typed, const QString &edition);

/// Every character of a text passed through substitute() (a key's text, an input method's text).
QString apply(const QString &text, const QString &edition);

/// The text with every replacement of either edition's table given back as the ASCII mark it
/// replaces ("O’Hara", "O＇Hara" and "O'Hara" all read "O'Hara"): the form in which names that
/// differ only in how their punctuation was typed compare equal.
QString plain(const QString &text);

} // namespace punctuation
