#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class NameOrder;
class QSqlQuery;

namespace sqlwrite {
class Transaction;
}

namespace contacts {

/// A row of DC. A null birthday means none is stored.
struct Contact {
    qint64 vc = 0;
    QString name;
    QString tel;
    QDate birthday;
    QString address;
    QString email;
    QString note;
};

/// A row of FY with the number of its membership rows.
struct Group {
    qint64 vc = 0;
    QString name;
    qint64 members = 0;
};

/// The longest texts the address book keeps, in characters: the window's boxes take as many, so
/// whatever is stored the window shows and saves unchanged.
namespace limits {
constexpr int name = 50;
constexpr int tel = 20;
constexpr int address = 100;
constexpr int email = 60;
constexpr int note = 200;
constexpr int groupName = 50;
} // namespace limits

/// The birthdays the address book keeps: those its date box can show.
inline const QDate firstBirthday{1900, 1, 1};
inline const QDate lastBirthday{2099, 12, 31};

/// Whether a number is one the book keeps: the digits 0 to 9 and "+" only (or nothing).
bool isBookNumber(const QString &tel);
/// A number as a file or another program writes it, with everything but digits and "+" left
/// out ("+886 912-345-678" gives "+886912345678").
QString bookNumber(const QString &written);
/// A contact's or a group's name as the book stores it: trimmed of blanks, ASCII punctuation
/// replaced by the edition's full-width character as the window's name boxes do while typing.
QString bookName(const QString &name, const QString &edition);

/// Why the store refused a change. Each of the first five has a message of the address book
/// window's language section (see messageKey()); the others have refusalText().
enum class Refusal {
    None,
    EmptyName,          ///< a contact without a name
    DuplicateContact,   ///< another contact has the same name and number
    EmptyGroupName,     ///< a group without a name
    GroupExists,        ///< a new group's name is taken
    GroupNameTaken,     ///< a renamed group's name is taken by another group
    TooLong,            ///< a text over its limit (see Change::field)
    BadNumber,          ///< a number with something besides digits and "+"
    BirthdayOutOfRange, ///< a birthday the date box cannot show (before 1900 or after 2099)
    UnknownContact,     ///< the contact is gone (deleted elsewhere)
    UnknownGroup,       ///< a named group is not in the book
    ReadOnly,           ///< the book was opened read-only
    Failed,             ///< the database refused; see ContactStore::error()
};

/// The text a refusal is about.
enum class Field { None, Name, Tel, Birthday, Address, Email, Note, GroupName };

/// The key of the address book window's message for a refusal, 0 when it has none.
int messageKey(Refusal refusal);

/// Outcome of a change: the refusal (None when stored), the field refused and the key of a new
/// row.
struct Change {
    Refusal refusal = Refusal::None;
    qint64 vc = 0;
    Field field = Field::None;
    bool ok() const { return refusal == Refusal::None; }
};

} // namespace contacts

/// The address book: contacts (DC), groups (FY) and memberships (FYF) in the SQLite file
/// $VOKA_HOME/rvwk/rvwk.db. Every statement binds its values; no text is ever pasted into SQL.
///
/// The window, voka-cli and the contacts file import all store through the same rules here: names
/// get the edition's full-width punctuation (so "O'Hara" and "O’Hara" are one name), texts keep
/// to the limits above, numbers to digits and "+", birthdays to 1900-2099. A change that keeps a
/// stored value unchanged is never refused for it, so an older book's values stay as they are.
///
/// Names are listed in the edition's order through a collation key stored beside each name (see
/// NameOrder); names and group names are compared for duplicates without regard to letter case
/// or to how their punctuation was typed (punctuation::plain). A reader whose book holds keys of
/// another edition (written last by it) sorts and compares in memory instead, so every open lists
/// in its own edition's order.
/// A contact and its memberships are written in one transaction, and deleting a contact or a
/// group deletes its memberships in the same transaction, so counts and lists always agree.
///
/// A file that is not a database of this program, is damaged, locked by another program or
/// written by a newer version is reported by open() and never written, moved or deleted. A file
/// that cannot be written is opened read-only.
class ContactStore {
public:
    enum class OpenResult {
        ReadWrite,
        ReadOnly,    ///< readable, but this process may not write it
        Unavailable, ///< see error()
    };

