// The public phrases' replies: paragraphs split out of the reply text.
#include "FuzzInput.h"
#include "PublicPhrases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QStringList items =
        phrases::splitReply(fuzzing::bytes(data, size), fuzzing::edition(data, size));
    phrases::defaultIndex(items, items.isEmpty() ? QString() : items.last());
    return 0;
}
