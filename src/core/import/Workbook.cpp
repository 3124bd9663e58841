/*
 * Routes a path to a reader chosen by its lower-case suffix and turns the rows a Workbook streams
 * into records. The first row with a non-blank cell is the header, and its trimmed cells become
 * the field names. Each later non-empty row becomes a Recipient built from the chosen number and
 * name columns. walk, info and preview each make one pass of Workbook::rows, with a sink lambda
 * that keeps the header row and the last used row in captured locals. A record count is the last
 * used row minus the header row, so empty rows inside the table count as records. read and readAll
 * pass on only records whose number is not empty.
 */
#include "Workbook.h"

#include "Numbers.h"
#include "WorkbookFormats.h"

#include <QFile>
#include <QFileInfo>

#include <deque>

using namespace Qt::StringLiterals;

namespace import {

namespace {

// Only the space character is stripped at either end; a tab stays, so a cell holding only a tab is
// not empty.
QString trimmed(const QString &s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin) == u' ')
        ++begin;
    while (end > begin && s.at(end - 1) == u' ')
        --end;
    return s.mid(begin, end - begin);
}

bool rowIsEmpty(const QStringList &cells) {
    for (const QString &c : cells) {
        if (!trimmed(c).isEmpty())
            return false;
    }
    return true;
}

// QFileInfo::suffix takes the text after the last dot, and lowering it lets "Book.XLSX" match
// "xlsx".
QString suffixOf(const QString &path) {
    return QFileInfo(path).suffix().toLower();
}

} // namespace

// Only the first magic.size() bytes are compared; a shorter file reads fewer bytes and so compares
// unequal.
bool fileStartsWith(const QString &path, QByteArrayView magic) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(magic.size()) == magic;
}

bool Workbook::isWorkbookName(const QString &path) {
    const QString suffix = suffixOf(path);
    return suffix == u"xls" || suffix == u"xlsx" || suffix == u"csv";
}

// The file's existence is checked first, so a missing file reports Missing even when its suffix is
// unknown; edition reaches only the CSV reader.
std::unique_ptr<Workbook> Workbook::open(const QString &path, const QString &edition,
                                         ImportError *error) {
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = {ImportError::Missing, path, {}};
        return nullptr;
    }
    const QString suffix = suffixOf(path);
    if (suffix == u"xls")
        return openXls(path, error);
    if (suffix == u"xlsx")
        return openXlsx(path, error);
    if (suffix == u"csv")
        return openCsv(path, edition, error);
    if (error)
        *error = {ImportError::NotWorkbook, path, {}};
    return nullptr;
}

// Example: cells {" Phone ", "", "Name"} give {"Phone", "F2", "Name"}. Duplicate names are kept,
// so indexOf in walk finds the first of them.
QStringList fieldNames(const QStringList &headerCells) {
    QStringList names;
    names.reserve(headerCells.size());
    for (qsizetype i = 0; i < headerCells.size(); ++i) {
        const QString name = trimmed(headerCells.at(i));
        names.append(name.isEmpty() ? u"F"_s + QString::number(i + 1) : name);
    }
    return names;
}

// The number and name tests are independent, so one field can be chosen for both; each later match
// overwrites an earlier one.
ColumnChoice autoColumns(const QStringList &fields, const QStringList &texts) {
    const auto T = [&texts](int key) { return trimmed(texts.value(key)); };
    ColumnChoice choice;
    for (const QString &field : fields) {
        if (field.isEmpty())
            continue;
        if (field == T(10) || field == T(11) || field == T(12) || field == T(13) ||
            field == T(10).left(2) || field == T(12).left(2) || field == T(13).left(3))
            choice.number = field;
        if (field == T(14) || field == T(9))
            choice.name = field;
    }
    return choice;
}

// Spaces are trimmed before withLeadingZero sees the cell.
QString cleanExcelNumber(const QString &cell) {
    return withLeadingZero(trimmed(cell));
}

