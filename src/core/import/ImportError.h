#pragma once

#include <QString>

// Why a file could not be imported. Readers return one of these with the file's path; the window
// and the command line turn it into one message that names the file.
namespace import {

struct ImportError {
    enum Kind {
        None,
        Missing,      ///< the file does not exist or cannot be opened
        Unreadable,   ///< reading stopped part-way (device error)
        NotText,      ///< a text file holding binary data
        NotWorkbook,  ///< not the kind of file its name says (an .xls that is a web page ...)
        Encrypted,    ///< password-protected or encrypted
        Damaged,      ///< truncated or inconsistent inside
        TooLarge,     ///< beyond what a workbook of this kind can hold (zip bombs included)
        CellTooLong,  ///< a cell longer than a spreadsheet cell can be
        NoSuchSheet,  ///< the worksheet asked for is not in the workbook
        NoSuchColumn, ///< the column asked for is not in the worksheet
        Cancelled,    ///< the user stopped the import
    };

    Kind kind = None;
    QString path;
    QString detail; ///< the sheet or column name for NoSuchSheet / NoSuchColumn

    explicit operator bool() const { return kind != None; }

    /// One message for the user in the edition's script ("BIG5" Traditional, "GB2" Simplified).
    QString message(const QString &edition) const;
};

} // namespace import
