// The punctuation table: each listed character becomes the character of its code in the
// edition's code page; everything else passes unchanged.

#include "Punctuation.h"
#include "CodePage.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The codes each edition types for a character; an empty code keeps the character as typed.
struct Code {
    // The ASCII mark as typed.
    char typed;
    // Hex bytes of the traditional code page's character; an empty string means the mark stays as
    // typed.
    const char *big5;
    const char *gb;
};

// One row for each of the 19 listed marks, the same marks that the filter test types.
constexpr Code codes[] = {
    {'!', "A149", "A3A1"}, {'"', "A1A8", "A3A2"},  {'#', "A1AD", "A3A3"}, {'%', "A248", "A3A5"},
    {'&', "A1AE", "A3A6"}, {'\'', "A1A6", "A3A7"}, {'*', "A1AF", "A3AA"}, {',', "A141", ""},
    {'.', "A143", ""},     {'/', "A1FE", ""},      {':', "A147", "A3BA"}, {';', "A146", "A3BB"},
    {'<', "A1D5", ""},     {'=', "A1D7", "A3BD"},  {'>', "A1D6", ""},     {'?', "A148", "A3BF"},
    {'[', "A165", ""},     {']', "A166", ""},      {'~', "A1E3", ""},
};

// The expectation is the code's bytes decoded through codepage::decode, not a written character,
// so the test checks the table against the code page itself.
QString expectedFor(char typed, const char *code, const QString &edition) {
    if (!*code)
        return QString(QLatin1Char(typed));
    return codepage::decode(QByteArray::fromHex(code), edition);
}

} // namespace

class PunctuationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listedCharacters_data();
    void listedCharacters();
    void unlistedCharactersPass_data();
    void unlistedCharactersPass();
    void applyReplacesEveryCharacter_data();
    void applyReplacesEveryCharacter();
};

// Each mark gets four rows: BIG5, GB2, an empty edition, and lower-case "gb2".
void PunctuationTest::listedCharacters_data() {
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("expected");
    for (const Code &c : codes) {
        const QChar typed = QLatin1Char(c.typed);
        QTest::addRow("BIG5 %c", c.typed)
            << typed << u"BIG5"_s << expectedFor(c.typed, c.big5, u"BIG5"_s);
        QTest::addRow("GB2 %c", c.typed)
            << typed << u"GB2"_s << expectedFor(c.typed, c.gb, u"GB2"_s);
        // Only "GB2" picks the simplified column; any other key means the traditional one.
        QTest::addRow("empty edition %c", c.typed)
            << typed << QString() << expectedFor(c.typed, c.big5, u"BIG5"_s);
        // Lower-case "gb2" falls back to the traditional column, so the edition key is case
        // sensitive.
        QTest::addRow("gb2 lower case %c", c.typed)
            << typed << u"gb2"_s << expectedFor(c.typed, c.big5, u"BIG5"_s);
    }
}

void PunctuationTest::listedCharacters() {
    QFETCH(QChar, typed);
    QFETCH(QString, edition);
    QFETCH(QString, expected);
    // Each decoded code must be exactly one character, because substitute replaces one character
    // with one.
    QCOMPARE(expected.size(), 1);
    QCOMPARE(punctuation::substitute(typed, edition), expected);
}

void PunctuationTest::unlistedCharactersPass_data() {
    QTest::addColumn<QChar>("typed");
    // The loop also visits the literal's terminating zero, which the check skips. The list
    // includes full-width characters that the table itself produces, and these must not be changed
    // again.
    for (const char16_t c : u"$()-@_+{}|\\^`a Z09\u3002\uFF0C\u4E2D")
        if (c)
            QTest::addRow("U+%04X", unsigned(c)) << QChar(c);
}

void PunctuationTest::unlistedCharactersPass() {
    QFETCH(QChar, typed);
    // Each unlisted character is checked under both editions.
    for (const QString &edition : {u"BIG5"_s, u"GB2"_s})
        QCOMPARE(punctuation::substitute(typed, edition), QString(typed));
}

void PunctuationTest::applyReplacesEveryCharacter_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The same sentence under both editions: BIG5 replaces every listed mark, while GB2 replaces
    // only the marks whose GB2 code is non-empty.
    QTest::newRow("BIG5") << u"BIG5"_s << u"Wang, \"Ming\"! 50% <a/b> [x]~"_s
                          << u"Wang\uFF0C \u201DMing\u201D\uFF01 50\uFF05 \uFF1Ca\uFF0Fb\uFF1E "
                             u"\u3014x\u3015\uFF5E"_s;
    QTest::newRow("GB2") << u"GB2"_s << u"Wang, \"Ming\"! 50% <a/b> [x]~"_s
                         << u"Wang, \uFF02Ming\uFF02\uFF01 50\uFF05 <a/b> [x]~"_s;
    QTest::newRow("empty") << u"BIG5"_s << QString() << QString();
    // Chinese text, digits, parentheses, spaces and a hyphen are all unlisted and pass unchanged.
    QTest::newRow("nothing listed")
        << u"BIG5"_s << u"王小明 (02) 1234-5678"_s << u"王小明 (02) 1234-5678"_s;
}

void PunctuationTest::applyReplacesEveryCharacter() {
    QFETCH(QString, edition);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(punctuation::apply(text, edition), expected);
}

QTEST_GUILESS_MAIN(PunctuationTest)
#include "PunctuationTest.moc"
