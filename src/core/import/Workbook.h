#pragma once

#include "ImportError.h"
#include "Recipient.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Workbooks the import reads as tables: Excel 97-2003 (.xls, through freexl), Excel 2007 and
// later (.xlsx: the zip container through QuaZip, the sheet XML streamed) and CSV files (one
// sheet, named after the file). A worksheet's first used row holds the field names and the rows
// below it are the records. Every reader streams its rows, so memory stays bounded whatever the
// size of the sheet.
namespace import {

/// One row of a sheet: its index in the sheet (from 0) and its cells as text, as stored. A false
/// return stops the reading.
using RowSink = std::function<bool(qint64 row, const QStringList &cells)>;

class Workbook {
public:
    /// A spreadsheet cell holds at most this many characters; a longer one means a damaged or
    /// crafted file.
    static constexpr qsizetype maxCell = 32767;
    /// Columns of the widest sheet Excel makes (XFD).
    static constexpr int maxColumns = 16384;

    virtual ~Workbook() = default;

    /// Opens a workbook by the kind its name says: ".xls", ".xlsx" or ".csv".
    static std::unique_ptr<Workbook> open(const QString &path, const QString &edition,
                                          ImportError *error);
    /// Whether the name says a workbook kind this reader knows.
    static bool isWorkbookName(const QString &path);

    QString path() const { return m_path; }

    /// The names of the worksheets, in the workbook's order.
    virtual QStringList sheetNames() const = 0;

    /// The rows of a sheet in order (rows without any cell may be left out). Progress goes from 0
    /// to 1000 through the sheet.
    virtual bool rows(const QString &sheet, const RowSink &sink, const Progress &progress,
                      ImportError *error) = 0;

protected:
    explicit Workbook(const QString &path)
        : m_path(path) {}
    QString m_path;
};

/// A worksheet seen as a table: the field names of its first used row, and the number of records
/// (the rows below it down to the last row that holds anything, empty ones inside included).
struct SheetInfo {
    QStringList fields;
    qint64 recordCount = 0;
};

/// The columns chosen for the number and the name; an empty name column means no names.
struct ColumnChoice {
    QString number;
    QString name;
};

/// The preview of a sheet: the recipients of the first 5 and the last 5 records when the sheet
/// has more than 10 records (gap set), else of all of them.
struct SheetPreview {
    QList<Recipient> first;
    QList<Recipient> last;
    bool gap = false;
    qint64 recordCount = 0;
};

/// Reads worksheets of a workbook as tables of records.
class SheetTable {
public:
    explicit SheetTable(Workbook &workbook)
        : m_workbook(workbook) {}

    /// Field names and record count of a sheet.
    std::optional<SheetInfo> info(const QString &sheet, ImportError *error,
                                  const Progress &progress = {});

    /// The preview rows of the chosen columns.
    std::optional<SheetPreview> preview(const QString &sheet, const ColumnChoice &columns,
                                        ImportError *error, const Progress &progress = {});

    /// Every record whose number is not empty, in order, with the number cleaned.
    bool read(const QString &sheet, const ColumnChoice &columns,
              const std::function<void(const Recipient &)> &sink, const Progress &progress,
              ImportError *error);

    std::optional<QList<Recipient>> readAll(const QString &sheet, const ColumnChoice &columns,
                                            ImportError *error, const Progress &progress = {});

private:
    struct Columns {
        int header = -1; ///< set once the header row was seen
        int number = -1;
        int name = -1;
    };
    /// Walks the records after the header, resolving the columns on the header row.
    bool walk(const QString &sheet, const ColumnChoice &columns,
              const std::function<void(qint64 record, const Recipient &)> &onRecord,
              qint64 *recordCount, const Progress &progress, ImportError *error);

    Workbook &m_workbook;
};

/// The field names of a header row as the table shows them: an empty name becomes "F" and the
/// column's number from 1.
QStringList fieldNames(const QStringList &headerCells);

/// The automatic column choice: the number column is a field named like texts 10 to 13 of the
/// import window (or the first 2 characters of texts 10 and 12, or the first 3 of text 13); the
/// name column one named like text 14 or 9. A later match replaces an earlier one. texts is the
/// window's text table (index = key).
ColumnChoice autoColumns(const QStringList &fields, const QStringList &texts);

/// The number of a record as the import takes it: trimmed, with "0" put in front of a number
/// beginning with "9".
QString cleanExcelNumber(const QString &cell);

} // namespace import
