/*
 * Sends a file to its reader by its suffix and turns what comes back into recipients. Text files
 * go through TextImport, contacts files through readContactsFile, and workbooks, CSV included,
 * through Workbook::open and a SheetTable over one sheet with a number and a name column. Any
 * other suffix fails with NotWorkbook. csvLine goes the other way, writing one recipient as a CSV
 * line.
 */
#include "FileImport.h"

#include "Contacts.h"
#include "TextImport.h"
#include "Workbook.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace import {

FileKind kindOf(const QString &path) {
    // The suffix is the text after the last dot, lowercased, so "LIST.CSV" is a workbook and a
    // name without a dot is unknown.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"txt")
        return FileKind::Text;
    if (suffix == u"xls" || suffix == u"xlsx" || suffix == u"csv")
        return FileKind::Workbook;
    if (suffix == u"vcf" || suffix == u"vcard")
        return FileKind::Contacts;
    return FileKind::Unknown;
}

std::optional<QList<Recipient>> importFile(const QString &path, const QString &edition,
                                           const FileImportOptions &options,
                                           const QStringList &texts, ImportError *error,
                                           qsizetype *withoutNumber) {
    // Zeroed first so every kind other than text leaves it at 0; only the text reader fills it.
    if (withoutNumber)
        *withoutNumber = 0;
    switch (kindOf(path)) {
    case FileKind::Text:
        return TextImport(path, edition).readAll(error, {}, withoutNumber);
    case FileKind::Contacts: {
        auto contacts = readContactsFile(path, edition, error);
        if (!contacts)
            return std::nullopt;
        // Contacts that give no recipient are dropped silently and are not counted in
        // withoutNumber.
        sortByName(*contacts); // in the contacts window's order
        QList<Recipient> rows;
        for (const Contact &c : *contacts) {
            if (const auto r = recipientOfContact(c))
                rows.append(*r);
        }
        return rows;
    }
    case FileKind::Workbook: {
        auto book = Workbook::open(path, edition, error);
        if (!book)
            return std::nullopt;
        const QStringList sheets = book->sheetNames();
        // A workbook without sheets gives an empty name here, which then fails as NoSuchSheet with
        // an empty detail.
        const QString sheet = options.sheet.isEmpty() ? sheets.value(0) : options.sheet;
        if (!sheets.contains(sheet)) {
            if (error)
                *error = {ImportError::NoSuchSheet, path, sheet};
            return std::nullopt;
        }
        SheetTable table(*book);
        ColumnChoice choice{options.numberColumn, options.nameColumn};
        // The sheet's fields are read only when a column is left to the automatic choice; a column
        // named in the options is kept as given.
        if (choice.number.isEmpty() || choice.name.isEmpty()) {
            const auto info = table.info(sheet, error);
            if (!info)
                return std::nullopt;
            const ColumnChoice automatic = autoColumns(info->fields, texts);
            if (choice.number.isEmpty())
                choice.number = automatic.number;
            if (choice.name.isEmpty())
                choice.name = automatic.name;
        }
        // The name may stay empty, but a missing number column fails. The empty detail makes the
        // message say that no mobile-phone column was found.
        if (choice.number.isEmpty()) {
            if (error)
                *error = {ImportError::NoSuchColumn, path, {}};
            return std::nullopt;
        }
        return table.readAll(sheet, choice, error);
    }
    case FileKind::Unknown:
        break;
    }
    if (error)
        *error = {ImportError::NotWorkbook, path, {}};
    return std::nullopt;
}

// A field is quoted only when it holds a comma, quote, CR or LF, with inner quotes doubled. Number
// 0912 and name `Lee, "Jo"` give `0912,"Lee, ""Jo"""`.
QString csvLine(const Recipient &recipient) {
    const auto field = [](const QString &s) -> QString {
        if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
            return s;
        QString quoted = s;
        quoted.replace(u"\""_s, u"\"\""_s);
        return u'"' + quoted + u'"';
    };
    return field(recipient.number) + u',' + field(recipient.name);
}

} // namespace import
