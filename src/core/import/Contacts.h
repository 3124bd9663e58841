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
    QString mobile;           ///< as the file holds it
    QDate birthday;           ///< null when the file gives none, or one that cannot be kept
    bool badBirthday = false; ///< the file gives a birthday that cannot be read or kept
    // What an address book stores besides: empty when the file has none.
    QString address;
    QString email;
    QString note;
    QStringList groups; ///< vCard CATEGORIES, a CSV's Categories column
    friend bool operator==(const Contact &, const Contact &) = default;
};

/// The year a birthday without a year is stored in: a leap year, so 29 February is a date, and
/// the first the address book's date box can show. The picker compares only month and day.
constexpr int yearlessBirthdayYear = 1904;

/// How a date column writes the day before the year: month first (an English export, "5/17/1980")
/// or not at all (a Chinese one writes the year first, "1980/5/17").
enum class DayOrder { MonthFirst, YearFirstOnly };

/// A birthday as a contacts file writes it: ISO ("1980-03-22", "19800322", a time after "T"
/// dropped), without a year ("--0322", "--03-22", or month and day alone), year, month and day
/// with "/", "-" or "." or "年月日", a two-digit year read as 1930 to 2029. Nothing for an empty
/// text or a date of zeros ("0/0/00": none); badBirthday for anything else that gives no date
/// the address book keeps (contacts::firstBirthday to lastBirthday). A date without a year gets
/// yearlessBirthdayYear.
struct Birthday {
    QDate date;
    bool bad = false;
};
Birthday birthdayOfText(const QString &text, DayOrder order);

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
