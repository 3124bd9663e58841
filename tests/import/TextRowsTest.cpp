// The fast text reader (TextImport::readRows) against the field-by-field one (TextImport::take):
// the same rows for every input, and the parts it is built of.
#include "ImportFixtures.h"
#include "RecipientRows.h"
#include "TextFile.h"
#include "TextImport.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace import;

namespace {

// 1 << 20 is 1048576 bytes. The cases below place cuts and snippets at multiples of this value, so
// they only land on the reader's piece ends while it matches the size the reader uses.
constexpr qsizetype piece = 1 << 20; // the reader's piece of the file

// Gives the bytes of the text in the named code page. The data cases use it to put Big5 and GBK
// names into the files they write.
QByteArray encoded(const QString &text, const char *codePage) {
    QStringEncoder encoder(codePage);
    return encoder.encode(text);
}

// ASCII lines that fill the file up to `at`, so what follows starts there.
QByteArray fillTo(qsizetype at) {
    // Builds 16-byte lines: "Fill ", a nine-digit number and CR LF. The last line is cut so the
    // result is exactly `at` bytes long. For at = 20 it is one whole line plus "Fill", which
    // becomes "Fil\n" below. For at of zero or less it is empty.
    QByteArray fill;
    while (fill.size() < at) {
        // The number grows with the size so far, so lines differ from one another. It stays nine
        // digits for every size these tests use, which keeps each whole line at 16 bytes.
        const QByteArray line = "Fill " + QByteArray::number(910000000 + fill.size()) + "\r\n";
        fill += line.first(std::min(line.size(), at - fill.size()));
    }
    // A cut can end inside the number or right after the CR. Writing '\n' over the last byte ends
    // the line there, so a lone CR cannot pair with a LF in the bytes that follow. When `at` is a
    // multiple of 16, the last byte is already the LF of CR LF and stays as it is.
    if (!fill.isEmpty())
        fill.back() = '\n'; // no field cut off at the join
    return fill;
}

// Random text made of the pieces that matter to the field rule and to the decoders.
QByteArray randomText(quint32 seed, qsizetype size, const QString &edition) {
    // A seeded generator gives the same bytes for a seed on every run, so a failing "random" row
    // can be reproduced from its seed alone.
    QRandomGenerator random(seed);
    // GB2 gets its names in GBK and every other edition in Big5, the same pairing the hand-written
    // data rows use.
    const char *codePage = edition == u"GB2" ? "GBK" : "Big5";
    // Picks from these build numbers of several lengths, separators, every line end, quotes, names
    // in both code pages and in UTF-8, and malformed sequences.
    const QList<QByteArray> words = {
        "Amy",
        "0912345678",
        "912345678",
        "12345678",
        "0000000000",
        "+886912345678",
        " ",
        "  ",
        "\t",
        ",",
        "\r\n",
        "\n",
        "\r",
        "\"",
        "\"Lee, Amy 0911222333\"",
        encoded(u"陳大文"_s, codePage),
        encoded(u"王"_s, codePage),
        u"陳大文"_s.toUtf8(),
        u"é"_s.toUtf8(),
        "\xF0\x9F\x98\x80", // outside the BMP in UTF-8
        "\xEF\xBB\xBF",     // a byte-order mark
        "\xEF\xBF\xBE",     // a noncharacter
        "\xED\xA0\x80",     // a surrogate, invalid in UTF-8
        "\xC0\xAF",         // an overlong sequence
        "\xA4",             // a lone lead byte
        "\x80",             // GBK's single-byte euro, nothing in Big5
        "\xFF",
        "\xFA\x40", // a Big5 user-defined character
        "\xE9\x99", // a cut UTF-8 sequence
    };
    QByteArray text;
    // The text may run past `size` by the length of the last pick.
    while (text.size() < size) {
        // Picks 0 to 54 (55%) add a word, 55 to 84 (30%) add digits, and 85 to 99 (15%) add one
        // random byte.
        const quint32 pick = random.bounded(100);
        if (pick < 55) {
            text += words[random.bounded(int(words.size()))];
        } else if (pick < 85) {
            // This gives up to nine digits. Half the time "09" or "9" goes in front, so lengths
            // reach ten or eleven and a leading zero or nine appears.
            QByteArray digits = QByteArray::number(random.bounded(1000000000));
            if (random.bounded(2))
                digits.prepend(random.bounded(2) ? "09" : "9");
            text += digits;
        } else {
            text += char(random.bounded(1, 256)); // any byte but NUL
        }
    }
    return text;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, and QFETCH reads them.
class TextRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowStore();
    void partsKeptAsGiven_data();
    void partsKeptAsGiven();
    void joinedRows();
    void largeStoresKeepTheirRows_data();
    void largeStoresKeepTheirRows();
    void sameRowsAsFieldByField_data();
    void sameRowsAsFieldByField();
    void linesWithoutNumber_data();
    void linesWithoutNumber();
    void cancelled_data();
    void cancelled();

private:
    // One temporary directory for the whole run. Each test writes its fixed file name in it
    // (rows.txt, lines.txt, cancel.txt) again before reading it.
    QTemporaryDir m_dir;
};

// Rows are added by append in both forms and written in place with room and commit, then read back
// by index, as a Recipient and as a range.
void TextRowsTest::rowStore() {
    RecipientRows rows;
    QVERIFY(rows.isEmpty());
    rows.append(u"0912345678"_s, u"陳大文"_s);
    rows.append(u"0922333444"_s, QString());
    rows.append(Recipient{u"0933444555"_s, u"Amy"_s});
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.number(0).toString(), u"0912345678");
    QCOMPARE(rows.name(0), u"陳大文");
    QCOMPARE(rows.name(1), u"");
    QCOMPARE(rows.at(2), (Recipient{u"0933444555"_s, u"Amy"_s}));
    // recipients(from, count) stops at the store's end: from index 1 with a count of 5 only two
    // rows exist. From index 3, at the end, it gives an empty list.
    QCOMPARE(rows.recipients(1, 5),
             (QList<Recipient>{{u"0922333444"_s, {}}, {u"0933444555"_s, u"Amy"_s}}));
    QCOMPARE(rows.recipients(3, 5), QList<Recipient>());
    // Rows written in place beside rows appended; the store grows well past its first room.
    for (int i = 0; i < 100000; ++i) {
        const QString number = QString::number(910000000 + i);
        // The number is written first and the name's units right after it. commit is then told the
        // number's length and the name's length (1), which makes the row.
        char16_t *out = rows.room(number.size() + 2);
        std::memcpy(out, number.utf16(), size_t(number.size()) * 2);
        out[number.size()] = u'N';
        rows.commit(number.size(), 1);
    }
    // Three appended rows plus 100000 written ones. The last, at index 100002, was written with i
    // = 99999, so its number is 910000000 + 99999 = 910099999.
    QCOMPARE(rows.size(), 100003);
    QCOMPARE(rows.at(100002), (Recipient{u"910099999"_s, u"N"_s}));
    // The first row still reads back after all that growth, so growing the store keeps what it
    // already held.
    QCOMPARE(rows.at(0), (Recipient{u"0912345678"_s, u"陳大文"_s}));
    rows.clear();
    QVERIFY(rows.isEmpty());
    // A part one unit longer than maxPart is refused: append returns false and the store stays
    // empty.
    QVERIFY(!rows.append(QString(RecipientRows::maxPart + 1, u'9'), {}));
    QVERIFY(rows.isEmpty());
}

