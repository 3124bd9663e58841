#include "Contacts.h"

#include "CodePage.h"
#include "ContactStore.h"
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

QString trimmed(const QString &s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).isSpace())
        ++begin;
    while (end > begin && s.at(end - 1).isSpace())
        --end;
    return s.mid(begin, end - begin);
}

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
    const QList<QByteArray> physical = bytes.split('\n');
    bool softBreak = false;
    for (QByteArray line : physical) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!lines.isEmpty() && softBreak) {
            lines.last().chop(1); // the "=" of the soft line break
            lines.last() += line;
        } else if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.last() += line.mid(1);
        } else {
            lines.append(line);
        }
        // The name and parameters stand in the first bytes of a line; a folded value can be long.
        const QByteArrayView head =
            QByteArrayView(lines.last()).first(std::min<qsizetype>(lines.last().size(), 1024));
        const qsizetype colon = head.indexOf(':');
        softBreak = colon > 0 && lines.last().endsWith('=') &&
                    head.first(colon).toByteArray().toUpper().contains("QUOTED-PRINTABLE");
    }
    return lines;
}

std::optional<Property> parseProperty(const QByteArray &line) {
    // The name and parameters end at the first colon outside double quotes.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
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
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0)
        name = name.mid(dot + 1); // "ITEM1.TEL" is a TEL of a group of properties
    p.name = name;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf('=');
        if (eq < 0)
            p.params.append({QByteArray(), parts[i].trimmed().toUpper()});
        else
            p.params.append({parts[i].left(eq).trimmed().toUpper(), parts[i].mid(eq + 1)});
    }
    p.value = line.mid(colon + 1);
    return p;
}

QByteArray param(const Property &p, const QByteArray &name) {
    for (const auto &[n, v] : p.params) {
        if (n == name)
            return v;
    }
    return {};
}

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
    if (encoding == "QUOTED-PRINTABLE" || hasType(p, "QUOTED-PRINTABLE"))
        raw = quotedPrintable(raw);
    for (const auto &[n, v] : p.params) {
        if (n.isEmpty() && v == "QUOTED-PRINTABLE")
            raw = quotedPrintable(p.value);
    }
    QByteArray charset = param(p, "CHARSET");
    charset.replace('"', "");
    QString text;
    QStringDecoder decoder(charset.isEmpty() ? fileEncoding : charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(fileEncoding);
    text = decoder.isValid() ? decoder.decode(raw) : QString::fromLatin1(raw);
    if (!escapes)
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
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
    const QString family = parts.value(0);
    const QString given = parts.value(1);
    const QString middle = parts.value(2);
    // Chinese, Japanese and Korean names put the family name first, without a blank.
    const auto cjk = [](const QString &s) {
        return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
    };
    if (cjk(family) || cjk(given))
        return family + given + middle;
    QStringList words;
    for (const QString &w : {parts.value(3), given, middle, family, parts.value(4)}) {
        if (!w.isEmpty())
            words.append(w);
    }
    return words.join(u' ');
}

// A date of month and day only, in the year that stands for "no year".
Birthday yearless(int month, int day) {
    const QDate d(yearlessBirthdayYear, month, day);
    return d.isValid() ? Birthday{d, false} : Birthday{{}, true};
}

Birthday kept(const QDate &d) {
    if (!d.isValid() || d < contacts::firstBirthday || d > contacts::lastBirthday)
        return {{}, true};
    return {d, false};
}

