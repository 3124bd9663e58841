// Counting of the message box: effective text, characters, messages per recipient, the total
// needed and the looks that follow from them.

#include "MessageCounter.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Data-driven QtTest cases for MessageCounter, run without a GUI. Nearly every test fills a
// MessageCounter::Input and checks one field of what the static count returns: effective text,
// characters, parts per recipient, total needed, button images or tool tip. partsNeeded and
// topUpDue are also called directly and compared with count's figures, so the whole count and the
// single-purpose helpers must agree. initTestCase runs before every other slot and points
// VOKA_HOME at a temporary folder owned by the test object.
class MessageCounterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, so whatever reads VOKA_HOME during the tests finds a fresh
    // temporary folder instead of a real one.
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("VOKA_HOME", m_home.path().toUtf8());
    }

    void messagesPerRecipient_data();
    void messagesPerRecipient();
    void characterCount_data();
    void characterCount();
    void placeholder_data();
    void placeholder();
    void buttonImages_data();
    void buttonImages();
    void partsNeeded_data();
    void partsNeeded();
    void topUpButton_data();
    void topUpButton();
    void toolTip_data();
    void toolTip();

private:
    // Kept as a member so the folder that VOKA_HOME names exists until the test object is
    // destroyed; QTemporaryDir removes it then.
    QTemporaryDir m_home;
};

// In BIG5, one message holds up to 70 characters, and a longer text is split into parts of 67: 134
// needs 2, 135 needs 3, and 335 needs exactly 5. GB2 holds 65 in one message and 65 per part after
// that. Empty text still takes one message.
void MessageCounterTest::messagesPerRecipient_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("perRecipient");
    QTest::addColumn<bool>("over");

    QTest::newRow("BIG5 empty") << u"BIG5"_s << 0 << 1 << false;
    QTest::newRow("BIG5 70") << u"BIG5"_s << 70 << 1 << false;
    QTest::newRow("BIG5 71") << u"BIG5"_s << 71 << 2 << true;
    QTest::newRow("BIG5 134") << u"BIG5"_s << 134 << 2 << true;
    QTest::newRow("BIG5 135") << u"BIG5"_s << 135 << 3 << true;
    QTest::newRow("BIG5 335") << u"BIG5"_s << 335 << 5 << true;
    QTest::newRow("GB2 65") << u"GB2"_s << 65 << 1 << false;
    QTest::newRow("GB2 66") << u"GB2"_s << 66 << 2 << true;
    QTest::newRow("GB2 130") << u"GB2"_s << 130 << 2 << true;
    QTest::newRow("GB2 131") << u"GB2"_s << 131 << 3 << true;
}

// The message repeats one Chinese character, so characters equals length. With 7 recipients,
// needed is 7 times the parts per recipient.
void MessageCounterTest::messagesPerRecipient() {
    QFETCH(QString, edition);
    QFETCH(int, length);
    QFETCH(int, perRecipient);
    QFETCH(bool, over);

    MessageCounter::Input input;
    input.message = QString(length, u'字');
    input.edition = edition;
    input.recipients = 7;
    const auto result = MessageCounter::count(input);
    QCOMPARE(result.characters, length);
    QCOMPARE(result.messagesPerRecipient, perRecipient);
    QCOMPARE(result.needed, 7 * perRecipient);
    QCOMPARE(result.overOneMessage, over);
}

// A bare line feed counts nothing, while CR LF and a lone CR each count one. A character outside
// the basic plane counts once, not twice. An active, non-blank signature adds its trimmed length
// plus one blank: "hello" with "Amy" gives 5+1+3 = 9, and the blank is added even to empty text
// (1+3 = 4).
void MessageCounterTest::characterCount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("signatureOn");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<int>("characters");

    QTest::newRow("line feed not counted") << u"ab\ncd"_s << false << QString() << 4;
    QTest::newRow("CR LF counts one") << u"ab\r\ncd"_s << false << QString() << 5;
    QTest::newRow("CR alone counts") << u"ab\rcd"_s << false << QString() << 5;
    QTest::newRow("Chinese one each") << u"你好嗎"_s << false << QString() << 3;
    QTest::newRow("outside the basic plane one each")
        << u"a\U00020000b"_s << false << QString() << 3;
    QTest::newRow("signature adds length and blank") << u"hello"_s << true << u"Amy"_s << 9;
    QTest::newRow("signature trimmed") << u"hello"_s << true << u"  Amy  "_s << 9;
    QTest::newRow("signature off") << u"hello"_s << false << u"Amy"_s << 5;
    QTest::newRow("blank signature adds nothing") << u"hello"_s << true << u"   "_s << 5;
    QTest::newRow("signature on empty text") << QString() << true << u"陳先生"_s << 4;
}

