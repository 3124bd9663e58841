/*
 * Turns the contacts of a ContactStore into export files. exportedContacts gathers each contact
 * with the names of its groups, in the store's name order. toVCard then writes one escaped, folded
 * vCard 3.0 card per entry. toCsv writes a header row and one row per entry, quoting cells only
 * where needed, behind a UTF-8 byte-order mark.
 */
#include "ContactExport.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace contacts {

namespace {

// A text value of vCard 3.0: backslash, comma, semicolon and line breaks escaped.
QString vcardText(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' || c == u',' || c == u';') {
            out += u'\\';
            out += c;
        } else if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += u"\\n"_s;
        } else if (c == u'\n') {
            out += u"\\n"_s;
        } else {
            out += c;
        }
    }
    return out;
}

// One content line, folded so that no physical line is longer than 75 bytes; a fold never
// splits the bytes of one character.
QByteArray folded(const QString &line) {
    const QByteArray bytes = line.toUtf8();
    QByteArray out;
    qsizetype start = 0;
    // The first physical line may hold 75 bytes. Each continued line holds 74 after its leading
    // blank.
    qsizetype room = 75;
    while (bytes.size() - start > room) {
        qsizetype end = start + room;
        // The cut moves back over UTF-8 continuation bytes (10xxxxxx) so that it lands on a
        // character's first byte. Example: a three-byte character at bytes 74 to 76 moves the cut
        // from 75 to 74, so the first line keeps 74 bytes.
        while (end > start && (uchar(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        out += bytes.mid(start, end - start) + "\r\n ";
        start = end;
        room = 74; // the blank that starts a continued line counts
    }
    out += bytes.mid(start) + "\r\n";
    return out;
}

QString csvField(const QString &field) {
    static const QRegularExpression special(u"[,;\"\r\n]"_s);
    // A field with a comma, semicolon, quote or line break is quoted, with inner quotes doubled:
    // a"b becomes "a""b". Other fields go out as they are.
    if (!field.contains(special))
        return field;
    return u'"' + QString(field).replace(u'"', u"\"\""_s) + u'"';
}

QString categories(const QStringList &groups) {
    QStringList escaped;
    for (const QString &g : groups)
        escaped << QString(g).replace(u'\\', u"\\\\"_s).replace(u';', u"\\;"_s);
    return escaped.join(u';');
}

} // namespace

QList<ExportedContact> exportedContacts(ContactStore &store) {
    QHash<qint64, QString> names;
    // Group keys are mapped to names once. A key without a group row is then left out of a
    // contact's list instead of becoming an empty name.
    for (const Group &g : store.groups())
        names.insert(g.vc, g.name);
    QList<ExportedContact> list;
    for (const Contact &c : store.allContacts()) {
        ExportedContact e{c, {}};
        // groupsOf returns keys in ascending key order, so a contact's group names follow that
        // order, not name order.
        for (const qint64 g : store.groupsOf(c.vc)) {
            if (names.contains(g))
                e.groups << names.value(g);
        }
        list.append(e);
    }
    return list;
}

QByteArray toVCard(const QList<ExportedContact> &list) {
    QByteArray out;
    for (const auto &[c, groups] : list) {
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        out += folded(u"FN:"_s + vcardText(c.name));
        // N carries the whole name as the family name, with the other four parts empty.
        out += folded(u"N:"_s + vcardText(c.name) + u";;;;"_s);
        if (!c.tel.isEmpty())
            out += folded(u"TEL;TYPE=CELL:"_s + vcardText(c.tel));
        if (c.birthday.isValid())
            out += folded(u"BDAY:"_s + c.birthday.toString(Qt::ISODate));
        if (!c.address.isEmpty())
            out += folded(u"ADR;TYPE=HOME:;;"_s + vcardText(c.address) + u";;;;"_s);
        if (!c.email.isEmpty())
            out += folded(u"EMAIL;TYPE=INTERNET:"_s + vcardText(c.email));
        if (!c.note.isEmpty())
            out += folded(u"NOTE:"_s + vcardText(c.note));
        if (!groups.isEmpty()) {
            QStringList escaped;
            for (const QString &g : groups)
                escaped << vcardText(g);
            // Each group name is escaped on its own, so a comma inside a name stays part of it
            // instead of splitting the list.
            out += folded(u"CATEGORIES:"_s + escaped.join(u','));
        }
        out += "END:VCARD\r\n";
    }
    return out;
}

QByteArray toCsv(const QList<ExportedContact> &list) {
    // The header cells contain none of the characters csvField quotes, so the row is written as it
    // stands.
    QString text = u"Name,Mobile Phone,Birthday,Home Address,E-mail Address,Notes,Categories\r\n"_s;
    for (const auto &[c, groups] : list) {
        const QStringList fields{c.name,
                                 c.tel,
                                 c.birthday.isValid() ? c.birthday.toString(Qt::ISODate)
                                                      : QString(),
                                 c.address,
                                 c.email,
                                 c.note,
                                 categories(groups)};
        QStringList cells;
        for (const QString &f : fields)
            cells << csvField(f);
        text += cells.join(u',') + u"\r\n"_s;
    }
    return "\xEF\xBB\xBF" + text.toUtf8();
}

} // namespace contacts
