#include "Cli.h"

#include "ContactsCommand.h"
#include "Context.h"
#include "ImportCommand.h"
#include "OutboxCommand.h"
#include "PhrasesCommand.h"
#include "SendCommand.h"

using namespace Qt::StringLiterals;

namespace cli {

namespace {

const char kUsage[] =
    "Usage: voka-cli COMMAND [OPTIONS]\n"
    "The voka SMS client without windows, on the settings of the voka program beside it.\n"
    "\n"
    "Commands:\n"
    "  send      send a message to recipients (voka-cli send --help)\n"
    "  outbox    unfinished batches: list, show, resume, discard (voka-cli outbox --help)\n"
    "  balance   ask the service for the balance\n"
    "  phrases   custom and public phrases: list, add, public (voka-cli phrases --help)\n"
    "  contacts  the address book: add, list, delete (voka-cli contacts --help)\n"
    "  groups    the address book's groups: list, add, rename, delete\n"
    "  import    recipients of a text, Excel or contacts file (voka-cli import --help)\n"
    "\n"
    "Exit status: 0 done, 1 refused by a check, 2 bad usage, 3 stopped part-way.\n";

} // namespace

int run(const QStringList &arguments) {
    const QString command = arguments.value(1);
    // Each command parses its own options; its name stands where the program's would.
    const QStringList rest = QStringList{u"voka-cli "_s + command} + arguments.mid(2);
    if (command == u"send")
        return SendCommand().run(rest);
    if (command == u"outbox")
        return OutboxCommand().run(rest);
    if (command == u"import")
        return ImportCommand().run(rest);
    if (command == u"balance")
        return BalanceCommand().run(rest);
    if (command == u"phrases")
        return PhrasesCommand().run(rest);
    if (command == u"contacts")
        return ContactsCommand().run(rest);
    if (command == u"groups")
        return GroupsCommand().run(rest);
    if (command == u"--help" || command == u"-h" || command == u"help") {
        std::fputs(kUsage, stdout);
        return Done;
    }
    if (command.isEmpty())
        error(u"no command given (see voka-cli --help)"_s);
    else
        error(u"unknown command \"%1\" (see voka-cli --help)"_s.arg(command));
    return BadUsage;
}

} // namespace cli
