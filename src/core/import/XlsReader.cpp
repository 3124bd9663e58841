#include "XlsReader.h"

#include "XlsProtocol.h"

#include <freexl.h>

#include <cstring>
#include <string>
#include <string_view>

namespace xlsreader {

namespace {

using namespace xlsproto;

// Least significant byte first: 0x01020304 gives the bytes 04 03 02 01.
void put32(std::string &out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((value >> shift) & 0xFF));
}

void put16(std::string &out, uint16_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

// Frames gathered and handed on in pieces of about 64 KiB.
class Out {
public:
    // Room for a piece and a frame is taken before freexl runs, so that the frame saying it
    // ran out of memory still has room.
    explicit Out(const Write &write)
        : m_write(write) {
        m_buffer.reserve(80u << 10);
    }

    bool frame(Tag tag, std::string_view payload) {
        m_buffer.push_back(char(tag));
        put32(m_buffer, uint32_t(payload.size()));
        m_buffer.append(payload);
        // The buffer is flushed once it holds 64 KiB, so a frame larger than that is handed to
        // write whole in one call.
        return m_buffer.size() < (64u << 10) || flush();
    }
    bool fail(Reason reason) {
        const char payload = char(reason);
        // Failed is flushed at once because it ends the reply.
        return frame(Failed, std::string_view(&payload, 1)) && flush();
    }
    bool end() { return frame(End, {}) && flush(); }
    bool flush() {
        // An empty buffer counts as written without calling write; the buffer is cleared even when
        // write fails.
        const bool written = m_buffer.empty() || m_write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return written;
    }

private:
    // Out keeps a reference, so the Write it was given must outlive it, as in listSheets and
    // readSheet.
    const Write &m_write;
    std::string m_buffer;
};

// Only missing file and out of memory are told apart; every other freexl code is reported as
// Damaged.
Reason reasonOf(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return NotFound;
    case FREEXL_INSUFFICIENT_MEMORY:
        return OutOfMemory;
    default:
        return Damaged;
    }
}

// An open workbook, closed however the reading ends.
class Book {
public:
    // This runs on every return from listSheets and readSheet, including those after a Failed
    // frame.
    ~Book() { freexl_close(m_handle); }
    int open(const char *path) { return freexl_open(path, &m_handle); }
    const void *handle() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

// Opens the workbook and refuses an encrypted one; false after a Failed frame.
bool openPlain(Book &book, const char *path, Out &out, bool *written) {
    const int opened = book.open(path);
    Reason refusal = Damaged;
    unsigned int password = 0;
    // When freexl_get_info itself fails, the workbook is taken as not encrypted and opens
    // normally.
    if (opened != FREEXL_OK)
        refusal = reasonOf(opened);
    else if (freexl_get_info(book.handle(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
             password == FREEXL_BIFF_OBFUSCATED)
        refusal = Encrypted;
    else
        return true;
    *written = out.fail(refusal);
    return false;
}

// One cell as a kind and its value; false when it does not fit the protocol's bounds.
bool putCell(std::string &row, const FreeXL_CellValue &value) {
    switch (value.type) {
    case FREEXL_CELL_INT:
        row.push_back(char(Int));
        // A negative int keeps its two's-complement bits, which the reader reads back as i32.
        put32(row, uint32_t(value.value.int_value));
        return true;
    case FREEXL_CELL_DOUBLE: {
        uint64_t bits = 0;
        // memcpy copies the double's bit pattern; the low half is written first, giving 8
        // little-endian bytes.
        std::memcpy(&bits, &value.value.double_value, sizeof bits);
        row.push_back(char(Double));
        put32(row, uint32_t(bits));
        put32(row, uint32_t(bits >> 32));
        return true;
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    // Dates and times go out as the text freexl gives for them.
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        // A null text pointer is sent as a text of length 0.
        const char *text = value.value.text_value ? value.value.text_value : "";
        const size_t length = std::strlen(text);
        // A longer text would break the reader's bound, so the sheet is refused as Damaged
        // instead.
        if (length > maxText)
            return false;
        row.push_back(char(Text));
        put32(row, uint32_t(length));
        row.append(text, length);
        return true;
    }
    default:
        // Any other cell type still writes a kind byte, so every row keeps one cell per column.
        row.push_back(char(Empty));
        return true;
    }
}

} // namespace

bool listSheets(const char *path, const Write &write) {
    Out out(write);
    Book book;
    bool written = true;
    if (!openPlain(book, path, out, &written))
        return written;
    unsigned int count = 0;
    // Bounding the count also keeps i within unsigned short for the cast below.
    if (freexl_get_info(book.handle(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK ||
        count > maxSheets)
        return out.fail(Damaged);
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(book.handle(), static_cast<unsigned short>(i), &name) !=
                FREEXL_OK ||
            !name || std::strlen(name) > maxSheetName)
            return out.fail(Damaged);
        // The name converts to a string_view through strlen, so the frame holds its bytes without
        // the terminator.
        if (!out.frame(SheetName, name))
            return false;
    }
    return out.end();
}

bool readSheet(const char *path, unsigned index, const Write &write) {
    Out out(write);
    Book book;
    bool written = true;
    if (!openPlain(book, path, out, &written))
        return written;
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    // Checking index first keeps the cast to unsigned short from wrapping.
    if (index > maxSheets ||
        freexl_select_active_worksheet(book.handle(), static_cast<unsigned short>(index)) !=
            FREEXL_OK ||
        freexl_worksheet_dimensions(book.handle(), &rowCount, &columnCount) != FREEXL_OK)
        return out.fail(Damaged);
    // A damaged file can claim millions of rows, each of which would be walked.
    if (rowCount > maxRows || columnCount > maxColumns)
        return out.fail(Damaged);
    std::string dimensions;
    put32(dimensions, rowCount);
    put16(dimensions, columnCount);
    if (!out.frame(Dimensions, dimensions))
        return false;
    std::string cells;
    // A sheet with no columns sends Dimensions and End only.
    for (unsigned int row = 0; columnCount > 0 && row < rowCount; ++row) {
        cells.clear();
        put32(cells, row);
        for (unsigned short column = 0; column < columnCount; ++column) {
            FreeXL_CellValue value;
            // One unreadable cell ends the reply with Failed, after any Row frames already
            // flushed.
            if (freexl_get_cell_value(book.handle(), row, column, &value) != FREEXL_OK ||
                !putCell(cells, value))
                return out.fail(Damaged);
        }
        if (!out.frame(Row, cells))
            return false;
    }
    return out.end();
}

} // namespace xlsreader
