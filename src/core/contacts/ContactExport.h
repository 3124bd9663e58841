#pragma once

#include "ContactStore.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace contacts {

/// A contact with the names of its groups, as an export writes it.
struct ExportedContact {
    Contact contact;
    QStringList groups;
};

/// Every contact of the book with its groups, in the book's name order.
QList<ExportedContact> exportedContacts(ContactStore &store);

/// vCard 3.0 (RFC 2426), UTF-8, CRLF, lines folded at 75 bytes: FN and N, TEL;TYPE=CELL, BDAY,
/// ADR;TYPE=HOME (the whole address as its street), EMAIL;TYPE=INTERNET, NOTE and CATEGORIES
/// (the groups). What phones and mail programs read, and what `contacts import` reads back.
QByteArray toVCard(const QList<ExportedContact> &list);

/// CSV (RFC 4180) in UTF-8 with a byte-order mark, so spreadsheet programs take it as UTF-8,
/// under the column names of mail programs: Name, Mobile Phone, Birthday (YYYY-MM-DD),
/// Home Address, E-mail Address, Notes, Categories (the groups, separated by ";"; a ";" or "\"
/// inside a group name written as "\;" or "\\").
QByteArray toCsv(const QList<ExportedContact> &list);

} // namespace contacts
