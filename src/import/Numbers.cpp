/*
 * Helpers for phone-number text: a test for a nonzero numeric value, the leading-zero rule built
 * on it, and how a numeric cell prints.
 */
#include "Numbers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace import {

namespace {
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
} // namespace

// Skips leading blanks and one sign, then reads digits, blanks and one dot; a nonzero digit before
// any other character gives true, so "(5)" and "0.0" give false.
bool hasNonZeroValue(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool fraction = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            if (c != u'0')
                return true;
        } else if (isBlank(c)) {
            continue;
        } else if (c == u'.' && !fraction) {
            fraction = true;
        } else {
            break;
        }
    }
    return false;
}

QString withLeadingZero(const QString &number) {
    if (!number.isEmpty() && number.front() == u'9' && hasNonZeroValue(number))
        return u'0' + number;
    return number;
}

QString numberCellText(double value) {
    if (!std::isfinite(value))
        return {};
    // Whole values below 1e15 print plainly, so 3.0 gives "3".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

} // namespace import
