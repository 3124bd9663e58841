// The public phrases: the reply splitter on stored replies, and the requests against the real
// service emulator on loopback.
#include "PublicPhrases.h"
#include "CodePage.h"
#include "HttpChannel.h"
#include "ServiceProcess.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

class PublicPhrasesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows fit one rule: text before the first "</P>" is the heading and is dropped, each item
    // is what lies between two consecutive "</P>" with its first three characters cut and spaces
    // trimmed from both ends, and text after the last "</P>" is dropped.
    void splitsParagraphs_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("the heading and two items")
            << u"<P>x</P><P>A</P><P> B </P>"_s << QStringList{u"A"_s, u"B"_s};
        QTest::newRow("empty reply") << QString() << QStringList();
        QTest::newRow("no paragraph at all") << u"Service unavailable"_s << QStringList();
        QTest::newRow("the heading only") << u"<P>公用詞庫</P>"_s << QStringList();
        QTest::newRow("one item") << u"<P>h</P><P>生日快樂</P>"_s << QStringList{u"生日快樂"_s};
        QTest::newRow("many items") << u"<P>h</P><P>一</P><P>二</P><P>三</P><P>四</P>"_s
                                    << QStringList{u"一"_s, u"二"_s, u"三"_s, u"四"_s};
        QTest::newRow("only blanks are trimmed")
            << u"<P>h</P><P>  \t早安\t  </P>"_s << QStringList{u"\t早安\t"_s};
        // Whatever stands between a closing and the next opening tag shifts into the item.
        QTest::newRow("line break between paragraphs")
            << u"<P>h</P>\r\n<P>A</P>\r\n<P>B</P>"_s << QStringList{u"P>A"_s, u"P>B"_s};
        // An empty pair "<P></P>" still gives an item, the empty string, so items keep the
        // positions of their paragraphs.
        QTest::newRow("empty paragraph")
            << u"<P>h</P><P></P><P>A</P>"_s << QStringList{QString(), u"A"_s};
        // The first piece is the empty heading; the second piece is empty, and the third, "A",
        // loses its only character to the three-character cut, so both items are empty.
        QTest::newRow("closing tags back to back")
            << u"</P></P>A</P>"_s << QStringList{QString(), QString()};
        // "B" has no closing tag after it, so it is not an item.
        QTest::newRow("last paragraph not closed")
            << u"<P>h</P><P>A</P><P>B"_s << QStringList{u"A"_s};
        QTest::newRow("no closing tags") << u"<P>h<P>A<P>B"_s << QStringList();
        // Tags are matched by exact case, so "</p>" never ends a piece and nothing is found.
        QTest::newRow("lower-case tags are not tags") << u"<p>h</p><p>A</p>"_s << QStringList();
        QTest::newRow("line breaks inside an item")
            << u"<P>h</P><P>第一行\r\n第二行</P>"_s << QStringList{u"第一行\r\n第二行"_s};
    }
    void splitsParagraphs() {
        QFETCH(QString, reply);
        QFETCH(QStringList, items);
        QCOMPARE(phrases::splitReply(reply), items);
    }

    void splitsReplyBytes_data() {
        QTest::addColumn<QString>("sentIn");
        QTest::addColumn<QString>("readIn");
        QTest::newRow("Big5 read as Big5") << u"BIG5"_s << u"BIG5"_s;
        QTest::newRow("GBK read as GBK") << u"GB2"_s << u"GB2"_s;
        QTest::newRow("GBK read as Big5") << u"GB2"_s << u"BIG5"_s;
        QTest::newRow("Big5 read as GBK") << u"BIG5"_s << u"GB2"_s;
    }
    void splitsReplyBytes() {
        QFETCH(QString, sentIn);
        QFETCH(QString, readIn);
        const QStringList sent{u"祝您生日快樂"_s, u"會議改到下午三點"_s, u"晚安"_s};
        // The first paragraph is the heading that splitReply drops, so only the three sent phrases
        // come back.
        const QByteArray body =
            codepage::encode(u"<P>公用</P><P>"_s + sent.join(u"</P><P>"_s) + u"</P>"_s, sentIn);
        const QStringList items = phrases::splitReply(body, readIn);
        // The tags are ASCII and never the second byte of a double-byte character, so the other
        // code page still gives as many items; only their text is garbled.
        QCOMPARE(items.size(), sent.size());
        if (sentIn == readIn)
            QCOMPARE(items, sent);
        else
            QVERIFY(items != sent);
    }

    void splitsBinaryWithoutHarm() {
        // 64 KiB of seeded random bytes give the same junk on every run, so a failure can be
        // repeated.
        QByteArray junk(64 * 1024, '\0');
        QRandomGenerator random(12345);
        for (char &c : junk)
            c = char(random.bounded(256));
        // The two insertions put closing tags at offsets 1000 and 1011, with "<P>A" and three
        // random bytes between them, so at least one item exists whatever the random bytes hold.
        junk.replace(1000, 8, "</P><P>A");
        junk.replace(1011, 4, "</P>");
        // Items are whatever lies between the closing tags; the reply is never trusted to be
        // text, and nothing is lost by a NUL.
        const QStringList items = phrases::splitReply(junk, u"BIG5"_s);
        QVERIFY(items.size() >= 1);
        // A buffer of NULs alone holds no closing tag and so no item.
        QVERIFY(phrases::splitReply(QByteArray(100, '\0'), u"GB2"_s).isEmpty());
    }

    void splitsAReplyOfOneMegabyte() {
        QString reply = u"<P>h</P>"_s;
        const QString item = u"<P>這是一則公用的罐頭訊息，用來測試很長的回覆。</P>"_s;
        const qsizetype itemBytes = codepage::encode(item, u"BIG5"_s).size();
        // The count keeps the encoded reply under one megabyte, with 16 bytes left for the 8-byte
        // heading; for example, at 51 bytes per encoded item the count is 1048560 / 51 = 20560.
        const int expected = int((1024 * 1024 - 16) / itemBytes);
        for (int i = 0; i < expected; ++i)
            reply += item;
        const QStringList items =
            phrases::splitReply(codepage::encode(reply, u"BIG5"_s), u"BIG5"_s);
        QCOMPARE(items.size(), expected);
        // The last item must come back whole, so nothing is cut from the end of a long reply.
        QCOMPARE(items.constLast(), u"這是一則公用的罐頭訊息，用來測試很長的回覆。"_s);
    }

    void theDefaultCategory_data() {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<int>("index");
        // "b" appears twice; the first match, index 1, is returned.
        QTest::newRow("matches") << QStringList{u"a"_s, u"b"_s, u"b"_s} << u"b"_s << 1;
        QTest::newRow("matches none: the first") << QStringList{u"a"_s, u"b"_s} << u"z"_s << 0;
        // Matching respects letter case: "b" does not find "B" and falls back to index 0.
        QTest::newRow("exact letter case") << QStringList{u"a"_s, u"B"_s} << u"b"_s << 0;
        // With no categories there is nothing to fall back to, so the answer is -1.
        QTest::newRow("no categories") << QStringList() << u"a"_s << -1;
    }
    void theDefaultCategory() {
        QFETCH(QStringList, categories);
        QFETCH(QString, suggested);
        QFETCH(int, index);
        QCOMPARE(phrases::defaultIndex(categories, suggested), index);
    }

    void serverAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        QTest::newRow("loopback") << u"127.0.0.1:18080"_s << true;
        QTest::newRow("nine") << u"9.9.9.9"_s << true;
        QTest::newRow("zero") << u"0.0.0.0"_s << false;
        QTest::newRow("name") << u"sms.example.com"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blank first") << u" 127.0.0.1"_s << false;
    }
    void serverAddress() {
        QFETCH(QString, address);
        QFETCH(bool, usable);
        QCOMPARE(phrases::serverAddressUsable(address), usable);
    }

    // The category name goes on the wire percent-encoded in the edition's code page, so blanks,
    // "&" and "=" in it cannot add or change parameters.
    void encodesTheCategoryName_data() {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QByteArray>("target");
        // The outer blanks of the name are dropped and the inner one is sent as %20.
        QTest::newRow("Big5 with an inner blank")
            << u"BIG5"_s << u" 生日 祝福 "_s
            << QByteArray("/uig/wevv_2.asp?sms_mv=BIG5&ewx1=%A5%CD%A4%E9%20%AF%AC%BA%D6");
        QTest::newRow("GBK") << u"GB2"_s << u"生日"_s
                             << QByteArray("/uig/wevv_2.asp?sms_mv=GB2&ewx1=%C9%FA%C8%D5");
        // "&", "=" and "#" are escaped, so the name can neither add a second sms_mv parameter nor
        // start a fragment.
        QTest::newRow("separators") << u"BIG5"_s << u"a&sms_mv=GB2#x"_s
                                    << QByteArray("/uig/wevv_2.asp?sms_mv=BIG5&ewx1="
                                                  "a%26sms_mv%3DGB2%23x");
    }
    void encodesTheCategoryName() {
        QFETCH(QString, edition);
        QFETCH(QString, category);
        QFETCH(QByteArray, target);
        // Port 1 is never contacted; only the built URL is compared.
        QCOMPARE(phrases::phrasesUrl(u"127.0.0.1:1"_s, edition, category),
                 "http://127.0.0.1:1" + target);
    }

    void fetchesFromTheService_data() {
        QTest::addColumn<QString>("edition");
        QTest::newRow("Traditional") << u"BIG5"_s;
        QTest::newRow("Simplified") << u"GB2"_s;
    }
    // Runs against an emulator started with its default options, once per edition.
    void fetchesFromTheService() {
        QFETCH(QString, edition);
        ServiceProcess service;
        QVERIFY2(service.start({}), qPrintable(service.error()));
        HttpChannel channel;
        phrases::PublicPhrases client(channel, service.address(), edition);
        const phrases::PublicReply categories = client.categories();
        QVERIFY2(categories.ok, qPrintable(categories.failure.error));
        QVERIFY(categories.items.size() >= 5);
        const phrases::PublicReply suggested = client.defaultCategory();
        QVERIFY(suggested.ok);
        // The suggested name must be one the category list returned.
        QVERIFY(categories.items.contains(suggested.text));
        int total = 0;
        for (const QString &category : categories.items) {
            const phrases::PublicReply list = client.phrases(category);
            QVERIFY(list.ok);
            QVERIFY2(list.items.size() >= 5, qPrintable(category));
            for (const QString &phrase : list.items)
                QVERIFY(!phrase.isEmpty() && !phrase.contains(u'<'));
            total += int(list.items.size());
        }
        QVERIFY(total >= 36);
        // Nothing is cached: asking twice asks the service twice.
        const qsizetype before = service.targets().size();
        client.phrases(categories.items.constFirst());
        client.phrases(categories.items.constFirst());
        QCOMPARE(service.targets().size(), before + 2);
        // An unknown category yields no items; only the list is checked here, not ok.
        QVERIFY(client.phrases(u"沒有這個類別"_s).items.isEmpty());
    }

    void reportsAFailure() {
        ServiceProcess service;
        ServiceProcess::Options options;
        // Each fault names a request path and how the emulator treats it: status 500 for the
        // categories path, the "close" fault for the phrases path.
        options.faults = {u"/uig/wevv_1.asp=500"_s, u"/uig/wevv_2.asp=close"_s};
        QVERIFY2(service.start(options), qPrintable(service.error()));
        HttpChannel channel;
        phrases::PublicPhrases client(channel, service.address(), u"BIG5"_s);
        const phrases::PublicReply categories = client.categories();
        QVERIFY(!categories.ok);
        // The HTTP status ends up in failure.errorNumber, and a failed reply carries no items.
        QCOMPARE(categories.failure.errorNumber, 500);
        QVERIFY(categories.items.isEmpty());
        const phrases::PublicReply list = client.phrases(u"x"_s);
        QVERIFY(!list.ok);
        // For the second fault only a non-empty error text is required.
        QVERIFY(!list.failure.error.isEmpty());
        // The suggested category still succeeds, so it does not rest on either faulted request.
        QVERIFY(client.defaultCategory().ok);
    }
};

QTEST_GUILESS_MAIN(PublicPhrasesTest)
#include "PublicPhrasesTest.moc"
