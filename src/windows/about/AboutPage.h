#pragma once

#include <QString>
#include <QStringList>

namespace about {

/// The about page from the texts of section "ABOUT" (index = key, 1 to 48): one line per text
/// that is not empty, each ending in CR LF. A text that begins with a digit 1 to 9 (a numbered
/// heading) stands at the margin; every other line is indented by six blanks. Empty texts add
/// nothing.
QString page(const QStringList &texts);

} // namespace about
