// A mail program's CSV export of its address book: split, then read by its header.
#include "Contacts.h"
#include "CsvReader.h"
#include "FuzzInput.h"

#include "CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = codepage::decode(fuzzing::bytes(data, size), fuzzing::edition(data, size));
    QList<QStringList> records;
    import::CsvSplitter splitter(import::csvSeparator(text));
    const auto sink = [&records](const QStringList &record) {
        records.append(record);
        return true;
    };
    if (splitter.feed(text, sink))
        splitter.finish(sink);
    if (const auto contacts = import::parseContactsCsv(records)) {
        for (const import::Contact &contact : *contacts)
            import::recipientOfContact(contact);
    }
    return 0;
}
