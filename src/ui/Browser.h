#pragma once

#include <QString>

#include <functional>

// Opens a page in the system's web browser or a local file in its program. Tests replace the
// opener to see the address without starting a browser.
namespace browser {

/// Opens a web address (kept byte for byte as given) or a local file path.
bool open(const QString &address);

void setOpener(std::function<bool(const QString &)> opener);

} // namespace browser
