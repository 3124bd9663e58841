// Excel 97-2003 workbooks: the program's structure checks, reply checks and sheet tables, with
// the reading code of voka-xls-reader (freexl) run in-process in place of its own process. The
// helper runs under an address-space limit of 1 GiB and more; here freexl's own allocations (its
// malloc and free renamed in the copy this target links) get a budget of live bytes, and beyond
// it a null, which freexl reports as lack of memory, as it does when the limit stops it. So
// freexl's known hunger on damaged files ends as the refusal the program sees, while a fault in
// our own code still stops the run. The budget is smaller than the helper's limit because every
// byte costs several under AddressSanitizer, in time and in memory, and libFuzzer's -rss_limit_mb
// stays in force for everything else; its -timeout stands in for the helper's CPU limit.
#include "FuzzInput.h"
#include "WorkbookWalk.h"
#include "XlsReader.h"
#include "XlsWorkbook.h"

#include <algorithm>
#include <malloc.h>

// freexl loses blocks of its own on some damaged files (the helper program's end frees them);
// only what it allocated itself is let go, never a block of ours.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:fuzz_freexl_malloc\n";
}

namespace {

constexpr size_t freexlBudget = size_t(16) << 20;
size_t freexlLive = 0;

} // namespace

extern "C" void *fuzz_freexl_malloc(size_t size) {
    if (size > freexlBudget - freexlLive)
        return nullptr;
    void *block = malloc(size);
    if (block)
        freexlLive += malloc_usable_size(block);
    return block;
}

extern "C" void fuzz_freexl_free(void *block) {
    if (block)
        freexlLive -= std::min(freexlLive, malloc_usable_size(block));
    free(block);
}

namespace {

import::XlsRunEnd readInProcess(const QStringList &arguments,
                                const std::function<bool(QByteArrayView)> &onBytes,
                                const std::function<bool()> &){
    const QByteArray path = QFile::encodeName(arguments.value(0));
bool stopped = false;
const xlsreader::Write write = [&](const char *bytes, size_t size) {
    stopped = !onBytes(QByteArrayView(bytes, qsizetype(size)));
    return !stopped;
};
if (arguments.size() == 1)
    xlsreader::listSheets(path.constData(), write);
else
    xlsreader::readSheet(path.constData(), arguments.value(1).toUInt(), write);
return stopped ? import::XlsRunEnd::Stopped : import::XlsRunEnd::Finished;
} // namespace

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startApplication();
    const QString path = fuzzing::writeScratch(fuzzing::bytes(data, size), QStringLiteral(".xls"));
    import::ImportError error;
    if (const auto workbook = import::openXlsWith(path, readInProcess, &error))
        fuzzing::walkSheets(*workbook);
    return 0;
}
