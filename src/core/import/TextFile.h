#pragma once

#include "ImportError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace import {

/// A text file read in pieces, so a file of any size takes little memory. The encoding is found
/// as the reading goes: a byte-order mark says UTF-8 or UTF-16; otherwise the text is UTF-8 when
/// its first bytes above 127 form valid UTF-8, and the edition's code page when they do not. A
/// NUL byte in an 8-bit file means it is not text at all.
class TextFile {
public:
    explicit TextFile(const QString &path, const QString &edition);

    bool open(ImportError *error);

    /// The next piece of text; nothing at the end of the file or on an error (see error()).
    std::optional<QString> next();

    /// Whether the file begins with a UTF-16 byte-order mark (known once open); such a file is
    /// read through next() only.
    bool sixteenBit() const { return m_sixteenBit; }
    /// The next piece of the file as bytes, its encoding found as next() finds it; valid until
    /// the next call. For readers that split the bytes at ASCII separators and decode only the
    /// parts they keep, through decode(). Nothing at the end of the file or on an error.
    std::optional<QByteArrayView> nextBytes();
    /// Bytes of a piece from nextBytes() that hold whole characters, as text.
    QString decode(QByteArrayView bytes);

    ImportError error() const { return m_error; }
    qint64 size() const { return m_file.size(); }
    qint64 position() const { return m_file.pos(); }
    /// "UTF-8", "UTF-16LE", "UTF-16BE", the code page's name, or "" while only ASCII was seen.
    QString encoding() const { return m_encoding; }

    static constexpr qint64 chunkSize = 1 << 20;

private:
    void decideOn(QByteArrayView bytes);
    void decide(bool utf8);

    QFile m_file;
    QString m_edition;
    QString m_encoding;
    QStringDecoder m_decoder;
    QStringDecoder m_partDecoder; // stateless, for decode()
    QByteArray m_block;           // the piece nextBytes() gave
    bool m_utf8 = false;
    QByteArray m_pending; // bytes held back for the next piece
    bool m_decided = false;
    bool m_first = true;
    bool m_sixteenBit = false;
    ImportError m_error;
};

} // namespace import
