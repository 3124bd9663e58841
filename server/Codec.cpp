/*
 * Escaping helpers that work byte by byte or character by character: percent decoding and
 * encoding, HTML and JSON escaping, and ASCII lowercasing. Each builds a new output and leaves its
 * input untouched.
 */
#include "Codec.h"

namespace Codec {

namespace {

// Returns a hex digit's value in either case, or -1, which makes percentDecode copy a malformed
// escape as it stands.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

QByteArray percentDecode(QByteArrayView text, bool plusIsBlank) {
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '+' && plusIsBlank) {
            out.append(' ');
        } else if (c == '%' && i + 2 < size && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // Two hex digits must follow the '%': "%4a" gives 4*16+10 = 74, while "%4g", or a '%'
            // too close to the end, is copied literally.
            out.append(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

QByteArray percentEncode(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            u == '-' || u == '.' || u == '_' || u == '~') {
            out.append(c);
        } else {
            out.append('%');
            // Anything outside the unreserved set becomes %XX in uppercase, so byte 0xE4 gives
            // "%E4". The reserve above covers every byte growing to three.
            out.append(kHexDigits[u >> 4]);
            out.append(kHexDigits[u & 0x0F]);
        }
    }
    return out;
}

QString htmlEscape(QStringView text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray jsonEscapeBytes(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() + 16);
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || u == '"' || u == '\\') {
            out.append("\\u00");
            out.append(kHexDigits[u >> 4]);
            out.append(kHexDigits[u & 0x0F]);
        } else {
            out.append(c);
        }
    }
    return out;
}

QByteArray asciiLower(QByteArrayView bytes) {
    QByteArray out(bytes.data(), bytes.size());
    for (char &c : out) {
        // Only ASCII A to Z change; every other byte passes as it is.
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

} // namespace Codec
