#pragma once

#include <QByteArray>
#include <QString>

// The edition's code page: Big5 (windows-950) for the "BIG5" edition, GBK (windows-936) for
// "GB2". Text lives in QString; code-page bytes exist only at the edges (files, URLs, replies).
namespace codepage {

/// Name of the code page of an edition key; any key other than "GB2" means Big5.
const char *nameFor(const QString &edition);

/// The text in the edition's code page; a character the code page lacks becomes "?".
QByteArray encode(const QString &text, const QString &edition);

/// Bytes of the edition's code page as text; invalid sequences become U+FFFD.
QString decode(const QByteArray &bytes, const QString &edition);

/// Whether every character of the text exists in the edition's code page.
bool canEncode(const QString &text, const QString &edition);

} // namespace codepage
