/*
 * Drives a workbook through the calls the import window makes. walkWorkbook opens the file for a
 * path and edition and hands it to walkSheets. For each sheet, walkSheets takes its fields from a
 * SheetTable, chooses columns with autoColumns, then runs preview and readAll. Every error lands
 * in an ImportError that is never read.
 */
#pragma once

#include "ImportError.h"
#include "Workbook.h"

// Reads a workbook the way the import window does: every sheet's field names and record count,
// the preview and every record of the automatic columns.
namespace fuzzing {

inline void walkSheets(import::Workbook &workbook) {
    import::ImportError error;
    import::SheetTable table(workbook);
    const QStringList texts = {QString(),
                               QString(),
                               QString(),
                               QString(),
                               QString(),
                               QString(),
                               QString(),
                               QString(),
                               QString(),
                               QStringLiteral("姓名"),
                               QStringLiteral("手機"),
                               QString(),
                               QStringLiteral("手機號碼"),
                               QStringLiteral("電話"),
                               QStringLiteral("名稱")};
    for (const QString &sheet : workbook.sheetNames()) {
        const std::optional<import::SheetInfo> info = table.info(sheet, &error);
        // A sheet whose info cannot be read is skipped, and the walk goes on with the next.
        if (!info)
            continue;
        import::ColumnChoice columns = import::autoColumns(import::fieldNames(info->fields), texts);
        // When no number column is chosen, the first field stands in, so preview and readAll still
        // run on sheets whose field names match nothing.
        if (columns.number.isEmpty() && !info->fields.isEmpty())
            columns.number = import::fieldNames(info->fields).constFirst();
        table.preview(sheet, columns, &error);
        table.readAll(sheet, columns, &error);
    }
}

inline void walkWorkbook(const QString &path, const QString &edition) {
    import::ImportError error;
    if (const std::unique_ptr<import::Workbook> workbook =
            import::Workbook::open(path, edition, &error))
        walkSheets(*workbook);
}

} // namespace fuzzing
