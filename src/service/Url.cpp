#include "Url.h"

#include "CodePage.h"
#include "Text.h"

namespace url {
namespace {

const char hexDigits[] = "0123456789ABCDEF";

void appendHexByte(QByteArray &out, uint byte) {
    out += '%';
    out += hexDigits[(byte >> 4) & 15];
    out += hexDigits[byte & 15];
}

} // namespace

QByteArray escapeMessage(const QString &text, const QString &edition, BlankAs blank) {
    QByteArray out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString character(text.at(i));
        // A surrogate pair is kept together so the code page encodes the whole character, not two
        // halves.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            character += text.at(++i);
        const char16_t c = character.at(0).unicode();
        if (c == u' ' && blank == BlankAs::Plus) {
            out += '+';
            continue;
        }
        // A carriage return goes out as an encoded line feed, while a line feed itself falls among
        // the dropped controls below, so CR LF becomes a single %0A.
        if (c == u'\r') {
            out += "%0A";
            continue;
        }
        // Only letters and digits pass plain; unlike encodeValue, '-', '.', '_' and '~' are
        // escaped here.
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            out += char(c);
            continue;
        }
        const QByteArray bytes = codepage::encode(character, edition);
        // At most two bytes of a character are written, as two escapes such as "%B4%FA"; a
        // character the code page gives no bytes for is dropped.
        if (bytes.size() >= 2) {
            appendHexByte(out, uchar(bytes[0]));
            appendHexByte(out, uchar(bytes[1]));
        } else if (bytes.size() == 1 && uchar(bytes[0]) >= 16) {
            appendHexByte(out, uchar(bytes[0]));
        }
        // codes 0 to 15 (line feed, tab, other controls) are dropped
    }
    return out;
}

QByteArray encodeValue(const QString &value, const QString &edition) {
    const QByteArray bytes = codepage::encode(value, edition);
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = uchar(ch);
        const bool unreserved = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved)
            out += ch;
        else
            appendHexByte(out, c);
    }
    return out;
}

Query::Query(QString edition)
    : m_edition(std::move(edition)) {}

Query &Query::add(const char *name, const QString &value) {
    return addEscaped(name, encodeValue(value, m_edition));
}

Query &Query::addEscaped(const char *name, const QByteArray &escaped) {
    if (!m_bytes.isEmpty())
        m_bytes += '&';
    m_bytes += name;
    m_bytes += '=';
    m_bytes += escaped;
    return *this;
}

QByteArray build(const QString &host, const char *path, const Query *query) {
    QByteArray out = "http://" + text::trimBlanks(host).toUtf8() + path;
    if (query) {
        // A path already ending in '?' gets no second one; an empty query still leaves the '?' at
        // the end.
        if (!out.endsWith('?'))
            out += '?';
        out += query->bytes();
    }
    return out.trimmed();
}

} // namespace url