void MessageCounterTest::characterCount() {
    QFETCH(QString, text);
    QFETCH(bool, signatureOn);
    QFETCH(QString, signature);
    QFETCH(int, characters);

    MessageCounter::Input input;
    input.message = text;
    input.signatureOn = signatureOn;
    input.signature = signature;
    input.edition = u"BIG5"_s;
    QCOMPARE(MessageCounter::count(input).characters, characters);
}

// Both "%%%" and full-width "％％％" become the trimmed first name, or nothing if there is no name.
// "%%" is left alone, and text without a placeholder keeps its blanks. Since these rows have no
// line breaks, characters equals the effective length.
void MessageCounterTest::placeholder_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("effective");

    QTest::newRow("ascii") << u"Dear %%%, hi"_s << u"Amy"_s << u"Dear Amy, hi"_s;
    QTest::newRow("full width") << u"％％％您好"_s << u"陳大文"_s << u"陳大文您好"_s;
    QTest::newRow("both, several") << u"%%%/％％％/%%%"_s << u"Bo"_s << u"Bo/Bo/Bo"_s;
    QTest::newRow("name trimmed") << u"Hi %%%!"_s << u"  Amy  "_s << u"Hi Amy!"_s;
    QTest::newRow("no name") << u"Hi %%%!"_s << QString() << u"Hi !"_s;
    QTest::newRow("two signs stay") << u"50%% off"_s << u"Amy"_s << u"50%% off"_s;
    QTest::newRow("no placeholder, blanks kept") << u" Hi "_s << u"Amy"_s << u" Hi "_s;
}

void MessageCounterTest::placeholder() {
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, effective);

    MessageCounter::Input input;
    input.message = text;
    input.firstName = name;
    input.edition = u"BIG5"_s;
    const auto result = MessageCounter::count(input);
    QCOMPARE(result.effectiveText, effective);
    QCOMPARE(result.characters, int(effective.size()));
}

// The send image is lit (12_1) for any text, even blanks, and unlit for empty text. The top-up
// image is lit when needed reaches the balance: 5 recipients against 5.0 is lit, 4 against 5.0 or
// 5 against 5.5 is not. The suffix goes at the end of both names. These rows leave balanceKnown
// unset.
void MessageCounterTest::buttonImages_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("recipients");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("sendImage");
    QTest::addColumn<QString>("topUpImage");

    QTest::newRow("needed equals balance")
        << u"hi"_s << qint64(5) << 5.0 << QString() << u"12_1_D"_s << u"03_1_D"_s;
    QTest::newRow("needed above balance")
        << u"hi"_s << qint64(6) << 5.0 << QString() << u"12_1_D"_s << u"03_1_D"_s;
    QTest::newRow("balance covers it")
        << u"hi"_s << qint64(4) << 5.0 << QString() << u"12_1_D"_s << u"03_0_D"_s;
    QTest::newRow("fraction of a message short")
        << u"hi"_s << qint64(5) << 5.5 << QString() << u"12_1_D"_s << u"03_0_D"_s;
    QTest::newRow("empty text, simplified")
        << QString() << qint64(0) << 3.0 << u"_GB"_s << u"12_0_D_GB"_s << u"03_0_D_GB"_s;
    QTest::newRow("text only blanks counts as text")
        << u" "_s << qint64(1) << 0.0 << u"_GB"_s << u"12_1_D_GB"_s << u"03_1_D_GB"_s;
}

