#include "Punctuation.h"

using namespace Qt::StringLiterals;

namespace punctuation {
namespace {

struct Entry {
    char16_t typed;
    char16_t big5; // the character of the Big5 code the traditional edition types
    char16_t gb;   // the character of the GB2312 code; 0 where the simplified edition keeps ASCII
};

// Codes in the edition's code page, as the characters they stand for:
// Big5 A149 A1A8 A1AD A248 A1AE A1A6 A1AF A141 A143 A1FE A147 A146 A1D5 A1D7 A1D6 A148 A165 A166
// A1E3; GB2312 A3A1 A3A2 A3A3 A3A5 A3A6 A3A7 A3AA A3BA A3BB A3BD A3BF.
constexpr Entry table[] = {
    {u'!', u'\uFF01', u'\uFF01'}, {u'"', u'\u201D', u'\uFF02'}, {u'#', u'\uFF03', u'\uFF03'},
    {u'%', u'\uFF05', u'\uFF05'}, {u'&', u'\uFF06', u'\uFF06'}, {u'\'', u'\u2019', u'\uFF07'},
    {u'*', u'\uFF0A', u'\uFF0A'}, {u',', u'\uFF0C', 0},         {u'.', u'\u3002', 0},
    {u'/', u'\uFF0F', 0},         {u':', u'\uFF1A', u'\uFF1A'}, {u';', u'\uFF1B', u'\uFF1B'},
    {u'<', u'\uFF1C', 0},         {u'=', u'\uFF1D', u'\uFF1D'}, {u'>', u'\uFF1E', 0},
    {u'?', u'\uFF1F', u'\uFF1F'}, {u'[', u'\u3014', 0},         {u']', u'\u3015', 0},
    {u'~', u'\uFF5E', 0},
};

QChar replacement(QChar typed, bool simplified) {
    for (const Entry &e : table) {
        if (typed.unicode() != e.typed)
            continue;
        const char16_t to = simplified ? e.gb : e.big5;
        return to ? QChar(to) : typed;
    }
    return typed;
}

QChar typedMark(QChar c) {
    for (const Entry &e : table) {
        if (c.unicode() == e.big5 || (e.gb && c.unicode() == e.gb))
            return QChar(e.typed);
    }
    return c;
}

} // namespace

QString substitute(QChar typed, const QString &edition) {
    return QString(replacement(typed, edition == u"GB2"_s));
}

QString apply(const QString &text, const QString &edition) {
    const bool simplified = edition == u"GB2"_s;
    QString out = text;
    for (QChar &c : out)
        c = replacement(c, simplified);
    return out;
}

QString plain(const QString &text) {
    QString out = text;
    for (QChar &c : out)
        c = typedMark(c);
    return out;
}

} // namespace punctuation
