// The rules that make each message of a batch: the name placeholder and signature, the request's
// name fallback, counting, the schedule text and the characters a code page cannot carry.

#include "Message.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each slot is a Qt Test case. A slot ending in _data fills rows, and the slot of the same name
// without the suffix runs once for each row, reading the columns with QFETCH.
class MessageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void finalText_data();
    void finalText();
    void buttonMessagesSkipRowsWithoutANumber();
    void fileRow();
    void count_data();
    void count();
    void partsNeededFollowsEachName();
    void uncarried_data();
    void uncarried();
    void characterSetOptions_data();
    void characterSetOptions();
    void lineEnds();
    void sameNumbers_data();
    void sameNumbers();
    void numberFromText_data();
    void numberFromText();
};

void MessageTest::finalText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("text");
    // Both the full-width ％％％ and the ASCII %%% are placeholders. The name is trimmed before it
    // fills them, so the padded name lands in each without its blanks.
    QTest::newRow("both placeholders")
        << u"％％％ and %%%"_s << u" 陳 "_s << QString() << u"陳 and 陳"_s;
    // With no name, the placeholder is replaced by nothing and the text on either side of it joins
    // up.
    QTest::newRow("empty name removes the placeholder")
        << u"您好％％％，"_s << QString() << QString() << u"您好，"_s;
    // The signature is appended after one blank. The name goes unused because the message holds no
    // placeholder.
    QTest::newRow("signature after a blank") << u"OK"_s << u"x"_s << u"王經理"_s << u"OK 王經理"_s;
    // Filling is a single pass: the placeholder brought in by the name is not replaced again, so
    // the result is the name itself.
    QTest::newRow("a name holding the placeholder is not filled again")
        << u"%%%"_s << u"%%%"_s << QString() << u"%%%"_s;
}

void MessageTest::finalText() {
    QFETCH(QString, message);
    QFETCH(QString, name);
    QFETCH(QString, signature);
    QFETCH(QString, text);
    QCOMPARE(send::finalText(message, name, signature), text);
}

void MessageTest::buttonMessagesSkipRowsWithoutANumber() {
    // Option 1 puts the edition in smsAuto, as characterSetOptions shows; the last check reads it
    // back from the second message.
    const auto set = send::CharacterSet::forOption(1, u"BIG5"_s);
    // Three rows go in: a padded number and name, a blank number, and a number with no name. The
    // blank-number row is dropped, so two messages come out. The message is trimmed before
    // filling. For the third row the empty name leaves "Hi ", and the signature joins after one
    // more blank, which gives the two blanks in "Hi  sig".
    const auto messages = send::buttonMessages(
        {{u" 0912 "_s, u" Amy "_s}, {u"  "_s, u"nobody"_s}, {u"0913"_s, QString()}}, u" Hi %%% "_s,
        u" sig "_s, u"bf"_s, set);
    QCOMPARE(messages.size(), std::size_t(2));
    QCOMPARE(messages[0].number, u"0912"_s);
    QCOMPARE(messages[0].name, u"Amy"_s);
    QCOMPARE(messages[0].text, u"Hi Amy sig"_s);
    QCOMPARE(messages[1].name, u"0913"_s); // the number stands in for a missing name
    QCOMPARE(messages[1].text, u"Hi  sig"_s);
    // The schedule argument is copied unchanged into each message.
    QCOMPARE(messages[1].schedule, u"bf"_s);
    QCOMPARE(messages[1].characterSet.smsAuto, u"BIG5"_s);
}

void MessageTest::fileRow() {
    send::OutgoingMessage m;
    // The row's fields run name, number, date, time, text. A blank number refuses the row and
    // returns false.
    QVERIFY(!send::fileRowMessage({u"n"_s, u"  "_s, u"d"_s, u"t"_s, u"x"_s}, &m));
    // Date and time are trimmed and joined with one blank into the schedule, and the text is
    // trimmed. The character set stays default-constructed, since a file row carries no
    // character-set values.
    QVERIFY(send::fileRowMessage(
        {u"Amy"_s, u"0912"_s, u" 2026/12/13 "_s, u" 08:30 "_s, u" Hi there "_s}, &m));
    QCOMPARE(m.kind, send::Kind::FileRow);
    QCOMPARE(m.schedule, u"2026/12/13 08:30"_s);
    QCOMPARE(m.text, u"Hi there"_s);
    QCOMPARE(m.characterSet, send::CharacterSet());
}

