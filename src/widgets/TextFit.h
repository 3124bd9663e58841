#pragma once

#include <QFontMetrics>
#include <QString>

namespace textfit {

/// The text with blanks appended until it is wider than width or maxLength characters long:
/// what appending one blank at a time and measuring again would give, found with a few
/// measurements instead of one per blank.
QString padPastWidth(const QString &text, const QFontMetrics &metrics, int width,
                     qsizetype maxLength);

} // namespace textfit
