// The emulator's request-head parser, and the query of whatever request it accepts.
#include "FuzzInput.h"
#include "HttpRequestParser.h"
#include "QueryParams.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView buffer(reinterpret_cast<const char *>(data), qsizetype(size));
    const HttpRequestParser::Result result = HttpRequestParser::parse(buffer);
    if (result.status == HttpRequestParser::Status::Complete) {
        if (result.headSize <= 0 || result.headSize > buffer.size())
            std::abort(); // the head must lie inside what was received
        const QueryParams params = QueryParams::parse(result.request.query);
        params.edition();
    }
    return 0;
}