void MessageTest::count_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("parts");
    // In BIG5 one part holds 70 characters; a 71st needs a second part.
    QTest::newRow("70 fit one in BIG5") << QString(70, u'字') << u"BIG5"_s << 70 << 1;
    QTest::newRow("71 take two") << QString(71, u'字') << u"BIG5"_s << 71 << 2;
    // 135 ASCII letters need three parts, so a letter counts the same as a Chinese character here.
    QTest::newRow("134 take two, 135 three") << QString(135, u'a') << u"BIG5"_s << 135 << 3;
    // In GB2 one part holds 65 characters: 65 gives 1 part, 66 gives 2.
    QTest::newRow("65 fit one in GB2") << QString(65, u'字') << u"GB2"_s << 65 << 1;
    QTest::newRow("66 take two in GB2") << QString(66, u'字') << u"GB2"_s << 66 << 2;
    // Neither \r\n nor a lone \n is counted, so "a\r\nb\nc" counts 3 characters.
    QTest::newRow("line breaks are not counted") << u"a\r\nb\nc"_s << u"BIG5"_s << 3 << 1;
    // The emoji is two UTF-16 units but counts once, so with the x the total is 2.
    QTest::newRow("an emoji is one character") << u"\U0001F600x"_s << u"BIG5"_s << 2 << 1;
}

void MessageTest::count() {
    QFETCH(QString, text);
    QFETCH(QString, edition);
    QFETCH(int, characters);
    QFETCH(int, parts);
    const send::MessageCount c = send::count(text, edition);
    QCOMPARE(c.characters, characters);
    QCOMPARE(c.parts, parts);
}

// Names of different lengths change what each message costs; the total follows every one.
void MessageTest::partsNeededFollowsEachName() {
    // Sixty characters plus a full-width placeholder make a body of 60 plus the name. A
    // one-character name gives 61, one part under the BIG5 limit of 70. The twenty-character name
    // gives 80, which needs two parts. So the total is 1 + 2 + 1 = 4.
    const QString body(60, u'字');
    const auto messages =
        send::buttonMessages({{u"1"_s, u"王"_s}, {u"2"_s, QString(20, u'名')}, {u"3"_s, u"李"_s}},
                             body + u"％％％"_s, QString(), QString(), {});
    QCOMPARE(send::partsNeeded(messages, u"BIG5"_s), qint64(1 + 2 + 1));
}

void MessageTest::uncarried_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QStringList>("found");
    // Text the edition's code page fully carries gives an empty list.
    QTest::newRow("plain Big5 text") << u"您好 abc 123"_s << u"BIG5"_s << QStringList();
    // Each character the code page cannot carry is listed once, however often it appears.
    QTest::newRow("an emoji, once though twice")
        << u"好\U0001F600好\U0001F600"_s << u"BIG5"_s << QStringList{u"\U0001F600"_s};
    QTest::newRow("simplified characters in the traditional edition")
        << u"这个好"_s << u"BIG5"_s << QStringList{u"这"_s, u"个"_s};
    // The GB2 edition carries these two characters, so nothing is listed.
    QTest::newRow("Big5 text in the simplified edition") << u"您好"_s << u"GB2"_s << QStringList();
}

void MessageTest::uncarried() {
    QFETCH(QString, text);
    QFETCH(QString, edition);
    QFETCH(QStringList, found);
    QCOMPARE(send::uncarried(text, edition), found);
}

void MessageTest::characterSetOptions_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("values"); // sms_auto|sms_mv|sms_yu
    // Option 1 puts the edition in smsAuto and option 2 puts it in smsMv. Option 3 puts the other
    // edition in smsYu, and 0 leaves all three empty. The values are joined with '|' so one string
    // column can hold all three.
    QTest::newRow("option 1") << 1 << u"BIG5"_s << u"BIG5||"_s;
    QTest::newRow("option 2") << 2 << u"GB2"_s << u"|GB2|"_s;
    QTest::newRow("option 3, traditional") << 3 << u"BIG5"_s << u"||GB2"_s;
    QTest::newRow("option 3, simplified") << 3 << u"GB2"_s << u"||BIG5"_s;
    QTest::newRow("none") << 0 << u"BIG5"_s << u"||"_s;
}

void MessageTest::characterSetOptions() {
    QFETCH(int, option);
    QFETCH(QString, edition);
    QFETCH(QString, values);
    const auto set = send::CharacterSet::forOption(option, edition);
    QCOMPARE(set.smsAuto + u'|' + set.smsMv + u'|' + set.smsYu, values);
}

