#include "TextFile.h"

#include "CodePage.h"

#include <QByteArrayView>

#include <algorithm>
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
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; });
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
    const QByteArray start = m_file.peek(2);
    m_sixteenBit = start == "\xFF\xFE" || start == "\xFE\xFF";
    return true;
}

void TextFile::decideOn(QByteArrayView bytes) {
    decide(withoutCutSequence(bytes).isValidUtf8());
}

void TextFile::decide(bool utf8) {
    m_encoding = utf8 ? u"UTF-8"_s : QString::fromLatin1(codepage::nameFor(m_edition));
    m_decoder = QStringDecoder(utf8 ? "UTF-8" : codepage::nameFor(m_edition));
    m_utf8 = utf8;
    if (!utf8)
        m_partDecoder =
            QStringDecoder(codepage::nameFor(m_edition), QStringConverter::Flag::Stateless);
    m_decided = true;
}

std::optional<QByteArrayView> TextFile::nextBytes() {
    if (m_error)
        return std::nullopt;
    m_block.resize(chunkSize);
    const qint64 n = m_file.read(m_block.data(), chunkSize);
    if (n <= 0) {
        if (n < 0 || m_file.error() != QFileDevice::NoError)
            m_error.kind = ImportError::Unreadable;
        m_block.clear();
        return std::nullopt;
    }
    QByteArrayView bytes(m_block.constData(), n);
    if (m_first) {
        m_first = false;
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            m_encoding = u"UTF-8"_s;
            m_utf8 = true;
            m_decided = true;
            bytes = bytes.sliced(3);
        }
    }
    if (std::memchr(bytes.data(), 0, size_t(bytes.size()))) {
        m_error.kind = ImportError::NotText;
        return std::nullopt;
    }
    if (!m_decided && (!m_pending.isEmpty() || hasHighByte(bytes))) {
        // As in next(): a character cut at the end of the piece cannot tell UTF-8 from the code
        // page, so the bytes after the last whole character wait for the next piece. They belong
        // to a field that this piece does not finish, so nothing is decoded before the decision.
        // Most often nothing waits, and the piece is looked at where it lies.
        const QByteArray joined = m_pending.isEmpty() ? QByteArray() : m_pending + bytes;
        const QByteArrayView seen = m_pending.isEmpty() ? bytes : QByteArrayView(joined);
        m_pending.clear();
        const QByteArrayView whole = withoutCutSequence(seen);
        if (!hasHighByte(whole) && !m_file.atEnd())
            m_pending = seen.sliced(whole.size()).toByteArray();
        else
            decideOn(seen);
    }
    return bytes;
}

QString TextFile::decode(QByteArrayView bytes) {
    if (!hasHighByte(bytes))
        return QString::fromLatin1(bytes); // ASCII reads alike in every 8-bit encoding
    if (!m_decided)
        decideOn(bytes);
    if (m_utf8)
        return QString::fromUtf8(bytes);
    // A decoder that does not know the code page leaves the bytes as Latin-1 rather than nothing.
    if (!m_partDecoder.isValid())
        return QString::fromLatin1(bytes);
    // As the converter reads the part in the file: there an ASCII separator follows it, which
    // ends any character left open (a lone lead byte).
    QByteArray part(bytes.size() + 1, Qt::Uninitialized);
    std::memcpy(part.data(), bytes.data(), size_t(bytes.size()));
    part.back() = ' ';
    m_partDecoder.resetState();
    QString text = m_partDecoder.decode(part);
    if (text.endsWith(u' '))
        text.chop(1);
    return text;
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
