// The emulator's query decoding: names, percent-decoded values and their code-page text.
#include "FuzzInput.h"
#include "QueryParams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QueryParams params =
        QueryParams::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const Edition edition = params.edition();
    for (const char *name : {"SB", "sb", "VW2A", "sms_mv", "DA", "TEL", "x"}) {
        params.contains(name);
        params.bytes(name);
        params.text(name, edition);
    }
    return 0;
}