// A number of Latin-1 characters is kept in bytes, any other in UTF-16; either way each row
// reads back as given, beside rows of the other kind, however long its parts.
void TextRowsTest::partsKeptAsGiven_data() {
    // The rows cover odd and even digit counts, empty parts, Latin-1 beyond ASCII, full-width
    // digits, CJK after digits, surrogate pairs, and parts of exactly maxPart units.
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");

    QTest::newRow("even digits") << u"0912345678"_s << u"陳大文"_s;
    QTest::newRow("odd digits") << u"091234567"_s << u"陳大文"_s;
    QTest::newRow("one digit") << u"9"_s << u"A"_s;
    QTest::newRow("no number") << QString() << u"Amy"_s;
    QTest::newRow("no name") << u"0912345678"_s << QString();
    QTest::newRow("neither") << QString() << QString();
    QTest::newRow("Latin-1 beyond ASCII") << u"0912é45ÿ78"_s << u"Zoë"_s;
    QTest::newRow("wide digits") << u"０９１２３４５６７８"_s << u"王"_s;
    QTest::newRow("digits then CJK") << u"0912345678陳"_s << u"Lee"_s;
    QTest::newRow("surrogate pair") << u"0912😀78"_s << u"😀"_s;
    QTest::newRow("longest digits") << QString(RecipientRows::maxPart, u'9') << u"n"_s;
    QTest::newRow("longest of both")
        << QString(RecipientRows::maxPart, u'8') << QString(RecipientRows::maxPart, u'名');
}

