/*
 * Turns the texts another program leaves in the exchange folder into recipients, a message, the
 * user's data or batch rows, and writes batch rows back in the blank-separated form. takeFile
 * reads a file, deletes it and decodes it with the edition's code page; the parse functions then
 * work on that text. The recipient and message readers share commaFields, while the user and batch
 * readers go line by line through linesOf and cleanLine. Every number read passes through
 * withLeadingZero.
 */
#include "ExchangeFiles.h"

#include "CodePage.h"
#include "ProgramFacts.h"
#include "SharedValues.h"
#include "Text.h"

#include <QFile>

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace exchange {
namespace {

QStringList linesOf(const QString &text) {
    QString t = text;
    // "\r\n" is replaced before a lone "\r", or each Windows line end would become two and leave
    // an empty line between them.
    t.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    t.remove(QChar(0));
    return t.split(u'\n');
}

// A whole-line record: double quotes removed, trimmed.
QString cleanLine(const QString &line) {
    QString l = line;
    l.remove(u'"');
    return trimBlanks(l);
}

} // namespace

QString withLeadingZero(const QString &number) {
    // For example "912345678" becomes "0912345678"; an empty string is returned unchanged.
    if (!number.isEmpty() && number.at(0) == u'9' && text::leadingNumber(number) != 0)
        return u'0' + number;
    return number;
}

QStringList commaFields(const QString &text) {
    QStringList fields;
    QString t = text;
    t.remove(QChar(0));
    const qsizetype n = t.size();
    qsizetype i = 0;
    // Each pass takes one field and leaves i just past its separator.
    while (i < n) {
        while (i < n && (t.at(i) == u' ' || t.at(i) == u'\t'))
            ++i;
        if (i >= n)
            break;
        QString field;
        const bool quotedField = t.at(i) == u'"';
        if (quotedField) {
            ++i;
            while (i < n && t.at(i) != u'"')
                field += t.at(i++);
            // With no closing quote the field runs to the end of the text and i passes n, which
            // ends the loop.
            ++i; // the closing quote
            while (i < n && t.at(i) != u',' && t.at(i) != u'\n' && t.at(i) != u'\r')
                ++i; // anything after the closing quote up to the separator is dropped
        } else {
            while (i < n && t.at(i) != u',' && t.at(i) != u'\n' && t.at(i) != u'\r')
                field += t.at(i++);
        }
        const bool lineEnd = i >= n || t.at(i) == u'\n' || t.at(i) == u'\r';
        // A "\r\n" pair counts as one separator, so it yields no extra empty field.
        if (i < n && t.at(i) == u'\r' && i + 1 < n && t.at(i + 1) == u'\n')
            ++i;
        ++i;
        // Only an empty unquoted field at a line end is dropped: "a, ,b" still gives "a", "" and
        // "b", and a quoted "" is kept.
        if (lineEnd && !quotedField && trimBlanks(field).isEmpty())
            continue; // an empty line holds no field
        fields.append(trimBlanks(field));
    }
    return fields;
}

QList<QPair<QString, QString>> parseRecipients(const QString &text) {
    QList<QPair<QString, QString>> out;
    for (const QString &field : commaFields(text)) {
        const QString f = trimBlanks(field);
        if (f.isEmpty())
            continue;
        // Only the first blank splits, so "Ann 912345678" gives ("Ann", "0912345678").
        const qsizetype blank = f.indexOf(u' ');
        if (blank < 0) {
            out.append({QString(), withLeadingZero(f)});
            continue;
        }
        out.append({trimBlanks(f.left(blank)), withLeadingZero(trimBlanks(f.mid(blank + 1)))});
    }
    return out;
}

std::optional<QString> parseMessage(const QString &text) {
    const QStringList fields = commaFields(text);
    // An empty first field, such as from a text starting with a comma, means no message.
    if (fields.isEmpty() || fields.first().isEmpty())
        return std::nullopt;
    return fields.first();
}

std::optional<UserData> parseUser(const QString &text) {
    std::optional<UserData> found;
    for (const QString &raw : linesOf(text)) {
        const QString line = cleanLine(raw);
        const qsizetype first = line.indexOf(u' ');
        if (first < 0)
            continue;
        const qsizetype second = line.indexOf(u' ', first + 1);
        if (second < 0)
            continue;
        // The first word is the name, the second the address, and the rest the mobile; for example
        // "Ann Main 912" gives Ann, Main and 0912. A later complete line replaces an earlier one.
        UserData user{line.left(first), line.mid(first + 1, second - first - 1),
                      withLeadingZero(trimBlanks(line.mid(second + 1)))};
        if (!user.name.isEmpty() && !user.address.isEmpty() && !user.mobile.isEmpty())
            found = user;
    }
    return found;
}

std::vector<FileRow> parseBatch(const QString &text, QChar separator) {
    std::vector<FileRow> rows;
    for (const QString &raw : linesOf(text)) {
        const QString line = cleanLine(raw);
        if (!line.contains(separator))
            continue;
        QStringList parts;
        qsizetype from = 0;
        // Four separators cut four fields, and the fifth keeps any further separators: "Ann 912
        // 1.2 10:00 hi there" gives the message "hi there".
        for (int k = 0; k < 4; ++k) {
            const qsizetype at = line.indexOf(separator, from);
            if (at < 0) {
                from = -1;
                break;
            }
            parts.append(line.mid(from, at - from));
            from = at + 1;
        }
        if (from < 0)
            continue; // fewer than five fields
        parts.append(line.mid(from));
        FileRow row{trimBlanks(parts[0]), withLeadingZero(trimBlanks(parts[1])),
                    trimBlanks(parts[2]), trimBlanks(parts[3]), trimBlanks(parts[4])};
        if (row.number.isEmpty() || row.message.isEmpty())
            continue;
        rows.push_back(std::move(row));
    }
    return rows;
}

QString formatBatch(const std::vector<FileRow> &rows) {
    QString out;
    for (const FileRow &r : rows)
        out +=
            r.name + u' ' + r.number + u' ' + r.date + u' ' + r.time + u' ' + r.message + u"\r\n"_s;
    return out;
}

std::optional<QString> takeFile(const QString &path, const QString &edition) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    // A file that is too large is left in place, since it returns before the delete.
    if (file.size() > 64 * 1024 * 1024)
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    file.remove();
    return codepage::decode(bytes, edition);
}

QString pathOf(const QString &suffix) {
    // The parts are joined with no separator between them, so the folder value must already end in
    // one.
    return shared().gExchangeDir + ProgramFacts::current().name + suffix;
}

} // namespace exchange
