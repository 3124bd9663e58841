/*
 * Turns a UTF-8 INI source into code-page bytes with CRLF line ends, one line at a time. convert
 * decodes each line, skips blank lines and ';' or '#' comments, writes section headers and
 * key=value pairs, and expands @NAME@ placeholders from the table that define fills, so define
 * must be called before convert. Each section name, key and expanded value goes through
 * checkValue, which round-trips every character through the code page and then caps the encoded
 * size. Problems are gathered as "file:line: ..." texts, and the bytes are kept only when none
 * were found.
 */
#include "LanguageFileConverter.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Stateless converters keep no partial input between calls, so each encode or decode call stands
// on its own.
constexpr auto kStateless = QStringConverter::Flag::Stateless;

// Names a character for error texts by its code point in upper-case hex padded to four digits. For
// example, 'é' gives "'é' (U+00E9)", while a tab gives only "U+0009".
QString describe(const QString &character) {
    const char32_t code = character.size() == 2
                              ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                              : character.at(0).unicode();
    const QString hex = QString::number(code, 16).toUpper().rightJustified(4, u'0');
    // A control character would garble the message itself: name it by its code only.
    if (code < 0x20 || code == 0x7F)
        return u"U+" + hex;
    return u'\'' + character + u"' (U+" + hex + u')';
}

// The characters of a text one by one, a surrogate pair kept together.
QStringList characters(const QString &text) {
    QStringList result;
    // A high surrogate with no low surrogate after it is taken alone as a one-unit entry.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        result << text.mid(i, n);
        i += n;
    }
    return result;
}

} // namespace

LanguageFileConverter::LanguageFileConverter(QByteArray codecName, int maxValueBytes)
    : m_codecName(std::move(codecName))
    , m_maxValueBytes(maxValueBytes) {}

// Both directions must exist, because checkValue decodes what it has just encoded.
bool LanguageFileConverter::isValid() const {
    return QStringEncoder(m_codecName.constData()).isValid() &&
           QStringDecoder(m_codecName.constData()).isValid();
}

// A later define of the same name replaces the earlier text.
void LanguageFileConverter::define(const QString &name, const QString &value) {
    m_defines.insert(name, value);
}

// Every character of the text that the code page cannot hold, or that comes back as another
// character (a best-fit mapping would silently change the caption), and every control
// character, which the reader would cut the value at or show as a box.
QString LanguageFileConverter::checkValue(const QString &value, const QString &where) const {
    QStringList bad;
    for (const QString &ch : characters(value)) {
        const char16_t first = ch.at(0).unicode();
        // Only single-unit characters can be control characters; the continue keeps such a
        // character from also being reported as unmappable.
        if (ch.size() == 1 && (first < 0x20 || first == 0x7F)) {
            bad << u"the control character " + describe(ch);
            continue;
        }
        // A fresh encoder and decoder for each character keep an error flag raised by one
        // character from being counted against the next.
        QStringEncoder encoder(m_codecName.constData(), kStateless);
        const QByteArray bytes = encoder.encode(ch);
        QStringDecoder decoder(m_codecName.constData(), kStateless);
        const QString back = decoder.decode(bytes);
        // Comparing the decoded text with the original catches a character that encodes without
        // error but comes back as a different one.
        if (encoder.hasError() || decoder.hasError() || back != ch) {
            const QString text = u"the character " + describe(ch) + u" has no code in " +
                                 QString::fromLatin1(m_codecName);
            // An unmappable character that appears several times is reported only once.
            if (!bad.contains(text))
                bad << text;
        }
    }
    if (!bad.isEmpty())
        return where + u": " + bad.join(u"; ");

    // The byte count is taken only after every character maps, so it measures a faithful encoding.
    // For example, 200 bytes against a limit of 190 is an error.
    QStringEncoder encoder(m_codecName.constData(), kStateless);
    const QByteArray bytes = encoder.encode(value);
    if (bytes.size() > m_maxValueBytes) {
        return where + u": the text takes " + QString::number(bytes.size()) + u" bytes in " +
               QString::fromLatin1(m_codecName) + u", at most " + QString::number(m_maxValueBytes) +
               u" are allowed";
    }
    return {};
}