    /// What kept the book from opening read-write, for the message the user is shown.
    enum class Problem {
        None,
        NotADatabase, ///< not an SQLite file, or damaged
        Foreign,      ///< an SQLite file of some other program
        NewerVersion, ///< written by a newer version of this program
        Locked,       ///< another program holds it locked
        CannotCreate, ///< a new book cannot be made in its folder
        NotWritable,  ///< readable, but this process may not write it (opened read-only)
    };

    /// $VOKA_HOME/rvwk/rvwk.db
    static QString defaultPath();

    /// edition: "BIG5" or "GB2", the name order of listings.
    explicit ContactStore(QString path = defaultPath(), QString edition = QString());
    ~ContactStore();
    ContactStore(const ContactStore &) = delete;
    ContactStore &operator=(const ContactStore &) = delete;

    enum class Access { ReadWrite, ReadOnly };

    /// Opens the book, creating it with its schema (mode 0600) when the file does not exist.
    /// With Access::ReadOnly nothing is written afterwards (the picker only reads).
    OpenResult open(Access access = Access::ReadWrite);
    bool isOpen() const { return m_open; }
    bool isReadOnly() const { return m_readOnly; }
    QString path() const { return m_path; }
    Problem problem() const { return m_problem; }
    /// Why the last open or change failed, or why the book is read-only; one sentence.
    QString error() const { return m_error; }
    /// What kept the book from opening read-write, for the user, in the edition's language:
    /// the reason, a line break and the path. Empty when nothing did.
    QString problemText() const;
    /// A refusal without a message of the window's language section (refusal texts of the
    /// edition's language), the database's reason included for Refusal::Failed.
    QString refusalText(const contacts::Change &change) const;
    /// A list that could not be read, for the user: a sentence in the edition's language and the
    /// database's reason (error()).
    QString readErrorText() const;
    /// Whether another program (or another connection) changed the book since the last call;
    /// the first call only takes note. A window showing counts and lists asks it to know when to
    /// read them again.
    bool changedElsewhere();

    // Reading. Every list is in the edition's name order (ties by key).

    qint64 contactTotal();
    /// Contacts that are in at least one group.
    qint64 groupedTotal();
    /// Contacts in no group: the total less the grouped ones.
    qint64 ungroupedTotal();
    QList<contacts::Contact> allContacts();
    QList<contacts::Contact> groupMembers(qint64 group);
    QList<contacts::Contact> ungroupedContacts();
    /// Contacts of a group and the others, as the group editing frame shows them.
    void splitByGroup(qint64 group, QList<contacts::Contact> *outside,
                      QList<contacts::Contact> *inside);
    std::optional<contacts::Contact> contact(qint64 vc);
    /// Contacts with exactly this name and number (letter case ignored).
    QList<contacts::Contact> findContacts(const QString &name, const QString &tel);

    /// Every group in name order with its member count.
    QList<contacts::Group> groups();
    /// The group of that name (letter case ignored).
    std::optional<contacts::Group> findGroup(const QString &name);
    /// Keys of the groups a contact is in.
    QList<qint64> groupsOf(qint64 contact);

    // Picking recipients (the picker window and voka-cli contacts pick). Each list holds a
    // contact once, in the edition's name order.

    /// The contacts of the marked rows of the picker's group list: group keys, 0 standing for
    /// all contacts and -1 for the contacts in no group. Unknown keys match nobody.
    QList<contacts::Contact> pickGroups(const QList<qint64> &keys);
    /// Contacts whose name holds part (trimmed of blanks) as plain text, letter case ignored:
    /// no character of it is a wildcard. A blank part finds nobody.
    QList<contacts::Contact> findByName(const QString &part);
    /// Contacts one of whose birthdays falls from `from` to `to`, both days included. A birthday
    /// on 29 February falls on 28 February in a year without that day. Contacts without a
    /// birthday are never listed, nor is anybody when `from` lies after `to`.
    QList<contacts::Contact> birthdaysBetween(const QDate &from, const QDate &to);

