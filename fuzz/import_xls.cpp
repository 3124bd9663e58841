// Excel 97-2003 workbooks, read through freexl.
#include "FuzzInput.h"
#include "WorkbookWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startApplication();
    fuzzing::walkWorkbook(fuzzing::writeScratch(fuzzing::bytes(data, size), QStringLiteral(".xls")),
                          QStringLiteral("BIG5"));
    return 0;
}