void TextRowsTest::partsKeptAsGiven() {
    QFETCH(QString, number);
    QFETCH(QString, name);
    // Between rows of both kinds, appended and written in place, in one store and joined.
    RecipientRows rows;
    // A row before and a row after the case, with CJK in the second one's number, so the case sits
    // between rows of both kinds.
    rows.append(u"123"_s, u"前"_s);
    rows.append(number, name);
    rows.append(u"陳0912"_s, u"後"_s);
    const QByteArray digits = "09876";
    // room is measured in char16_t units. latin1Units turns the five digit bytes into the units
    // they fill, so the name's one unit at that index lands right after them. commitLatin1 then
    // takes the byte count, 5, and the name length, 1.
    char16_t *out = rows.room(RecipientRows::latin1Units(digits.size()) + 1);
    std::memcpy(out, digits.constData(), size_t(digits.size()));
    out[RecipientRows::latin1Units(digits.size())] = u'x';
    rows.commitLatin1(digits.size(), 1);
    RecipientRows more;
    more.append(number, name);
    // The case's row appears twice in the expected list: at index 1 from this store, and at index
    // 4 from the joined store `more`.
    rows.append(std::move(more));
    const QList<Recipient> expected{{u"123"_s, u"前"_s},
                                    {number, name},
                                    {u"陳0912"_s, u"後"_s},
                                    {u"09876"_s, u"x"_s},
                                    {number, name}};
    QCOMPARE(rows.toList(), expected);
    QVERIFY(rows.number(1) == number);
    QCOMPARE(rows.name(1), name);
}

// Stores joined part to part read as one list, whatever the parts hold.
void TextRowsTest::joinedRows() {
    // Each row holds its own index in both number and name, so reading by index after joining
    // shows whether the joined order was kept.
    const auto store = [](int from, int count) {
        RecipientRows rows;
        for (int i = from; i < from + count; ++i)
            rows.append(QString::number(910000000 + i), QString(u"n"_s + QString::number(i)));
        return rows;
    };
    RecipientRows rows = store(0, 3);
    // Joining an empty store adds no row.
    rows.append(store(3, 0)); // nothing
    RecipientRows two = store(3, 2);
    // `two` now holds rows 3 to 8 in two parts. Moving it in joins a store that is itself joined,
    // and leaves `two` empty.
    two.append(store(5, 4)); // a store of two parts
    rows.append(std::move(two));
    QVERIFY(two.isEmpty());
    rows.append(store(9, 1));
    rows.append(Recipient{u"0999999999"_s, {}}); // after the joined parts
    // 3 + 0 + 2 + 4 + 1 = 10 joined rows, plus the one appended after them, gives 11.
    QCOMPARE(rows.size(), 11);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(rows.number(i).toString(), QString::number(910000000 + i));
        QCOMPARE(rows.name(i), QString(u"n"_s + QString::number(i)));
    }
    QCOMPARE(rows.at(10), (Recipient{u"0999999999"_s, {}}));
    // Index 8 comes from store(5, 4) and index 9 from store(9, 1), so this range crosses from one
    // joined part into the next.
    QCOMPARE(rows.recipients(8, 2),
             (QList<Recipient>{{u"910000008"_s, u"n8"_s}, {u"910000009"_s, u"n9"_s}}));
    RecipientRows empty;
    // Appending a whole store into an empty one keeps all 11 rows in order.
    empty.append(std::move(rows));
    QCOMPARE(empty.size(), 11);
    QCOMPARE(empty.at(4), (Recipient{u"910000004"_s, u"n4"_s}));
}

// Large stores made and dropped in turn, several alive at once, each with rows of its own: the
// memory a dropped store gives back goes to the next one, never to one still alive.
void TextRowsTest::largeStoresKeepTheirRows_data() {
    QTest::addColumn<QList<int>>("sizes"); // thousands of rows of each store, made in order
    QTest::addColumn<QList<int>>("drops"); // which store is dropped before the next is made

    // A drop of -1 drops nothing that round. In "the first kept", store 0 lives through all four
    // rounds beside the later stores.
    QTest::newRow("the same size") << QList<int>{200, 200, 200, 200} << QList<int>{0, 1, 2, 3};
    QTest::newRow("growing") << QList<int>{60, 200, 500, 1000} << QList<int>{0, 1, 2, 3};
    QTest::newRow("shrinking") << QList<int>{1000, 500, 200, 60} << QList<int>{0, 1, 2, 3};
    QTest::newRow("the first kept") << QList<int>{300, 300, 300, 300} << QList<int>{-1, 1, 2, 3};
    QTest::newRow("none dropped") << QList<int>{300, 100, 300, 100} << QList<int>{-1, -1, -1, -1};
}

