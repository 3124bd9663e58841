#pragma once

#include <QStringList>

namespace cli {

/// `voka-cli import FILE`: prints the recipients a transfer from the file would append to the
/// main window's list, one "number,name" CSV line each, with the import window's rules.
class ImportCommand {
public:
    int run(const QStringList &arguments);
};

} // namespace cli
