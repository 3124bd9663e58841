#pragma once

#include <QStringList>

namespace cli {

/// `voka-cli contacts add|list|delete`: the address book's contacts, by the window's rules.
class ContactsCommand {
public:
    int run(const QStringList &arguments);
};

/// `voka-cli groups [add NAME | rename OLD NEW | delete NAME]`: the window's group list and its
/// changes.
class GroupsCommand {
public:
    int run(const QStringList &arguments);
};

} // namespace cli
