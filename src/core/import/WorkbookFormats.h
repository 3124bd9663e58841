#pragma once

#include "Workbook.h"

// The workbook readers of each kind (used by Workbook::open).
namespace import {

std::unique_ptr<Workbook> openXls(const QString &path, ImportError *error);
std::unique_ptr<Workbook> openXlsx(const QString &path, ImportError *error);
std::unique_ptr<Workbook> openCsv(const QString &path, const QString &edition, ImportError *error);

/// Whether the file begins with the given bytes (false when it cannot be read).
bool fileStartsWith(const QString &path, QByteArrayView magic);

/// The signature of a compound document: .xls files, and encrypted Office 2007+ files.
inline constexpr char compoundMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

} // namespace import
