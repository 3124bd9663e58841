#pragma once

#include <QString>

#include <functional>

class QWidget;

// Opens a page in the system's web browser or a local file in its program. Tests replace the
// opener to see the address without starting a browser.
namespace browser {

/// Opens a web address (kept byte for byte as given) or a local file path. False when nothing
/// could be started.
bool open(const QString &address);

/// Opens the address; when no browser or program can be started, or the one started reports
/// that it could not open the address (then a moment later, from the event loop), shows it in a
/// box with the explanation above a selectable field, so the user can copy it. Returns whether
/// something was started.
bool openOrShow(QWidget *parent, const QString &address, const QString &explanation);

void setOpener(std::function<bool(const QString &)> opener);

} // namespace browser
