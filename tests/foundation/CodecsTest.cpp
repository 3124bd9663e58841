// The 3-digit code of the stored installation identifier, and the making of the identifier.

#include "Codecs.h"
#include "SharedValues.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Every symbol TXG may produce, as text: tests check drawn symbols against it, and
// checkDigitNeverZero tries each of its symbols as the last one of a body.
const QString alphabet = QString::fromLatin1(identifier::alphabet);

// A made identifier, as the start-up makes one.
QString makeIdentifier(const identifier::RandomSource &random = identifier::systemRandom()) {
    // TXG appends eleven symbols to the empty scratch text and the check digit of those eleven
    // follows, so the result has twelve characters with the check digit at index 11.
    QString scratch;
    identifier::TXG(scratch, random);
    return scratch + identifier::checkDigit(scratch);
}

} // namespace

class CodecsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init before every test function, so an edition or code text set by one test
    // never reaches the next.
    void init() { resetShared(); }

    void workedExample();
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void madeIdentifiersRoundTrip();
    void checkDigit_data();
    void checkDigit();
    void checkDigitNeverZero();
    void isValid_data();
    void isValid();
    void txgMapsEveryDrawToOneSymbol();
    void txgAppendsToTheScratchText();
    void systemSourceCoversTheAlphabetEvenly();
};

void CodecsTest::workedExample() {
    // The character codes of A to K are 65 to 75 and sum to 770; its last digit 0 turns into the
    // check digit 9, as the checkDigit rows show.
    const QString body = u"ABCDEFGHIJK"_s;
    QCOMPARE(identifier::checkDigit(body), u'9');
    const QString id = body + identifier::checkDigit(body);
    QVERIFY(identifier::isValid(id));

    // Each of the 12 characters becomes its three-digit decimal code, so A, B and C open the code
    // as 065066067 and the whole is 12 times 3 = 36 digits; EncodeCodes also leaves the result in
    // the shared code text.
    const QString code = EncodeCodes(id);
    QVERIFY(code.startsWith(u"065066067"_s));
    QCOMPARE(code.size(), 36);
    QCOMPARE(shared().gCodeText, code);
}

void CodecsTest::encode_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");

    // Codes are zero-padded to three digits, as the control character 6 giving 006 shows, and the
    // GB2 edition gives the same codes as BIG5.
    QTest::newRow("empty") << u"BIG5"_s << QString() << QString();
    QTest::newRow("letters") << u"BIG5"_s << u"AZ"_s << u"065090"_s;
    QTest::newRow("digits") << u"BIG5"_s << u"19"_s << u"049057"_s;
    QTest::newRow("control character keeps three digits") << u"BIG5"_s << u"\u0006"_s << u"006"_s;
    QTest::newRow("simplified edition, same codes") << u"GB2"_s << u"A1"_s << u"065049"_s;
}

void CodecsTest::encode() {
    QFETCH(QString, edition);
    QFETCH(QString, text);
    QFETCH(QString, code);

    // EncodeCodes runs under the row's edition; the stale text set next is what the last check
    // would catch if the result were added to it.
    shared().gEdition = edition;
    shared().gCodeText = u"left over"_s;
    QCOMPARE(EncodeCodes(text), code);
    // the code text of this argument alone, not appended to an earlier one
    QCOMPARE(shared().gCodeText, code);
}

void CodecsTest::decode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    // Text comes back one character per three-digit group, the group count being the code length
    // divided by three and rounded to nearest: 13 digits give 4.33, so four groups and the last 0
    // is dropped; 14 give 4.67, so a fifth group 06 reads as 6; one digit gives 0.33, so nothing;
    // two give one group.
    QTest::newRow("three groups") << u"065066067"_s << u"ABC"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("two digits") << u"06"_s << u"\u0006"_s;
    QTest::newRow("one digit rounds to nothing") << u"7"_s << QString();
    QTest::newRow("length 13 gives 4") << u"0650660670680"_s << u"ABCD"_s;
    QTest::newRow("length 14 gives 5") << u"06506606706806"_s << u"ABCD\u0006"_s;
    // A group is read as a number up to its first non-digit, and one with no leading digit reads
    // as 0, so xyz gives the character 0 and 6x5 gives 6.
    QTest::newRow("non-numeric group reads as 0") << u"065xyz066"_s << u"A\u0000B"_s;
    QTest::newRow("group read up to its first non-digit") << u"6x5066"_s << u"\u0006B"_s;
    // The worked identifier's twelve groups decode back to its characters, the last group 057
    // being the check digit 9.
    QTest::newRow("identifier") << u"065066067068069070071072073074075057"_s << u"ABCDEFGHIJK9"_s;
}

