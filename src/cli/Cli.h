#pragma once

#include <QStringList>

namespace cli {

/// voka-cli with its arguments (arguments[0] is the program); the exit status.
int run(const QStringList &arguments);

} // namespace cli
