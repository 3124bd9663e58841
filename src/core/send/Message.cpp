/*
 * Turns recipients and exchange-file rows into OutgoingMessage values and measures them.
 * buttonMessages fills the name placeholder and adds the signature through finalText;
 * fileRowMessage builds the schedule from a row's date and time. typedNumber reduces a number to
 * digits and "+", and numberFromText and numberKey build on it; sameNumbers groups repeats by that
 * key. count and partsNeeded turn final texts into service parts, while uncarried and
 * describeCharacters report characters the edition's code page cannot encode.
 */
#include "Message.h"

#include "CodePage.h"
#include "Text.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace send {

// Option 3 picks the script other than the edition's: a "GB2" edition gives "BIG5", and any other
// edition gives "GB2". An option outside 1 to 3 leaves all three values empty.
CharacterSet CharacterSet::forOption(int option, const QString &edition) {
    CharacterSet set;
    if (option == 1)
        set.smsAuto = edition;
    else if (option == 2)
        set.smsMv = edition;
    else if (option == 3)
        set.smsYu = edition == u"GB2" ? u"BIG5"_s : u"GB2"_s;
    return set;
}

bool isNumberCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'+';
}

// Returns the input unchanged when it is non-empty and made only of number characters; otherwise
// it copies just those characters, so an empty or all-letter text gives an empty string.
QString typedNumber(const QString &typed) {
    if (!typed.isEmpty() && std::all_of(typed.cbegin(), typed.cend(), isNumberCharacter))
        return typed; // the usual case: nothing to copy
    QString kept;
    kept.reserve(typed.size());
    for (const QChar c : typed) {
        if (isNumberCharacter(c))
            kept += c;
    }
    return kept;
}

std::optional<QString> numberFromText(const QString &text) {
    // A letter, or a digit of another script ("０"), is not written to format a number.
    if (std::any_of(text.cbegin(), text.cend(),
                    [](QChar c) { return c.isLetterOrNumber() && !isNumberCharacter(c); }))
        return std::nullopt;
    QString number = typedNumber(text);
    // A result with nothing but "+" signs, or nothing at all, is refused: "+", "" and "--" all
    // give nothing.
    if (!std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c != u'+'; }))
        return std::nullopt;
    return number;
}

QString numberKey(const QString &number) {
    const QString key = typedNumber(number);
    // A text with no digit or "+" still gets a key, its blank-trimmed form, so "abc" and " abc "
    // count as one number while "x" and "y" stay apart.
    return key.isEmpty() ? text::trimBlanks(number) : key;
}

SameNumbers sameNumbers(std::size_t count, const std::function<QString(std::size_t)> &numberAt) {
    SameNumbers same;
    same.first.resize(count);
    QHash<QString, std::size_t> seen;
    seen.reserve(qsizetype(count));
    // The first index seen for a key is stored, and later ones point to it and count as repeats.
    // For example, "0912", "0912-" and "0913" give first = {0, 0, 2} and repeats = 1.
    for (std::size_t i = 0; i < count; ++i) {
        const QString key = numberKey(numberAt(i));
        const auto at = seen.constFind(key);
        if (at == seen.cend()) {
            seen.insert(key, i);
            same.first[i] = i;
        } else {
            same.first[i] = *at;
            ++same.repeats;
        }
    }
    return same;
}

SameNumbers sameNumbers(const std::vector<Recipient> &recipients) {
    return sameNumbers(recipients.size(), [&](std::size_t i) { return recipients[i].number; });
}

QString finalText(const QString &message, const QString &name, const QString &signature) {
    QString text = message;
    static const QString fullWidth = u"％％％"_s;
    static const QString ascii = u"%%%"_s;
    // The name is trimmed and put in only when a placeholder occurs; the full-width form is
    // replaced first.
    if (text.contains(fullWidth) || text.contains(ascii)) {
        const QString trimmed = trimBlanks(name);
        text.replace(fullWidth, trimmed);
        text.replace(ascii, trimmed);
    }
    if (!signature.isEmpty())
        text += u' ' + signature;
    return text;
}

