#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// Files the import tests make for themselves.
namespace fixtures {

/// One worksheet: its name and rows of cells (a QString is a text cell, a double a number cell,
/// a null QVariant an empty cell).
struct Sheet {
    QString name;
    QList<QList<QVariant>> rows;
};

enum class Strings { Shared, Inline };

/// An .xlsx workbook of the sheets; false when it could not be written.
bool writeXlsx(const QString &path, const QList<Sheet> &sheets, Strings strings = Strings::Shared);

/// A zip archive of the given entries (name, content).
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries);

/// The sheet XML of rows, as writeXlsx writes it (inline strings).
QByteArray sheetXml(const QList<QList<QVariant>> &rows);

bool writeFile(const QString &path, const QByteArray &bytes);

/// The path of a file kept in tests/import/data.
QString dataFile(const QString &name);

} // namespace fixtures
