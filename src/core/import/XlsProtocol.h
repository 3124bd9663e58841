#pragma once

#include <cstddef>
#include <cstdint>

// What the Excel 97-2003 reader (voka-xls-reader) writes to its standard output: a run of frames,
// each a one-byte tag, a 32-bit little-endian payload length and the payload (numbers in it
// little-endian too). A reply ends with End or Failed. The program checks every frame against the
// bounds below: an unknown tag, a size beyond its bound, bytes after the end or a missing end
// make the whole reply unreadable.
namespace xlsproto {

enum Tag : uint8_t {
    SheetName = 'N',  ///< the UTF-8 name of the next worksheet (listing)
    Dimensions = 'D', ///< u32 rows, u16 columns of the sheet asked for (before its rows)
    Row = 'R',        ///< u32 row, then exactly one cell per column
    Failed = 'F',     ///< u8 Reason: freexl refused the file
    End = 'E',        ///< empty: the reply is complete
};

/// A cell: a one-byte kind, then its value.
enum CellKind : uint8_t {
    Empty = 0,
    Int = 1,    ///< i32
    Double = 2, ///< IEEE 754 binary64
    Text = 3,   ///< u32 length, UTF-8 bytes
};

enum Reason : uint8_t {
    NotFound = 1,
    Damaged = 2,
    OutOfMemory = 3,
    Encrypted = 4,
};

inline constexpr size_t headerSize = 5;
/// A sheet of Excel 97-2003 holds at most 65,536 rows and 256 columns.
inline constexpr uint32_t maxRows = 65536;
inline constexpr uint32_t maxColumns = 256;
/// A BIFF string holds at most 65,535 UTF-16 units, each at most 3 bytes of UTF-8.
inline constexpr uint32_t maxText = 3 * 65535;
inline constexpr uint32_t maxSheetName = 1024;
inline constexpr uint32_t maxSheets = 65535;
inline constexpr uint32_t maxRowPayload = 4 + maxColumns * (1 + 4 + maxText);

} // namespace xlsproto
