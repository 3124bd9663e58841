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

/// Why the store refused a change. Each has a message of the address book window's language
/// section (see messageKey()).
enum class Refusal {
    None,
    EmptyName,        ///< a contact without a name
    DuplicateContact, ///< another contact has the same name and number
    EmptyGroupName,   ///< a group without a name
    GroupExists,      ///< a new group's name is taken
    GroupNameTaken,   ///< a renamed group's name is taken by another group
    UnknownContact,   ///< the contact is gone (deleted elsewhere)
    UnknownGroup,     ///< a named group is not in the book
    ReadOnly,         ///< the book was opened read-only
    Failed,           ///< the database refused; see ContactStore::error()
};

/// The key of the address book window's message for a refusal, 0 when it has none.
int messageKey(Refusal refusal);

/// Outcome of a change: the refusal (None when stored) and the key of a new row.
struct Change {
    Refusal refusal = Refusal::None;
    qint64 vc = 0;
    bool ok() const { return refusal == Refusal::None; }
};

} // namespace contacts

/// The address book: contacts (DC), groups (FY) and memberships (FYF) in the SQLite file
/// $VOKA_HOME/rvwk/rvwk.db. Every statement binds its values; no text is ever pasted into SQL.
///
/// Names are listed in the edition's order through a collation key stored beside each name (see
/// NameOrder); names and group names are compared for duplicates without regard to letter case.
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
    contacts::Change addContacts(const QList<contacts::Contact> &list, int *added, int *skipped,
                                 const QList<QStringList> &groupNames = {});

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
    bool begin();
    contacts::Change commit();
    contacts::Change fail();
    bool writeMemberships(qint64 contact, const QList<qint64> &groups);
    QByteArray nameKey(const QString &name) const;

    QString m_path;
    QString m_edition;
    QString m_connection;
    QSqlDatabase m_db;
    std::unique_ptr<NameOrder> m_order;
    bool m_open = false;
    bool m_readOnly = false;
    Problem m_problem = Problem::None;
    qint64 m_dataVersion = -1; ///< PRAGMA data_version at the last changedElsewhere()
    QString m_error;
};