void MessageCounterTest::buttonImages() {
    QFETCH(QString, text);
    QFETCH(qint64, recipients);
    QFETCH(double, balance);
    QFETCH(QString, suffix);
    QFETCH(QString, sendImage);
    QFETCH(QString, topUpImage);

    MessageCounter::Input input;
    input.message = text;
    input.edition = u"BIG5"_s;
    input.recipients = recipients;
    input.balance = balance;
    input.resSuffix = suffix;
    const auto result = MessageCounter::count(input);
    QCOMPARE(result.sendImage, sendImage);
    QCOMPARE(result.topUpImage, topUpImage);
}

// For parts, a line ending counts nothing: 35 x, CR LF and 35 x make 70, so 2 recipients need 1
// part each, 2 in all.
void MessageCounterTest::partsNeeded_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<qint64>("recipients");
    QTest::addColumn<QStringList>("names"); // of the ticked recipients with a number
    QTest::addColumn<qint64>("needed");
    QTest::addColumn<bool>("namesRead");

    const QString x66(66, u'x');
    QTest::newRow("one part each")
        << u"hi"_s << QString() << u"BIG5"_s << qint64(3) << QStringList{} << qint64(3) << false;
    QTest::newRow("line ends are no characters")
        << QString(35, u'x') + u"\r\n"_s + QString(35, u'x') << QString() << u"BIG5"_s << qint64(2)
        << QStringList{} << qint64(2) << false;
    QTest::newRow("71 characters take two parts")
        << QString(71, u'x') << QString() << u"BIG5"_s << qint64(3) << QStringList{} << qint64(6)
        << false;
    // The signature is added after a blank: 66+1+3 = 70 fits one part, but "Amy!" makes 71, two
    // parts each, so 4 in all.
    QTest::newRow("signature after a blank fits")
        << x66 << u"Amy"_s << u"BIG5"_s << qint64(2) << QStringList{} << qint64(2) << false;
    QTest::newRow("signature tips it over")
        << x66 << u"Amy!"_s << u"BIG5"_s << qint64(2) << QStringList{} << qint64(4) << false;
    // Without a placeholder, the recipient list is never requested, so even a 200-character name
    // changes nothing.
    QTest::newRow("no placeholder: names not read")
        << u"hi"_s << QString() << u"BIG5"_s << qint64(2) << QStringList{QString(200, u'n'), {}}
        << qint64(2) << false;
    // Each name fills the placeholder for its own recipient: "Al" gives 2+66 = 68, 1 part, and
    // "Bartholomew" gives 11+66 = 77, 2 parts. A third ticked recipient missing from the list
    // counts with an empty name: 66, 1 part.
    QTest::newRow("each name its own length")
        << u"%%%"_s + x66 << QString() << u"BIG5"_s << qint64(2)
        << QStringList{u"Al"_s, u"Bartholomew"_s} << qint64(1 + 2) << true;
    QTest::newRow("a ticked recipient not given counts without a name")
        << u"%%%"_s + x66 << QString() << u"BIG5"_s << qint64(3)
        << QStringList{u"Al"_s, u"Bartholomew"_s} << qint64(1 + 2 + 1) << true;
    // In GB2 with 63 x, "Al" makes 65 and fits one part, while "Bob" makes 66 and needs two.
    QTest::newRow("full-width placeholder, simplified")
        << u"％％％"_s + QString(63, u'x') << QString() << u"GB2"_s << qint64(2)
        << QStringList{u"Al"_s, u"Bob"_s} << qint64(1 + 2) << true;
}

void MessageCounterTest::partsNeeded() {
    QFETCH(QString, message);
    QFETCH(QString, signature);
    QFETCH(QString, edition);
    QFETCH(qint64, recipients);
    QFETCH(QStringList, names);
    QFETCH(qint64, needed);
    QFETCH(bool, namesRead);

    bool read = false;
    // The list is built only when called, and read records whether the counter asked for it. The
    // numbers are made unique from the row index.
    const auto named = [&] {
        read = true;
        std::vector<send::Recipient> ticked;
        for (qsizetype i = 0; i < names.size(); ++i)
            ticked.push_back({u"091200000%1"_s.arg(i), names.at(i)});
        return ticked;
    };
    QCOMPARE(MessageCounter::partsNeeded(message, signature, edition, recipients, named), needed);
    QCOMPARE(read, namesRead);

    // The whole count gives the same figure, with the signature only while the switch is on.
    MessageCounter::Input input;
    input.message = message;
    input.signatureOn = !signature.isEmpty();
    input.signature = signature;
    input.edition = edition;
    input.recipients = recipients;
    input.named = named;
    QCOMPARE(MessageCounter::count(input).needed, needed);
    // With the switch off, the signature field is ignored even though it is still set, so count
    // matches partsNeeded with no signature.
    input.signatureOn = false;
    QCOMPARE(MessageCounter::count(input).needed,
             MessageCounter::partsNeeded(message, QString(), edition, recipients, named));
}

