#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <string_view>
#include <utility>

/// One HTTP/1.1 reply read as its bytes arrive: the status line and the fields that frame the
/// body, then the body by its length, its chunks or the end of the connection. Every size read
/// from the reply is checked against what is left of its limit before it is used, so no length,
/// however large, can overflow a sum; a damaged reply fails as soon as it is seen.
struct HttpReplyParser {
    /// Why a reply failed (the request channel's error numbers).
    enum Failure { BadReply = 12152, TooLarge = 12153 };
    static constexpr qint64 maxReplyBytes = 1024 * 1024;   ///< largest body taken
    static constexpr qsizetype maxHeaderBytes = 64 * 1024; ///< status line and fields; trailers
    static constexpr qsizetype maxChunkLine = 4096;        ///< a chunk-size line and extensions

    enum class Stage { Header, Length, UntilClose, ChunkSize, ChunkData, Trailer, Done };

    Stage stage = Stage::Header;
    QByteArray buffer; ///< bytes received and not yet consumed
    int status = 0;
    QByteArray reason; ///< the reason phrase of a status outside 2xx
    qint64 contentLength = -1;
    bool chunked = false;
    bool closeAfter = false;
    qint64 chunkLeft = 0; ///< bytes of the current chunk's data, at most maxReplyBytes
    QByteArray body;
    QString error;
    int errorNumber = 0;

    bool complete() const { return stage == Stage::Done; }
    bool failed() const { return errorNumber != 0; }
    bool headerDone() const { return stage != Stage::Header; }

    void fail(int number, const QString &text) {
        errorNumber = number;
        error = text;
    }
    void damaged() { fail(BadReply, QStringLiteral("The server's reply is damaged.")); }
    void tooLarge() { fail(TooLarge, QStringLiteral("The server's reply is larger than 1 MiB.")); }

    /// Consumes bytes that arrived.
    void feed(QByteArrayView data) {
        if (complete() && !data.isEmpty())
            closeAfter = true; // bytes after a whole reply: see consume()
        if (failed() || complete())
            return;
        buffer += data;
        consume();
    }

    // Consumes what has arrived: the reply completes, fails, or waits for more bytes.
    void consume() {
        bool progress = true;
        while (progress && !failed() && !complete())
            progress = step();
        // Bytes after a whole reply answer nothing that was asked: the connection is not reused.
        if (complete() && !buffer.isEmpty())
            closeAfter = true;
    }

    /// The body that ends with the connection, once the server has closed it.
    void closedByServer() {
        if (stage == Stage::UntilClose && !failed()) {
            body = buffer;
            buffer.clear();
            stage = Stage::Done;
        }
    }

private:
    // One step of the reply; false when more bytes are needed.
    bool step() {
        switch (stage) {
        case Stage::Header: {
            const qsizetype end = find(buffer, "\r\n\r\n");
            if (end < 0 || end > maxHeaderBytes) {
                if (end > maxHeaderBytes || buffer.size() > maxHeaderBytes)
                    fail(BadReply, QStringLiteral("The server's reply header is too long."));
                return false;
            }
            parseHeader(QByteArrayView(buffer).first(end));
            buffer.remove(0, end + 4);
            return true;
        }
        case Stage::Length:
            if (buffer.size() < contentLength)
                return false;
            if (buffer.size() == contentLength) {
                // The read buffer becomes the body; a large header in front of a short body is
                // given back.
                body = std::move(buffer);
                buffer = QByteArray();
                if (body.capacity() - body.size() > 4096)
                    body.squeeze();
            } else {
                body = buffer.left(contentLength);
                buffer.remove(0, contentLength);
            }
            stage = Stage::Done;
            return true;
        case Stage::UntilClose:
            if (buffer.size() > maxReplyBytes)
                tooLarge();
            return false;
        case Stage::ChunkSize:
            return readChunkSize();
        case Stage::ChunkData:
            if (buffer.size() - 2 < chunkLeft)
                return false;
            if (buffer[chunkLeft] != '\r' || buffer[chunkLeft + 1] != '\n') {
                damaged();
                return false;
            }
            body.append(buffer.constData(), chunkLeft);
            buffer.remove(0, chunkLeft + 2);
            stage = Stage::ChunkSize;
            return true;
        case Stage::Trailer: {
            // Trailer fields are not needed; the reply ends with an empty line.
            if (buffer.size() < 2)
                return false;
            qsizetype end = 0;
            if (!buffer.startsWith("\r\n")) {
                end = find(buffer, "\r\n\r\n");
                if (end < 0 || end > maxHeaderBytes) {
                    if (end > maxHeaderBytes || buffer.size() > maxHeaderBytes)
                        damaged();
                    return false;
                }
                end += 2;
            }
            buffer.remove(0, end + 2);
            stage = Stage::Done;
            return true;
        }
        case Stage::Done:
            return false;
        }
        return false;
    }

    // The first needle in bytes, or -1 (the standard library's search, which looks for the
    // needle's first byte with memchr).
    static qsizetype find(const QByteArray &bytes, std::string_view needle) {
        const std::string_view::size_type at =
            std::string_view(bytes.constData(), size_t(bytes.size())).find(needle);
        return at == std::string_view::npos ? -1 : qsizetype(at);
    }

    static bool isBlank(char c) { return c == ' ' || c == '\t'; }

    // The same as QByteArrayView's indexOf and trimmed, inline: a reply's header is read with a
    // dozen of them.
    static qsizetype indexOf(QByteArrayView s, char c, qsizetype from = 0) {
        const void *at = std::memchr(s.data() + from, c, size_t(s.size() - from));
        return at ? qsizetype(static_cast<const char *>(at) - s.data()) : -1;
    }
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static QByteArrayView trimSpaces(QByteArrayView s) {
        qsizetype begin = 0;
        qsizetype end = s.size();
        while (begin < end && isSpace(s[begin]))
            ++begin;
        while (end > begin && isSpace(s[end - 1]))
            --end;
        return s.sliced(begin, end - begin);
    }

