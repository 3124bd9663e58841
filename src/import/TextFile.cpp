#include "TextFile.h"

#include "CodePage.h"

#include <QByteArrayView>

#include <cstring>

using namespace Qt::StringLiterals;

namespace import {

namespace {

// The bytes without an incomplete UTF-8 sequence at their end (the piece may cut a character).
QByteArrayView withoutCutSequence(QByteArrayView bytes) {
    qsizetype end = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto c = quint8(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead
        if (c >= 0xC0) {
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (length > back)
                end = bytes.size() - back;
        }
        break;
    }
    return bytes.first(end);
}

bool hasHighByte(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (quint8(c) >= 0x80)
            return true;
    }
    return false;
}

} // namespace

TextFile::TextFile(const QString &path, const QString &edition)
    : m_file(path)
    , m_edition(edition) {
    m_error.path = path;
}

bool TextFile::open(ImportError *error) {
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error.kind = ImportError::Missing;
        if (error)
            *error = m_error;
        return false;
    }
    return true;
}

void TextFile::decideOn(const QByteArray &bytes) {
    const bool utf8 = withoutCutSequence(bytes).isValidUtf8();
    m_encoding = utf8 ? u"UTF-8"_s : QString::fromLatin1(codepage::nameFor(m_edition));
    m_decoder = QStringDecoder(utf8 ? "UTF-8" : codepage::nameFor(m_edition));
    m_decided = true;
}

std::optional<QString> TextFile::next() {
    if (m_error)
        return std::nullopt;
    QByteArray bytes = m_file.read(chunkSize);
    if (!m_pending.isEmpty()) {
        bytes.prepend(m_pending);
        m_pending.clear();
    }
    if (bytes.isEmpty()) {
        if (m_file.error() != QFileDevice::NoError) {
            m_error.kind = ImportError::Unreadable;
            return std::nullopt;
        }
        if (m_decided && m_decoder.isValid()) {
            const QString rest = m_decoder.decode(QByteArrayView());
            if (!rest.isEmpty())
                return rest;
        }
        return std::nullopt;
    }
    if (m_first) {
        m_first = false;
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            m_encoding = u"UTF-8"_s;
            m_decoder = QStringDecoder(QStringConverter::Utf8);
            m_decided = true;
        } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            const bool le = bytes.startsWith("\xFF\xFE");
            m_encoding = le ? u"UTF-16LE"_s : u"UTF-16BE"_s;
            m_decoder = QStringDecoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
            m_decided = true;
            m_sixteenBit = true;
            bytes.remove(0, 2);
        }
    }
    if (!m_sixteenBit && std::memchr(bytes.constData(), 0, size_t(bytes.size()))) {
        m_error.kind = ImportError::NotText;
        return std::nullopt;
    }
    if (!m_decided) {
        if (!hasHighByte(bytes))
            return QString::fromLatin1(bytes); // ASCII reads alike in every encoding
        // A character cut at the end of the piece cannot tell UTF-8 from the code page: keep it
        // for the next piece and decide there.
        const QByteArrayView whole = withoutCutSequence(bytes);
        if (!hasHighByte(whole) && !m_file.atEnd()) {
            m_pending = bytes.sliced(whole.size());
            return QString::fromLatin1(whole);
        }
        decideOn(bytes);
    }
    // A decoder that does not know the code page leaves the bytes as Latin-1 rather than nothing.
    if (!m_decoder.isValid())
        return QString::fromLatin1(bytes);
    return m_decoder.decode(bytes); // an initial byte-order mark is dropped by the decoder
}

} // namespace import
