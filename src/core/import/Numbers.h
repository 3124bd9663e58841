#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// How the import reads a phone number out of a text, a cell or a contact.
namespace import {

/// Whether the numeric value read from the start of the text is not 0: blanks are skipped, then
/// an optional sign and digits (blanks between the digits do not count), and a fraction may
/// follow. A text that does not begin that way ("(02) 1234", "abc") has the value 0.
bool hasNonZeroValue(QStringView text);
/// The same on the bytes of an 8-bit text (a byte above 127 is no digit, as its character is not).
bool hasNonZeroValue(QByteArrayView text);

/// A number that a spreadsheet stripped of its leading 0 gets it back: when its value is not 0
/// and it begins with "9", "0" goes in front ("912345678" gives "0912345678").
QString withLeadingZero(const QString &number);

/// A number as a spreadsheet cell shows it: whole numbers as their digits (912345678, never
/// 9.12345678E8), others in their shortest decimal form.
QString numberCellText(double value);

} // namespace import