LanguageFileResult LanguageFileConverter::convert(const QByteArray &utf8,
                                                  const QString &fileName) const {
    LanguageFileResult result;
    if (!isValid()) {
        result.errors << fileName + u": the code page " + QString::fromLatin1(m_codecName) +
                             u" is not known on this system";
        return result;
    }

    QByteArray source = utf8;
    // Without this step, the BOM would be decoded into the first line's text.
    if (source.startsWith("\xEF\xBB\xBF"))
        source.remove(0, 3);

    static const QRegularExpression placeholder(QStringLiteral("@([A-Za-z0-9_]+)@"));
    QStringEncoder encoder(m_codecName.constData(), kStateless);
    QByteArray out;
    QString section;
    QSet<QString> sections;
    QSet<QString> keys;

    // Splitting on \n and chopping a trailing \r accepts both LF and CRLF sources. A final newline
    // leaves an empty last piece, which is skipped as blank.
    const QList<QByteArray> lines = source.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString at = fileName + u':' + QString::number(i + 1);
        QByteArray raw = lines.at(i);
        if (raw.endsWith('\r'))
            raw.chop(1);
        // Each line is decoded on its own, so an invalid line is reported and skipped while the
        // remaining lines are still checked.
        QStringDecoder utf8Decoder(QStringConverter::Utf8, kStateless);
        const QString line = utf8Decoder.decode(raw);
        if (utf8Decoder.hasError()) {
            result.errors << at + u": the line is not valid UTF-8";
            continue;
        }

        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;

        if (trimmed.startsWith(u'[')) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // A '[' without a closing ']', or only blanks between the brackets, is rejected.
            // Clearing section makes the keys that follow fail as standing before any section,
            // instead of joining the previous section.
            if (!trimmed.endsWith(u']') || name.isEmpty()) {
                result.errors << at + u": a section header needs the form [name]";
                section.clear();
                continue;
            }
            section = name;
            // Keys must be unique only within a section. A repeated section is still written out,
            // and its keys start afresh.
            keys.clear();
            if (sections.contains(name))
                result.errors << at + u": the section [" + name + u"] appears a second time";
            sections.insert(name);
            if (const QString error = checkValue(name, at + u": section name"); !error.isEmpty())
                result.errors << error;
            if (!out.isEmpty())
                out += "\r\n";
            out += '[' + QByteArray(encoder.encode(name)) + "]\r\n";
            continue;
        }

        const qsizetype equals = trimmed.indexOf(u'=');
        // A result of -1 means there is no '=', and 0 means the key is empty; both are rejected.
        if (equals <= 0) {
            result.errors << at + u": expected [section] or key=value";
            continue;
        }
        if (section.isEmpty()) {
            result.errors << at + u": the key stands before any section";
            continue;
        }
        const QString key = trimmed.left(equals).trimmed();
        // Only the first '=' splits the line, so "a=b=c" gives the value "b=c".
        QString value = trimmed.mid(equals + 1).trimmed();
        const QString where = at + u": [" + section + u"] key " + key;
        // The first occurrence of a key is kept; the repeat is neither checked nor written.
        if (keys.contains(key)) {
            result.errors << where + u" appears a second time in the section";
            continue;
        }
        keys.insert(key);

        QString expanded;
        qsizetype last = 0;
        // Text between matches is copied as it stands, and an undefined name adds nothing but is
        // reported. Defined texts are not scanned again, so an @X@ inside one stays literal. For
        // example, "Hi @N@!" with N defined as "Ann" gives "Hi Ann!".
        for (auto it = placeholder.globalMatch(value); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            expanded += value.mid(last, match.capturedStart() - last);
            const QString name = match.captured(1);
            if (m_defines.contains(name))
                expanded += m_defines.value(name);
            else
                result.errors << where + u": the placeholder @" + name + u"@ is not defined";
            last = match.capturedEnd();
        }
        expanded += value.mid(last);
        // The value is trimmed again because a defined text may bring blanks to either end.
        value = expanded.trimmed();

        // Keys pass the same check as values, including the byte limit.
        if (const QString error = checkValue(key, where); !error.isEmpty())
            result.errors << error;
        if (const QString error = checkValue(value, where); !error.isEmpty())
            result.errors << error;
        out += QByteArray(encoder.encode(key)) + '=' + QByteArray(encoder.encode(value)) + "\r\n";
    }

    if (result.ok())
        result.bytes = out;
    return result;
}