void CodecsTest::decode() {
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(DecodeCodes(code), text);
}

// For both editions, 200 made identifiers each must encode to exactly 36 decimal digits and decode
// back unchanged.
void CodecsTest::madeIdentifiersRoundTrip() {
    for (const QString &edition : {u"BIG5"_s, u"GB2"_s}) {
        shared().gEdition = edition;
        for (int i = 0; i < 200; ++i) {
            const QString id = makeIdentifier();
            const QString code = EncodeCodes(id);
            QCOMPARE(code.size(), 36);
            QVERIFY2(std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); }),
                     qPrintable(code));
            QCOMPARE(DecodeCodes(code), id);
        }
    }
}

void CodecsTest::checkDigit_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QChar>("digit");

    // The check digit is the last digit of the sum of the body's character codes, with 0 given as
    // 9: eleven ones are 11 times 49 = 539 and give 9, one more makes 540 and also gives 9, and
    // 541 gives 1.
    QTest::newRow("sum 770 ends in 0") << u"ABCDEFGHIJK"_s << QChar(u'9');
    QTest::newRow("sum 539") << u"11111111111"_s << QChar(u'9');
    QTest::newRow("sum 540 ends in 0") << u"11111111112"_s << QChar(u'9');
    QTest::newRow("sum 541") << u"11111111113"_s << QChar(u'1');
    QTest::newRow("sum 715") << u"AAAAAAAAAAA"_s << QChar(u'5');
    // The digits 9 down to 2 sum to 428 and Z, Y, X to 267, so 695 gives 5.
    QTest::newRow("sum 695") << u"98765432ZYX"_s << QChar(u'5');
}

void CodecsTest::checkDigit() {
    QFETCH(QString, body);
    QFETCH(QChar, digit);
    QCOMPARE(identifier::checkDigit(body), digit);
}

void CodecsTest::checkDigitNeverZero() {
    // Every last digit of the sum occurs among bodies that differ in their last symbol only.
    QSet<QChar> seen;
    for (const QChar last : alphabet) {
        const QChar d = identifier::checkDigit(u"123456789A"_s + last);
        QVERIFY(d >= u'1' && d <= u'9');
        seen.insert(d);
    }
    // The ten possible last digits of the sum fold onto nine check digits because 0 becomes 9, so
    // nine distinct digits means every last digit occurred.
    QCOMPARE(seen.size(), 9);
    // Index 11 is the check digit of a made identifier; 2000 draws from the system source must
    // never give 0 there.
    for (int i = 0; i < 2000; ++i)
        QVERIFY(makeIdentifier().at(11) != u'0');
}

void CodecsTest::isValid_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");

    // A valid identifier has exactly twelve characters and the matching check digit last; a body
    // with the letter O, the digit 0, lower case or a Chinese character fails even with its
    // computed check digit, and a check digit 0 can never match.
    QTest::newRow("worked example") << u"ABCDEFGHIJK9"_s << true;
    QTest::newRow("wrong check digit") << u"ABCDEFGHIJK8"_s << false;
    QTest::newRow("check digit 0") << u"ABCDEFGHIJK0"_s << false;
    QTest::newRow("letter O") << u"ABCDEFGHIJO"_s + identifier::checkDigit(u"ABCDEFGHIJO"_s)
                              << false;
    QTest::newRow("digit 0") << u"ABCDEFGHIJ0"_s + identifier::checkDigit(u"ABCDEFGHIJ0"_s)
                             << false;
    QTest::newRow("lower case") << u"abcdefghijk"_s + identifier::checkDigit(u"abcdefghijk"_s)
                                << false;
    QTest::newRow("Chinese") << u"ABCDEFGHIJ中"_s + identifier::checkDigit(u"ABCDEFGHIJ中"_s)
                             << false;
    QTest::newRow("too short") << u"ABCDEFGHIJ9"_s << false;
    QTest::newRow("too long") << u"ABCDEFGHIJK99"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void CodecsTest::isValid() {
    QFETCH(QString, id);
    QFETCH(bool, valid);
    QCOMPARE(identifier::isValid(id), valid);
}