void TextRowsTest::largeStoresKeepTheirRows() {
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, drops);
    // Store numbers are spaced 1000000 apart, and no store has more than 999999 rows, so the
    // ranges never meet. Store 2, row 5 gives 912000005.
    const auto number = [](int store, int i) {
        return QString::number(910000000 + store * 1000000 + i);
    };
    const auto name = [](int store) { return QString(u"店"_s + QString::number(store)); };
    // One optional per store, so a dropped store is reset in place: the indexes of the others
    // stay, and the checks skip it.
    std::vector<std::optional<RecipientRows>> stores(size_t(sizes.size()));
    // check returns false instead of failing at once, so QVERIFY2 below can name both the store
    // checked and the round it failed in.
    const auto check = [&](int store) {
        const RecipientRows &rows = *stores[size_t(store)];
        if (rows.size() != sizes[store] * 1000)
            return false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.number(i) != number(store, int(i)) || rows.name(i) != name(store))
                return false;
        }
        return true;
    };
    for (int store = 0; store < sizes.size(); ++store) {
        RecipientRows &rows = stores[size_t(store)].emplace();
        const int count = sizes[store] * 1000;
        // Room made at once, as the reader makes it, and grown past it.
        rows.reserve(count / 2, count * 6);
        for (int i = 0; i < count; ++i)
            rows.append(number(store, i), name(store));
        // Each round checks every store still alive, before this round's drop. A store whose
        // memory went to the newest one would show wrong rows here.
        for (int alive = 0; alive <= store; ++alive) {
            if (stores[size_t(alive)])
                QVERIFY2(check(alive),
                         qPrintable(u"store %1 after store %2"_s.arg(alive).arg(store)));
        }
        // The drop comes after the checks, so the next round's store is made in the memory it
        // gives back.
        if (drops[store] >= 0)
            stores[size_t(drops[store])].reset();
    }
}

