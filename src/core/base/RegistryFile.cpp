#include "RegistryFile.h"

#include <QStringDecoder>

#include <algorithm>
#include <cctype>

using namespace Qt::StringLiterals;

namespace {

const QByteArray header = "Windows Registry Editor Version 5.00";

// A line as text, or a null string when it is not valid UTF-8.
QString lineText(const QByteArray &line) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(line);
    if (decoder.hasError())
        return {};
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The section path of a "[...]" line, or a null string.
QString sectionOf(const QString &line) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return {};
    return t.mid(1, t.size() - 2);
}

// Reads a quoted .reg string starting at pos (on the opening quote). On success sets out and
// returns the position after the closing quote; returns -1 for an unterminated string.
qsizetype readQuoted(const QString &line, qsizetype pos, QString &out) {
    out.clear();
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\\' && i + 1 < line.size()) {
            out += line.at(++i);
        } else if (c == u'"') {
            return i + 1;
        } else {
            out += c;
        }
    }
    return -1;
}

QString quoted(const QString &s) {
    QString out = u"\""_s;
    for (const QChar c : s) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

// A text value as .reg data: a quoted string, or, when it holds line breaks or other control
// characters that the quoted form cannot carry, hex(1) with its UTF-16LE bytes and the final NUL.
QString dataOf(const QString &text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) { return c < u' '; });
    if (plain)
        return quoted(text);
    QString out = u"hex(1):"_s;
    auto addByte = [&out](uint b) {
        if (!out.endsWith(u':'))
            out += u',';
        out += QString::number(b, 16).rightJustified(2, u'0');
    };
    for (const QChar c : text) {
        addByte(c.unicode() & 0xFF);
        addByte(c.unicode() >> 8);
    }
    addByte(0);
    addByte(0);
    return out;
}

// Whether a line carries on the hex data of a value above it ("  41,00,42,00,\").
bool isContinuation(const QByteArray &line) {
    const QByteArray t = line.trimmed();
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](char c) {
        return std::isxdigit(uchar(c)) || c == ',' || c == ' ' || c == '\\';
    });
}

bool sameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "hex(1):41,00,42,00,00,00": a text value written as UTF-16LE bytes.
QString textOfHex1(const QString &data) {
    QByteArray bytes;
    const auto parts = QStringView(data).split(u',');
    for (QStringView part : parts) {
        const QStringView t = part.trimmed();
        if (t.isEmpty() || t == u"\\")
            continue;
        bool ok = false;
        const uint b = t.toUInt(&ok, 16);
        if (!ok || b > 255)
            break;
        bytes.append(char(b));
    }
    QString out;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        out += QChar(unit);
    }
    return out;
}

} // namespace

RegistryFile::RegistryFile(const QByteArray &contents) {
    if (contents.contains("\r\n"))
        m_lineEnd = "\r\n";
    else if (contents.contains('\n'))
        m_lineEnd = "\n";
    // Each line keeps its own line end, so a file with mixed ends is written back as it was.
    qsizetype start = 0;
    while (start < contents.size()) {
        const qsizetype newline = contents.indexOf('\n', start);
        qsizetype end = newline < 0 ? contents.size() : newline;
        if (newline >= 0 && end > start && contents.at(end - 1) == '\r')
            --end;
        m_lines.append(contents.mid(start, end - start));
        m_ends.append(newline < 0 ? QByteArray() : contents.mid(end, newline + 1 - end));
        start = newline < 0 ? contents.size() : newline + 1;
    }
}

void RegistryFile::insertLine(qsizetype at, const QByteArray &line) {
    m_lines.insert(at, line);
    m_ends.insert(at, m_lineEnd);
}

