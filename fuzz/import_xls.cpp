// Excel 97-2003 workbooks: the program's structure checks, reply checks and sheet tables, with
// the reading code of voka-xls-reader (freexl) run in-process in place of its own process.
//
// The helper runs under an address-space limit of 1 GiB and more; a reading that goes beyond it,
// or a fault inside freexl, ends the helper alone, and the program says the file cannot be read.
// Here the copy of freexl this target links has its entry points, allocations, files and
// converters renamed (fuzz/CMakeLists.txt), and two things abandon a reading as the helper would
// be ended: an allocation beyond freexl's budget of live bytes, and a SIGSEGV or SIGBUS while
// freexl's own code runs. Either unwinds out of freexl by an exception, its half-made state is
// never touched again (its close is skipped), and everything it held is let go here. So freexl's
// known faults on damaged files are not findings, while a fault in our own code still goes to
// the sanitizer. The budget is smaller than the helper's limit because every byte costs several
// under AddressSanitizer; libFuzzer's -timeout stands in for the helper's CPU limit. The
// exceptions never leave this file's call into the reading code.
#include "FuzzInput.h"
#include "WorkbookWalk.h"
#include "XlsReader.h"
#include "XlsWorkbook.h"

#include <freexl.h>
#include <sanitizer/asan_interface.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <unordered_set>

namespace {

struct BudgetSpent {};
struct FreexlFault {};

constexpr size_t freexlBudget = size_t(16) << 20;
size_t freexlLive = 0;
bool abandoned = false;
volatile sig_atomic_t inFreexl = 0;
struct sigaction previousSegv;
struct sigaction previousBus;

// A fault while freexl's code runs abandons the reading; any other goes on to the handler that
// was there before (the sanitizer's), as if this one were not.
void onFault(int signal, siginfo_t *info, void *context) {
    if (inFreexl) {
        inFreexl = 0;
        abandoned = true;
        throw FreexlFault();
    }
    const struct sigaction &previous = signal == SIGSEGV ? previousSegv : previousBus;
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        sigaction(signal, &previous, nullptr);
        raise(signal);
    }
}

void catchFreexlFaults() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction handler {};
    handler.sa_sigaction = onFault;
    handler.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGSEGV, &handler, &previousSegv);
    sigaction(SIGBUS, &handler, &previousBus);
}

// Runs one of freexl's entry points, marked as freexl's own code.
template <typename Call> int inside(Call call) {
    inFreexl = 1;
    const int result = call();
    inFreexl = 0;
    return result;
}

// A block of freexl's, behind a header that links it into the list of what freexl holds.
struct alignas(16) Block {
    Block *previous;
    Block *next;
    size_t size;
};

// What freexl holds: its blocks, its open files and its converters.
struct Held {
    Block blocks = {&blocks, &blocks, 0};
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
    block->previous = &list;
    block->next = list.next;
    block->size = size;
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

// freexl's copies. It reads past the end of its own buffers on some damaged files; in the helper
// that read goes unnoticed or ends the helper, so here a copy whose destination is sound is made
// without the sanitizer's check of its source (a fault is still caught above). A copy that would
// write out of bounds goes through the sanitizer and stops the run.
__attribute__((no_sanitize("address"))) void *fuzz_freexl_memcpy(void *to, const void *from,
                                                                 size_t size) {
    if (__asan_region_is_poisoned(to, size))
        return memcpy(to, from, size);
    auto *out = static_cast<volatile unsigned char *>(to);
    const auto *in = static_cast<const volatile unsigned char *>(from);
    for (size_t i = 0; i < size; ++i)
        out[i] = in[i];
    return to;
}

int fuzz_freexl_close(const void *handle);
int fuzz_freexl_open(const char *path, const void **handle);
int fuzz_freexl_get_info(const void *handle, unsigned short what, unsigned int *info);
int fuzz_freexl_get_worksheet_name(const void *handle, unsigned short index, const char **name);
int fuzz_freexl_select_active_worksheet(const void *handle, unsigned short index);
int fuzz_freexl_worksheet_dimensions(const void *handle, unsigned int *rows,
                                     unsigned short *columns);
int fuzz_freexl_get_cell_value(const void *handle, unsigned int row, unsigned short column,
                               FreeXL_CellValue *value);

// The reading code's close: skipped for a reading that was abandoned halfway.
int freexl_close(const void *handle) {
    return abandoned ? FREEXL_OK : inside([&] { return fuzz_freexl_close(handle); });
}

int freexl_open(const char *path, const void **handle) {
    return inside([&] { return fuzz_freexl_open(path, handle); });
}

int freexl_get_info(const void *handle, unsigned short what, unsigned int *info) {
    return inside([&] { return fuzz_freexl_get_info(handle, what, info); });
}

int freexl_get_worksheet_name(const void *handle, unsigned short index, const char **name) {
    return inside([&] { return fuzz_freexl_get_worksheet_name(handle, index, name); });
}

int freexl_select_active_worksheet(const void *handle, unsigned short index) {
    return inside([&] { return fuzz_freexl_select_active_worksheet(handle, index); });
}

int freexl_worksheet_dimensions(const void *handle, unsigned int *rows, unsigned short *columns) {
    return inside([&] { return fuzz_freexl_worksheet_dimensions(handle, rows, columns); });
}

int freexl_get_cell_value(const void *handle, unsigned int row, unsigned short column,
                          FreeXL_CellValue *value) {
    return inside([&] { return fuzz_freexl_get_cell_value(handle, row, column, value); });
}

} // extern "C"

namespace {

using import::XlsRunEnd;

XlsRunEnd readInProcess(const QStringList &arguments,
                        const std::function<bool(QByteArrayView)> &onBytes,
                        const std::function<bool()> &onWait) {
    Q_UNUSED(onWait); // libFuzzer's -timeout stands in for the helper's time-outs here
    const QByteArray path = QFile::encodeName(arguments.value(0));
    bool stopped = false;
    const xlsreader::Write write = [&](const char *bytes, size_t size) {
        stopped = !onBytes(QByteArrayView(bytes, qsizetype(size)));
        return !stopped;
    };
    bool ended = false; // as the helper stopped by its limit or crashed
    try {
        if (arguments.size() == 1)
            xlsreader::listSheets(path.constData(), write);
        else
            xlsreader::readSheet(path.constData(), arguments.value(1).toUInt(), write);
    } catch (const BudgetSpent &) {
        ended = true;
    } catch (const FreexlFault &) {
        ended = true;
    }
    inFreexl = 0;
    releaseFreexl();
    if (ended)
        return XlsRunEnd::Failed;
    return stopped ? XlsRunEnd::Stopped : XlsRunEnd::Finished;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startApplication();
    catchFreexlFaults();
    const QString path = fuzzing::writeScratch(fuzzing::bytes(data, size), QStringLiteral(".xls"));
    import::ImportError error;
    if (const auto workbook = import::openXlsWith(path, readInProcess, &error))
        fuzzing::walkSheets(*workbook);
    return 0;
}
