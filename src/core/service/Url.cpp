#include "Url.h"

#include "CodePage.h"
#include "Text.h"

#include <QHash>

namespace url {
namespace {

const char hexDigits[] = "0123456789ABCDEF";

// Writes %XX at out; the place after it.
char *writeHexByte(char *out, uint byte) {
    out[0] = '%';
    out[1] = hexDigits[(byte >> 4) & 15];
    out[2] = hexDigits[byte & 15];
    return out + 3;
}

// The code-page bytes of each character met so far, for one edition, kept per thread: a batch
// escapes the same few characters in message after message, and a lookup costs far less than
// the converter.
class CharacterBytes {
public:
    explicit CharacterBytes(const QString &edition) {
        if (m_edition != edition || m_bytes.size() > kMaxCharacters) {
            m_edition = edition;
            m_bytes.clear();
        }
    }
    /// code is the character's code point (a lone surrogate: its own code).
    const QByteArray &of(char32_t code, QStringView character) {
        auto it = m_bytes.constFind(code);
        if (it == m_bytes.cend())
            it = m_bytes.insert(code, codepage::encode(character.toString(), m_edition));
        return *it;
    }

private:
    static constexpr qsizetype kMaxCharacters = 4096;
    static thread_local QString m_edition;
    static thread_local QHash<char32_t, QByteArray> m_bytes;
};

thread_local QString CharacterBytes::m_edition;
thread_local QHash<char32_t, QByteArray> CharacterBytes::m_bytes;

} // namespace

QByteArray escapeMessage(const QString &text, const QString &edition, BlankAs blank) {
    // Written straight into a buffer sized for the worst case: a character (one or two UTF-16
    // units) gives at most two escaped bytes, six characters.
    QByteArray out(text.size() * 6, Qt::Uninitialized);
    char *const begin = out.data();
    char *at = begin;
    CharacterBytes characters(edition);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype start = i;
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            ++i;
            c = QChar::surrogateToUcs4(text.at(start), text.at(i));
        }
        if (c == u' ' && blank == BlankAs::Plus) {
            *at++ = '+';
            continue;
        }
        if (c == u'\r') {
            at = writeHexByte(at, 0x0A);
            continue;
        }
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            *at++ = char(c);
            continue;
        }
        const QByteArray &bytes = characters.of(c, QStringView(text).sliced(start, i - start + 1));
        if (bytes.size() >= 2) {
            at = writeHexByte(at, uchar(bytes[0]));
            at = writeHexByte(at, uchar(bytes[1]));
        } else if (bytes.size() == 1 && uchar(bytes[0]) >= 16) {
            at = writeHexByte(at, uchar(bytes[0]));
        }
        // codes 0 to 15 (line feed, tab, other controls) are dropped
    }
    out.truncate(at - begin);
    return out;
}

QByteArray encodeValue(const QString &value, const QString &edition) {
    const QByteArray bytes = codepage::encode(value, edition);
    QByteArray out(bytes.size() * 3, Qt::Uninitialized);
    char *const begin = out.data();
    char *at = begin;
    for (const char ch : bytes) {
        const auto c = uchar(ch);
        const bool unreserved = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved)
            *at++ = ch;
        else
            at = writeHexByte(at, c);
    }
    out.truncate(at - begin);
    return out;
}

Query::Query(QString edition)
    : m_edition(std::move(edition)) {
    // Room for a send request's values, so that adding them does not grow the bytes again and
    // again.
    m_bytes.reserve(512);
}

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
        if (!out.endsWith('?'))
            out += '?';
        out += query->bytes();
    }
    return out.trimmed();
}

} // namespace url