void CodecsTest::txgMapsEveryDrawToOneSymbol() {
    // A source that hands out every possible draw in turn. Given a uniform source, TXG is uniform
    // exactly when the 34 draws give the 34 symbols once each.
    quint32 next = 0;
    QList<quint32> bounds;
    // The source records each bound it is asked for and hands out 0, 1, 2 and on, reduced below
    // the bound, so every run of 34 draws takes each value under 34 once.
    const identifier::RandomSource counting = [&](quint32 bound) {
        bounds.append(bound);
        return next++ % bound;
    };
    QString drawn;
    // Each TXG call appends eleven symbols, so 34 calls fill the 374 characters.
    while (drawn.size() < 34 * 11)
        identifier::TXG(drawn, counting);

    // One draw per symbol, each asked below 34, the size of the alphabet.
    QCOMPARE(bounds.size(), 34 * 11);
    QVERIFY(std::all_of(bounds.begin(), bounds.end(), [](quint32 b) { return b == 34; }));
    // Each block of 34 symbols comes from one full cycle of draw values, so 34 different alphabet
    // symbols in it means no two draws share a symbol.
    for (int round = 0; round < 11; ++round) {
        const QString block = drawn.mid(34 * round, 34);
        QSet<QChar> symbols(block.begin(), block.end());
        QCOMPARE(symbols.size(), 34);
        for (const QChar c : block)
            QVERIFY2(alphabet.contains(c), qPrintable(block));
    }
    QVERIFY(!drawn.contains(u'O'));
    QVERIFY(!drawn.contains(u'0'));
}

void CodecsTest::txgAppendsToTheScratchText() {
    // Draw 0 must give the symbol 1 and the highest draw, bound minus 1, must give Z; the kept xy
    // prefix shows TXG appends to the scratch text rather than replacing it.
    const identifier::RandomSource first = [](quint32) { return 0u; };
    const identifier::RandomSource last = [](quint32 bound) { return bound - 1; };
    QString scratch = u"xy"_s;
    identifier::TXG(scratch, first);
    QCOMPARE(scratch, u"xy"_s + QString(11, u'1'));
    identifier::TXG(scratch, last);
    QCOMPARE(scratch, u"xy"_s + QString(11, u'1') + QString(11, u'Z'));
}

void CodecsTest::systemSourceCoversTheAlphabetEvenly() {
    constexpr int identifiers = 3000;
    QHash<QChar, int> counts;
    for (int i = 0; i < identifiers; ++i) {
        QString scratch;
        // The one-argument call draws from the system random source.
        identifier::TXG(scratch);
        QCOMPARE(scratch.size(), 11);
        for (const QChar c : scratch)
            ++counts[c];
    }
    QVERIFY(!counts.contains(u'O'));
    QVERIFY(!counts.contains(u'0'));
    // With O and 0 absent, 34 keys means every symbol of the alphabet came up.
    QCOMPARE(counts.size(), 34);
    // About 970 draws per symbol; a fair source stays within a third of that with a margin of
    // more than ten standard deviations, a biased one (a symbol twice as likely) does not.
    const double expected = identifiers * 11.0 / 34.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        QVERIFY2(alphabet.contains(it.key()), qPrintable(QString(it.key())));
        QVERIFY2(it.value() > expected * 2 / 3 && it.value() < expected * 4 / 3,
                 qPrintable(u"%1 drawn %2 times"_s.arg(it.key()).arg(it.value())));
    }
}

QTEST_GUILESS_MAIN(CodecsTest)
#include "CodecsTest.moc"
