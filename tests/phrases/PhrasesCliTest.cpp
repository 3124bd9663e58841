// voka-cli phrases as a real process: the custom phrases in the VOKA_HOME it shares with voka,
// and the public phrases from the service emulator on loopback.
#include "CliProcess.h"
#include "LanguageFile.h"
#include "PhraseStore.h"
#include "ServiceProcess.h"
#include "SharedValues.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class PhrasesCliTest : public QObject {
    Q_OBJECT

    QString text(int key) const {
        // Reads a string from the ewvv section of the program's language file using BIG5, so
        // expected errors match the texts the CLI prints.
        return language::readString(u"ewvv"_s, QString::number(key),
                                    QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka_font_1028.INI"_s,
                                    u"BIG5"_s);
    }

    // Starts the service emulator with the given faults, then sets up a CLI home pointed at it;
    // either failing returns false before setProfile is called.
    bool begin(const QStringList &faults = {}) {
        ServiceProcess::Options options;
        options.faults = faults;
        m_service = std::make_unique<ServiceProcess>();
        m_cli = std::make_unique<CliHome>();
        if (!m_service->start(options) || !m_cli->setUp(*m_service))
            return false;
        m_cli->setProfile();
        return true;
    }

    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<CliHome> m_cli;

private Q_SLOTS:
    void cleanup() {
        // Dropped in reverse order of creation: the CLI home before the service it was set up
        // against.
        m_cli.reset();
        m_service.reset();
    }

    void addsAndLists() {
        QVERIFY(begin());
        // A fresh home lists nothing.
        QCOMPARE(m_cli->run({u"phrases"_s}).outLines(), QStringList());
        CliHome::Result r =
            m_cli->run({u"phrases"_s, u"add"_s, u"--category"_s, u"家人"_s, u"早點回家"_s});
        QCOMPARE(r.exitCode, 0);
        // A successful add prints nothing and exits 0.
        QVERIFY(r.out.isEmpty());
        // Punctuation becomes full-width as in the window; "$" stays. A new category is made.
        r = m_cli->run({u"phrases"_s, u"add"_s, u"--category"_s, u"Bob's"_s, u"It's $5, ok?"_s});
        QCOMPARE(r.exitCode, 0);
        // Newline, tab and backslash are written out as \n, \t and \\, so each stored phrase still
        // lists on one line.
        r = m_cli->run(
            {u"phrases"_s, u"add"_s, u"--category"_s, u"家人"_s, u"第一行\n第二行\t\\"_s});
        QCOMPARE(r.exitCode, 0);

        r = m_cli->run({u"phrases"_s});
        QCOMPARE(r.exitCode, 0);
        // In the address book's order: Chinese names first, 早 (six strokes) before 第.
        QCOMPARE(r.outLines(), (QStringList{u"家人\t早點回家"_s, u"家人\t第一行\\n第二行\\t\\\\"_s,
                                            u"Bob’s\tIt’s $5， ok？"_s}));
        // Blanks around the category name are ignored; an unknown category exits 1.
        r = m_cli->run({u"phrases"_s, u"--category"_s, u" 家人 "_s});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines().size(), 2);
        r = m_cli->run({u"phrases"_s, u"--category"_s, u"沒有"_s});
        QCOMPARE(r.exitCode, 1);

        // What voka-cli stored, the window reads.
        phrases::PhraseStore store(u"BIG5"_s, m_cli->home() + u"/rvwk/QM.db"_s);
        QVERIFY(store.open());
        QCOMPARE(store.phrasesOf(store.findCategory(u"家人"_s).value()).value().size(), 2);
    }

    void refusesAsTheWindowDoes_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("message");
        // Duplicate phrases are refused across categories and regardless of letter case, since
        // HELLO clashes with the stored hello.
        QTest::newRow("same phrase, other category") << u"朋友"_s << u"早點回家"_s << text(19);
        QTest::newRow("other letter case") << u"朋友"_s << u"HELLO"_s << text(19);
        QTest::newRow("empty phrase") << u"朋友"_s << u"   "_s << text(18);
        QTest::newRow("empty category") << u" "_s << u"晚安"_s << text(16);
        QTest::newRow("not in Big5") << u"朋友"_s << u"这个😀"_s << text(27).arg(u"这个😀"_s);
    }
    void refusesAsTheWindowDoes() {
        QFETCH(QString, category);
        QFETCH(QString, phrase);
        QFETCH(QString, message);
        QVERIFY(begin());
        // Seeds two phrases in 家人 so that both duplicate cases have something to clash with.
        QCOMPARE(m_cli->run({u"phrases"_s, u"add"_s, u"--category"_s, u"家人"_s, u"早點回家"_s})
                     .exitCode,
                 0);
        QCOMPARE(
            m_cli->run({u"phrases"_s, u"add"_s, u"--category"_s, u"家人"_s, u"hello"_s}).exitCode,
            0);
        const CliHome::Result r =
            m_cli->run({u"phrases"_s, u"add"_s, u"--category"_s, category, phrase});
        QCOMPARE(r.exitCode, 1);
        // One error line, prefixed "voka-cli: ".
        QCOMPARE(r.errLines(), QStringList{u"voka-cli: "_s + message});
        // Nothing new, not even the category.
        QCOMPARE(m_cli->run({u"phrases"_s}).outLines(),
                 (QStringList{u"家人\t早點回家"_s, u"家人\thello"_s}));
    }

    void listsThePublicPhrases() {
        QVERIFY(begin());
        CliHome::Result r = m_cli->run({u"phrases"_s, u"public"_s, u"--categories"_s});
        QCOMPARE(r.exitCode, 0);
        // The category list is kept for the checks that follow, which need its first entry and a
        // name with an inner blank.
        const QStringList categories = r.outLines();
        QVERIFY(categories.size() >= 5);
        QVERIFY(categories.contains(u"生日 祝福"_s));

        r = m_cli->run({u"phrases"_s, u"public"_s});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.outLines().size() >= 5);
        // Without a category the first category's phrases are listed, each line the category, a
        // tab, then the phrase.
        for (const QString &line : r.outLines())
            QVERIFY2(line.startsWith(categories.constFirst() + u'\t'), qPrintable(line));

        r = m_cli->run({u"phrases"_s, u"public"_s, u"--category"_s, u"生日 祝福"_s});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.outLines().size() >= 5);
        QVERIFY(r.outLines().constFirst().startsWith(u"生日 祝福\t"_s));
        // The name went out percent-encoded in Big5, its inner blank as %20.
        QVERIFY(m_service->targets().constLast().endsWith("&ewx1=%A5%CD%A4%E9%20%AF%AC%BA%D6"));
    }

    void reportsAFailingService() {
        // The emulator answers the category request with 500.
        QVERIFY(begin({u"/uig/wevv_1.asp=500"_s}));
        const CliHome::Result r = m_cli->run({u"phrases"_s, u"public"_s, u"--categories"_s});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY(r.errLines().constFirst().contains(u"500"_s));
        // The failure is one line on standard error, and nothing is written to standard output.
        QVERIFY(r.out.isEmpty());
    }

    void keepsADamagedDatabase() {
        QVERIFY(begin());
        QVERIFY(QDir().mkpath(m_cli->home() + u"/rvwk"_s));
        QFile file(m_cli->home() + u"/rvwk/QM.db"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("damaged");
        file.close();
        // Both listing and adding must fail with exit 1 and name the damaged file.
        for (const QStringList &args :
             {QStringList{u"phrases"_s},
              QStringList{u"phrases"_s, u"add"_s, u"--category"_s, u"a"_s, u"b"_s}}) {
            const CliHome::Result r = m_cli->run(args);
            QCOMPARE(r.exitCode, 1);
            QVERIFY(r.err.contains(file.fileName()));
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file's bytes are left as written.
        QCOMPARE(file.readAll(), QByteArray("damaged"));
    }

    void badUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("add without category") << QStringList{u"phrases"_s, u"add"_s, u"x"_s};
        QTest::newRow("add without text")
            << QStringList{u"phrases"_s, u"add"_s, u"--category"_s, u"a"_s};
        QTest::newRow("unknown word") << QStringList{u"phrases"_s, u"remove"_s};
        QTest::newRow("both public options")
            << QStringList{u"phrases"_s, u"public"_s, u"--categories"_s, u"--category"_s, u"a"_s};
        QTest::newRow("unknown option") << QStringList{u"phrases"_s, u"--all"_s};
    }
    void badUsage() {
        QFETCH(QStringList, args);
        QVERIFY(begin());
        const CliHome::Result r = m_cli->run(args);
        // Usage errors exit 2, apart from the 1 used for refused operations, and print one line.
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.errLines().size(), 1);
    }
};

QTEST_GUILESS_MAIN(PhrasesCliTest)
#include "PhrasesCliTest.moc"