// Each row is the file's bytes and the edition the file is opened with.
void TextRowsTest::sameRowsAsFieldByField_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("edition");

    const QByteArray big5Name = encoded(u"陳大文"_s, "Big5");
    // CR LF, CR, LF, LF then CR, and a last line with no line end.
    QTest::newRow("lines of every end") << "Amy 0912345678\r\nBob 0922333444\rCid 0933444555\n\r\n"
                                           "Dan 0944555666\n\rEve 955666777"_ba
                                        << u"BIG5"_s;
    QTest::newRow("blanks and tabs")
        << " \t Amy  0912345678  ,\t0922333444\t,Amy \t0933444555 \n"_ba << u"BIG5"_s;
    QTest::newRow("tab-separated columns")
        << "0912345678\tAmy\nAmy\t0922333444\r\n" + big5Name +
               "\t\t0933444555\t\nBob\t0944 555\t666\n" +
               QByteArray("Cid\t0955666777\n").repeated(3) + "name only\n"
        << u"BIG5"_s;
    // A comma inside quotes, a line end inside quotes, text after a closing quote, an empty quoted
    // field, and a quote still open at the end of the file.
    QTest::newRow("quoted") << "\"Lee, Amy 0912345678\"tail,\"a\r\nb 0922333444\",\"\",\"open 09"_ba
                            << u"BIG5"_s;
    // Leading zeros, a decimal, a sign, eight digits, a letter after ten digits, digits split by
    // blanks, and a tab before the number.
    QTest::newRow("value rule") << "a 000000000,b 0.0000001,c -912345678,d 12345678,e 9123456789"
                                   "x,f 9 1 2 3 4 5 6 7,g\t912345678\n"_ba
                                << u"BIG5"_s;
    QTest::newRow("Big5 names and bad bytes")
        << big5Name + " 0912345678\n\x80\xA4 0922333444\n\xFA\x40 0933444555\nAmy\xA4 0944555666\n"
        << u"BIG5"_s;
    QTest::newRow("GBK names and bad bytes") << encoded(u"陈大文 0912345678\n"_s, "GBK") +
                                                    "\x80 0922333444\n\x81 0933444555\n\xFF\xFF 094"
                                                    "4555666\n"
                                             << u"GB2"_s;
    // A file is read as UTF-8 when its first piece is valid UTF-8, so what is not comes later.
    const QByteArray utf8Start = u"陳大文 0912345678\né 0922333444\n😀 0933444555\n"_s.toUtf8() +
                                 "\xEF\xBB\xBFx 0944555666\n\xEF\xBF\xBE 0955666777\n" +
                                 fillTo(piece);
    QTest::newRow("UTF-8 of every kind")
        << utf8Start + "\xED\xA0\x80 0966777888\n\xC0\xAF 0977888999\n\xE9\x99 0988999000\n\xA4 "
                       "0999000111\n\xF4\x90\x80\x80 0900111222\n"
        << u"BIG5"_s;
    QTest::newRow("UTF-8 with a byte-order mark")
        << "\xEF\xBB\xBF" + u"陳 0912345678\n"_s.toUtf8() << u"GB2"_s;
    QTest::newRow("characters among the digits")
        << encoded(u"陳 0912345678號\n王 09123號45678\n"_s, "Big5") << u"BIG5"_s;
    QTest::newRow("fields around the length limits")
        << QByteArray(4090, 'a') + " 0912345678\n" + QByteArray(4100, 'b') + " 0922333444\n" +
               big5Name.repeated(1400) + " 0933444555\n" + big5Name.repeated(2800) +
               " 0944555666\n" + QByteArray(16383, 'c') + "\n" + QByteArray(16390, ' ') +
               "0955666777\n" + QByteArray(20000, 'd') + " 0966777888\n"
        << u"BIG5"_s;
    // Fields, characters and line ends cut by the end of the first piece of the file.
    for (qsizetype back = 1; back <= 4; ++back) {
        const QByteArray at = QByteArray::number(back);
        QTest::newRow(QByteArray("Big5 pair cut " + at).constData())
            << fillTo(piece - back) + big5Name + " 0912345678\n"
            << u"BIG5"_s;
        QTest::newRow(QByteArray("UTF-8 cut " + at).constData())
            << fillTo(piece - back) + u"陳大文 0912345678\n"_s.toUtf8() << u"BIG5"_s;
        QTest::newRow(QByteArray("lone lead byte at the end of a piece " + at).constData())
            << fillTo(piece - back) + "\xA4\r\nAmy 0912345678\r\n"
            << u"BIG5"_s;
        QTest::newRow(QByteArray("CR LF cut " + at).constData())
            << fillTo(piece - back) + "Amy 0912345678\r\nBob 0922333444" << u"BIG5"_s;
        // The second fillTo adds a full piece of fill after the quoted field, so "Bob" lands in
        // the third piece.
        QTest::newRow(QByteArray("quoted field across pieces " + at).constData())
            << fillTo(piece - back) + "\"Lee,\r\nAmy 0912345678\"x\r\n" + fillTo(piece) +
                   "Bob 0922333444"
            << u"BIG5"_s;
    }
    // The fill keeps the first piece all ASCII, so the first Big5 byte appears 100 bytes into the
    // second piece.
    QTest::newRow("ASCII first, Big5 in the second piece")
        << fillTo(piece + 100) + big5Name + " 0912345678\n"
        << u"BIG5"_s;
    QTest::newRow("ASCII first, UTF-8 in the third piece")
        << fillTo(2 * piece + 7) + u"陳大文 0912345678\n"_s.toUtf8() << u"GB2"_s;
    // Files of three pieces: what matters to the reader placed around the ends of its pieces.
    const auto threePieces = [](const QByteArray &start) -> QByteArray {
        // The start is filled up to exactly three pieces, then a last line with no line end
        // follows. A start longer than three pieces gets no fill at all.
        return start + fillTo(3 * piece - start.size()) + "Last 0999888777";
    };
    QTest::newRow("halves") << threePieces(big5Name + " 0912345678\n") << u"BIG5"_s;
    QTest::newRow("halves, a quoted field over the middle line end")
        << threePieces(fillTo(piece - 3) + "\"Le\r\n\r\nAmy 0912345678\"x,Bob 0922333444\n")
        << u"BIG5"_s;
    QTest::newRow("halves, a quoted field before the middle")
        << threePieces(fillTo(piece - 10) + "\"Lee\"0912345678\nAmy 0912345678\n") << u"BIG5"_s;
    QTest::newRow("halves, read as Big5 though the second is UTF-8")
        << threePieces(big5Name + " 0912345678\n" + fillTo(2 * piece) +
                       u"陳大文 0912345678\n"_s.toUtf8())
        << u"BIG5"_s;
    QTest::newRow("halves, Big5 first seen after the middle")
        << threePieces(fillTo(piece + 100) + big5Name + " 0912345678\n") << u"BIG5"_s;
    QTest::newRow("halves, UTF-8 first seen after the middle")
        << threePieces(fillTo(2 * piece + 100) + u"陳大文 0912345678\n"_s.toUtf8()) << u"BIG5"_s;
    QTest::newRow("halves, UTF-8 cut at the middle")
        << threePieces(fillTo(piece - 2) + u"陳大文 0912345678\n"_s.toUtf8()) << u"BIG5"_s;
    QTest::newRow("halves, Big5 cut at the middle")
        << threePieces(fillTo(piece - 1) + big5Name + " 0912345678\n") << u"BIG5"_s;
    QTest::newRow("halves, a byte-order mark")
        << threePieces("\xEF\xBB\xBF" + u"陳大文 0912345678\n"_s.toUtf8()) << u"GB2"_s;
    // Around the middle byte of the file, inside a piece.
    const auto atMiddle = [&](const QByteArray &snippet, qsizetype offset) -> QByteArray {
        const qsizetype total = 3 * piece;
        const QByteArray start = big5Name + " 0912345678\n";
        // The snippet starts at total / 2 + offset, that is 1572864 + offset. With offset -3, the
        // quote and "Le" come just before that byte and the CR falls on it.
        QByteArray bytes = start + fillTo(total / 2 + offset - start.size()) + snippet;
        return bytes + fillTo(total - bytes.size());
    };
    QTest::newRow("middle, a quoted field over the line end")
        << atMiddle("\"Le\r\n\r\nAmy 0912345678\"x,Bob 0922333444\n", -3) << u"BIG5"_s;
    QTest::newRow("middle, a quoted field after it")
        << atMiddle("Amy 0912345678\n\"Lee\r\nBob 0922333444\"\n", 2) << u"BIG5"_s;
    QTest::newRow("middle, a line end just before it")
        << atMiddle("Amy 0912345678\nBob 0922333444\n", -15) << u"BIG5"_s;
    QTest::newRow("middle, a Big5 pair cut by it")
        << atMiddle(big5Name + " 0912345678\n", -1) << u"BIG5"_s;
    QTest::newRow("middle, a long line over it")
        << atMiddle(QByteArray(2 * piece / 3, 'x') + " 0912345678\nAmy 0922333444\n", -100)
        << u"BIG5"_s;
    // Files of eight pieces, with what matters placed around the start of a later piece.
    const auto eightPieces = [](const QByteArray &start, const QByteArray &snippet,
                                qsizetype at) -> QByteArray {
        // The snippet starts at byte `at`, the file is filled to eight pieces, and a last line
        // with no line end follows.
        QByteArray bytes = start + fillTo(at - start.size()) + snippet;
        return bytes + fillTo(8 * piece - bytes.size()) + "Last 0999888777";
    };
    const QByteArray big5Start = big5Name + " 0912345678\n";
    // Offsets -3, 0 and 1 put each snippet just before, at, and just after the start of piece k.
    for (const qsizetype k : {3, 6, 7}) {
        const QByteArray at = QByteArray::number(k);
        for (const qsizetype offset : {-3, 0, 1}) {
            const QByteArray where = at + " " + QByteArray::number(offset);
            QTest::newRow(
                QByteArray("pieces, a quoted field over the line end at " + where).constData())
                << eightPieces(big5Start, "\"Le\r\n\r\nAmy 0912345678\"x,Bob 0922333444\n",
                               k * piece + offset)
                << u"BIG5"_s;
            QTest::newRow(QByteArray("pieces, a Big5 pair cut at " + where).constData())
                << eightPieces(big5Start, big5Name + " 0912345678\r\n", k * piece + offset)
                << u"BIG5"_s;
            // "Amy 0912345678" is 14 bytes, so with the -15 its CR sits at k * piece + offset - 1.
            // At offset 0, CR is the last byte of piece k - 1 and LF the first byte of piece k.
            QTest::newRow(QByteArray("pieces, CR LF cut at " + where).constData())
                << eightPieces(big5Start, "Amy 0912345678\r\nBob 0922333444\r\n",
                               k * piece + offset - 15)
                << u"BIG5"_s;
        }
        // ASCII up to there: the encoding is found only there.
        QTest::newRow(QByteArray("pieces, Big5 first seen in piece " + at).constData())
            << eightPieces({}, big5Name + " 0912345678\n", k * piece + 100) << u"BIG5"_s;
        QTest::newRow(QByteArray("pieces, UTF-8 first seen in piece " + at).constData())
            << eightPieces({}, u"陳大文 0912345678\n"_s.toUtf8(), k * piece + 100) << u"BIG5"_s;
        QTest::newRow(QByteArray("pieces, UTF-8 cut at the start of piece " + at).constData())
            << eightPieces({}, u"陳大文 0912345678\n"_s.toUtf8(), k * piece - 2) << u"BIG5"_s;
        QTest::newRow(QByteArray("pieces, a quoted field from ASCII over piece " + at).constData())
            << eightPieces({}, "\"Lee\r\n" + big5Name + " 0912345678\"\n", k * piece - 4)
            << u"BIG5"_s;
        QTest::newRow(QByteArray("pieces, binary in piece " + at).constData())
            << eightPieces(big5Start, "Amy \x00 0912345678\n", k * piece + 10) << u"BIG5"_s;
    }
    QTest::newRow("pieces, a line over three piece starts")
        << eightPieces(big5Start,
                       QByteArray(2 * piece + 100, 'x') + " 0912345678\nAmy 0922333444\n",
                       4 * piece - 50)
        << u"BIG5"_s;
    // 8 * piece / 15 is 559240 repeats, 8388600 bytes. Placed at byte 100, they end past eight
    // pieces, so no fill is added and no line end follows the first line.
    QTest::newRow("pieces, line ends only in the first")
        << eightPieces(big5Start, QByteArray("Amy 0912345678,").repeated(8 * piece / 15), 100)
        << u"BIG5"_s;
    // The quote opened at piece 5 is never closed, so everything after it, the last lines
    // included, lies inside it.
    QTest::newRow("pieces, a quoted field to the end")
        << eightPieces(big5Start, "\"Lee\r\nAmy 0912345678\n", 5 * piece) + "\nBob 0922333444"
        << u"BIG5"_s;
    // 150000 repeats of 15 bytes make 2250000 bytes with no line end, starting 5 bytes before the
    // first piece ends.
    QTest::newRow("halves, no line end after the middle")
        << fillTo(piece - 5) + QByteArray("Amy 0912345678,").repeated(150000) << u"BIG5"_s;
    QTest::newRow("halves, binary in the second")
        << threePieces(fillTo(2 * piece) + "Amy \x00 0912345678\n") << u"BIG5"_s;
    QTest::newRow("halves, binary in the first")
        << threePieces(fillTo(piece / 2) + "Amy \x00 0912345678\n") << u"BIG5"_s;
    QTest::newRow("binary") << "Amy 0912345678\n\x01\x02\x00\x03"_ba << u"BIG5"_s;
    QTest::newRow("empty") << QByteArray() << u"BIG5"_s;
    // GB2 is used for seeds divisible by 3. Seeds 12 and 24 get 7 pieces plus 12345 bytes, and
    // seeds 6 and 18 get 3 pieces plus 12345. All other seeds get 20000 bytes. Seeds 1, 5, 9, 13,
    // 17 and 21 start with utf8Start.
    for (quint32 seed = 1; seed <= 24; ++seed) {
        const QString edition = seed % 3 == 0 ? u"GB2"_s : u"BIG5"_s;
        // Most of them small; a few of several pieces.
        const qsizetype size = seed % 6 == 0 ? (seed % 12 == 0 ? 7 : 3) * piece + 12345 : 20000;
        QByteArray bytes = randomText(seed, size, edition);
        if (seed % 4 == 1)
            bytes.prepend(utf8Start); // read as UTF-8
        QTest::newRow(QByteArray("random " + QByteArray::number(seed)).constData())
            << bytes << edition;
    }
}

