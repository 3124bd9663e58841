// vCard contacts files, and the recipient each contact gives.
#include "Contacts.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QList<import::Contact> contacts =
        import::parseVCard(fuzzing::bytes(data, size), fuzzing::edition(data, size));
    import::sortByName(contacts);
    for (const import::Contact &contact : contacts)
        import::recipientOfContact(contact);
    return 0;
}