// A year as written: four digits as they are, two in the window 1930 to 2029.
int fullYear(const QString &digits) {
    const int y = digits.toInt();
    if (digits.size() == 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

bool allDigits(const QString &s) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

Birthday birthdayOfText(const QString &text, DayOrder order) {
    QString t = trimmed(text);
    if (t.isEmpty())
        return {};
    // "1980-03-22T00:00:00Z", "1980/5/17 00:00:00": the day is enough.
    for (const QChar cut : {u'T', u' '}) {
        const qsizetype at = t.indexOf(cut);
        if (at > 0)
            t.truncate(at);
    }
    if (t.startsWith(u"--"_s)) {
        // Month and day without a year: "--0322" or "--03-22".
        QString md = t.mid(2);
        md.remove(u'-');
        if (md.size() != 4 || !allDigits(md))
            return {{}, true};
        return yearless(md.left(2).toInt(), md.mid(2).toInt());
    }
    if (t.size() == 8 && allDigits(t))
        return kept(QDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6).toInt()));
    t.replace(u'年', u'/');
    t.replace(u'月', u'/');
    if (t.endsWith(u'日'))
        t.chop(1);
    QStringList parts;
    QString part;
    for (const QChar c : std::as_const(t)) {
        if (c == u'/' || c == u'-' || c == u'.') {
            parts.append(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.append(part);
    if (!std::all_of(parts.cbegin(), parts.cend(), allDigits) || parts.size() < 2 ||
        parts.size() > 3)
        return {{}, true};
    // Outlook writes "0/0/00" for a contact without a birthday.
    if (std::all_of(parts.cbegin(), parts.cend(), [](const QString &p) { return p.toInt() == 0; }))
        return {};
    if (parts.size() == 2) // month and day
        return yearless(parts[0].toInt(), parts[1].toInt());
    if (parts[0].size() == 4)
        return kept(QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()));
    if (order != DayOrder::MonthFirst || parts[0].size() > 2 || parts[1].size() > 2 ||
        (parts[2].size() != 2 && parts[2].size() != 4))
        return {{}, true};
    return kept(QDate(fullYear(parts[2]), parts[0].toInt(), parts[1].toInt()));
}

namespace {

// The parts of a structured or list value (3.0, 4.0 escapes), split at the unescaped separator
// and unescaped.
QStringList valueParts(const QString &value, QChar separator) {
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

QString telValue(QString value) {
    value = trimmed(value);
    if (value.startsWith(u"tel:"_s, Qt::CaseInsensitive))
        value = value.mid(4); // 4.0 writes numbers as tel: URIs
    return value;
}

} // namespace

QList<Contact> parseVCard(const QByteArray &bytes, const QString &edition) {
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const char *fileEncoding =
        QByteArrayView(data).isValidUtf8() ? "UTF-8" : codepage::nameFor(edition);

    QList<Contact> contacts;
    bool inCard = false;
    int depth = 0;
    QString version;
    QString fn;
    QString n;
    QString mobile;
    Birthday birthday;
    Contact more; // the other fields
    bool group = false;
    for (const QByteArray &line : logicalLines(data)) {
        const std::optional<Property> p = parseProperty(line);
        if (!p)
            continue;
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
            birthday = {};
            more = {};
            group = false;
            continue;
        }
        if (!inCard)
            continue;
        if (p->name == "END" && value == "VCARD") {
            if (depth > 0) {
                --depth;
                continue;
            }
            inCard = false;
            if (!group) {
                const QString name = fn.isEmpty() ? nameFromN(n) : fn;
                if (!name.isEmpty() || !mobile.isEmpty()) {
                    more.fullName = name;
                    more.mobile = mobile;
                    more.birthday = birthday.date;
                    more.badBirthday = birthday.bad;
                    contacts.append(more);
                }
            }
            continue;
        }
        if (depth > 0)
            continue;
        const bool escapes = version != u"2.1";
        if (p->name == "VERSION") {
            version = trimmed(QString::fromLatin1(p->value));
        } else if (p->name == "FN") {
            fn = trimmed(valueText(*p, fileEncoding, escapes));
        } else if (p->name == "N") {
            n = valueText(*p, fileEncoding, false);
        } else if (p->name == "TEL" && mobile.isEmpty() &&
                   (hasType(*p, "CELL") || hasType(*p, "MOBILE"))) {
            mobile = telValue(valueText(*p, fileEncoding, escapes));
        } else if (p->name == "BDAY") {
            QString text = trimmed(valueText(*p, fileEncoding, escapes));
            // Apple Contacts writes a birthday without a year in the year it names.
            const QByteArray omitted = param(*p, "X-APPLE-OMIT-YEAR").trimmed();
            if (!omitted.isEmpty() && text.startsWith(QString::fromLatin1(omitted + '-')))
                text = u"--"_s + text.mid(omitted.size() + 1);
            birthday = birthdayOfText(text, DayOrder::MonthFirst);
        } else if (p->name == "ADR" && more.address.isEmpty()) {
            // Post office box, extended address, street, city, region, code, country: the
            // parts that are there, in that order.
            const QString value = valueText(*p, fileEncoding, false);
            QStringList kept;
            for (const QString &part : escapes ? valueParts(value, u';') : value.split(u';')) {
                if (!trimmed(part).isEmpty())
                    kept << trimmed(part);
            }
            more.address = kept.join(u' ');
        } else if (p->name == "EMAIL" && more.email.isEmpty()) {
            more.email = trimmed(valueText(*p, fileEncoding, escapes));
        } else if (p->name == "NOTE" && more.note.isEmpty()) {
            more.note = valueText(*p, fileEncoding, escapes);
        } else if (p->name == "CATEGORIES") {
            const QString value = valueText(*p, fileEncoding, false);
            for (const QString &category : valueParts(value, u',')) {
                if (!trimmed(category).isEmpty() && !more.groups.contains(trimmed(category)))
                    more.groups << trimmed(category);
            }
        } else if ((p->name == "KIND" || p->name == "X-ADDRESSBOOKSERVER-KIND") &&
                   value == "GROUP") {
            group = true;
        } else if (p->name == "MEMBER" || p->name == "X-ADDRESSBOOKSERVER-MEMBER") {
            group = true;
        }
    }
    return contacts;
}

namespace {

// The names mail programs, phone address books and webmails give a mobile number's column in
// their CSV exports (compared without regard to letter case), the main one first: a contact's
// number is taken from the first of these columns that the file has and that is not empty for
// the contact. The help page's contacts import section lists them.
const QStringList kMobileColumns{
    // English: Outlook, Thunderbird, Google, Roundcube, Yahoo, and others.
    u"mobile phone"_s, u"mobile number"_s, u"mobile"_s, u"cell phone"_s, u"cellular phone"_s,
    u"cell"_s, u"home mobile"_s, u"business mobile"_s, u"work mobile"_s, u"other mobile"_s,
    u"mobile phone 2"_s, u"mobile 2"_s, u"cell phone 2"_s,
    // Traditional Chinese: Outlook, Thunderbird and the webmails.
    u"行動電話"_s, u"手機"_s, u"手機號碼"_s, u"行動電話號碼"_s, u"住家行動電話"_s,
    u"公司行動電話"_s, u"行動電話 2"_s,
    // Simplified Chinese: Outlook, Thunderbird, Foxmail and the webmails (QQ, 163).
    u"移动电话"_s, u"手机"_s, u"手机号码"_s, u"手机号"_s, u"移动电话号码"_s, u"住宅移动电话"_s,
    u"单位移动电话"_s, u"移动电话 2"_s};

// A phone's type or label in Google's "Phone N - Type" / "Phone N - Label" columns that says a
// mobile ("Mobile", "* Mobile", "Cell", or the Chinese words).
bool isMobileLabel(const QString &label) {
    const QString l = label.toLower();
    for (const QString &word :
         {u"mobile"_s, u"cell"_s, u"行動"_s, u"手機"_s, u"手机"_s, u"移动"_s}) {
        if (l.contains(word))
            return true;
    }
    return false;
}

// Where a mail program's CSV keeps the parts of a contact; -1 for a column it lacks.
struct ContactColumns {
    int full = -1;
    int first = -1;
    int middle = -1;
    int last = -1;
    QList<int> mobiles; // in the order of kMobileColumns
    int address = -1;
    int email = -1;
    int notes = -1;
    int categories = -1;
    QList<QPair<int, int>> typedPhones; // "Phone N - Type" beside "Phone N - Value"
    int birthday = -1;
    DayOrder birthdayOrder = DayOrder::MonthFirst;
    int birthYear = -1; // Thunderbird: the birthday in three columns
    int birthMonth = -1;
    int birthDay = -1;

    bool any() const {
        return full >= 0 || first >= 0 || last >= 0 || !mobiles.isEmpty() || !typedPhones.isEmpty();
    }
};

ContactColumns columnsOf(const QStringList &headerCells) {
    QStringList header;
    for (const QString &h : headerCells) {
        QString name = trimmed(h).toLower();
        if (name.startsWith(QChar(0xFEFF)))
            name.remove(0, 1); // a byte-order mark that was not taken as one
        header.append(name);
    }
    const auto column = [&header](const QStringList &names) {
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
    for (const QString &name : kMobileColumns) {
        const qsizetype i = header.indexOf(name);
        if (i >= 0)
            c.mobiles.append(int(i));
    }
    c.address = column({u"home address"_s, u"address"_s, u"home street"_s,
                        u"address 1 - formatted"_s, u"地址"_s, u"住家地址"_s, u"家庭地址"_s});
    c.email = column({u"e-mail address"_s, u"email address"_s, u"e-mail"_s, u"email"_s,
                      u"e-mail 1 - value"_s, u"電子郵件"_s, u"电子邮件"_s});
    c.notes = column({u"notes"_s, u"note"_s, u"備註"_s, u"备注"_s});
    c.categories = column({u"categories"_s, u"group membership"_s, u"群組"_s, u"群组"_s});
    // Google's export: "Phone 1 - Type" (newer: "Phone 1 - Label") = "Mobile" beside
    // "Phone 1 - Value".
    for (int i = 0; i < header.size(); ++i) {
        for (const QString &kind : {u" - type"_s, u" - label"_s}) {
            if (header[i].startsWith(u"phone "_s) && header[i].endsWith(kind)) {
                const QString valueName = header[i].chopped(kind.size()) + u" - value"_s;
                const int value = int(header.indexOf(valueName));
                if (value >= 0)
                    c.typedPhones.append({i, value});
            }
        }
    }
    // A date column of an English export writes the month first; a Chinese one the year first.
    c.birthday = column({u"birthday"_s, u"date of birth"_s, u"birth date"_s});
    if (c.birthday < 0) {
        c.birthday = column({u"生日"_s, u"出生日期"_s});
        c.birthdayOrder = DayOrder::YearFirstOnly;
    }
    c.birthYear = column({u"birth year"_s});
    c.birthMonth = column({u"birth month"_s});
    c.birthDay = column({u"birth day"_s});
    return c;
}

// Thunderbird's birthday: year (may be empty), month and day in columns of their own.
Birthday birthdayOfParts(const QString &year, const QString &month, const QString &day) {
    if (year.isEmpty() && month.isEmpty() && day.isEmpty())
        return {};
    if (month.isEmpty() || day.isEmpty())
        return {{}, true};
    return birthdayOfText(year.isEmpty() ? u"--%1-%2"_s.arg(month.rightJustified(2, u'0'),
                                                            day.rightJustified(2, u'0'))
                                         : u"%1-%2-%3"_s.arg(year, month, day),
                          DayOrder::YearFirstOnly);
}

std::optional<Contact> contactOf(const ContactColumns &c, const QStringList &row) {
    const auto cell = [&row](int i) { return i < 0 ? QString() : trimmed(row.value(i)); };
    QString name = cell(c.full);
    if (name.isEmpty()) {
        const QString f = cell(c.first);
        const QString m = cell(c.middle);
        const QString l = cell(c.last);
        const auto cjk = [](const QString &s) {
            return std::any_of(s.begin(), s.end(), [](QChar ch) { return ch.unicode() >= 0x2E80; });
        };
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
    QString number;
    for (const int column : c.mobiles) {
        number = cell(column);
        if (!number.isEmpty())
            break;
    }
    for (const auto &[typeColumn, valueColumn] : c.typedPhones) {
        if (!number.isEmpty())
            break;
        if (isMobileLabel(cell(typeColumn)))
            number = cell(valueColumn).section(u" ::: "_s, 0, 0);
    }
    if (name.isEmpty() && number.isEmpty())
        return std::nullopt;
    Birthday birthday = birthdayOfText(cell(c.birthday), c.birthdayOrder);
    if (birthday.date.isNull() && !birthday.bad)
        birthday = birthdayOfParts(cell(c.birthYear), cell(c.birthMonth), cell(c.birthDay));
    Contact contact{name, number, birthday.date, birthday.bad};
    contact.address = cell(c.address);
    contact.email = cell(c.email);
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

bool isContactsName(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"vcf" || suffix == u"vcard" || suffix == u"csv";
}

std::optional<QList<Contact>> readContactsFile(const QString &path, const QString &edition,
                                               ImportError *error) {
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
        if (!ok)
            return std::nullopt;
        if (notContacts || !columns)
            return fail(ImportError::NotWorkbook);
        return contacts;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ImportError::Missing);
    if (file.size() > maxContactsFile)
        return fail(ImportError::TooLarge);
    const QByteArray bytes = file.read(maxContactsFile + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(ImportError::Unreadable);
    if (bytes.size() > maxContactsFile)
        return fail(ImportError::TooLarge);
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    QByteArray data = bytes;
    if (utf16) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        data = QString(decoder.decode(bytes)).toUtf8();
    }
    if (!data.contains("BEGIN:VCARD") && !data.toUpper().contains("BEGIN:VCARD"))
        return fail(data.contains('\0') ? ImportError::NotText : ImportError::NotWorkbook);
    return parseVCard(data, edition);
}

void sortByName(QList<Contact> &contacts) {
    std::stable_sort(contacts.begin(), contacts.end(), [](const Contact &a, const Contact &b) {
        return a.fullName.compare(b.fullName, Qt::CaseInsensitive) < 0;
    });
}

std::optional<Recipient> recipientOfContact(const Contact &contact) {
    const QString number = blanksTrimmed(contact.mobile);
    if (!hasNonZeroValue(number))
        return std::nullopt;
    return Recipient{withLeadingZero(number), blanksTrimmed(contact.fullName)};
}

} // namespace import
