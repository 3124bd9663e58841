#pragma once

#include "ImportError.h"
#include "Recipient.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Contacts files, which stand in for a mail program's address book: vCard (2.1, 3.0, 4.0) and
// the CSV files mail programs and phone address books export. A contact is a full name and a
// mobile number, with the birthday, address, e-mail, note and categories when the file has them;
// group cards and distribution lists are left out.
namespace import {

struct Contact {
    QString fullName;
    QString mobile; ///< as the file holds it
    // What an address book stores besides: empty (null) when the file has none.
    QDate birthday;
    QString address;
    QString email;
    QString note;
    QStringList groups; ///< vCard CATEGORIES, a CSV's Categories column
    friend bool operator==(const Contact &, const Contact &) = default;
};

/// The contacts of vCard bytes: folded lines joined, QUOTED-PRINTABLE and CHARSET decoded, the
/// name from FN or else from N, the mobile number from the TEL of type CELL (the first one).
/// Text without a CHARSET is UTF-8 when valid, else the edition's code page.
QList<Contact> parseVCard(const QByteArray &bytes, const QString &edition);

/// The contacts of a mail program's CSV export (already split into records; the first is the
/// header): the full name from a name column or else the first, middle and last name columns,
/// the mobile number from the mobile-phone column. Nothing when the header has neither a name
/// nor a mobile column.
std::optional<QList<Contact>> parseContactsCsv(const QList<QStringList> &records);

/// Reads a contacts file by the kind its name says (".vcf", ".vcard" or ".csv").
std::optional<QList<Contact>> readContactsFile(const QString &path, const QString &edition,
                                               ImportError *error);

/// Whether the name says a contacts file.
bool isContactsName(const QString &path);

/// Sorts by full name without regard to letter case; contacts named alike keep their order.
void sortByName(QList<Contact> &contacts);

/// The recipient a marked contact gives: its number trimmed, skipped when its numeric value is
/// 0 (an empty number, or one in parentheses), "0" put in front of a number beginning with "9".
std::optional<Recipient> recipientOfContact(const Contact &contact);

} // namespace import
