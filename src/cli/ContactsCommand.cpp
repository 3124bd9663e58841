/*
 * Runs voka-cli contacts and groups, which read and change the address book through ContactStore
 * under the rules of its window. Each run parses options with parseArguments and checks that the
 * subcommand and its extra words fit. It then starts a Context and hands the parser to one helper
 * (add, list, pick, importFile, exportBook or remove), or works on groups directly. Helpers open
 * the store through openStore, which prints the store's problem and yields null when it cannot
 * serve. Listings go to stdout as CSV lines, and exit statuses are Done, Refused or BadUsage.
 */
#include "ContactsCommand.h"

#include "Command.h"
#include "ContactExport.h"
#include "ContactStore.h"
#include "Contacts.h"
#include "Context.h"
#include "LanguageFile.h"
#include "SharedValues.h"
#include "Text.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <memory>

using namespace Qt::StringLiterals;
using contacts::Change;
using contacts::Refusal;

namespace cli {

namespace {

// The address book window's texts: its messages are the command's messages.
QStringList bvyxTexts() {
    // refused and the group listing index into this list; value() gives "" for an index it lacks.
    return language::uvag(u"BVYX"_s, 44);
}

// The store's texts on one line of stderr.
void errorLine(QString text) {
    // The text is taken by value so its line breaks can be replaced in place: "a\nb" prints as "a
    // b".
    error(text.replace(u'\n', u' '));
}

std::unique_ptr<ContactStore> openStore(bool forWriting) {
    auto store = std::make_unique<ContactStore>();
    const ContactStore::OpenResult result =
        store->open(forWriting ? ContactStore::Access::ReadWrite : ContactStore::Access::ReadOnly);
    // ReadOnly counts as failure only when writing: list, pick and export go on with a read-only
    // store, while add, delete, import and group changes stop.
    if (result == ContactStore::OpenResult::Unavailable ||
        (forWriting && result == ContactStore::OpenResult::ReadOnly)) {
        errorLine(store->problemText());
        return nullptr;
    }
    return store;
}

// A refused change: the window's message when it has one, else the store's.
int refused(const Change &change, const ContactStore &store) {
    // messageKey gives 0 when the window has no message for the refusal, and then the store's own
    // text is printed; either way the status is Refused.
    if (const int key = contacts::messageKey(change.refusal))
        note(bvyxTexts().value(key));
    else
        errorLine(store.refusalText(change));
    return Refused;
}

// One CSV field: quoted when it holds a comma, a quote or a line break.
QString csv(const QString &field) {
    // Example: a,b is written as "a,b" with quotes, and say "x" as "say ""x"""; fields without
    // those characters pass unchanged.
    static const QRegularExpression special(u"[,\"\r\n]"_s);
    if (!field.contains(special))
        return field;
    QString quoted = field;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString noGroup(const QString &name) {
    return say(u"沒有「%1」這個群組"_s, u"没有“%1”这个群组"_s).arg(name);
}

int add(const QCommandLineParser &parser) {
    contacts::Contact c;
    c.name = parser.value(u"name"_s);
    c.tel = parser.value(u"tel"_s);
    c.address = parser.value(u"address"_s);
    c.email = parser.value(u"email"_s);
    c.note = parser.value(u"note"_s);
    // Every field is read first. The check is only that --name was given, so an empty name is left
    // for the store to judge.
    if (!parser.isSet(u"name"_s))
        return usageError(u"contacts"_s,
                          say(u"contacts add 需要 --name"_s, u"contacts add 需要 --name"_s));
    // The window's number box takes digits and "+" only.
    if (!contacts::isBookNumber(text::trimBlanks(c.tel)))
        return usageError(u"contacts"_s, say(u"--tel 只接受數字 0 到 9 與「+」"_s,
                                             u"--tel 只接受数字 0 到 9 与“+”"_s));
    if (parser.isSet(u"birthday"_s)) {
        // Only the YYYY-MM-DD form parses; an impossible date such as 2023-02-30 is invalid and
        // gives a usage error.
        c.birthday = QDate::fromString(parser.value(u"birthday"_s), u"yyyy-MM-dd"_s);
        if (!c.birthday.isValid())
            return usageError(u"contacts"_s, say(u"--birthday「%1」不是 YYYY-MM-DD 日期"_s,
                                                 u"--birthday“%1”不是 YYYY-MM-DD 日期"_s)
                                                 .arg(parser.value(u"birthday"_s)));
    }
    // The checks above all run before the store opens, so a usage error leaves the book unopened.
    const auto store = openStore(true);
    if (!store)
        return Refused;
    QList<qint64> groups;
    // Every named group must exist; the first unknown one stops the add before anything is
    // written.
    for (const QString &name : parser.values(u"group"_s)) {
        const std::optional<contacts::Group> g = store->findGroup(name);
        if (!g) {
            error(noGroup(name));
            return Refused;
        }
        groups.append(g->vc);
    }
    const Change done = store->addContact(c, groups);
    return done.ok() ? int(Done) : refused(done, *store);
}

int list(const QCommandLineParser &parser) {
    if (parser.isSet(u"group"_s) && parser.isSet(u"ungrouped"_s))
        return usageError(u"contacts"_s,
                          say(u"contacts list 只能用 --group 或 --ungrouped 其中之一"_s,
                              u"contacts list 只能用 --group 或 --ungrouped 其中之一"_s));
    const auto store = openStore(false);
    if (!store)
        return Refused;
    QList<contacts::Contact> found;
    // --group and --ungrouped exclude each other (checked above); with neither, every contact is
    // listed.
    if (parser.isSet(u"ungrouped"_s)) {
        found = store->ungroupedContacts();
    } else if (parser.isSet(u"group"_s)) {
        const std::optional<contacts::Group> g = store->findGroup(parser.value(u"group"_s));
        if (!g) {
            error(noGroup(parser.value(u"group"_s)));
            return Refused;
        }
        found = store->groupMembers(g->vc);
    } else {
        found = store->allContacts();
    }
    for (const contacts::Contact &c : std::as_const(found)) {
        const QString birthday =
            c.birthday.isValid() ? c.birthday.toString(Qt::ISODate) : QString();
        // Only name, number and birthday are listed, the birthday in ISO form and empty when
        // unset.
        out(csv(c.name) + u',' + csv(c.tel) + u',' + birthday);
    }
    return Done;
}

// FROM..TO, each YYYY-MM-DD; false when it is not that.
bool parseRange(const QString &text, QDate *from, QDate *to) {
    // Exactly one ".." is needed: "2024-01-01..2024-12-31" splits in two, while a value without
    // ".." or with two of them does not.
    const QStringList ends = text.split(u".."_s);
    if (ends.size() != 2)
        return false;
    *from = QDate::fromString(ends.at(0), u"yyyy-MM-dd"_s);
    *to = QDate::fromString(ends.at(1), u"yyyy-MM-dd"_s);
    return from->isValid() && to->isValid();
}

// The picker's list: by groups, by a part of the name or by a birthday range, one at a time.
int pick(const QCommandLineParser &parser) {
    // --all, --ungrouped and --group count as one way of picking, so they combine with each other
    // but not with --name or --birthday.
    const bool byGroup =
        parser.isSet(u"all"_s) || parser.isSet(u"ungrouped"_s) || parser.isSet(u"group"_s);
    const bool byName = parser.isSet(u"name"_s);
    const bool byBirthday = parser.isSet(u"birthday"_s);
    // Exactly one way of picking must be chosen; none, or two, is a usage error.
    if (int(byGroup) + int(byName) + int(byBirthday) != 1)
        return usageError(u"contacts"_s,
                          say(u"contacts pick 要用群組（--all、--ungrouped、--group）、--name 或 "
                              "--birthday 其中一種"_s,
                              u"contacts pick 要用群组（--all、--ungrouped、--group）、--name 或 "
                              "--birthday 其中一种"_s));
    QDate from, to;
    if (byBirthday) {
        if (!parseRange(parser.value(u"birthday"_s), &from, &to))
            return usageError(u"contacts"_s,
                              say(u"--birthday「%1」不是 YYYY-MM-DD..YYYY-MM-DD 範圍"_s,
                                  u"--birthday“%1”不是 YYYY-MM-DD..YYYY-MM-DD 范围"_s)
                                  .arg(parser.value(u"birthday"_s)));
        // Equal dates are allowed and make a one-day range.
        if (from > to)
            return usageError(u"contacts"_s, say(u"--birthday 的開始日期在結束日期之後"_s,
                                                 u"--birthday 的开始日期在结束日期之后"_s));
    }
    const auto store = openStore(false);
    if (!store)
        return Refused;
    QList<contacts::Contact> found;
    if (byGroup) {
        QList<qint64> keys;
        // In the keys passed to pickGroups, 0 stands for --all and -1 for --ungrouped; group keys
        // follow in the order given.
        if (parser.isSet(u"all"_s))
            keys.append(0);
        if (parser.isSet(u"ungrouped"_s))
            keys.append(-1);
        for (const QString &name : parser.values(u"group"_s)) {
            const std::optional<contacts::Group> g = store->findGroup(name);
            if (!g) {
                error(noGroup(name));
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
    // These lookups return only a list, so the store's error is checked afterwards; after a failed
    // read nothing of what was found is printed.
    if (!store->error().isEmpty()) {
        errorLine(store->readErrorText());
        return Refused;
    }
    // pick prints the number first, then the name, both trimmed, unlike list.
    for (const contacts::Contact &c : std::as_const(found))
        out(csv(text::trimBlanks(c.tel)) + u',' + csv(text::trimBlanks(c.name)));
    return Done;
}

// The contacts of a vCard or mail-program CSV file into the book with every field the file has,
// each unless the book holds one of the same name and number; groups the book lacks are made.
// The book's numbers hold digits and "+" only, so the separators a file may write inside a
// number are dropped.
int importFile(const QString &path) {
    // Decided by the file's name alone, before anything is read.
    if (!import::isContactsName(path))
        return usageError(u"contacts"_s, say(u"%1：不是通訊錄檔案（.vcf、.vcard、.csv）"_s,
                                             u"%1：不是通讯录文件（.vcf、.vcard、.csv）"_s)
                                             .arg(path));
    import::ImportError failure;
    const auto read = import::readContactsFile(path, shared().gEdition, &failure);
    if (!read) {
        error(failure.message(shared().gEdition).replace(u'\n', u' '));
        return Refused;
    }
    QList<contacts::Contact> list;
    QList<QStringList> groups;
    list.reserve(read->size());
    int badBirthdays = 0;
    groups.reserve(read->size());
    // Contacts and their group names go into two lists of the same order, so groups[i] belongs to
    // list[i].
    for (const import::Contact &found : *read) {
        contacts::Contact c;
        c.name = found.fullName;
        c.birthday = found.birthday;
        if (found.badBirthday)
            ++badBirthdays;
        c.tel = contacts::bookNumber(found.mobile);
        c.address = found.address;
        c.email = found.email;
        c.note = found.note;
        list.append(c);
        groups.append(found.groups);
    }
    // The store opens only after the whole file was read, so a file that cannot be read leaves the
    // book untouched.
    const auto store = openStore(true);
    if (!store)
        return Refused;
    int added = 0, skipped = 0, overLimits = 0;
    const Change done = store->addContacts(list, &added, &skipped, groups, &overLimits);
    if (!done.ok())
        return refused(done, *store);
    QString summary =
        say(u"新增 %1 位，略過 %2 位"_s, u"新增 %1 位，跳过 %2 位"_s).arg(added).arg(skipped);
    // Each extra clause is added only when its count is above zero.
    if (overLimits > 0)
        summary += say(u"；其中 %1 位有超過通訊錄長度限制的欄位或群組名稱"_s,
                       u"；其中 %1 位有超过通讯录长度限制的字段或群组名称"_s)
                       .arg(overLimits);
    if (badBirthdays > 0)
        summary += say(u"；%1 位的生日無法讀取或不在 1900 到 2099 年之間，留空"_s,
                       u"；%1 位的生日无法读取或不在 1900 到 2099 年之间，留空"_s)
                       .arg(badBirthdays);
    out(summary);
    return Done;
}

// The whole book, every field and the groups, as vCard 3.0 or CSV, into a file or stdout.
int exportBook(const QString &format, const QString &path) {
    // Any other value is refused; run passes "vcard" when --format is absent.
    if (format != u"vcard" && format != u"csv")
        return usageError(u"contacts"_s, say(u"--format 只能是 vcard 或 csv"_s,
                                             u"--format 只能是 vcard 或 csv"_s));
    const auto store = openStore(false);
    if (!store)
        return Refused;
    const QList<contacts::ExportedContact> all = contacts::exportedContacts(*store);
    // exportedContacts returns only the list, so a read failure shows through the store's error
    // afterwards.
    if (!store->error().isEmpty()) {
        errorLine(store->readErrorText());
        return Refused;
    }
    const QByteArray bytes = format == u"csv" ? contacts::toCsv(all) : contacts::toVCard(all);
    // An empty path or "-" means stdout; a short write or a failed flush gives Refused.
    if (path.isEmpty() || path == u"-") {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() ||
            !out.flush()) {
            error(say(u"無法寫到標準輸出：%1"_s, u"无法写到标准输出：%1"_s).arg(out.errorString()));
            return Refused;
        }
        return Done;
    }
    // Written whole or not at all: a half-written backup is worse than none.
    QSaveFile file(path);
    // commit replaces the target only when every byte was written; on failure the existing file
    // stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error(say(u"無法寫入 %1：%2"_s, u"无法写入 %1：%2"_s).arg(path, file.errorString()));
        return Refused;
    }
    return Done;
}

int remove(const QCommandLineParser &parser) {
    // Both values are needed, because deleteContacts matches on the name and number together.
    if (!parser.isSet(u"name"_s) || !parser.isSet(u"tel"_s))
        return usageError(u"contacts"_s, say(u"contacts delete 需要 --name 與 --tel"_s,
                                             u"contacts delete 需要 --name 与 --tel"_s));
    const auto store = openStore(true);
    if (!store)
        return Refused;
    int deleted = 0;
    const Change done =
        store->deleteContacts(parser.value(u"name"_s), parser.value(u"tel"_s), &deleted);
    // An unknown contact gets a message naming both values, instead of the general refusal path.
    if (done.refusal == Refusal::UnknownContact) {
        error(say(u"沒有號碼為「%2」的聯絡人「%1」"_s, u"没有号码为“%2”的联系人“%1”"_s)
                  .arg(parser.value(u"name"_s), parser.value(u"tel"_s)));
        return Refused;
    }
    return done.ok() ? int(Done) : refused(done, *store);
}

} // namespace

int ContactsCommand::run(const QStringList &arguments) {
    // One option set serves every subcommand; each helper reads only the options it uses.
    const QList<QCommandLineOption> options{
        {u"name"_s,
         say(u"add、delete：聯絡人的姓名；pick：姓名的一部分。"_s,
             u"add、delete：联系人的姓名；pick：姓名的一部分。"_s),
         u"NAME"_s},
        {u"tel"_s, say(u"行動電話號碼：數字與「+」。"_s, u"手机号码：数字与“+”。"_s), u"NUMBER"_s},
        {u"birthday"_s, say(u"生日，YYYY-MM-DD。"_s, u"生日，YYYY-MM-DD。"_s), u"DATE"_s},
        {u"address"_s, say(u"地址。"_s, u"地址。"_s), u"TEXT"_s},
        {u"email"_s, say(u"Email 地址。"_s, u"Email 地址。"_s), u"TEXT"_s},
        {u"note"_s, say(u"備註。"_s, u"备注。"_s), u"TEXT"_s},
        {u"group"_s,
         say(u"add：聯絡人所屬的群組（可重複）；list：這個群組的成員；pick：一個群組（可重複）。"_s,
             u"add：联系人所属的群组（可重复）；list：这个群组的成员；pick：一个群组（可重复）。"_s),
         u"NAME"_s},
        {u"ungrouped"_s, say(u"list、pick：未分組的聯絡人。"_s, u"list、pick：未分组的联系人。"_s)},
        {u"all"_s, say(u"pick：全部聯絡人。"_s, u"pick：全部联系人。"_s)},
        {u"format"_s, say(u"export：vcard（預設）或 csv。"_s, u"export：vcard（默认）或 csv。"_s),
         u"FORMAT"_s},
        {{u"o"_s, u"output"_s},
         say(u"export：寫入這個檔案，而不是標準輸出。"_s,
             u"export：写入这个文件，而不是标准输出。"_s),
         u"FILE"_s},
    };
    const Usage usage{
        u"contacts"_s, u"add|list|delete|pick|import FILE|export"_s,
        say(u"通訊錄的聯絡人，依照通訊錄視窗的規則。\n"
            "  voka-cli contacts add --name NAME [--tel NUMBER] [--birthday YYYY-MM-DD]\n"
            "        [--address TEXT] [--email TEXT] [--note TEXT] [--group NAME]...\n"
            "  voka-cli contacts list [--group NAME | --ungrouped]\n"
            "        每位聯絡人一行：姓名,電話,生日（CSV），依視窗的順序\n"
            "  voka-cli contacts delete --name NAME --tel NUMBER\n"
            "  voka-cli contacts import FILE\n"
            "        存入 vCard 或郵件程式 CSV "
            "檔案中的聯絡人及其每一欄與群組（沒有的群組會建立），\n"
            "        略過通訊錄中已有相同姓名與號碼的；並說明新增與略過了幾位\n"
            "  voka-cli contacts export [--format vcard|csv] [-o FILE]\n"
            "        整本通訊錄，每一欄與群組：vCard 3.0 或 CSV（UTF-8），可用於備份或匯入手機；\n"
            "        用 contacts import 讀回\n"
            "  voka-cli contacts pick [--all] [--ungrouped] [--group NAME]...\n"
            "  voka-cli contacts pick --name PART\n"
            "  voka-cli contacts pick --birthday YYYY-MM-DD..YYYY-MM-DD\n"
            "        挑選視窗的清單，每位聯絡人一行：號碼,姓名（CSV）：這些群組的聯絡人，各一次，\n"
            "        依姓名排序；或姓名含有 PART 的（純文字，不分大小寫）；或生日在範圍內的，\n"
            "        含頭尾兩天（沒有 2 月 29 日的年份，2 月 29 日算作 2 月 28 日）"_s,
            u"通讯录的联系人，按照通讯录窗口的规则。\n"
            "  voka-cli contacts add --name NAME [--tel NUMBER] [--birthday YYYY-MM-DD]\n"
            "        [--address TEXT] [--email TEXT] [--note TEXT] [--group NAME]...\n"
            "  voka-cli contacts list [--group NAME | --ungrouped]\n"
            "        每位联系人一行：姓名,电话,生日（CSV），按窗口的顺序\n"
            "  voka-cli contacts delete --name NAME --tel NUMBER\n"
            "  voka-cli contacts import FILE\n"
            "        存入 vCard 或邮件程序 CSV "
            "文件中的联系人及其每一栏与群组（没有的群组会创建），\n"
            "        跳过通讯录中已有相同姓名与号码的；并说明新增与跳过了几位\n"
            "  voka-cli contacts export [--format vcard|csv] [-o FILE]\n"
            "        整本通讯录，每一栏与群组：vCard 3.0 或 CSV（UTF-8），可用于备份或导入手机；\n"
            "        用 contacts import 读回\n"
            "  voka-cli contacts pick [--all] [--ungrouped] [--group NAME]...\n"
            "  voka-cli contacts pick --name PART\n"
            "  voka-cli contacts pick --birthday YYYY-MM-DD..YYYY-MM-DD\n"
            "        挑选窗口的列表，每位联系人一行：号码,姓名（CSV）：这些群组的联系人，各一次，\n"
            "        按姓名排序；或姓名含有 PART 的（纯文本，不分大小写）；或生日在范围内的，\n"
            "        含首尾两天（没有 2 月 29 日的年份，2 月 29 日算作 2 月 28 日）"_s),
        options};
    QCommandLineParser parser;
    // A help request or a usage error ends the run here with its status.
    if (const auto status = parseArguments(parser, usage, arguments))
        return *status;
    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    // import takes a file as its second word and the others take none: "import a.vcf" is 2 words,
    // and "list extra" is refused.
    if (words.size() != (command == u"import" ? 2 : 1))
        return usageError(usage.command,
                          say(u"contacts 要接 add、list、delete、pick、import FILE 或 export"_s,
                              u"contacts 要接 add、list、delete、pick、import FILE 或 export"_s));
    if (command != u"add" && command != u"list" && command != u"delete" && command != u"pick" &&
        command != u"import" && command != u"export")
        return usageError(
            usage.command,
            say(u"contacts 沒有「%1」這個命令"_s, u"contacts 没有“%1”这个命令"_s).arg(command));
    // Checked before startUp, like the word checks, so a usage error is reported without a
    // Context.
    if (command != u"export" && (parser.isSet(u"format"_s) || parser.isSet(u"output"_s)))
        return usageError(usage.command, say(u"--format 與 --output 只用於 export"_s,
                                             u"--format 与 --output 只用于 export"_s));
    // Context must start up before any store is opened; if it fails, the run stops with Refused.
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
    if (command == u"export")
        return exportBook(parser.isSet(u"format"_s) ? parser.value(u"format"_s) : u"vcard"_s,
                          parser.value(u"output"_s));
    // After the checks above, only delete is left.
    return remove(parser);
}

int GroupsCommand::run(const QStringList &arguments) {
    const Usage usage{
        u"groups"_s,
        u"[add NAME | rename OLD NEW | delete NAME]"_s,
        say(u"通訊錄的群組。\n"
            "  voka-cli groups                  每個群組一行：人數<TAB>名稱，\n"
            "                                   最前面是全部聯絡人與未分組的聯絡人\n"
            "  voka-cli groups add NAME\n"
            "  voka-cli groups rename OLD NEW\n"
            "  voka-cli groups delete NAME      群組中的聯絡人保留，仍在其他群組中"_s,
            u"通讯录的群组。\n"
            "  voka-cli groups                  每个群组一行：人数<TAB>名称，\n"
            "                                   最前面是全部联系人与未分组的联系人\n"
            "  voka-cli groups add NAME\n"
            "  voka-cli groups rename OLD NEW\n"
            "  voka-cli groups delete NAME      群组中的联系人保留，仍在其他群组中"_s),
        {}};
    QCommandLineParser parser;
    if (const auto status = parseArguments(parser, usage, arguments))
        return *status;
    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    // Word counts include the subcommand, so "rename OLD NEW" is 3; an unknown word gives -1 and
    // is refused.
    const qsizetype wanted = command.isEmpty()      ? 0
                             : command == u"add"    ? 2
                             : command == u"delete" ? 2
                             : command == u"rename" ? 3
                                                    : -1;
    if (wanted < 0 || words.size() != wanted)
        return usageError(usage.command,
                          say(u"groups 只接受 add NAME、rename OLD NEW、delete NAME 或不加命令"_s,
                              u"groups 只接受 add NAME、rename OLD NEW、delete NAME 或不加命令"_s));
    Context context;
    if (!context.startUp())
        return Refused;
    // Only the bare listing opens read-only; add, rename and delete need a writable store.
    const auto store = openStore(!command.isEmpty());
    if (!store)
        return Refused;
    if (command.isEmpty()) {
        const QStringList t = bvyxTexts();
        // The two total lines come first, for all contacts and for ungrouped ones; each group
        // follows with its member count, a tab and its name.
        out(QString::number(store->contactTotal()) + u'\t' + text::trimBlanks(t.value(30)));
        out(QString::number(store->ungroupedTotal()) + u'\t' + text::trimBlanks(t.value(31)));
        for (const contacts::Group &g : store->groups())
            out(QString::number(g.members) + u'\t' + field(g.name));
        return Done;
    }
    if (command == u"add") {
        const Change done = store->addGroup(words.at(1));
        return done.ok() ? int(Done) : refused(done, *store);
    }
    // rename and delete find the group by name first; an unknown name stops with Refused.
    const std::optional<contacts::Group> g = store->findGroup(words.at(1));
    if (!g) {
        error(noGroup(words.at(1)));
        return Refused;
    }
    const Change done =
        command == u"rename" ? store->renameGroup(g->vc, words.at(2)) : store->deleteGroup(g->vc);
    return done.ok() ? int(Done) : refused(done, *store);
}

} // namespace cli
