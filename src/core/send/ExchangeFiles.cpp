#include "ExchangeFiles.h"

#include "CodePage.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "SharedValues.h"
#include "Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace exchange {
namespace {

QStringList linesOf(const QString &text) {
    QString t = text;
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
            ++i; // the closing quote
            while (i < n && t.at(i) != u',' && t.at(i) != u'\n' && t.at(i) != u'\r')
                ++i; // anything after the closing quote up to the separator is dropped
        } else {
            while (i < n && t.at(i) != u',' && t.at(i) != u'\n' && t.at(i) != u'\r')
                field += t.at(i++);
        }
        const bool lineEnd = i >= n || t.at(i) == u'\n' || t.at(i) == u'\r';
        if (i < n && t.at(i) == u'\r' && i + 1 < n && t.at(i + 1) == u'\n')
            ++i;
        ++i;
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
        UserData user{line.left(first), line.mid(first + 1, second - first - 1),
                      withLeadingZero(trimBlanks(line.mid(second + 1)))};
        if (!user.name.isEmpty() && !user.address.isEmpty() && !user.mobile.isEmpty())
            found = user;
    }
    return found;
}

namespace {

// One line of a batch file, when it is a message: five fields, a number and a text.
std::optional<FileRow> batchRow(const QString &raw, QChar separator) {
    const QString line = cleanLine(raw);
    if (!line.contains(separator))
        return std::nullopt;
    QStringList parts;
    qsizetype from = 0;
    for (int k = 0; k < 4; ++k) {
        const qsizetype at = line.indexOf(separator, from);
        if (at < 0)
            return std::nullopt; // fewer than five fields
        parts.append(line.mid(from, at - from));
        from = at + 1;
    }
    parts.append(line.mid(from));
    FileRow row{trimBlanks(parts[0]), withLeadingZero(trimBlanks(parts[1])),
                trimBlanks(parts[2]), trimBlanks(parts[3]),
                trimBlanks(parts[4]), {}};
    if (row.number.isEmpty() || row.message.isEmpty())
        return std::nullopt;
    return row;
}

} // namespace

std::vector<FileRow> parseBatch(const QString &text, QChar separator) {
    std::vector<FileRow> rows;
    for (const QString &raw : linesOf(text)) {
        if (auto row = batchRow(raw, separator))
            rows.push_back(std::move(*row));
    }
    return rows;
}

std::vector<FileRow> parseBatch(const QByteArray &bytes, const QString &edition, QChar separator) {
    const BatchFile file(bytes, edition, separator);
    std::vector<FileRow> rows;
    rows.reserve(file.size());
    for (std::size_t i = 0; i < file.size(); ++i)
        rows.push_back(file.row(i));
    return rows;
}

namespace {

// Line i's text as the batch reader sees it: decoded, NUL characters dropped.
QString lineText(QByteArrayView line, const QString &edition) {
    QString text = codepage::decode(QByteArray::fromRawData(line.data(), line.size()), edition);
    text.remove(QChar(0));
    return text;
}

} // namespace

static_assert(maxFileBytes < (qint64(1) << 32), "a row's place in a batch file fits 32 bits");

BatchFile::BatchFile(const QByteArray &bytes, const QString &edition, QChar separator)
    : m_bytes(bytes)
    , m_edition(edition)
    , m_separator(separator) {
    // Line ends are single bytes that no double-byte character of Big5 or GBK contains, so the
    // bytes split into lines before they are decoded. Each line is decoded once here to see
    // whether it is a message, and again only when its row is asked for.
    const char *data = m_bytes.constData();
    // Bytes past what 32 bits can place are never reached: a taken file is far smaller.
    const qsizetype size =
        std::min<qsizetype>(m_bytes.size(), qsizetype(std::numeric_limits<quint32>::max()));
    const QByteArrayView all(data, size);
    // Room for every line at once, so the list does not grow by copies to twice its size.
    const qsizetype lineEnds = all.count('\n');
    m_rows.reserve(std::size_t(lineEnds > 0 ? lineEnds + 1 : all.count('\r') + 1));
    qsizetype from = 0;
    while (from < size) {
        qsizetype end = from;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        const Line line{quint32(from), quint32(end - from)};
        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            ++end;
        from = end + 1;
        if (batchRow(lineText(all.sliced(line.start, line.length), m_edition), m_separator))
            m_rows.push_back(line);
    }
    m_rows.shrink_to_fit();
}

QByteArrayView BatchFile::line(std::size_t i) const {
    const Line &l = m_rows.at(i);
    return QByteArrayView(m_bytes).sliced(l.start, l.length);
}

QByteArrayView BatchFile::from(std::size_t i) const {
    return QByteArrayView(m_bytes).sliced(m_rows.at(i).start);
}

FileRow BatchFile::row(std::size_t i) const {
    const QByteArrayView bytes = line(i);
    // Every row kept was a message when the file was read: the same line gives the same row.
    FileRow row = batchRow(lineText(bytes, m_edition), m_separator).value_or(FileRow{});
    row.raw = bytes.toByteArray();
    return row;
}

QString formatBatch(const std::vector<FileRow> &rows) {
    QString out;
    for (const FileRow &r : rows)
        out +=
            r.name + u' ' + r.number + u' ' + r.date + u' ' + r.time + u' ' + r.message + u"\r\n"_s;
    return out;
}

