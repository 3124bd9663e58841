// voka-xls-reader FILE [SHEET]: reads an Excel 97-2003 workbook through freexl and writes its
// worksheet names (or the rows of the sheet at index SHEET) to standard output as frames of
// XlsProtocol.h. voka and voka-cli start it beside themselves with limits on memory, CPU time and
// descriptors, so that a fault of freexl on a damaged file ends this process only.
#include "XlsReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VOKA_XLS_READER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOKA_XLS_READER_ASAN 1
#endif
#endif

#ifdef VOKA_XLS_READER_ASAN
// Under AddressSanitizer the address-space limit cannot hold (its shadow memory alone is far
// larger), so the sanitizer's allocator refuses what the limit would have refused: nothing
// beyond 1 GiB at once, nor beyond 512 MiB resident (shadow and red zones count there). What
// freexl loses on a damaged file ends with this process.
extern "C" const char *__asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1024:soft_rss_limit_mb=512";
}
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfreexl.so\n";
}
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

bool writeOut(const char *bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// A sheet index: decimal digits only, at most 65535.
bool parseIndex(const char *text, unsigned *index) {
    const size_t length = std::strlen(text);
    if (length == 0 || length > 5 || std::strspn(text, "0123456789") != length)
        return false;
    *index = unsigned(std::strtoul(text, nullptr, 10));
    return *index <= 65535;
}

} // namespace

int main(int argc, char **argv) {
#ifdef VOKA_XLS_READER_ASAN
    // On a damaged file freexl may read past its buffers, which the sanitizer ends this process
    // for: the program beside it then reports a damaged file, as it does for any end of ours.
    // Such a report is freexl's, so it goes to standard error rather than to the report folder
    // a test run collects (nor could it be written there: this process may not write files).
    // A fault of ours on a sound workbook still fails the tests that read one.
    __sanitizer_set_report_path("stderr");
#endif
    unsigned index = 0;
    if (argc == 2)
        return xlsreader::listSheets(argv[1], writeOut) ? 0 : 1;
    if (argc == 3 && parseIndex(argv[2], &index))
        return xlsreader::readSheet(argv[1], index, writeOut) ? 0 : 1;
    static const char usage[] = "usage: voka-xls-reader FILE [SHEET]\n";
    (void)!::write(STDERR_FILENO, usage, sizeof usage - 1);
    return 2;
}
