#include "ContactsCommand.h"

#include "ContactStore.h"
#include "Contacts.h"
#include "Context.h"
#include "LanguageFile.h"
#include "SharedValues.h"
#include "Text.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;
using contacts::Change;
using contacts::Refusal;

namespace cli {

namespace {

// The address book window's texts: its messages are the command's messages.
QStringList bvyxTexts() {
    return language::uvag(u"BVYX"_s, 44);
}

std::unique_ptr<ContactStore> openStore(bool forWriting) {
    auto store = std::make_unique<ContactStore>();
    const ContactStore::OpenResult result =
        store->open(forWriting ? ContactStore::Access::ReadWrite : ContactStore::Access::ReadOnly);
    if (result == ContactStore::OpenResult::Unavailable ||
        (forWriting && result == ContactStore::OpenResult::ReadOnly)) {
        error(store->error());
        return nullptr;
    }
    return store;
}

// A refused change: the window's message when it has one, else what the store says.
int refused(const Change &change, ContactStore &store) {
    const int key = contacts::messageKey(change.refusal);
    if (key)
        note(bvyxTexts().value(key));
    else if (change.refusal == Refusal::ReadOnly)
        error(store.path() + u" cannot be written"_s);
    else
        error(store.error());
    return Refused;
}

// One CSV field: quoted when it holds a comma, a quote or a line break.
QString csv(const QString &field) {
    static const QRegularExpression special(u"[,\"\r\n]"_s);
    if (!field.contains(special))
        return field;
    QString quoted = field;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

bool parse(QCommandLineParser &parser, const QStringList &arguments, int *status) {
    parser.addHelpOption();
    if (!parser.parse(arguments)) {
        error(parser.errorText());
        *status = BadUsage;
        return false;
    }
    if (parser.isSet(u"help"_s)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        *status = Done;
        return false;
    }
    return true;
}

int add(const QCommandLineParser &parser) {
    contacts::Contact c;
    c.name = parser.value(u"name"_s);
    c.tel = parser.value(u"tel"_s);
    c.address = parser.value(u"address"_s);
    c.email = parser.value(u"email"_s);
    c.note = parser.value(u"note"_s);
    if (!parser.isSet(u"name"_s)) {
        error(u"contacts add needs --name (see voka-cli contacts --help)"_s);
        return BadUsage;
    }
    // The window's number box takes digits and "+" only.
    static const QRegularExpression number(u"^[0-9+]*$"_s);
    if (!text::trimBlanks(c.tel).contains(number)) {
        error(u"--tel takes the digits 0 to 9 and \"+\" only"_s);
        return BadUsage;
    }
    if (parser.isSet(u"birthday"_s)) {
        c.birthday = QDate::fromString(parser.value(u"birthday"_s), u"yyyy-MM-dd"_s);
        if (!c.birthday.isValid()) {
            error(u"--birthday \"%1\" is not a date YYYY-MM-DD"_s.arg(parser.value(u"birthday"_s)));
            return BadUsage;
        }
    }
    const auto store = openStore(true);
    if (!store)
        return Refused;
    QList<qint64> groups;
    for (const QString &name : parser.values(u"group"_s)) {
        const std::optional<contacts::Group> g = store->findGroup(name);
        if (!g) {
            error(u"there is no group \"%1\""_s.arg(name));
            return Refused;
        }
        groups.append(g->vc);
    }
    const Change done = store->addContact(c, groups);
    return done.ok() ? int(Done) : refused(done, *store);
}

int list(const QCommandLineParser &parser) {
    if (parser.isSet(u"group"_s) && parser.isSet(u"ungrouped"_s)) {
        error(u"contacts list takes --group or --ungrouped, not both"_s);
        return BadUsage;
    }
    const auto store = openStore(false);
    if (!store)
        return Refused;
    QList<contacts::Contact> found;
    if (parser.isSet(u"ungrouped"_s)) {
        found = store->ungroupedContacts();
    } else if (parser.isSet(u"group"_s)) {
        const std::optional<contacts::Group> g = store->findGroup(parser.value(u"group"_s));
        if (!g) {
            error(u"there is no group \"%1\""_s.arg(parser.value(u"group"_s)));
            return Refused;
        }
        found = store->groupMembers(g->vc);
    } else {
        found = store->allContacts();
    }
    for (const contacts::Contact &c : std::as_const(found)) {
        const QString birthday =
            c.birthday.isValid() ? c.birthday.toString(Qt::ISODate) : QString();
        out(csv(c.name) + u',' + csv(c.tel) + u',' + birthday);
    }
    return Done;
}

// FROM..TO, each YYYY-MM-DD; false when it is not that.
bool parseRange(const QString &text, QDate *from, QDate *to) {
    const QStringList ends = text.split(u".."_s);
    if (ends.size() != 2)
        return false;
    *from = QDate::fromString(ends.at(0), u"yyyy-MM-dd"_s);
    *to = QDate::fromString(ends.at(1), u"yyyy-MM-dd"_s);
    return from->isValid() && to->isValid();
}

// The picker's list: by groups, by a part of the name or by a birthday range, one at a time.
int pick(const QCommandLineParser &parser) {
    const bool byGroup =
        parser.isSet(u"all"_s) || parser.isSet(u"ungrouped"_s) || parser.isSet(u"group"_s);
    const bool byName = parser.isSet(u"name"_s);
    const bool byBirthday = parser.isSet(u"birthday"_s);
    if (int(byGroup) + int(byName) + int(byBirthday) != 1) {
        error(u"contacts pick takes groups (--all, --ungrouped, --group), --name or --birthday,"
              " one of them (see voka-cli contacts --help)"_s);
        return BadUsage;
    }
    QDate from, to;
    if (byBirthday) {
        if (!parseRange(parser.value(u"birthday"_s), &from, &to)) {
            error(u"--birthday \"%1\" is not a range YYYY-MM-DD..YYYY-MM-DD"_s.arg(
                parser.value(u"birthday"_s)));
            return BadUsage;
        }
        if (from > to) {
            error(u"--birthday: the range starts after it ends"_s);
            return BadUsage;
        }
    }
    const auto store = openStore(false);
    if (!store)
        return Refused;
    QList<contacts::Contact> found;
    if (byGroup) {
        QList<qint64> keys;
        if (parser.isSet(u"all"_s))
            keys.append(0);
        if (parser.isSet(u"ungrouped"_s))
            keys.append(-1);
        for (const QString &name : parser.values(u"group"_s)) {
            const std::optional<contacts::Group> g = store->findGroup(name);
            if (!g) {
                error(u"there is no group \"%1\""_s.arg(name));
                return Refused;
            }
            keys.append(g->vc);
        }
        found = store->pickGroups(keys);
    } else if (byName) {
        found = store->findByName(parser.value(u"name"_s));
    } else {
        found = store->birthdaysBetween(from, to);
    }
    if (!store->error().isEmpty()) {
        error(store->error());
        return Refused;
    }
    for (const contacts::Contact &c : std::as_const(found))
        out(csv(text::trimBlanks(c.tel)) + u',' + csv(text::trimBlanks(c.name)));
    return Done;
}

// The contacts of a vCard or mail-program CSV file into the book, each unless the book holds
// one of the same name and number. The book's numbers hold digits and "+" only, so the
// separators a file may write inside a number are dropped.
int importFile(const QString &path) {
    if (!import::isContactsName(path)) {
        error(u"%1: not a contacts file (.vcf, .vcard, .csv)"_s.arg(path));
        return BadUsage;
    }
    import::ImportError failure;
    const auto read = import::readContactsFile(path, shared().gEdition, &failure);
    if (!read) {
        error(failure.message(shared().gEdition).replace(u'\n', u' '));
        return Refused;
    }
    QList<contacts::Contact> list;
    list.reserve(read->size());
    int badBirthdays = 0;
    for (const import::Contact &found : *read) {
        contacts::Contact c;
        c.name = found.fullName;
        c.birthday = found.birthday;
        if (found.badBirthday)
            ++badBirthdays;
        for (const QChar ch : found.mobile) {
            if (ch.isDigit() && ch.unicode() < 128)
                c.tel += ch;
            else if (ch == u'+')
                c.tel += ch;
        }
        list.append(c);
    }
    const auto store = openStore(true);
    if (!store)
        return Refused;
    int added = 0, skipped = 0;
    const Change done = store->addContacts(list, &added, &skipped);
    if (!done.ok())
        return refused(done, *store);
    QString summary = u"%1 added, %2 skipped"_s.arg(added).arg(skipped);
    if (badBirthdays > 0)
        summary +=
            u"; birthdays left empty, unreadable or outside 1900 to 2099: %1"_s.arg(badBirthdays);
    out(summary);
    return Done;
}

int remove(const QCommandLineParser &parser) {
    if (!parser.isSet(u"name"_s) || !parser.isSet(u"tel"_s)) {
        error(u"contacts delete needs --name and --tel (see voka-cli contacts --help)"_s);
        return BadUsage;
    }
    const auto store = openStore(true);
    if (!store)
        return Refused;
    const QList<contacts::Contact> found =
        store->findContacts(parser.value(u"name"_s), parser.value(u"tel"_s));
    if (found.isEmpty()) {
        error(u"there is no contact \"%1\" with the number \"%2\""_s.arg(parser.value(u"name"_s),
                                                                         parser.value(u"tel"_s)));
        return Refused;
    }
    for (const contacts::Contact &c : found) {
        const Change done = store->deleteContact(c.vc);
        if (!done.ok())
            return refused(done, *store);
    }
    return Done;
}

} // namespace

int ContactsCommand::run(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"The address book's contacts, by the rules of its window.\n"
        "  voka-cli contacts add --name NAME [--tel NUMBER] [--birthday YYYY-MM-DD]\n"
        "        [--address TEXT] [--email TEXT] [--note TEXT] [--group NAME]...\n"
        "  voka-cli contacts list [--group NAME | --ungrouped]\n"
        "        one line a contact: name,tel,birthday (CSV), in the window's order\n"
        "  voka-cli contacts delete --name NAME --tel NUMBER\n"
        "  voka-cli contacts import FILE\n"
        "        stores the contacts of a vCard or mail-program CSV file, skipping those whose\n"
        "        name and number are in the book already; says how many were added and skipped,\n"
        "        and how many birthdays could not be read or lie outside 1900 to 2099\n"
        "  voka-cli contacts pick [--all] [--ungrouped] [--group NAME]...\n"
        "  voka-cli contacts pick --name PART\n"
        "  voka-cli contacts pick --birthday YYYY-MM-DD..YYYY-MM-DD\n"
        "        the picker's list, one line a contact: number,name (CSV): the contacts of the\n"
        "        groups, once each, in name order; or those whose name holds PART (plain text,\n"
        "        letter case ignored); or those whose birthday falls in the range, both days\n"
        "        included (29 February counts as 28 February in a year without it)"_s);
    parser.addOptions({
        {u"name"_s, u"add, delete: the contact's name; pick: a part of the name."_s, u"NAME"_s},
        {u"tel"_s, u"the mobile number: digits and \"+\"."_s, u"NUMBER"_s},
        {u"birthday"_s, u"the birthday, YYYY-MM-DD."_s, u"DATE"_s},
        {u"address"_s, u"the postal address."_s, u"TEXT"_s},
        {u"email"_s, u"the e-mail address."_s, u"TEXT"_s},
        {u"note"_s, u"remarks."_s, u"TEXT"_s},
        {u"group"_s,
         u"add: a group of the contact (repeatable); list: its members; pick: a"
         " group (repeatable)."_s,
         u"NAME"_s},
        {u"ungrouped"_s, u"list, pick: the contacts in no group."_s},
        {u"all"_s, u"pick: all contacts."_s},
    });
    parser.addPositionalArgument(u"command"_s, u"add, list, delete, pick or import FILE"_s);
    int status = Done;
    if (!parse(parser, arguments, &status))
        return status;
    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    if (words.size() != (command == u"import" ? 2 : 1)) {
        error(u"contacts takes one of add, list, delete, pick, import FILE"
              " (see voka-cli contacts --help)"_s);
        return BadUsage;
    }
    if (command != u"add" && command != u"list" && command != u"delete" && command != u"pick" &&
        command != u"import") {
        error(u"unknown contacts command \"%1\" (see voka-cli contacts --help)"_s.arg(command));
        return BadUsage;
    }
    Context context;
    if (!context.startUp())
        return Refused;
    if (command == u"add")
        return add(parser);
    if (command == u"list")
        return list(parser);
    if (command == u"pick")
        return pick(parser);
    if (command == u"import")
        return importFile(words.at(1));
    return remove(parser);
}

int GroupsCommand::run(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"The address book's groups.\n"
        "  voka-cli groups                  one line a group: count<TAB>name, the rows of all\n"
        "                                   contacts and of contacts in no group first\n"
        "  voka-cli groups add NAME\n"
        "  voka-cli groups rename OLD NEW\n"
        "  voka-cli groups delete NAME      its contacts stay, in their other groups"_s);
    parser.addPositionalArgument(u"command"_s, u"add, rename or delete"_s, u"[command NAME...]"_s);
    int status = Done;
    if (!parse(parser, arguments, &status))
        return status;
    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    const qsizetype wanted = command.isEmpty()      ? 0
                             : command == u"add"    ? 2
                             : command == u"delete" ? 2
                             : command == u"rename" ? 3
                                                    : -1;
    if (wanted < 0 || words.size() != wanted) {
        error(u"groups takes nothing, add NAME, rename OLD NEW or delete NAME"
              " (see voka-cli groups --help)"_s);
        return BadUsage;
    }
    Context context;
    if (!context.startUp())
        return Refused;
    const auto store = openStore(!command.isEmpty());
    if (!store)
        return Refused;
    if (command.isEmpty()) {
        const QStringList t = bvyxTexts();
        out(QString::number(store->contactTotal()) + u'\t' + text::trimBlanks(t.value(30)));
        out(QString::number(store->ungroupedTotal()) + u'\t' + text::trimBlanks(t.value(31)));
        for (const contacts::Group &g : store->groups())
            out(QString::number(g.members) + u'\t' + g.name);
        return Done;
    }
    if (command == u"add") {
        const Change done = store->addGroup(words.at(1));
        return done.ok() ? int(Done) : refused(done, *store);
    }
    const std::optional<contacts::Group> g = store->findGroup(words.at(1));
    if (!g) {
        error(u"there is no group \"%1\""_s.arg(words.at(1)));
        return Refused;
    }
    const Change done =
        command == u"rename" ? store->renameGroup(g->vc, words.at(2)) : store->deleteGroup(g->vc);
    return done.ok() ? int(Done) : refused(done, *store);
}

} // namespace cli
