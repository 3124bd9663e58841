/*
 * Parses an HTTP/1.x request head at the front of a receive buffer without consuming it. The
 * result carries a status, the request, the head size and the declared body length. The helpers
 * check tokens, target bytes and header values, and split the target into a lower-case path and a
 * raw query. parse keeps no state between calls: the caller parses the whole buffer again as bytes
 * arrive, and the first malformed piece ends it with Bad. Keep-alive is worked out only after the
 * blank line, from the version and every Connection header.
 */
#include "HttpRequestParser.h"

#include "Codec.h"

namespace {

// These are the HTTP token characters, used for the method and for header names.
bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Bytes >= 0x80 are let through: the client may put raw code-page bytes into a target.
bool isTargetValid(QByteArrayView target) {
    if (target.isEmpty())
        return false;
    for (const char c : target) {
        const auto u = static_cast<unsigned char>(c);
        // Refusing spaces and control bytes keeps the request line's split on its first and last
        // space unambiguous.
        if (u <= 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

bool isFieldValueValid(QByteArrayView value) {
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        // A tab is allowed, but CR, LF, other control bytes and DEL are refused.
        if ((u < 0x20 && u != '\t') || u == 0x7F)
            return false;
    }
    return true;
}

QByteArrayView trimmedOws(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// The list is lower-cased before matching, so the token must be given in lower case. For example,
// "Keep-Alive, Upgrade" matches "keep-alive".
bool hasToken(QByteArrayView list, QByteArrayView token) {
    const QByteArray lower = Codec::asciiLower(list);
    for (const QByteArray &item : lower.split(',')) {
        if (trimmedOws(item) == token)
            return true;
    }
    return false;
}

// Splits "origin-form" or "absolute-form" targets into path and query.
bool splitTarget(QByteArrayView target, HttpRequest &request) {
    QByteArrayView rest = target;
    if (!rest.startsWith('/')) {
        const qsizetype scheme = rest.indexOf("://");
        if (scheme <= 0)
            return false;
        const qsizetype slash = rest.indexOf('/', scheme + 3);
        rest = slash < 0 ? QByteArrayView("/") : rest.sliced(slash);
    }
    // The fragment is dropped first, so a "?" inside it cannot start the query.
    const qsizetype fragment = rest.indexOf('#');
    if (fragment >= 0)
        rest = rest.first(fragment);
    const qsizetype question = rest.indexOf('?');
    const QByteArrayView path = question < 0 ? rest : rest.first(question);
    request.query = question < 0 ? QByteArray() : rest.sliced(question + 1).toByteArray();
    request.path = Codec::asciiLower(Codec::percentDecode(path, false));
    return true;
}

} // namespace

HttpRequestParser::Result HttpRequestParser::parse(QByteArrayView buffer) {
    Result result;
    qsizetype pos = 0;
    // Empty lines before the request line are ignored.
    for (;;) {
        // Both CRLF and a bare LF count as an empty line.
        if (buffer.sliced(pos).startsWith("\r\n"))
            pos += 2;
        else if (pos < buffer.size() && buffer[pos] == '\n')
            ++pos;
        else
            break;
    }

    bool sawRequestLine = false;
    bool connectionClose = false;
    bool connectionKeepAlive = false;
    bool sawContentLength = false;
    for (;;) {
        // The size is checked both before and after each line, so an oversized head is Bad even
        // when its newline has already arrived.
        if (pos > kMaxHeadSize) {
            result.status = Status::Bad;
            return result;
        }
        const qsizetype newline = buffer.indexOf('\n', pos);
        if (newline < 0) {
            // With no newline yet, the head stays Incomplete until the buffer grows past the
            // limit.
            result.status = buffer.size() > kMaxHeadSize ? Status::Bad : Status::Incomplete;
            return result;
        }
        QByteArrayView line = buffer.sliced(pos, newline - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = newline + 1;
        if (pos > kMaxHeadSize) {
            result.status = Status::Bad;
            return result;
        }

        if (!sawRequestLine) {
            sawRequestLine = true;
            const qsizetype firstSpace = line.indexOf(' ');
            const qsizetype lastSpace = line.lastIndexOf(' ');
            // For example, "GET / HTTP/1.1" has its first space at 3 and its last at 5, so the
            // target is the one byte between. No space, an empty method or an empty target fails
            // here.
            if (firstSpace <= 0 || lastSpace <= firstSpace + 1) {
                result.status = Status::Bad;
                return result;
            }
            const QByteArrayView method = line.first(firstSpace);
            const QByteArrayView target = line.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
            const QByteArrayView version = line.sliced(lastSpace + 1);
            if (!isToken(method) || !isTargetValid(target)) {
                result.status = Status::Bad;
                return result;
            }
            // The version must be exactly "HTTP/d.d".
            if (version.size() != 8 || !version.startsWith("HTTP/") || version[6] != '.' ||
                version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9') {
                result.status = Status::Bad;
                return result;
            }
            // Only major version 1 is served: HTTP/1.0 and HTTP/1.1 go on, while "HTTP/2.0" gets
            // VersionNotSupported.
            if (version[5] != '1') {
                result.status = Status::VersionNotSupported;
                return result;
            }
            result.request.method = method.toByteArray();
            result.request.target = target.toByteArray();
            result.request.minorVersion = version[7] - '0';
            if (!splitTarget(target, result.request)) {
                result.status = Status::Bad;
                return result;
            }
            continue;
        }

        // The blank line ends the head, and pos then points just past it.
        if (line.isEmpty())
            break;
        // Folded header lines are obsolete and a source of smuggling: refused.
        if (line.front() == ' ' || line.front() == '\t') {
            result.status = Status::Bad;
            return result;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.first(colon))) {
            result.status = Status::Bad;
            return result;
        }
        // Header names are compared in lower case.
        const QByteArray name = Codec::asciiLower(line.first(colon));
        const QByteArrayView value = trimmedOws(line.sliced(colon + 1));
        if (!isFieldValueValid(value)) {
            result.status = Status::Bad;
            return result;
        }
        if (name == "connection") {
            // Connection may appear several times, so its flags accumulate.
            connectionClose = connectionClose || hasToken(value, "close");
            connectionKeepAlive = connectionKeepAlive || hasToken(value, "keep-alive");
        } else if (name == "content-length") {
            // Only plain digits are accepted, so an empty value, a sign or a comma list fails.
            bool ok = !value.isEmpty();
            qint64 length = 0;
            for (const char c : value) {
                if (c < '0' || c > '9') {
                    ok = false;
                    break;
                }
                // Stops growing once past the limit: the size is refused anyway.
                if (length <= kMaxBodySize)
                    length = length * 10 + (c - '0');
            }
            // A repeated Content-Length is accepted only when it equals the earlier one.
            if (!ok || (sawContentLength && length != result.bodySize)) {
                result.status = Status::Bad;
                return result;
            }
            sawContentLength = true;
            result.bodySize = length;
        } else if (name == "transfer-encoding") {
            // GET requests carry no body; a chunked one is not worth the risk of misreading.
            result.status = Status::Bad;
            return result;
        }
    }

    result.headSize = pos;
    if (result.bodySize > kMaxBodySize) {
        result.status = Status::BodyTooLarge;
        return result;
    }
    // HTTP/1.1 stays open unless "close" is present. HTTP/1.0 stays open only with "keep-alive"
    // and no "close", so "keep-alive, close" closes.
    result.request.keepAlive = result.request.minorVersion >= 1
                                   ? !connectionClose
                                   : connectionKeepAlive && !connectionClose;
    result.status = Status::Complete;
    return result;
}
