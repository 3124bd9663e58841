#pragma once

#include <cstddef>
#include <functional>

// The reading side of voka-xls-reader: freexl opens the workbook and its contents are written
// out as frames of XlsProtocol.h. No Qt and no state: the helper program runs it in a process of
// its own, the fuzz target in-process.
namespace xlsreader {

/// Takes the next bytes of the reply; false when they cannot be delivered (the reading stops).
using Write = std::function<bool(const char *bytes, size_t size)>;

/// The names of the worksheets, then End; or Failed. Returns whether every byte was delivered.
bool listSheets(const char *path, const Write &write);

/// The dimensions and every row of the worksheet at index, then End; or Failed.
bool readSheet(const char *path, unsigned index, const Write &write);

} // namespace xlsreader
