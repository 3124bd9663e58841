#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// Byte-level helpers for URLs, HTML and the request log.
namespace Codec {

/// Undoes percent escapes to bytes. A "+" is a blank when plusIsBlank is set; a "%" that is not
/// followed by two hexadecimal digits stays as it is.
QByteArray percentDecode(QByteArrayView text, bool plusIsBlank = true);

/// Escapes every byte outside A-Z, a-z, 0-9 and "-._~" as %XX (upper-case hex).
QByteArray percentEncode(QByteArrayView bytes);

/// Escapes &, <, >, " and ' for HTML text and attribute values.
QString htmlEscape(QStringView text);

/// Writes bytes as the inside of a JSON string: quotes, backslashes, control bytes and every byte
/// from 0x7F up become \u00XX of the byte, so the raw bytes can be read back exactly.
QByteArray jsonEscapeBytes(QByteArrayView bytes);

/// Lower-cases ASCII letters only; other bytes stay as they are.
QByteArray asciiLower(QByteArrayView bytes);

} // namespace Codec
