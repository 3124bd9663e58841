/*
 * Turns exported address books into Contact values, and turns a contact into a send Recipient. A
 * vCard file is read whole, unfolded by logicalLines, split by parseProperty and gathered card by
 * card in parseVCard. parseVCard keeps the first mobile, birthday, address, e-mail and note of a
 * card and skips nested and group cards. A CSV export is recognised by its header names in
 * columnsOf, and each later row becomes a contact in contactOf. readContactsFile chooses between
 * the two by the ".csv" suffix; any other file must contain BEGIN:VCARD.
 */
#include "Contacts.h"

#include "CodePage.h"
#include "CsvReader.h"
#include "Numbers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace import {

namespace {

// A contacts file is read whole; no address book comes near this size.
constexpr qint64 maxContactsFile = 64ll << 20;

// Trims any character QChar::isSpace accepts, so tabs, line breaks and other Unicode spaces go
// too.
QString trimmed(const QString &s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).isSpace())
        ++begin;
    while (end > begin && s.at(end - 1).isSpace())
        --end;
    return s.mid(begin, end - begin);
}

// Trims only U+0020 blanks and leaves tabs and line breaks; used for the number and name handed to
// a Recipient.
QString blanksTrimmed(const QString &s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin) == u' ')
        ++begin;
    while (end > begin && s.at(end - 1) == u' ')
        --end;
    return s.mid(begin, end - begin);
}

// ---------------------------------------------------------------------------------------------
// vCard

struct Property {
    QByteArray name;                             // upper case, without its group
    QList<QPair<QByteArray, QByteArray>> params; // names upper case; a bare value has no name
    QByteArray value;
};

// Physical lines joined into logical ones: a line starting with a blank or a tab continues the
// one before (3.0, 4.0, and 2.1 for most writers); a QUOTED-PRINTABLE value ending in "=" goes on
// on the next line (2.1).
QList<QByteArray> logicalLines(const QByteArray &bytes) {
    QList<QByteArray> lines;
    // Splitting at LF alone also covers CRLF files, because the trailing CR is removed from each
    // line below.
    const QList<QByteArray> physical = bytes.split('\n');
    bool softBreak = false;
    // Taken by value so the CR can be chopped without touching physical.
    for (QByteArray line : physical) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The soft break is tested first, so a QUOTED-PRINTABLE continuation keeps a leading blank
        // as data. For example, "NOTE;ENCODING=QUOTED-PRINTABLE:ab=" followed by "cd" gives
        // "NOTE;ENCODING=QUOTED-PRINTABLE:abcd".
        if (!lines.isEmpty() && softBreak) {
            lines.last().chop(1); // the "=" of the soft line break
            lines.last() += line;
        } else if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            // Exactly one fold character is dropped: " cd" appends "cd", and "  cd" appends " cd".
            lines.last() += line.mid(1);
        } else {
            // Empty lines stay as lines of their own; parseProperty finds no colon in them and the
            // caller skips them.
            lines.append(line);
        }
        // The name and parameters stand in the first bytes of a line; a folded value can be long.
        const QByteArrayView head =
            QByteArrayView(lines.last()).first(std::min<qsizetype>(lines.last().size(), 1024));
        const qsizetype colon = head.indexOf(':');
        // Recomputed on each joined line, so a value that still ends in "=" keeps pulling in the
        // next line.
        softBreak = colon > 0 && lines.last().endsWith('=') &&
                    head.first(colon).toByteArray().toUpper().contains("QUOTED-PRINTABLE");
    }
    return lines;
}

// Splits a logical line into name, parameters and raw value; gives nothing when the line has no
// colon outside quotes.
std::optional<Property> parseProperty(const QByteArray &line) {
    // The name and parameters end at the first colon outside double quotes.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Quotes are tracked so that a parameter such as TYPE="a:b" does not end the name.
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return std::nullopt;
    Property p;
    const QList<QByteArray> parts = line.left(colon).split(';');
    QByteArray name = parts.first().trimmed().toUpper();
    // Upper-casing comes first and only the part after the last dot is kept, so "item1.TEL" and
    // "ITEM1.TEL" both become "TEL".
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0)
        name = name.mid(dot + 1); // "ITEM1.TEL" is a TEL of a group of properties
    p.name = name;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf('=');
        // A bare parameter such as the 2.1 "CELL" gets an empty name and an upper-case value,
        // which hasType compares against directly.
        if (eq < 0)
            p.params.append({QByteArray(), parts[i].trimmed().toUpper()});
        else
            p.params.append({parts[i].left(eq).trimmed().toUpper(), parts[i].mid(eq + 1)});
    }
    // Everything after the first unquoted colon, untrimmed, so the value may itself contain
    // colons, as in a tel: URI or a time.
    p.value = line.mid(colon + 1);
    return p;
}