// Whatever the bytes, the rows kept are the rows the field-by-field reader gives, and a file it
// refuses is refused the same way.
void TextRowsTest::sameRowsAsFieldByField() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, edition);
    const QString path = m_dir.filePath(u"rows.txt"_s);
    QVERIFY(fixtures::writeFile(path, bytes));
    const TextImport file(path, edition);

    QList<Recipient> expected;
    ImportError expectedError;
    qsizetype expectedWithout = -1;
    // The field-by-field reader hands each row to the callback and reports its error and its count
    // of lines without a number. These are the expected results for readRows.
    const bool read = file.take([&](Recipient &&r) { expected.append(std::move(r)); }, {},
                                &expectedError, &expectedWithout);

    ImportError error;
    qsizetype without = -1;
    const std::optional<RecipientRows> rows = file.readRows(&error, {}, &without);
    // Both readers succeed or both fail, and with the same error kind. On failure the count and
    // the rows are not compared.
    QCOMPARE(bool(rows), read);
    QCOMPARE(error.kind, expectedError.kind);
    if (!rows)
        return;
    QCOMPARE(without, expectedWithout); // the lines that gave no number, counted alike
    QCOMPARE(rows->size(), expected.size());
    // On a mismatch, number and name are compared on their own, so the failure names the part that
    // differs. That first mismatch ends the test.
    for (qsizetype i = 0; i < rows->size(); ++i) {
        if (rows->at(i) != expected[i]) {
            QCOMPARE(rows->number(i).toString(), expected[i].number);
            QCOMPARE(rows->name(i).toString(), expected[i].name);
        }
    }
}