// The top-up button is lit only when the balance is known, there is text and someone to send to,
// and needed reaches the balance. With no recipients, needed 0 equals balance 0 but stays dark.
// Empty text still needs 3 parts but stays dark too.
void MessageCounterTest::topUpButton_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("recipients");
    QTest::addColumn<double>("balance");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("lit");

    QTest::newRow("send uses up the balance") << u"hi"_s << qint64(5) << 5.0 << true << true;
    QTest::newRow("balance covers it") << u"hi"_s << qint64(4) << 5.0 << true << false;
    QTest::newRow("balance never fetched") << u"hi"_s << qint64(5) << 0.0 << false << false;
    QTest::newRow("nobody to send to") << u"hi"_s << qint64(0) << 0.0 << true << false;
    QTest::newRow("no text") << QString() << qint64(3) << 0.0 << true << false;
}

void MessageCounterTest::topUpButton() {
    QFETCH(QString, text);
    QFETCH(qint64, recipients);
    QFETCH(double, balance);
    QFETCH(bool, known);
    QFETCH(bool, lit);

    MessageCounter::Input input;
    input.message = text;
    input.edition = u"BIG5"_s;
    input.recipients = recipients;
    input.balance = balance;
    input.balanceKnown = known;
    const auto result = MessageCounter::count(input);
    QCOMPARE(result.topUpImage, lit ? u"03_1_D"_s : u"03_0_D"_s);
    // topUpDue takes count's needed figure and effective text and must reach the same decision as
    // the image.
    QCOMPARE(MessageCounter::topUpDue(result.needed, result.effectiveText, known, balance), lit);
}

// The tip is the prefix plus the trimmed text and, when on and not blank, the trimmed signature
// after a blank, cut to 70 characters. 68 x plus " Amy" keeps " A". A character outside the basic
// plane counts as one and is never split: 69 x plus it makes 70, and only the z is dropped.
void MessageCounterTest::toolTip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("signatureOn");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("tip");

    const QString seventy(70, u'x');
    QTest::newRow("trimmed text") << u"  hello  "_s << false << u"Amy"_s << u"Tip: hello"_s;
    QTest::newRow("signature after a blank")
        << u"hello "_s << true << u" Amy "_s << u"Tip: hello Amy"_s;
    QTest::newRow("blank signature left out") << u"hello"_s << true << u"  "_s << u"Tip: hello"_s;
    QTest::newRow("cut at 70") << seventy + u"yz"_s << false << QString() << u"Tip: "_s + seventy;
    QTest::newRow("signature cut too")
        << QString(68, u'x') << true << u"Amy"_s << u"Tip: "_s + QString(68, u'x') + u" A"_s;
    QTest::newRow("character outside the basic plane kept whole")
        << QString(69, u'x') + u"\U00020000z"_s << false << QString()
        << u"Tip: "_s + QString(69, u'x') + u"\U00020000"_s;
}

void MessageCounterTest::toolTip() {
    QFETCH(QString, text);
    QFETCH(bool, signatureOn);
    QFETCH(QString, signature);
    QFETCH(QString, tip);

    MessageCounter::Input input;
    input.message = text;
    input.signatureOn = signatureOn;
    input.signature = signature;
    input.edition = u"BIG5"_s;
    input.toolTipPrefix = u"Tip: "_s;
    QCOMPARE(MessageCounter::count(input).toolTip, tip);
}

QTEST_GUILESS_MAIN(MessageCounterTest)
#include "MessageCounterTest.moc"