bool SheetTable::walk(const QString &sheet, const ColumnChoice &columns,
                      const std::function<void(qint64, const Recipient &)> &onRecord,
                      qint64 *recordCount, const Progress &progress, ImportError *error) {
    bool haveHeader = false;
    qint64 headerRow = 0;
    qint64 lastUsedRow = -1;
    int numberColumn = -1;
    int nameColumn = -1;
    ImportError columnError;
    const bool wantRecords = bool(onRecord);
    // Returning false from this sink stops Workbook::rows; the header and last row are tracked
    // here because rows reports nothing back.
    const RowSink sink = [&](qint64 row, const QStringList &cells) {
        if (!haveHeader) {
            if (rowIsEmpty(cells))
                return true;
            haveHeader = true;
            headerRow = row;
            // Without onRecord only the header position and row count are needed, so no column is
            // looked up.
            if (!wantRecords)
                return true;
            const QStringList names = fieldNames(cells);
            numberColumn = int(names.indexOf(columns.number));
            if (numberColumn < 0) {
                // The error is kept in columnError and applied after rows returns, because the
                // sink can only return false.
                columnError = {ImportError::NoSuchColumn, m_workbook.path(), columns.number};
                return false;
            }
            if (!columns.name.isEmpty()) {
                nameColumn = int(names.indexOf(columns.name));
                if (nameColumn < 0) {
                    columnError = {ImportError::NoSuchColumn, m_workbook.path(), columns.name};
                    return false;
                }
            }
            return true;
        }
        if (rowIsEmpty(cells))
            return true;
        lastUsedRow = row;
        if (wantRecords) {
            // QList::value gives an empty string past the end, so a row shorter than the number
            // column gives an empty number, which read then drops.
            const QString number = cleanExcelNumber(cells.value(numberColumn));
            const QString name = nameColumn < 0 ? QString() : trimmed(cells.value(nameColumn));
            // Records are numbered from 1 under the header: with the header at row 2, row 5 is
            // record 3.
            onRecord(row - headerRow, {number, name});
        }
        return true;
    };
    if (!m_workbook.rows(sheet, sink, progress, error))
        return false;
    if (columnError) {
        if (error)
            *error = columnError;
        return false;
    }
    if (recordCount)
        *recordCount = haveHeader && lastUsedRow >= 0 ? lastUsedRow - headerRow : 0;
    // A sheet with no non-empty row has no header, so a chosen number column cannot exist and is
    // reported missing.
    if (wantRecords && !haveHeader && !columns.number.isEmpty()) {
        if (error)
            *error = {ImportError::NoSuchColumn, m_workbook.path(), columns.number};
        return false;
    }
    return true;
}

std::optional<SheetInfo> SheetTable::info(const QString &sheet, ImportError *error,
                                          const Progress &progress) {
    SheetInfo info;
    bool haveHeader = false;
    qint64 headerRow = 0;
    qint64 lastUsedRow = -1;
    // Unlike walk, this resolves no columns and cannot fail on a column name.
    const RowSink sink = [&](qint64 row, const QStringList &cells) {
        if (rowIsEmpty(cells))
            return true;
        if (!haveHeader) {
            haveHeader = true;
            headerRow = row;
            info.fields = fieldNames(cells);
        } else {
            lastUsedRow = row;
        }
        return true;
    };
    if (!m_workbook.rows(sheet, sink, progress, error))
        return std::nullopt;
    info.recordCount = lastUsedRow >= 0 ? lastUsedRow - headerRow : 0;
    return info;
}

std::optional<SheetPreview> SheetTable::preview(const QString &sheet, const ColumnChoice &columns,
                                                ImportError *error, const Progress &progress) {
    // Records are numbered from 1; empty rows inside the table are records without a number.
    struct Numbered {
        qint64 record;
        Recipient recipient;
    };
    QList<Numbered> head;      // records 1 to 10
    // The deque never holds more than 5 entries, so memory stays bounded however long the sheet
    // is.
    std::deque<Numbered> tail; // the last 5 records seen
    const auto onRecord = [&](qint64 record, const Recipient &r) {
        if (record <= 10)
            head.append({record, r});
        tail.push_back({record, r});
        if (tail.size() > 5)
            tail.pop_front();
    };
    qint64 count = 0;
    if (!walk(sheet, columns, onRecord, &count, progress, error))
        return std::nullopt;
    SheetPreview preview;
    preview.recordCount = count;
    const auto take = [](QList<Recipient> &out, const Numbered &n) {
        if (!n.recipient.number.isEmpty())
            out.append(n.recipient);
    };
    // With 10 or fewer records, every one is in head.
    if (count <= 10) {
        for (const Numbered &n : head)
            take(preview.first, n);
        return preview;
    }
    // Example: count 12 takes records 1 to 5 from head and records 8 to 12 from tail (record > 7).
    // Records with an empty number are skipped, so either list can hold fewer than 5.
    preview.gap = true;
    for (const Numbered &n : head) {
        if (n.record <= 5)
            take(preview.first, n);
    }
    for (const Numbered &n : tail) {
        if (n.record > count - 5)
            take(preview.last, n);
    }
    return preview;
}

bool SheetTable::read(const QString &sheet, const ColumnChoice &columns,
                      const std::function<void(const Recipient &)> &sink, const Progress &progress,
                      ImportError *error) {
    const auto onRecord = [&](qint64, const Recipient &r) {
        if (!r.number.isEmpty())
            sink(r);
    };
    return walk(sheet, columns, onRecord, nullptr, progress, error);
}

std::optional<QList<Recipient>> SheetTable::readAll(const QString &sheet,
                                                    const ColumnChoice &columns, ImportError *error,
                                                    const Progress &progress) {
    QList<Recipient> rows;
    // On failure, rows already collected are discarded.
    if (!read(
            sheet, columns, [&rows](const Recipient &r) { rows.append(r); }, progress, error))
        return std::nullopt;
    return rows;
}

} // namespace import
