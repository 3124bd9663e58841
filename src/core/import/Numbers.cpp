/*
 * Reads just enough of a number to tell whether its value is zero, through one template shared by
 * the 16-bit and 8-bit overloads. It uses this to restore the leading 0 of numbers that begin with
 * "9". numberCellText formats a spreadsheet's double the way its cell shows it.
 */
#include "Numbers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace import {

namespace {

// Over UTF-16 units or bytes: a byte above 127 is no blank, sign, digit or point.
template <typename Char> bool nonZeroValue(const Char *text, qsizetype n) {
    // Skips blanks, then one sign, then scans digits, blanks and at most one point, returning true
    // at the first digit other than 0. " -0 0.05" is true at the 5, while "0.0.5" stops at the
    // second point and "(02) 1234" stops at "(", both false.
    const auto is = [](Char c, char ascii) { return c == Char(ascii); };
    const auto isBlank = [&](Char c) { return is(c, ' ') || is(c, '\t'); };
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n && (is(text[i], '+') || is(text[i], '-')))
        ++i;
    bool fraction = false;
    for (; i < n; ++i) {
        const auto c = text[i];
        if (c >= Char('0') && c <= Char('9')) {
            if (!is(c, '0'))
                return true;
        } else if (isBlank(c)) {
            continue;
        } else if (is(c, '.') && !fraction) {
            fraction = true;
        } else {
            break;
        }
    }
    return false;
}

} // namespace

bool hasNonZeroValue(QStringView text) {
    return nonZeroValue(text.utf16(), text.size());
}

bool hasNonZeroValue(QByteArrayView text) {
    return nonZeroValue(text.data(), text.size());
}

QString withLeadingZero(const QString &number) {
    // "912345678" gives "0912345678", and "9abc" gives "09abc" since its value starts as 9. An
    // empty text or "0912" stays as it is.
    if (!number.isEmpty() && number.front() == u'9' && hasNonZeroValue(number))
        return u'0' + number;
    return number;
}

QString numberCellText(double value) {
    if (!std::isfinite(value))
        return {};
    // Whole values below 1e15 in size fit a qint64 and print as digits, so 912345678.0 gives
    // "912345678". Others use 15 significant digits, so 0.1 gives "0.1" and 1e20 gives "1e+20".
    // NaN and infinities give an empty text.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

} // namespace import