std::vector<OutgoingMessage> buttonMessages(const std::vector<Recipient> &recipients,
                                            const QString &message, const QString &signature,
                                            const QString &schedule,
                                            const CharacterSet &characterSet) {
    const QString trimmedMessage = trimBlanks(message);
    const QString trimmedSignature = trimBlanks(signature);
    std::vector<OutgoingMessage> out;
    out.reserve(recipients.size());
    for (const Recipient &recipient : recipients) {
        const QString number = trimBlanks(recipient.number);
        // Recipients whose number trims to empty give no message, so out can be shorter than
        // recipients and its indexes need not match theirs.
        if (number.isEmpty())
            continue;
        const QString name = trimBlanks(recipient.name);
        OutgoingMessage m;
        m.kind = Kind::Button;
        m.number = number;
        m.name = name.isEmpty() ? number : name;
        // finalText gets the trimmed name, not the fallback, so an empty name removes the
        // placeholder rather than putting the number in its place.
        m.text = finalText(trimmedMessage, name, trimmedSignature);
        m.schedule = schedule;
        m.characterSet = characterSet;
        out.push_back(std::move(m));
    }
    return out;
}

bool fileRowMessage(const FileRow &row, OutgoingMessage *out) {
    if (trimBlanks(row.number).isEmpty())
        return false;
    out->kind = Kind::FileRow;
    out->number = row.number;
    out->name = row.name;
    out->text = trimBlanks(row.message);
    // With no date and no time the schedule is a single blank, not an empty string.
    out->schedule = trimBlanks(row.date) + u' ' + trimBlanks(row.time);
    out->characterSet = {};
    return true;
}

QString scheduleText(const QDate &date, const QTime &time, const QString &edition) {
    const QLocale regional = edition == u"GB2" ? QLocale(QLocale::Chinese, QLocale::China)
                                               : QLocale(QLocale::Chinese, QLocale::Taiwan);
    return regional.toString(date, QLocale::ShortFormat) + u' ' + time.toString(u"HH:mm:ss"_s);
}

QString windowsLineEnds(const QString &text) {
    QString out = text;
    // CRLF is folded to LF first so that the last step does not double it, and a lone CR also
    // becomes LF. For example, "a\r\nb\rc" becomes "a\r\nb\r\nc".
    out.replace(u"\r\n"_s, u"\n"_s);
    out.replace(u'\r', u'\n');
    out.replace(u"\n"_s, u"\r\n"_s);
    return out;
}

MessageCount count(const QString &finalText, const QString &edition) {
    MessageCount c;
    for (qsizetype i = 0; i < finalText.size(); ++i) {
        const QChar ch = finalText.at(i);
        if (ch == u'\r' || ch == u'\n')
            continue;
        // A low surrogate right after a high one is the second half of one character and is not
        // counted again.
        if (ch.isLowSurrogate() && i > 0 && finalText.at(i - 1).isHighSurrogate())
            continue;
        ++c.characters;
    }
    const bool gb = edition == u"GB2";
    const int oneMessage = gb ? 65 : 70;
    const int perPart = gb ? 65 : 67;
    // Outside GB2, 70 characters make 1 part, 71 make (71+66)/67 = 2, and 135 make 3. In GB2, 66
    // characters make (66+64)/65 = 2.
    c.parts = c.characters <= oneMessage ? 1 : (c.characters + perPart - 1) / perPart;
    return c;
}

qint64 partsNeeded(const std::vector<OutgoingMessage> &messages, const QString &edition) {
    qint64 total = 0;
    QString last;
    int lastParts = 0;
    for (const OutgoingMessage &m : messages) {
        // Recounts only when the text differs from the previous message, so a run of identical
        // texts is counted once. lastParts == 0 forces the first count.
        if (m.text != last || lastParts == 0) {
            last = m.text;
            lastParts = count(m.text, edition).parts;
        }
        total += lastParts;
    }
    return total;
}

QStringList uncarried(const QString &text, const QString &edition) {
    QStringList found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString character(text.at(i));
        // A surrogate pair is taken as one character, and i skips its second half.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            character += text.at(++i);
        const char16_t c = character.at(0).unicode();
        // Characters below 0x80 are skipped without asking the code page, and found.contains keeps
        // each reported character once.
        if (c < 0x80 || found.contains(character))
            continue;
        if (!codepage::canEncode(character, edition))
            found << character;
    }
    return found;
}

QString describeCharacters(const QStringList &characters) {
    QStringList parts;
    for (const QString &c : characters) {
        // value(0) gives 0 for an empty string. The code is padded to at least four hex digits, so
        // "é" gives "é (U+00E9)".
        const char32_t code = c.toUcs4().value(0);
        parts << c + u" (U+"_s + QString::number(uint(code), 16).toUpper().rightJustified(4, u'0') +
                     u')';
    }
    return parts.join(u", "_s);
}

} // namespace send