void TextRowsTest::linesWithoutNumber_data() {
    QTest::addColumn<QByteArray>("bytes");
    // An empty QString means the file gives no rows at all.
    QTest::addColumn<QString>("rows"); // "number|name" joined by ";"
    QTest::addColumn<int>("without");

    QTest::newRow("tab-separated, number first") << "0912345678\t王\n"_ba << QString() << 1;
    QTest::newRow("tab-separated, name first") << "王\t0922333444\n"_ba << u"0922333444|王"_s << 0;
    // "Amy", "Cid" and "Dan" give no number, which makes 3. The empty line after "Cid" is not
    // counted.
    QTest::newRow("lines of every end")
        << "Amy\r\nBob 0922333444\rCid\n\r\nDan"_ba << u"0922333444|Bob"_s << 3;
    QTest::newRow("a number in one of the fields")
        << "Amy,0912345678\nAmy,Bob\n"_ba << u"0912345678|"_s << 1;
    // Lines that hold only blanks or separators are not counted as lines without a number.
    QTest::newRow("blank lines and separators only") << "\n  \n,,\r\n\t\n"_ba << QString() << 0;
    QTest::newRow("a quoted field over two lines")
        << "\"Lee\r\nAmy\"\r\nBob 0922333444\n"_ba << u"0922333444|Bob"_s << 1;
    QTest::newRow("too short a number") << "Amy 12345678\n"_ba << QString() << 1;
    // Lines that go on across the ends of pieces.
    const auto numbers = [](qsizetype pieces) {
        // "Fil 0912345678\r\n" is 16 bytes, so the repeats fill exactly `pieces` pieces: 65536
        // lines per piece.
        return QByteArray("Fil 0912345678\r\n").repeated(pieces * piece / 16);
    };
    QTest::newRow("lines of several pieces")
        << numbers(1).chopped(16) + "Amy Lee Wong\nBo\n" + numbers(1) + "\"Dan\r\nEve\"\r\n" +
               numbers(1) + "Fay"
        << QString() << 4;
}

