#pragma once

#include "HttpMessage.h"

#include <QByteArrayView>

/// Parses a request head (request line and header lines) from the front of a receive buffer.
class HttpRequestParser {
public:
    /// Largest request head accepted, blank line included.
    static constexpr qsizetype kMaxHeadSize = 16 * 1024;
    /// Largest request body accepted (GET requests carry none; the body is read and dropped).
    static constexpr qint64 kMaxBodySize = 1024 * 1024;

    enum class Status { Incomplete, Complete, Bad, VersionNotSupported, BodyTooLarge };

    struct Result {
        Status status = Status::Incomplete;
        HttpRequest request;
        qsizetype headSize = 0; ///< bytes of the head, blank line included
        qint64 bodySize = 0;    ///< Content-Length of the request
    };

    /// Looks at the front of buffer. Incomplete means more bytes are needed; a head that is still
    /// incomplete after kMaxHeadSize bytes is Bad.
    static Result parse(QByteArrayView buffer);
};
