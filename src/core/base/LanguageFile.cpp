#include "LanguageFile.h"

#include "CodePage.h"
#include "SharedValues.h"
#include "Text.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace language {
namespace {

constexpr qsizetype bufferBytes = 200; // the receive buffer, one byte kept for the NUL

// Which version of a file was read: a changed file differs in one of these. Read with one stat
// call, without the time zone lookups of a QFileInfo date (every caption read asks).
struct FileVersion {
    qint64 seconds = -1;
    qint64 nanoseconds = -1;
    qint64 size = -1;
    quint64 inode = 0;
    bool operator==(const FileVersion &) const = default;
};

FileVersion versionOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec), qint64(info.st_size),
            quint64(info.st_ino)};
}

struct ParsedFile {
    FileVersion version;
    QHash<QString, QByteArray> values; // "section\nkey" in lower case -> raw value bytes
};

QHash<QString, ParsedFile> &cache() {
    static QHash<QString, ParsedFile> files;
    return files;
}

void warn(const QString &message) {
    std::fprintf(stderr, "voka: %s\n", qPrintable(message));
}

QByteArray stripBlanks(const QByteArray &b) {
    qsizetype begin = 0;
    qsizetype end = b.size();
    while (begin < end && (b[begin] == ' ' || b[begin] == '\t'))
        ++begin;
    while (end > begin && (b[end - 1] == ' ' || b[end - 1] == '\t' || b[end - 1] == '\r'))
        --end;
    return b.mid(begin, end - begin);
}

// Whether the bytes read as text of the code page. The code-page converters report only broken
// sequences as errors; codes the code page leaves undefined come back as C1 controls or
// private-use characters, which no language text holds, so those count as foreign too.
bool readsAs(const QByteArray &contents, const char *codePage) {
    QStringDecoder decoder(codePage, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(contents);
    if (decoder.hasError())
        return false;
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x80 && u <= 0x9F) || (u >= 0xE000 && u <= 0xF8FF) || u == 0xFFFD;
    });
}

ParsedFile parse(const QString &path, const QString &edition) {
    ParsedFile parsed;
    parsed.version = versionOf(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("language file %1 cannot be read; captions stay empty").arg(path));
        return parsed;
    }
    const QByteArray contents = file.readAll();
    if (!readsAs(contents, codepage::nameFor(edition))) {
        warn(QStringLiteral("language file %1 is not in the %2 code page; captions stay empty")
                 .arg(path, QLatin1StringView(codepage::nameFor(edition))));
        return parsed;
    }
    QByteArray section;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QByteArray line = stripBlanks(rawLine);
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            section = (close > 0 ? line.mid(1, close - 1) : line.mid(1)).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = stripBlanks(line.left(eq)).toLower();
        const QString id = QString::fromLatin1(section) + u'\n' + QString::fromLatin1(key);
        if (!parsed.values.contains(id)) // the first occurrence wins
            parsed.values.insert(id, stripBlanks(line.mid(eq + 1)));
    }
    return parsed;
}

// The first bytes of value that fit the buffer, never half of a double-byte character.
QByteArray fitBuffer(const QByteArray &value) {
    if (value.size() < bufferBytes)
        return value;
    qsizetype cut = 0;
    while (cut < value.size()) {
        const qsizetype step = uchar(value[cut]) >= 0x81 && cut + 1 < value.size() ? 2 : 1;
        if (cut + step > bufferBytes - 1)
            break;
        cut += step;
    }
    return value.left(cut);
}

} // namespace

namespace {

// The file at path as it is now: parsed again only when its version changed.
const ParsedFile &current(const QString &path, const QString &edition) {
    auto it = cache().find(path);
    if (it == cache().end() || it->version != versionOf(path))
        it = cache().insert(path, parse(path, edition));
    return *it;
}

QString valueOf(const ParsedFile &file, const QString &section, const QString &key,
                const QString &edition) {
    const QString id =
        QString::fromLatin1(section.toLatin1().toLower() + '\n' + key.toLatin1().toLower());
    QByteArray value = file.values.value(id);
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return codepage::decode(fitBuffer(value), edition);
}

} // namespace

QString readString(const QString &section, const QString &key, const QString &path,
                   const QString &edition) {
    return valueOf(current(path, edition), section, key, edition);
}

QStringList uvag(const QString &section, int lastKey) {
    SharedValues &g = shared();
    // One look at the file's version for the whole table, not one for each key.
    const ParsedFile file = current(g.gIniPath, g.gEdition);
    QStringList table(lastKey + 1);
    for (int key = 1; key <= lastKey; ++key) {
        g.gIniBuf = valueOf(file, section, QString::number(key), g.gEdition);
        QString t = text::trimBlanks(g.gIniBuf);
        if (!t.isEmpty() && t.endsWith(QChar(0)))
            t.chop(1);
        table[key] = t;
    }
    return table;
}

void clearCache() {
    cache().clear();
}

} // namespace language