    static QByteArrayView trimBlanks(QByteArrayView s) {
        qsizetype begin = 0;
        qsizetype end = s.size();
        while (begin < end && isBlank(s[begin]))
            ++begin;
        while (end > begin && isBlank(s[end - 1]))
            --end;
        return s.sliced(begin, end - begin);
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // A length of decimal digits only; a value over maxReplyBytes reads as maxReplyBytes + 1,
    // however many digits it has. -1 when it is not a length.
    static qint64 parseLength(QByteArrayView value) {
        if (value.isEmpty())
            return -1;
        qint64 n = 0;
        for (const char c : value) {
            if (c < '0' || c > '9')
                return -1;
            n = n * 10 + (c - '0');
            if (n > maxReplyBytes)
                n = maxReplyBytes + 1;
        }
        return n;
    }

    // ASCII case folding, which is all the field names and words compared here need.
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

    static bool sameNoCase(QByteArrayView a, QByteArrayView b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (lower(a[i]) != lower(b[i]))
                return false;
        }
        return true;
    }

    static bool containsNoCase(QByteArrayView text, QByteArrayView word) {
        for (qsizetype i = 0; i + word.size() <= text.size(); ++i) {
            if (sameNoCase(text.sliced(i, word.size()), word))
                return true;
        }
        return false;
    }

    // The status line and the fields that frame the body, read in place.
    void parseHeader(QByteArrayView head) {
        qsizetype lineEnd = indexOf(head, '\n');
        if (lineEnd < 0)
            lineEnd = head.size();
        const QByteArrayView statusLine = trimSpaces(head.first(lineEnd));
        const qsizetype space = indexOf(statusLine, ' ');
        const QByteArrayView version = statusLine.first(space < 0 ? 0 : space);
        if (space < 0 || version.size() != 8 || !version.startsWith("HTTP/1.")) {
            fail(BadReply, QStringLiteral("The server did not answer in HTTP."));
            return;
        }
        const QByteArrayView afterVersion = statusLine.sliced(space + 1);
        const qsizetype codeEnd = indexOf(afterVersion, ' ');
        const QByteArrayView code = codeEnd < 0 ? afterVersion : afterVersion.first(codeEnd);
        if (code.size() != 3 || code[0] < '1' || code[0] > '5' || parseLength(code) < 0) {
            fail(BadReply, QStringLiteral("The server's reply has no status."));
            return;
        }
        status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
        // Only an error's message quotes the reason phrase.
        if (codeEnd >= 0 && (status < 200 || status > 299))
            reason = afterVersion.sliced(codeEnd + 1).toByteArray();
        closeAfter = version == "HTTP/1.0";

        for (qsizetype begin = lineEnd + 1; begin < head.size();) {
            qsizetype end = indexOf(head, '\n', begin);
            if (end < 0)
                end = head.size();
            const QByteArrayView line = trimSpaces(head.sliced(begin, end - begin));
            begin = end + 1;
            const qsizetype colon = indexOf(line, ':');
            if (colon <= 0)
                continue;
            const QByteArrayView name = trimSpaces(line.first(colon));
            const QByteArrayView value = trimBlanks(line.sliced(colon + 1));
            if (sameNoCase(name, "content-length")) {
                const qint64 length = parseLength(value);
                if (length < 0 || (contentLength >= 0 && length != contentLength)) {
                    damaged();
                    return;
                }
                contentLength = length;
            } else if (sameNoCase(name, "transfer-encoding")) {
                // Only chunked framing is understood; a compressed body could not be read.
                if (!sameNoCase(value, "chunked")) {
                    damaged();
                    return;
                }
                chunked = true;
            } else if (sameNoCase(name, "connection")) {
                closeAfter = containsNoCase(value, "close")        ? true
                             : containsNoCase(value, "keep-alive") ? false
                                                                   : closeAfter;
            }
        }
        if (status == 204 || status == 304 || status < 200) {
            stage = Stage::Length;
            contentLength = 0;
        } else if (chunked) {
            stage = Stage::ChunkSize;
        } else if (contentLength > maxReplyBytes) {
            tooLarge();
        } else if (contentLength >= 0) {
            stage = Stage::Length;
        } else {
            stage = Stage::UntilClose;
        }
    }

    // chunk-size = 1*HEXDIG, then optional extensions after ";".
    bool readChunkSize() {
        const qsizetype lineEnd = find(buffer, "\r\n");
        if (lineEnd < 0 || lineEnd > maxChunkLine) {
            if (lineEnd > maxChunkLine || buffer.size() > maxChunkLine)
                damaged();
            return false;
        }
        qsizetype i = 0;
        qint64 size = 0;
        for (int digit; i < lineEnd && (digit = hexValue(buffer[i])) >= 0; ++i) {
            size = size * 16 + digit;
            if (size > maxReplyBytes)
                size = maxReplyBytes + 1;
        }
        qsizetype rest = i;
        while (rest < lineEnd && isBlank(buffer[rest]))
            ++rest;
        if (i == 0 || (rest < lineEnd && buffer[rest] != ';')) {
            damaged();
            return false;
        }
        if (size > maxReplyBytes - body.size()) {
            tooLarge();
            return false;
        }
        buffer.remove(0, lineEnd + 2);
        if (size == 0) {
            stage = Stage::Trailer;
        } else {
            chunkLeft = size;
            stage = Stage::ChunkData;
        }
        return true;
    }
};