void MessageTest::lineEnds() {
    // A lone \n and a lone \r each become \r\n, while an existing \r\n is kept as it is, not
    // doubled.
    QCOMPARE(send::windowsLineEnds(u"a\nb\r\nc\rd"_s), u"a\r\nb\r\nc\r\nd"_s);
}

void MessageTest::sameNumbers_data() {
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QList<int>>("first");
    // first[i] is the index of the earliest recipient whose number matches recipient i, so a
    // number seen only once points at itself.
    QTest::newRow("all different")
        << QStringList{u"0911"_s, u"0922"_s, u"+886911"_s} << QList<int>{0, 1, 2};
    QTest::newRow("repeats point at the first of their number")
        << QStringList{u"0911"_s, u"0922"_s, u"0911"_s, u"0922"_s, u"0911"_s}
        << QList<int>{0, 1, 0, 1, 0};
    // Blanks, hyphens and brackets are ignored, so all three spellings point at index 0.
    QTest::newRow("written differently, the same number")
        << QStringList{u"0912-345 678"_s, u" 0912345678 "_s, u"(0912) 345678"_s}
        << QList<int>{0, 0, 0};
    // A leading zero or a country code makes another number: the service tells them apart.
    QTest::newRow("a prefix makes another number")
        << QStringList{u"0912345678"_s, u"912345678"_s, u"+886912345678"_s} << QList<int>{0, 1, 2};
    // With no digits the text decides, yet the leading blank in " abc" does not set it apart from
    // "abc"; "abd" points at itself.
    QTest::newRow("no digits: compared as written")
        << QStringList{u"abc"_s, u" abc"_s, u"abd"_s} << QList<int>{0, 0, 2};
}

void MessageTest::sameNumbers() {
    QFETCH(QStringList, numbers);
    QFETCH(QList<int>, first);
    // Every recipient gets the same name, so only the numbers decide matching.
    std::vector<send::Recipient> recipients;
    for (const QString &number : numbers)
        recipients.push_back({number, u"name"_s});
    const send::SameNumbers same = send::sameNumbers(recipients);
    QList<int> got;
    std::size_t repeats = 0;
    for (std::size_t i = 0; i < same.first.size(); ++i) {
        got << int(same.first[i]);
        // A repeat is any index that is not its own first; the count found this way must equal the
        // repeats field.
        repeats += same.isFirst(i) ? 0 : 1;
    }
    QCOMPARE(got, first);
    QCOMPARE(same.repeats, repeats);
}

// A number given on a line is taken as the recipient list takes a typed one (digits and "+");
// a letter is refused, not dropped.
void MessageTest::numberFromText_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("number"); // empty: refused
    QTest::addColumn<QString>("typed");  // what the list keeps when it is typed
    // typedNumber keeps only ASCII digits and '+', so it drops a letter ("09x1" gives "091") and
    // loses full-width digits. numberFromText refuses those same inputs outright.
    QTest::newRow("digits") << u"0912345678"_s << u"0912345678"_s << u"0912345678"_s;
    QTest::newRow("a bare 1") << u"1"_s << u"1"_s << u"1"_s;
    // Both functions strip the brackets, blank and hyphen here.
    QTest::newRow("area code in brackets")
        << u"(02) 1234-5678"_s << u"0212345678"_s << u"0212345678"_s;
    // The surrounding blanks and the dots go, and the leading '+' stays.
    QTest::newRow("country code, dots")
        << u" +886 912.345.678 "_s << u"+886912345678"_s << u"+886912345678"_s;
    QTest::newRow("a letter") << u"09x1"_s << QString() << u"091"_s;
    QTest::newRow("full-width digits") << u"０９１２"_s << QString() << QString();
    // "+" alone holds no digit, so numberFromText refuses it even though typedNumber keeps the
    // '+'.
    QTest::newRow("no digit") << u"+ -"_s << QString() << u"+"_s;
    QTest::newRow("empty") << QString() << QString() << QString();
}

void MessageTest::numberFromText() {
    QFETCH(QString, given);
    QFETCH(QString, number);
    QFETCH(QString, typed);
    // A refused number is an empty optional, mapped to an empty string so it can be compared with
    // the column.
    QCOMPARE(send::numberFromText(given).value_or(QString()), number);
    QCOMPARE(send::typedNumber(given), typed);
}

// Runs every case under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(MessageTest)
#include "MessageTest.moc"
