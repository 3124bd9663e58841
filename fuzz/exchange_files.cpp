// The files another program leaves in the exchange folder: recipients, a message, the user's
// data and the batches in both separators.
#include "ExchangeFiles.h"
#include "FuzzInput.h"

#include "CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString edition = fuzzing::edition(data, size);
    const QByteArray bytes = fuzzing::bytes(data, size);
    const QString text = codepage::decode(bytes, edition);
    exchange::parseRecipients(text);
    exchange::parseMessage(text);
    exchange::parseUser(text);
    for (const QString &field : exchange::commaFields(text))
        exchange::withLeadingZero(field);
    for (const QChar separator : {QChar(u' '), QChar(u'\t')}) {
        const std::vector<exchange::FileRow> rows = exchange::parseBatch(bytes, edition, separator);
        exchange::formatBatch(rows);
    }
    return 0;
}