Read readFile(const QString &path, qint64 maxSize) {
    Read read;
    const QFileInfo info(path);
    if (!info.exists()) {
        read.error = TakeError::Missing;
        return read;
    }
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        read.error = TakeError::Unreadable;
        read.detail = info.isDir() ? path : file.errorString();
        return read;
    }
    if (!file.isSequential() && file.size() > maxSize) {
        read.error = TakeError::TooLarge;
        return read;
    }
    // The size of the opened file may still change: read to the limit and one byte past it.
    if (!file.isSequential())
        read.bytes.reserve(qsizetype(std::min(file.size(), maxSize)));
    constexpr qint64 kChunk = 1024 * 1024;
    for (;;) {
        const qint64 room = maxSize + 1 - read.bytes.size();
        const QByteArray chunk = file.read(std::min(kChunk, room));
        if (file.error() != QFileDevice::NoError) {
            read.error = TakeError::Unreadable;
            read.detail = file.errorString();
            read.bytes.clear();
            return read;
        }
        if (chunk.isEmpty())
            break;
        read.bytes += chunk;
        if (read.bytes.size() > maxSize) {
            read.error = TakeError::TooLarge;
            read.bytes.clear();
            return read;
        }
    }
    return read;
}

Taken take(const QString &path) {
    Taken taken;
    const QFileInfo info(path);
    if (!info.exists()) {
        taken.error = TakeError::Missing;
        return taken;
    }
    if (info.size() > maxFileBytes) {
        taken.error = TakeError::TooLarge;
        return taken;
    }
    QFile original(path);
    if (!info.isFile() || !original.open(QIODevice::ReadOnly)) {
        taken.error = TakeError::Unreadable;
        taken.detail = original.errorString();
        return taken;
    }
    original.close();

    // Moved first, read after: what is read has left the folder, whatever happens next.
    const QString privateDir = vokaHome() + u"/exchange-taken"_s;
    const QString moved =
        privateDir + u'/' + QUuid::createUuid().toString(QUuid::Id128) + u'-' + info.fileName();
    if (!QDir().mkpath(privateDir)) {
        taken.error = TakeError::CouldNotTake;
        taken.detail = privateDir;
        return taken;
    }
    QFile::setPermissions(privateDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!original.rename(moved)) {
        taken.error = TakeError::CouldNotTake;
        taken.detail = original.errorString();
        return taken;
    }
    // The copy holds other people's numbers and messages: for its owner's eyes only, whatever
    // mode the other program gave it.
    QFile::setPermissions(moved, QFile::ReadOwner | QFile::WriteOwner);
    Read read = readFile(moved, maxFileBytes);
    if (read.error == TakeError::TooLarge) {
        // It grew after it was looked at: back where it was, as a file too large from the start.
        taken.error = TakeError::TooLarge;
        if (QFileInfo::exists(path) || !QFile::rename(moved, path))
            taken.detail = moved;
        return taken;
    }
    if (!read.ok()) {
        taken.error = TakeError::Unreadable;
        taken.detail = read.detail + u" ("_s + moved + u')';
        return taken;
    }
    taken.bytes = std::move(read.bytes);
    taken.copy = moved;
    return taken;
}

void release(const Taken &taken) {
    if (!taken.copy.isEmpty())
        QFile::remove(taken.copy);
}

std::optional<QString> takeFile(const QString &path, const QString &edition) {
    const Taken taken = take(path);
    if (!taken.ok())
        return std::nullopt;
    release(taken);
    return codepage::decode(taken.bytes, edition);
}

bool appendLines(const QString &path, const QList<QByteArray> &lines, QString *error) {
    static const QByteArray lineEnd = "\r\n";
    QList<QByteArrayView> pieces;
    pieces.reserve(lines.size() * 2);
    for (const QByteArray &line : lines)
        pieces << line << lineEnd;
    return appendBytes(path, pieces, error);
}

bool appendBytes(const QString &path, const QList<QByteArrayView> &pieces, QString *error) {
    // Unbuffered, so a short write (a full disk, a size limit) shows in what write() returns:
    // a buffered save file can report success with only part of the bytes on disk.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = out.errorString();
        return false;
    }
    qint64 expected = 0;
    qint64 written = 0;
    auto write = [&](QByteArrayView bytes) {
        expected += bytes.size();
        const qint64 n = out.write(bytes.data(), bytes.size());
        written += std::max<qint64>(0, n);
        return n == bytes.size();
    };
    auto shortWrite = [&] {
        *error = u"only %1 of %2 bytes could be written"_s.arg(written).arg(expected);
        out.cancelWriting();
        return false;
    };
    QFile old(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            *error = old.errorString();
            out.cancelWriting();
            return false;
        }
        // A block at a time: a file of kept rows may be as large as a batch.
        QByteArray block(1 << 20, Qt::Uninitialized);
        char last = '\n';
        for (;;) {
            const qint64 n = old.read(block.data(), block.size());
            if (n < 0 || old.error() != QFileDevice::NoError) {
                *error = old.errorString();
                out.cancelWriting();
                return false;
            }
            if (n == 0)
                break;
            last = block.at(n - 1);
            if (!write(QByteArrayView(block.constData(), n)))
                return shortWrite();
        }
        if (last != '\n' && !write("\r\n"))
            return shortWrite();
    }
    for (const QByteArrayView piece : pieces) {
        if (!piece.isEmpty() && !write(piece))
            return shortWrite();
    }
    if (out.size() != expected)
        return shortWrite();
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

QString pathOf(const QString &suffix) {
    return shared().gExchangeDir + ProgramFacts::current().name + suffix;
}

} // namespace exchange
