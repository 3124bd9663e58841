#pragma once

#include <QString>

// Text rules shared by every window: trimming removes the blank character only, and numbers are
// read leniently from the start of a text.
namespace text {

/// The text without blanks (U+0020 only) at both ends; tabs and line breaks stay.
QString trimBlanks(const QString &s);

/// The number at the start of the text, after leading blanks: an optional sign, digits and an
/// optional fraction. A text without a leading number reads as 0 ("125 left" is 125, "x1" is 0).
double leadingNumber(const QString &s);

/// leadingNumber() cut to a whole number within the range of T.
qint64 leadingInteger(const QString &s);

/// The shortest decimal form of a number: 125, -3, 2.5.
QString shortestDecimal(double value);

} // namespace text
