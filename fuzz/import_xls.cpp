// Excel 97-2003 workbooks: the program's structure checks, reply checks and sheet tables, with
// the reading code of voka-xls-reader (freexl) run in-process in place of its own process.
//
// The helper runs under an address-space limit of 1 GiB and more; a reading that goes beyond it
// ends the helper (freexl does not check every allocation), and the program says the file cannot
// be read. Here the copy of freexl this target links has its allocations, files and converters
// renamed (fuzz/CMakeLists.txt): freexl alone gets a budget of live bytes, and an allocation
// beyond it abandons the reading, as the limit stops the helper: an exception unwinds out of
// freexl, whose half-made state is never touched again (its close is skipped), and everything it
// held is let go here. So freexl's known hunger on damaged files is not a finding, while a fault
// in our own code still is. The budget is smaller than the helper's limit because every byte
// costs several under AddressSanitizer, in time and memory; libFuzzer's -timeout stands in for
// the helper's CPU limit. The exception never leaves this file's call into the reading code.
#include "FuzzInput.h"
#include "WorkbookWalk.h"
#include "XlsReader.h"
#include "XlsWorkbook.h"

#include <freexl.h>

#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <unordered_set>

namespace {

struct BudgetSpent {};

constexpr size_t freexlBudget = size_t(16) << 20;
size_t freexlLive = 0;
bool abandoned = false;

// A block of freexl's, behind a header that links it into the list of what freexl holds.
struct alignas(16) Block {
    Block *previous;
    Block *next;
    size_t size;
};

// What freexl holds: its blocks, its open files and its converters.
struct Held {
    Block blocks{&blocks, &blocks, 0};
    std::unordered_set<FILE *> files;
    std::unordered_set<iconv_t> converters;
};

Held &held() {
    static Held *kept = new Held;
    return *kept;
}

// Lets go of whatever freexl still holds once a reading is over: all of it when the reading was
// abandoned, what it lost on its own error paths otherwise.
void releaseFreexl() {
    Held &h = held();
    for (Block *block = h.blocks.next; block != &h.blocks;) {
        Block *next = block->next;
        free(block);
        block = next;
    }
    h.blocks.previous = h.blocks.next = &h.blocks;
    for (FILE *file : h.files)
        fclose(file);
    for (iconv_t converter : h.converters)
        iconv_close(converter);
    h.files.clear();
    h.converters.clear();
    freexlLive = 0;
    abandoned = false;
}

} // namespace

extern "C" {

void *fuzz_freexl_malloc(size_t size) {
    auto *block = size <= freexlBudget - freexlLive
                      ? static_cast<Block *>(malloc(sizeof(Block) + size))
                      : nullptr;
    if (!block) {
        abandoned = true;
        throw BudgetSpent();
    }
    Block &list = held().blocks;
    *block = {&list, list.next, size};
    list.next->previous = block;
    list.next = block;
    freexlLive += size;
    return block + 1;
}

void fuzz_freexl_free(void *pointer) {
    if (!pointer)
        return;
    Block *block = static_cast<Block *>(pointer) - 1;
    block->previous->next = block->next;
    block->next->previous = block->previous;
    freexlLive -= block->size;
    free(block);
}

FILE *fuzz_freexl_fopen(const char *path, const char *mode) {
    FILE *file = fopen(path, mode);
    if (file)
        held().files.insert(file);
    return file;
}

int fuzz_freexl_fclose(FILE *file) {
    held().files.erase(file);
    return fclose(file);
}

iconv_t fuzz_freexl_iconv_open(const char *to, const char *from) {
    const iconv_t converter = iconv_open(to, from);
    if (converter != iconv_t(-1))
        held().converters.insert(converter);
    return converter;
}

int fuzz_freexl_iconv_close(iconv_t converter) {
    held().converters.erase(converter);
    return iconv_close(converter);
}

int fuzz_freexl_close(const void *handle);

// The reading code's close: skipped for a reading that was abandoned halfway.
int freexl_close(const void *handle) {
    return abandoned ? FREEXL_OK : fuzz_freexl_close(handle);
}

} // extern "C"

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
bool spent = false;
try {
    if (arguments.size() == 1)
        xlsreader::listSheets(path.constData(), write);
    else
        xlsreader::readSheet(path.constData(), arguments.value(1).toUInt(), write);
} catch (const BudgetSpent &) {
    spent = true;
}
releaseFreexl();
if (spent)
    return import::XlsRunEnd::Failed; // as the helper stopped by its limit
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
