#pragma once

#include <QString>

#include <functional>

// The 3-digit code in which the installation identifier is stored, and the making of the
// identifier itself.

/// Writes each character's code in the edition's code page as a signed 16-bit decimal number of
/// at least three digits ("A" is 065) into gCodeText and returns it.
QString EncodeCodes(const QString &text);

/// Reads the code text back: groups of three digits, each read leniently, one character each.
QString DecodeCodes(const QString &codeText);

namespace identifier {

/// The 34 symbols of an identifier: the digits 1 to 9 and the letters A to Z without O.
inline constexpr char alphabet[] = "123456789ABCDEFGHIJKLMNPQRSTUVWXYZ";

/// A source of whole numbers uniform in [0, bound).
using RandomSource = std::function<quint32(quint32 bound)>;

/// The system's cryptographic random source.
RandomSource systemRandom();

/// Appends 11 symbols, each drawn uniformly from the alphabet.
void TXG(QString &scratch, const RandomSource &random = systemRandom());

/// The check digit of an identifier body: the last digit of the sum of its codes, 9 for 0.
QChar checkDigit(const QString &body);

/// Whether a text has the identifier's form: 11 symbols of the alphabet and the right check digit.
bool isValid(const QString &id);

} // namespace identifier