// The first parameter with that exact upper-case name, or an empty array when there is none, which
// callers treat as absent.
QByteArray param(const Property &p, const QByteArray &name) {
    for (const auto &[n, v] : p.params) {
        if (n == name)
            return v;
    }
    return {};
}

// Matches a bare parameter, or one entry of any TYPE list after upper-casing and removing quotes.
// For example, TYPE="cell,voice" yields CELL and VOICE.
bool hasType(const Property &p, const QByteArray &type) {
    for (const auto &[n, v] : p.params) {
        if (n.isEmpty() && v == type)
            return true; // 2.1: "TEL;CELL:"
        if (n == "TYPE") {
            QByteArray list = v.toUpper();
            list.replace('"', "");
            for (const QByteArray &t : list.split(',')) {
                if (t.trimmed() == type)
                    return true;
            }
        }
    }
    return false;
}

QByteArray quotedPrintable(const QByteArray &in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Only "=" followed by two characters that parse as hex becomes a byte, so "=C3=A9" gives
        // the two bytes C3 A9. Anything else, including a lone "=" near the end, is copied
        // unchanged.
        if (in[i] == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int byte = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(byte);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

// The value of a property as text: QUOTED-PRINTABLE undone, decoded in its CHARSET or the file's
// encoding, and (3.0, 4.0) backslash escapes undone.
QString valueText(const Property &p, const char *fileEncoding, bool escapes) {
    QByteArray raw = p.value;
    const QByteArray encoding = param(p, "ENCODING").toUpper();
    // Covers ENCODING=QUOTED-PRINTABLE, a TYPE entry, and, through hasType, the bare 2.1
    // parameter.
    if (encoding == "QUOTED-PRINTABLE" || hasType(p, "QUOTED-PRINTABLE"))
        raw = quotedPrintable(raw);
    for (const auto &[n, v] : p.params) {
        if (n.isEmpty() && v == "QUOTED-PRINTABLE")
            raw = quotedPrintable(p.value);
    }
    QByteArray charset = param(p, "CHARSET");
    charset.replace('"', "");
    QString text;
    // A CHARSET parameter overrides the file's encoding. A name QStringDecoder does not know falls
    // back to the file's encoding, and with no valid decoder at all the bytes are read as Latin-1.
    QStringDecoder decoder(charset.isEmpty() ? fileEncoding : charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(fileEncoding);
    text = decoder.isValid() ? decoder.decode(raw) : QString::fromLatin1(raw);
    // 2.1 values are returned as decoded. So are N, BDAY, ADR and CATEGORIES, whose callers handle
    // escapes themselves.
    if (!escapes)
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "\n" and "\N" become a line feed, and any other escaped character stands for itself, so
        // "\," gives ",". A backslash at the very end is kept.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == u'n' || next == u'N' ? u'\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The structured N value "Family;Given;Middle;Prefix;Suffix" as one full name.
QString nameFromN(const QString &n) {
    QStringList parts;
    QString current;
    // Backslash escapes are taken literally here, so "\;" keeps a semicolon inside a part and "\n"
    // gives the letter n.
    for (qsizetype i = 0; i < n.size(); ++i) {
        if (n[i] == u'\\' && i + 1 < n.size()) {
            current += n[++i];
        } else if (n[i] == u';') {
            parts.append(trimmed(current));
            current.clear();
        } else {
            current += n[i];
        }
    }
    parts.append(trimmed(current));
    // Missing parts are empty; for example, "Smith;John" has no middle name, prefix or suffix.
    const QString family = parts.value(0);
    const QString given = parts.value(1);
    const QString middle = parts.value(2);
    // Chinese, Japanese and Korean names put the family name first, without a blank.
    const auto cjk = [](const QString &s) {
        return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
    };
    // For example, "王;小明;;;" gives "王小明".
    if (cjk(family) || cjk(given))
        return family + given + middle;
    QStringList words;
    // Western order: "Smith;John;Q;Dr.;Jr." gives "Dr. John Q Smith Jr.", and empty parts are
    // skipped so no double blanks appear.
    for (const QString &w : {parts.value(3), given, middle, family, parts.value(4)}) {
        if (!w.isEmpty())
            words.append(w);
    }
    return words.join(u' ');
}

// The parts of a structured or list value (3.0, 4.0 escapes), split at the unescaped separator
// and unescaped.
QStringList valueParts(const QString &value, QChar separator) {
    // For example, "a\;b;c" split at ';' gives "a;b" and "c". An empty value gives one empty part,
    // which callers skip once trimmed.
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            current += next == u'n' || next == u'N' ? u'\n' : next;
        } else if (value[i] == separator) {
            parts.append(current);
            current.clear();
        } else {
            current += value[i];
        }
    }
    parts.append(current);
    return parts;
}

// A birthday as vCards and mail programs write it: 1990-02-28, 19900228, 1990/2/28, with a time
// after it or not. Nothing for a birthday without a year (4.0 "--0228").
QDate dateValue(const QString &value) {
    // left(10) drops any time after the date. A 4.0 date without a year, such as "--0228", matches
    // no format and gives a null QDate.
    const QString text = trimmed(value).left(10);
    for (const QString &format : {u"yyyy-MM-dd"_s, u"yyyyMMdd"_s, u"yyyy/M/d"_s, u"yyyy-M-d"_s}) {
        // The compact form uses only 8 characters, so "19900228T120000" still parses. Formats are
        // tried in order and the first valid date wins.
        const QDate date = QDate::fromString(format == u"yyyyMMdd" ? text.left(8) : text, format);
        if (date.isValid())
            return date;
    }
    return {};
}

QString telValue(QString value) {
    value = trimmed(value);
    // The check ignores case, so a "TEL:" prefix is removed too.
    if (value.startsWith(u"tel:"_s, Qt::CaseInsensitive))
        value = value.mid(4); // 4.0 writes numbers as tel: URIs
    return value;
}

} // namespace

QList<Contact> parseVCard(const QByteArray &bytes, const QString &edition) {
    QByteArray data = bytes;
    // Without this, a UTF-8 byte-order mark would become part of the first line's name, and BEGIN
    // would not match.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // The whole file decides the default: valid UTF-8 is read as UTF-8, and anything else in the
    // edition's code page. A CHARSET parameter overrides this per property.
    const char *fileEncoding =
        QByteArrayView(data).isValidUtf8() ? "UTF-8" : codepage::nameFor(edition);

    QList<Contact> contacts;
    bool inCard = false;
    int depth = 0;
    QString version;
    QString fn;
    QString n;
    QString mobile;
    // Collects the fields of the current card and is reset at each outer BEGIN.
    Contact more; // the other fields
    bool group = false;
    for (const QByteArray &line : logicalLines(data)) {
        const std::optional<Property> p = parseProperty(line);
        if (!p)
            continue;
        // Upper-cased and trimmed only for the BEGIN, END and KIND comparisons; the fields below
        // read p->value themselves.
        const QByteArray value = p->value.trimmed().toUpper();
        if (p->name == "BEGIN" && value == "VCARD") {
            if (inCard) {
                ++depth; // a card nested in another (2.1 AGENT): its properties are not ours
                continue;
            }
            inCard = true;
            version.clear();
            fn.clear();
            n.clear();
            mobile.clear();
            more = {};
            group = false;
            continue;
        }
        // Properties between cards are ignored.
        if (!inCard)
            continue;
        if (p->name == "END" && value == "VCARD") {
            // Closes a nested card only; the outer card continues.
            if (depth > 0) {
                --depth;
                continue;
            }
            inCard = false;
            // Group cards, marked by KIND:group or any MEMBER line, are never emitted. FN wins
            // over N, and a card with neither a name nor a mobile number is dropped.
            if (!group) {
                const QString name = fn.isEmpty() ? nameFromN(n) : fn;
                if (!name.isEmpty() || !mobile.isEmpty()) {
                    more.fullName = name;
                    more.mobile = mobile;
                    contacts.append(more);
                }
            }
            continue;
        }
        // Properties of a nested card are skipped.
        if (depth > 0)
            continue;
        // Decided by the VERSION read so far in this card; before VERSION appears, escapes are
        // undone as for 3.0 and 4.0.
        const bool escapes = version != u"2.1";
        // VERSION, FN and N keep their last occurrence, unlike the fields below, which keep their
        // first.
        if (p->name == "VERSION") {
            version = trimmed(QString::fromLatin1(p->value));
        } else if (p->name == "FN") {
            fn = trimmed(valueText(*p, fileEncoding, escapes));
        } else if (p->name == "N") {
            // Read without escape handling because nameFromN unescapes while splitting.
            n = valueText(*p, fileEncoding, false);
        } else if (p->name == "TEL" && mobile.isEmpty() &&
                   (hasType(*p, "CELL") || hasType(*p, "MOBILE"))) {
            // Only the first TEL typed CELL or MOBILE is taken; untyped and other TEL lines are
            // ignored.
            mobile = telValue(valueText(*p, fileEncoding, escapes));
        } else if (p->name == "BDAY" && !more.birthday.isValid()) {
            more.birthday = dateValue(valueText(*p, fileEncoding, false));
        } else if (p->name == "ADR" && more.address.isEmpty()) {
            // Post office box, extended address, street, city, region, code, country: the
            // parts that are there, in that order.
            const QString value = valueText(*p, fileEncoding, false);
            // For example, ";;1 Main St;Springfield;;12345;" keeps three parts and gives "1 Main
            // St Springfield 12345".
            QStringList kept;
            // 2.1 values have no escapes, so a plain split is used for them.
            for (const QString &part : escapes ? valueParts(value, u';') : value.split(u';')) {
                if (!trimmed(part).isEmpty())
                    kept << trimmed(part);
            }
            more.address = kept.join(u' ');
        } else if (p->name == "EMAIL" && more.email.isEmpty()) {
            more.email = trimmed(valueText(*p, fileEncoding, escapes));
        } else if (p->name == "NOTE" && more.note.isEmpty()) {
            // A note is not trimmed, so its line breaks and indentation stay.
            more.note = valueText(*p, fileEncoding, escapes);
        } else if (p->name == "CATEGORIES") {
            // Read raw because valueParts unescapes while splitting at commas. Repeats of a
            // category are kept once.
            const QString value = valueText(*p, fileEncoding, false);
            for (const QString &category : valueParts(value, u',')) {
                if (!trimmed(category).isEmpty() && !more.groups.contains(trimmed(category)))
                    more.groups << trimmed(category);
            }
        } else if ((p->name == "KIND" || p->name == "X-ADDRESSBOOKSERVER-KIND") &&
                   value == "GROUP") {
            // Either marker turns the card into a group, in whatever order its lines come.
            group = true;
        } else if (p->name == "MEMBER" || p->name == "X-ADDRESSBOOKSERVER-MEMBER") {
            group = true;
        }
    }
    return contacts;
}

namespace {

// Where a mail program's CSV keeps the parts of a contact; -1 for a column it lacks.
struct ContactColumns {
    // Column indexes found by columnsOf; -1 makes contactOf read an empty cell.
    int full = -1;
    int first = -1;
    int middle = -1;
    int last = -1;
    int mobile = -1;
    int birthday = -1;
    int address = -1;
    int email = -1;
    int notes = -1;
    int categories = -1;
    QList<QPair<int, int>> typedPhones; // "Phone N - Type" beside "Phone N - Value"

    // Only name or phone columns count, so a CSV with only e-mail or notes columns is not treated
    // as contacts.
    bool any() const {
        return full >= 0 || first >= 0 || last >= 0 || mobile >= 0 || !typedPhones.isEmpty();
    }
};

ContactColumns columnsOf(const QStringList &headerCells) {
    QStringList header;
    for (const QString &h : headerCells)
        header.append(trimmed(h).toLower());
    // Names are tried in list order and the first one present wins, so "name" beats "display name"
    // when a header has both. Headers were trimmed and lower-cased above, so "E-mail Address"
    // matches.
    const auto column = [&header](std::initializer_list<QString> names) {
        for (const QString &name : names) {
            const qsizetype i = header.indexOf(name);
            if (i >= 0)
                return int(i);
        }
        return -1;
    };
    ContactColumns c;
    c.full = column({u"name"_s, u"display name"_s, u"full name"_s, u"formatted name"_s, u"姓名"_s,
                     u"顯示名稱"_s, u"显示名称"_s, u"名稱"_s, u"名称"_s});
    c.first = column({u"first name"_s, u"given name"_s, u"名字"_s, u"名"_s});
    c.middle = column({u"middle name"_s, u"additional name"_s, u"中間名"_s, u"中间名"_s});
    c.last = column({u"last name"_s, u"family name"_s, u"surname"_s, u"姓氏"_s, u"姓"_s});
    c.mobile = column({u"mobile phone"_s, u"mobile number"_s, u"mobile"_s, u"cell phone"_s,
                       u"行動電話"_s, u"手機"_s, u"手机"_s, u"移动电话"_s});
    c.birthday = column({u"birthday"_s, u"生日"_s});
    c.address = column({u"home address"_s, u"address"_s, u"home street"_s,
                        u"address 1 - formatted"_s, u"地址"_s, u"住家地址"_s, u"家庭地址"_s});
    c.email = column({u"e-mail address"_s, u"email address"_s, u"e-mail"_s, u"email"_s,
                      u"e-mail 1 - value"_s, u"電子郵件"_s, u"电子邮件"_s});
    c.notes = column({u"notes"_s, u"note"_s, u"備註"_s, u"备注"_s});
    c.categories = column({u"categories"_s, u"group membership"_s, u"群組"_s, u"群组"_s});
    // Google's export: "Phone 1 - Type" = "Mobile" beside "Phone 1 - Value".
    for (int i = 0; i < header.size(); ++i) {
        // "phone 1 - type" loses its last 7 characters, " - type", and is paired with "phone 1 -
        // value" when that column exists.
        if (header[i].startsWith(u"phone "_s) && header[i].endsWith(u" - type"_s)) {
            const QString valueName = header[i].chopped(7) + u" - value"_s;
            const int value = int(header.indexOf(valueName));
            if (value >= 0)
                c.typedPhones.append({i, value});
        }
    }
    return c;
}

std::optional<Contact> contactOf(const ContactColumns &c, const QStringList &row) {
    // row.value gives an empty string for an index past the end, so a short row reads as empty
    // cells.
    const auto cell = [&row](int i) { return i < 0 ? QString() : trimmed(row.value(i)); };
    QString name = cell(c.full);
    if (name.isEmpty()) {
        const QString f = cell(c.first);
        const QString m = cell(c.middle);
        const QString l = cell(c.last);
        const auto cjk = [](const QString &s) {
            return std::any_of(s.begin(), s.end(), [](QChar ch) { return ch.unicode() >= 0x2E80; });
        };
        // The family name comes first, without blanks, when either part holds CJK characters, as
        // in nameFromN.
        if (cjk(f) || cjk(l)) {
            name = l + f + m;
        } else {
            QStringList words;
            for (const QString &w : {f, m, l}) {
                if (!w.isEmpty())
                    words.append(w);
            }
            name = words.join(u' ');
        }
    }
    QString number = cell(c.mobile);
    // Typed phones are tried in header order until one gives a number; a mobile column with a
    // value wins over them all.
    for (const auto &[typeColumn, valueColumn] : c.typedPhones) {
        if (!number.isEmpty())
            break;
        // A type such as "Mobile" matches. A value holding several numbers joined by " ::: " gives
        // the first, so "0912 ::: 0933" gives "0912".
        if (cell(typeColumn).toLower().contains(u"mobile"_s))
            number = cell(valueColumn).section(u" ::: "_s, 0, 0);
    }
    if (name.isEmpty() && number.isEmpty())
        return std::nullopt;
    Contact contact{name, number};
    // An empty or unrecognised birthday gives a null date.
    contact.birthday = dateValue(cell(c.birthday));
    contact.address = cell(c.address);
    contact.email = cell(c.email);
    // The note is taken untrimmed, like a vCard NOTE.
    contact.note = c.notes < 0 ? QString() : row.value(c.notes);
    // Categories separated by ";" ("\;" inside a name), or Google's " ::: ".
    const QString list = cell(c.categories).replace(u" ::: "_s, u";"_s);
    if (!list.isEmpty()) {
        for (const QString &category : valueParts(list, u';')) {
            const QString name = trimmed(category);
            if (!name.isEmpty() && name != u"* myContacts" && !contact.groups.contains(name))
                contact.groups << name;
        }
    }
    return contact;
}

} // namespace

// Gives nothing when there are no records, or when the first record has no name or phone column. A
// header-only file gives an empty list, and rows that yield no contact are skipped.
std::optional<QList<Contact>> parseContactsCsv(const QList<QStringList> &records) {
    if (records.isEmpty())
        return std::nullopt;
    const ContactColumns columns = columnsOf(records.first());
    if (!columns.any())
        return std::nullopt;
    QList<Contact> contacts;
    for (qsizetype r = 1; r < records.size(); ++r) {
        if (auto contact = contactOf(columns, records.at(r)))
            contacts.append(std::move(*contact));
    }
    return contacts;
}

// Judged by the suffix alone, ignoring case.
bool isContactsName(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"vcf" || suffix == u"vcard" || suffix == u"csv";
}

std::optional<QList<Contact>> readContactsFile(const QString &path, const QString &edition,
                                               ImportError *error) {
    // Fills error with the kind and the path when the caller passed one.
    const auto fail = [&](ImportError::Kind kind) -> std::optional<QList<Contact>> {
        if (error)
            *error = {kind, path, {}};
        return std::nullopt;
    };
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv") {
        // Each record becomes a contact as it is read; only the contacts are kept.
        std::optional<ContactColumns> columns;
        QList<Contact> contacts;
        bool notContacts = false;
        const bool ok = readCsv(
            path, edition,
            [&](const QStringList &record) {
                // The first record is the header. The callback returns false when the header names
                // no contact column, and true for every other record.
                if (!columns) {
                    columns = columnsOf(record);
                    notContacts = !columns->any();
                    return !notContacts;
                }
                if (auto contact = contactOf(*columns, record))
                    contacts.append(std::move(*contact));
                return true;
            },
            {}, error);
        // A failed read returns without calling fail, so error keeps whatever readCsv left in it.
        if (!ok)
            return std::nullopt;
        // No columns means the file held no record at all.
        if (notContacts || !columns)
            return fail(ImportError::NotWorkbook);
        return contacts;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ImportError::Missing);
    // Checked before reading and again after. read takes at most one byte past the limit, so a
    // file that grew in the meantime is still caught without being read whole.
    if (file.size() > maxContactsFile)
        return fail(ImportError::TooLarge);
    const QByteArray bytes = file.read(maxContactsFile + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(ImportError::Unreadable);
    if (bytes.size() > maxContactsFile)
        return fail(ImportError::TooLarge);
    // UTF-16 files are converted to UTF-8 so that the byte searches below and parseVCard's UTF-8
    // check work on them.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    QByteArray data = bytes;
    if (utf16) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        data = QString(decoder.decode(bytes)).toUtf8();
    }
    // The exact bytes are searched first, and the upper-cased copy only when that fails. When
    // there is no card, a NUL byte marks the file as NotText and any other file is NotWorkbook.
    if (!data.contains("BEGIN:VCARD") && !data.toUpper().contains("BEGIN:VCARD"))
        return fail(data.contains('\0') ? ImportError::NotText : ImportError::NotWorkbook);
    return parseVCard(data, edition);
}

void sortByName(QList<Contact> &contacts) {
    // Stable, so contacts whose names differ only in case keep their file order.
    std::stable_sort(contacts.begin(), contacts.end(), [](const Contact &a, const Contact &b) {
        return a.fullName.compare(b.fullName, Qt::CaseInsensitive) < 0;
    });
}

std::optional<Recipient> recipientOfContact(const Contact &contact) {
    const QString number = blanksTrimmed(contact.mobile);
    // The number is trimmed of blanks only, and a number that hasNonZeroValue rejects gives no
    // recipient.
    if (!hasNonZeroValue(number))
        return std::nullopt;
    return Recipient{withLeadingZero(number), blanksTrimmed(contact.fullName)};
}

} // namespace import