    // Checks the window makes before it stores.

    /// Whether another contact (not except) has this name and number.
    bool isDuplicate(const QString &name, const QString &tel, qint64 except = 0);
    /// Whether another group (not except) has this name.
    bool isGroupNameTaken(const QString &name, qint64 except = 0);

    // Changes: each one transaction. Texts are trimmed of blanks before they are stored.

    /// A new contact in the given groups; the new key in Change::vc.
    contacts::Change addContact(const contacts::Contact &contact, const QList<qint64> &groups);
    /// The contact contact.vc with these values, its groups replaced by these.
    contacts::Change updateContact(const contacts::Contact &contact, const QList<qint64> &groups);
    contacts::Change deleteContact(qint64 vc);
    /// Many new contacts in one transaction: a contact without a name, or with the name and
    /// number of a contact in the book (or earlier in the list), is skipped. groupNames[i] names
    /// the groups of list[i] (none when missing); a group not in the book is made. Nothing is
    /// stored when the database refuses one.
    /// A contact whose texts, number or birthday (or one of whose group names) the book does not
    /// keep is skipped as well, and counted in *overLimits too when given.
    contacts::Change addContacts(const QList<contacts::Contact> &list, int *added, int *skipped,
                                 const QList<QStringList> &groupNames = {},
                                 int *overLimits = nullptr);
    /// Deletes every contact of this name and number (compared as isDuplicate() does) in one
    /// transaction; Refusal::UnknownContact when there is none. *deleted gets their number.
    contacts::Change deleteContacts(const QString &name, const QString &tel, int *deleted);

    contacts::Change addGroup(const QString &name);
    /// Renames a group and replaces its members.
    contacts::Change saveGroup(qint64 vc, const QString &name, const QList<qint64> &members);
    contacts::Change renameGroup(qint64 vc, const QString &name);
    contacts::Change deleteGroup(qint64 vc);

private:
    bool openConnection(bool readOnly);
    bool inspect(bool *fresh);
    OpenResult refuse(Problem problem, const QString &why);
    bool createSchema();
    bool refreshNameKeys();
    void close();
    QList<contacts::Contact> listContacts(QSqlQuery &query);
    qint64 single(const QString &statement, const QVariantList &values = {});
    bool exec(QSqlQuery &query);
    /// Whether `tx` began; when not, m_error says why.
    bool began(const sqlwrite::Transaction &tx);
    /// Commits `tx`; when that fails, m_error says why and the change is rolled back.
    contacts::Change commit(sqlwrite::Transaction &tx);
    bool writeMemberships(qint64 contact, const QList<qint64> &groups);
    QByteArray nameKey(const QString &name) const;
    QString orderId() const;
    contacts::Change prepare(contacts::Contact *c, const std::optional<contacts::Contact> &stored);
    contacts::Change prepareGroupName(QString *name, qint64 vc);
    /// Renames a group, and replaces its members when members are given.
    contacts::Change storeGroup(qint64 vc, const QString &name,
                                const std::optional<QList<qint64>> &members);
    void sortContacts(QList<contacts::Contact> *list) const;
    void sortGroups(QList<contacts::Group> *list) const;

    QString m_path;
    QString m_edition;
    QString m_connection;
    QSqlDatabase m_db;
    std::unique_ptr<NameOrder> m_order;
    bool m_open = false;
    bool m_readOnly = false;
    bool m_staleKeys = false; ///< stored keys and folds are of another order: work in memory
    Problem m_problem = Problem::None;
    qint64 m_dataVersion = -1; ///< PRAGMA data_version at the last changedElsewhere()
    QString m_error;
};