RegistryFile::Located RegistryFile::locate(const QString &keyPath, const QString &name) const {
    Located found;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString line = lineText(m_lines[i]);
        // A header whose name is not UTF-8 still starts a section, one that no key path names.
        const QString section = sectionOf(line.isNull() ? QString::fromUtf8(m_lines[i]) : line);
        if (!section.isNull()) {
            if (inSection)
                break; // the first section of that name is the one in use
            inSection = sameName(section, keyPath);
            if (inSection) {
                found.sectionLine = i;
                found.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!line.trimmed().isEmpty())
            found.sectionEnd = i + 1;
        if (found.valueLine >= 0 && found.valueEnd < 0) {
            // a long hex value goes on over lines of hex data after a line ending in a backslash
            if (!m_lines[i - 1].trimmed().endsWith('\\') || !isContinuation(m_lines[i]))
                found.valueEnd = i;
        }
        const QString t = line.trimmed();
        if (found.valueLine < 0 && t.startsWith(u'"')) {
            QString valueName;
            const qsizetype after = readQuoted(t, 0, valueName);
            if (after > 0 && after < t.size() && t.at(after) == u'=' && sameName(valueName, name))
                found.valueLine = i;
        } else if (found.valueLine < 0 && t.startsWith(u"@=") && name.isEmpty()) {
            found.valueLine = i;
        }
    }
    if (found.valueLine >= 0 && found.valueEnd < 0) {
        qsizetype end = found.valueLine + 1;
        while (end < m_lines.size() && m_lines[end - 1].trimmed().endsWith('\\') &&
               isContinuation(m_lines[end]))
            ++end;
        found.valueEnd = end;
    }
    return found;
}

RegistryFile::Value RegistryFile::value(const QString &keyPath, const QString &name) const {
    const Located at = locate(keyPath, name);
    if (at.valueLine < 0)
        return {};
    QString joined;
    for (qsizetype i = at.valueLine; i < at.valueEnd; ++i) {
        QString part = lineText(m_lines[i]).trimmed();
        if (part.endsWith(u'\\') && i + 1 < at.valueEnd)
            part.chop(1);
        joined += part;
    }
    qsizetype pos = 0;
    if (joined.startsWith(u'"')) {
        QString ignored;
        pos = readQuoted(joined, 0, ignored);
    } else {
        pos = 1; // "@"
    }
    if (pos < 0 || pos >= joined.size() || joined.at(pos) != u'=')
        return {};
    const QString data = joined.mid(pos + 1).trimmed();
    if (data.startsWith(u'"')) {
        QString text;
        if (readQuoted(data, 0, text) < 0)
            return {};
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        return {Type::Text, text};
    }
    if (data.startsWith(u"hex(1):", Qt::CaseInsensitive))
        return {Type::Text, textOfHex1(data.mid(7))};
    if (data == u"-")
        return {};
    return {Type::Other, {}};
}

void RegistryFile::setText(const QString &keyPath, const QString &name, const QString &text) {
    QString clean = text;
    const qsizetype nul = clean.indexOf(QChar(0));
    if (nul >= 0)
        clean.truncate(nul);
    const QByteArray line = (quoted(name) + u'=' + dataOf(clean)).toUtf8();

    const Located at = locate(keyPath, name);
    if (at.valueLine >= 0) {
        m_lines[at.valueLine] = line;
        m_lines.remove(at.valueLine + 1, at.valueEnd - at.valueLine - 1);
        m_ends.remove(at.valueLine + 1, at.valueEnd - at.valueLine - 1);
        return;
    }
    if (at.sectionLine >= 0) {
        insertLine(at.sectionEnd, line);
        return;
    }
    if (m_lines.isEmpty())
        insertLine(0, header);
    if (!m_lines.last().trimmed().isEmpty())
        insertLine(m_lines.size(), QByteArray());
    insertLine(m_lines.size(), (u'[' + keyPath + u']').toUtf8());
    insertLine(m_lines.size(), line);
}

QByteArray RegistryFile::contents() const {
    QByteArray out;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i];
        // a last line without an end gets one when lines follow it now
        out += m_ends[i].isEmpty() && i + 1 < m_lines.size() ? m_lineEnd : m_ends[i];
    }
    return out;
}
