#include "TextFit.h"

#include <algorithm>

namespace textfit {

QString padPastWidth(const QString &text, const QFontMetrics &metrics, int width,
                     qsizetype maxLength) {
    if (text.size() >= maxLength)
        return text;
    const int have = metrics.horizontalAdvance(text);
    if (have > width)
        return text;
    // fits(n): the text with n blanks is at most width wide and shorter than maxLength. It holds
    // below the answer and nowhere from it on, because blanks only add width.
    auto padded = [&text](qsizetype blanks) -> QString { return text + QString(blanks, u' '); };
    auto fits = [&](qsizetype blanks) {
        return text.size() + blanks < maxLength &&
               metrics.horizontalAdvance(padded(blanks)) <= width;
    };
    qsizetype low = 0;                        // fits
    qsizetype high = maxLength - text.size(); // does not fit
    auto probe = [&](qsizetype blanks) { (fits(blanks) ? low : high) = blanks; };
    // A guess from the width of a blank, taken to a 64th of a pixel from a run of them: the answer
    // is next to it, so a long notice is measured two or three times instead of a dozen.
    constexpr int kRun = 64;
    const double blank =
        std::max(1.0, double(metrics.horizontalAdvance(QString(kRun, u' ')))) / kRun;
    const qsizetype guess =
        std::clamp<qsizetype>(qsizetype(double(width - have) / blank) + 1, 1, high);
    probe(guess);
    if (high - low > 1)
        probe(low == guess ? guess + 1 : guess - 1);
    while (high - low > 1)
        probe(low + (high - low) / 2);
    return padded(high);
}

} // namespace textfit
