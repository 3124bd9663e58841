/*
 * Shared text rules for the windows. trimBlanks cuts only U+0020 from both ends. leadingNumber
 * reads an optional sign, ASCII digits and a fraction from the start of a text. leadingInteger and
 * shortestDecimal build on it, one to get a whole number in range and the other to write a number
 * back in its shortest form.
 */
#include "Text.h"

#include <cmath>
#include <limits>

namespace text {

QString trimBlanks(const QString &s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin) == u' ')
        ++begin;
    while (end > begin && s.at(end - 1) == u' ')
        --end;
    return s.mid(begin, end - begin);
}

double leadingNumber(const QString &s) {
    qsizetype i = 0;
    while (i < s.size() && (s.at(i) == u' ' || s.at(i) == u'\t'))
        ++i;
    QString digits;
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+'))
        digits += s.at(i++);
    bool any = false;
    // Only ASCII digits count, so a full-width or other script's digit ends the number there.
    while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) {
        digits += s.at(i++);
        any = true;
    }
    if (i < s.size() && s.at(i) == u'.') {
        digits += s.at(i++);
        while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) {
            digits += s.at(i++);
            any = true;
        }
    }
    // A sign or a point with no digit after it, such as "-" or "+.", reads as 0.
    if (!any)
        return 0;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

qint64 leadingInteger(const QString &s) {
    const double value = std::trunc(leadingNumber(s));
    constexpr double lowest = double(std::numeric_limits<qint64>::min());
    // The top is held at 9.0e18 because double(qint64 max) rounds up to 2^63, which does not fit.
    // For example "99999999999999999999" reads about 1e20 and comes back as 9000000000000000000.
    constexpr double highest = 9.0e18;
    if (value < lowest)
        return std::numeric_limits<qint64>::min();
    if (value > highest)
        return qint64(highest);
    return qint64(value);
}

QString shortestDecimal(double value) {
    // Whole values below 9e15 are written without a fraction, so 125.0 gives "125". Other values
    // take up to 15 significant digits, so 2.5 gives "2.5".
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

} // namespace text
