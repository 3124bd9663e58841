// The recipients file of voka-cli send.
#include "FuzzInput.h"
#include "SendCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QString error;
    cli::readRecipients(fuzzing::writeScratch(fuzzing::bytes(data, size), QStringLiteral(".txt")),
                        &error);
    return 0;
}
