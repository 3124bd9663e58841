#pragma once

#include "ImportError.h"
#include "Recipient.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The recipients a transfer would take from any file the import knows, chosen by its name: text
// files by the field rule, workbooks by a sheet and its columns, contacts files by each contact's
// mobile number.
namespace import {

enum class FileKind { Text, Workbook, Contacts, Unknown };

/// ".txt" text, ".xls" ".xlsx" ".csv" workbook, ".vcf" ".vcard" contacts; anything else unknown.
FileKind kindOf(const QString &path);

struct FileImportOptions {
    QString sheet;        ///< empty: the first sheet
    QString numberColumn; ///< empty: the automatic choice
    QString nameColumn;   ///< empty: the automatic choice (which may find none)
};

/// Every recipient of the file in order. texts is the import window's text table, for the
/// automatic column choice. A workbook without a number column fails with NoSuchColumn and an
/// empty detail.
/// For a text file, withoutNumber (when given) gets the number of its lines that hold text but
/// gave no recipient (0 for other kinds).
std::optional<QList<Recipient>> importFile(const QString &path, const QString &edition,
                                           const FileImportOptions &options,
                                           const QStringList &texts, ImportError *error,
                                           qsizetype *withoutNumber = nullptr);

/// A recipient as one CSV line: "number,name", quoted where a field holds a comma or a quote.
QString csvLine(const Recipient &recipient);

} // namespace import
