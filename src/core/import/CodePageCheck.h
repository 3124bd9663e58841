#pragma once

#include <QByteArrayView>
#include <QString>

// Whether a text file is written in another Chinese code page than the edition's, so its names
// would come out as the wrong characters. Text files are read as UTF-8 when they are, else in the
// edition's code page; a file saved in the other edition's code page reads without any error, so
// the reader alone cannot tell.
namespace import {

/// How many bytes from a file's start checkOtherCodePage() looks at.
inline constexpr qsizetype codePageSampleSize = 64 * 1024;

/// Whether the bytes from a text file's start look like Big5 read in the Simplified edition (GBK):
/// at least two double-byte characters, and a fifth of them or more where Simplified text hardly
/// ever has one: a second byte below 0xA1 (GBK's extension areas, where about two fifths of Big5
/// characters fall) or a first byte from 0xA4 to 0xAF (kana, Greek, Cyrillic, pinyin and box
/// drawing in GBK; the commonest characters in Big5). UTF-8, UTF-16 and the Traditional edition
/// give false.
bool seemsOtherCodePage(QByteArrayView start, const QString &edition);

/// seemsOtherCodePage() on the start of a file; false when it cannot be read.
bool fileSeemsOtherCodePage(const QString &path, const QString &edition);

/// The warning for such a file, naming it, in the edition's script.
QString otherCodePageMessage(const QString &path, const QString &edition);

} // namespace import
