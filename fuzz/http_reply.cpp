// The HTTP reply parser, fed the reply in pieces whose sizes come from the input's first byte.
#include "FuzzInput.h"
#include "HttpReplyParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArrayView reply(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    HttpReplyParser parser;
    for (qsizetype at = 0; at < reply.size() && !parser.failed() && !parser.complete(); at += piece)
        parser.feed(reply.sliced(at, qMin(piece, reply.size() - at)));
    parser.closedByServer();
    if (parser.body.size() > HttpReplyParser::maxReplyBytes)
        std::abort(); // a body over the limit was taken
    if (parser.complete() && parser.failed())
        std::abort();
    return 0;
}
