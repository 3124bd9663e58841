// Excel 2007 and later workbooks: the zip container and the streamed sheet XML.
#include "FuzzInput.h"
#include "WorkbookWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startApplication();
    fuzzing::walkWorkbook(
        fuzzing::writeScratch(fuzzing::bytes(data, size), QStringLiteral(".xlsx")),
        QStringLiteral("BIG5"));
    return 0;
}