void TextRowsTest::linesWithoutNumber() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, rows);
    QFETCH(int, without);
    const QString path = m_dir.filePath(u"lines.txt"_s);
    QVERIFY(fixtures::writeFile(path, bytes));
    const TextImport file(path, u"BIG5"_s);
    ImportError error;
    qsizetype counted = -1;
    const std::optional<RecipientRows> read = file.readRows(&error, {}, &counted);
    QVERIFY(read);
    QCOMPARE(int(counted), without);
    // The rows are shown only for files under one piece. The large case checks its count alone.
    if (bytes.size() < piece) {
        QStringList shown;
        for (qsizetype i = 0; i < read->size(); ++i)
            shown << read->number(i).toString() + u'|' + read->name(i).toString();
        QCOMPARE(shown.join(u';'), rows);
    }
}

void TextRowsTest::cancelled_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("at"); // the progress, in thousandths, at which the user stops the read
    // The file is fillTo(size), all ASCII. `at` 0 stops at the first report, and 1000 stops only
    // at a report of 1000.
    QTest::newRow("one piece, at once") << piece / 2 << 0;
    QTest::newRow("one piece, at the end") << piece / 2 << 1000;
    QTest::newRow("halves, at once") << 3 * piece << 0;
    QTest::newRow("halves, at the end") << 3 * piece << 1000;
    // ASCII leaves the encoding open: stopped at once all the same.
    QTest::newRow("halves, before the middle") << 64 * piece << 0;
}

// A read the user stops gives no rows and says so, whatever the file's size; progress goes from
// 0 to 1000.
void TextRowsTest::cancelled() {
    QFETCH(qsizetype, size);
    QFETCH(int, at);
    const QString path = m_dir.filePath(u"cancel.txt"_s);
    QVERIFY(fixtures::writeFile(path, fillTo(size)));
    const TextImport file(path, u"BIG5"_s);
    int last = -1;
    ImportError error;
    const auto rows = file.readRows(&error, [&](int permille) {
        // QVERIFY returns from the function it is in on failure, but the callback must return a
        // bool. So the check sits in a void lambda, called at once.
        [&] { QVERIFY(permille >= last && permille <= 1000); }();
        last = permille;
        // With `at` 1000 this returns false only when 1000 is reported. The read must still end as
        // Cancelled when stopped at its last report.
        return permille < at;
    });
    QVERIFY(!rows);
    QCOMPARE(error.kind, ImportError::Cancelled);
    QCOMPARE(error.path, path);
    // A second read, with no error out and a callback that never stops, must give rows. Its last
    // report must be exactly 1000.
    QVERIFY(file.readRows(nullptr, [&](int permille) {
        last = permille;
        return true;
    }));
    QCOMPARE(last, 1000);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TextRowsTest)
#include "TextRowsTest.moc"
