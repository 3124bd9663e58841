// The custom phrase store on a real SQLite file in a temporary folder.
#include "PhraseStore.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using phrases::Outcome;
using phrases::PhraseStore;
using phrases::Refusal;

// Registers Refusal with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(phrases::Refusal)

namespace {

// Takes the value of categories() without checking it, so it is only used on a store that opened.
QStringList namesOf(PhraseStore &store) {
    QStringList out;
    const QList<phrases::Category> categories = store.categories().value();
    for (const phrases::Category &c : categories)
        out << c.name;
    return out;
}

// Returns the phrase texts in the order the store gives them; it also assumes the store opened.
QStringList textsOf(PhraseStore &store, qint64 category) {
    QStringList out;
    const QList<phrases::Phrase> list = store.phrasesOf(category).value();
    for (const phrases::Phrase &p : list)
        out << p.text;
    return out;
}

// Gives empty bytes when the file cannot be opened, so a before-and-after comparison still works.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class PhraseStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The file sits one folder down; the first test never creates that folder, so the store has to
    // make it.
    QString path() const { return m_dir->filePath(u"rvwk/QM.db"_s); }

private Q_SLOTS:
    void init() {
        // init runs before each test function, so each one starts with a new, empty folder, and
        // replacing the pointer deletes the previous folder.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void createsTheFileWithItsSchemaPrivately() {
        {
            // The inner scope destroys the store before the file is inspected.
            PhraseStore store(u"BIG5"_s, path());
            QVERIFY2(store.open(), qPrintable(store.error()));
            QVERIFY(store.categories().value().isEmpty());
        }
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &info), 0);
        // Only the owner may read and write the file; group and other bits must be zero.
        QCOMPARE(info.st_mode & 0777, 0600u);
        {
            // Uses its own connection name so it does not collide with any connection the store
            // opened.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"look"_s);
            db.setDatabaseName(path());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"PRAGMA user_version"_s) && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            // These queries only succeed if the tables and columns exist, which checks the schema
            // without reading any rows.
            QVERIFY(q.exec(u"SELECT VC, X1AT FROM X1"_s));
            QVERIFY(q.exec(u"SELECT VC, X12C, QM FROM QM"_s));
        }
        // Called after the scope ends, once the database handle and query that used the connection
        // are gone.
        QSqlDatabase::removeDatabase(u"look"_s);
        // A second open finds the same file and keeps what it holds.
        PhraseStore first(u"BIG5"_s, path());
        QVERIFY(first.open());
        QVERIFY(first.addCategory(u"問候"_s).ok());
        // Two stores are open on the same file at once, and the second sees what the first wrote.
        PhraseStore again(u"BIG5"_s, path());
        QVERIFY(again.open());
        QCOMPARE(namesOf(again), QStringList{u"問候"_s});
    }

    // Names and texts reach the file exactly as given: quotes, statement text, line breaks and a
    // long text are values, never part of a statement.
    void storesTextsExactly_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophe and quote") << u"O'Neil \"VIP\""_s << u"It's \"done\"."_s;
        QTest::newRow("statement text") << u"x'); DROP TABLE X1;--"_s << u"' OR '1'='1"_s;
        QTest::newRow("full-width apostrophe, dollar kept") << u"客戶’名單"_s << u"價格 $100"_s;
        QTest::newRow("line breaks inside") << u"通知"_s << u"第一行\r\n第二行\n第三行"_s;
        QString longText;
        for (int i = 0; i < 1000; ++i)
            longText += u"'\"\n簡訊0123"_s;
        QTest::newRow("10,000 characters") << u"長"_s << longText.left(10000);
    }
    void storesTextsExactly() {
        QFETCH(QString, category);
        QFETCH(QString, text);
        {
            PhraseStore store(u"BIG5"_s, path());
            QVERIFY(store.open());
            QVERIFY(store.addCategory(category).ok());
            const qint64 key = store.findCategory(category).value();
            const Outcome added = store.addPhrase(key, text);
            QVERIFY2(added.ok(), qPrintable(added.detail));
        }
        PhraseStore store(u"BIG5"_s, path());
        QVERIFY(store.open());
        QCOMPARE(namesOf(store), QStringList{category});
        QCOMPARE(textsOf(store, store.findCategory(category).value()), QStringList{text});
    }

    void namesAndTextsAreTrimmedOfBlanksOnly() {
        PhraseStore store(u"BIG5"_s, path());
        QVERIFY(store.open());
        QVERIFY(store.addCategory(u"  祝賀  "_s).ok());
        QCOMPARE(namesOf(store), QStringList{u"祝賀"_s});
        // Lookup trims too: " 祝賀 " finds the category stored as "祝賀".
        const qint64 key = store.findCategory(u" 祝賀 "_s).value();
        QVERIFY(store.addPhrase(key, u"  \t生日快樂\t "_s).ok());
        // Only spaces are trimmed; the tabs at both ends stay in the stored text.
        QCOMPARE(textsOf(store, key), QStringList{u"\t生日快樂\t"_s});
    }

    void refusesEmptyAndDuplicate_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("empty") << u"A"_s << u"   "_s << Refusal::EmptyName;
        QTest::newRow("same name") << u"家人"_s << u"家人"_s << Refusal::NameExists;
        // Names are compared without regard to letter case, so "FAMILY" clashes with "Family".
        QTest::newRow("other letter case") << u"Family"_s << u"FAMILY"_s << Refusal::NameExists;
        QTest::newRow("blanks around") << u"家人"_s << u" 家人 "_s << Refusal::NameExists;
        QTest::newRow("different") << u"家人"_s << u"朋友"_s << Refusal::None;
    }
    void refusesEmptyAndDuplicate() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(Refusal, refusal);
        PhraseStore store(u"BIG5"_s, path());
        QVERIFY(store.open());
        QVERIFY(store.addCategory(first).ok());
        QCOMPARE(store.addCategory(second).refusal, refusal);
        // A second category is stored only when the name is accepted.
        QCOMPARE(namesOf(store).size(), refusal == Refusal::None ? 2 : 1);
    }

    void aPhraseOfAnotherCategoryIsADuplicate() {
        PhraseStore store(u"BIG5"_s, path());
        QVERIFY(store.open());
        QVERIFY(store.addCategory(u"家人"_s).ok());
        QVERIFY(store.addCategory(u"朋友"_s).ok());
        const qint64 family = store.findCategory(u"家人"_s).value();
        const qint64 friends = store.findCategory(u"朋友"_s).value();
        QVERIFY(store.addPhrase(family, u"晚上一起吃飯"_s).ok());
        // Phrase texts must be unique across all categories after trimming, so the same words are
        // refused in another category.
        QCOMPARE(store.addPhrase(friends, u" 晚上一起吃飯 "_s).refusal, Refusal::PhraseExists);
        QCOMPARE(store.addPhrase(friends, u""_s).refusal, Refusal::EmptyPhrase);
        QVERIFY(textsOf(store, friends).isEmpty());

        // Changing a phrase to its own text is allowed; to another phrase's text it is not.
        QVERIFY(store.addPhrase(friends, u"週末見"_s).ok());
        const qint64 weekend = store.phrasesOf(friends).value().constFirst().key;
        // A phrase does not clash with itself when it is saved unchanged.
        QVERIFY(store.changePhrase(weekend, friends, u"週末見"_s).ok());
        QCOMPARE(store.changePhrase(weekend, friends, u"晚上一起吃飯"_s).refusal,
                 Refusal::PhraseExists);
        // Moving it to another category with a new text.
        QVERIFY(store.changePhrase(weekend, family, u"週末回家"_s).ok());
        QCOMPARE(textsOf(store, family), (QStringList{u"晚上一起吃飯"_s, u"週末回家"_s}));
        QVERIFY(textsOf(store, friends).isEmpty());
        QVERIFY(store.deletePhrase(weekend).ok());
        // Deleting a key that is already gone is refused instead of passing silently.
        QCOMPARE(store.deletePhrase(weekend).refusal, Refusal::NoSuchPhrase);
        QCOMPARE(textsOf(store, family), QStringList{u"晚上一起吃飯"_s});
    }

    void renamingACategory() {
        PhraseStore store(u"BIG5"_s, path());
        QVERIFY(store.open());
        QVERIFY(store.addCategory(u"家人"_s).ok());
        QVERIFY(store.addCategory(u"朋友"_s).ok());
        const qint64 family = store.findCategory(u"家人"_s).value();
        QVERIFY(store.addPhrase(family, u"早點回家"_s).ok());
        // Renaming to the same name is accepted rather than being seen as a clash with itself.
        QVERIFY(store.renameCategory(family, u"家人"_s).ok());
        QCOMPARE(store.renameCategory(family, u"朋友"_s).refusal, Refusal::NameExists);
        QCOMPARE(store.renameCategory(family, u" "_s).refusal, Refusal::EmptyName);
        QVERIFY(store.renameCategory(family, u"親人"_s).ok());
        // After the rename the list is sorted again, so the new name takes its own place in the
        // order.
        QCOMPARE(namesOf(store), (QStringList{u"朋友"_s, u"親人"_s}));
        // The phrases follow their category's key, not its name.
        QCOMPARE(textsOf(store, store.findCategory(u"親人"_s).value()), QStringList{u"早點回家"_s});
    }

    void deletingAndReAddingACategory() {
        PhraseStore store(u"BIG5"_s, path());
        QVERIFY(store.open());
        QVERIFY(store.addCategory(u"工作"_s).ok());
        QVERIFY(store.addCategory(u"家人"_s).ok());
        const qint64 work = store.findCategory(u"工作"_s).value();
        const qint64 family = store.findCategory(u"家人"_s).value();
        QVERIFY(store.addPhrase(work, u"會議改到三點"_s).ok());
        QVERIFY(store.addPhrase(family, u"早點回家"_s).ok());

        QVERIFY(store.deleteCategory(family).ok());
        QCOMPARE(store.deleteCategory(family).refusal, Refusal::NoSuchCategory);
        QCOMPARE(namesOf(store), QStringList{u"工作"_s});
        QVERIFY(store.addCategory(u"家人"_s).ok());
        const qint64 again = store.findCategory(u"家人"_s).value();
        // A re-added name gets a new key, so a key kept from before the delete cannot reach the
        // new category.
        QVERIFY(again != family);
        QVERIFY(textsOf(store, again).isEmpty());
        // The deleted category's phrase went with it, so its text can be added again.
        QVERIFY(store.addPhrase(again, u"早點回家"_s).ok());
        QCOMPARE(textsOf(store, work), QStringList{u"會議改到三點"_s});
    }

    // Names and texts in the order the address book uses: letters without regard to case,
    // Chinese by strokes (Traditional) or by pinyin (Simplified); code-point order would put
    // 家 before 工 in both.
    void ordersAsTheAddressBook_data() {
        // The edition chooses both the sort order checked here and the code page checked further
        // down.
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("orderedNames");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("orderedTexts");
        QTest::newRow("letters") << u"BIG5"_s << QStringList{u"b"_s, u"C"_s, u"a"_s}
                                 << QStringList{u"a"_s, u"b"_s, u"C"_s}
                                 << QStringList{u"zeta"_s, u"Alpha"_s, u"beta"_s}
                                 << QStringList{u"Alpha"_s, u"beta"_s, u"zeta"_s};
        QTest::newRow("Traditional, by strokes")
            << u"BIG5"_s << QStringList{u"家人"_s, u"王"_s, u"工作"_s}
            << QStringList{u"工作"_s, u"王"_s, u"家人"_s}
            << QStringList{u"家裡見"_s, u"王先生好"_s, u"工作忙"_s}
            << QStringList{u"工作忙"_s, u"王先生好"_s, u"家裡見"_s};
        QTest::newRow("Simplified, by pinyin")
            << u"GB2"_s << QStringList{u"王"_s, u"家人"_s, u"工作"_s}
            << QStringList{u"工作"_s, u"家人"_s, u"王"_s}
            << QStringList{u"王先生好"_s, u"家里见"_s, u"工作忙"_s}
            << QStringList{u"工作忙"_s, u"家里见"_s, u"王先生好"_s};
    }

    void ordersAsTheAddressBook() {
        QFETCH(QString, edition);
        QFETCH(QStringList, names);
        QFETCH(QStringList, orderedNames);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, orderedTexts);
        PhraseStore store(edition, path());
        QVERIFY(store.open());
        for (const QString &name : names)
            QVERIFY(store.addCategory(name).ok());
        QCOMPARE(namesOf(store), orderedNames);
        // All phrases go to the first category given; the last one given must stay empty.
        const qint64 first = store.findCategory(names.constFirst()).value();
        for (const QString &text : texts)
            QVERIFY(store.addPhrase(first, text).ok());
        QCOMPARE(textsOf(store, first), orderedTexts);
        QVERIFY(textsOf(store, store.findCategory(names.constLast()).value()).isEmpty());
    }

    // Characters the edition's code page cannot hold are refused and named, never stored as "?".
    void refusesCharactersOutsideTheCodePage_data() {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refused");
        // Only the characters the code page refuses are listed, each once and in order: 是 and 的
        // pass, so "这们" remains.
        QTest::newRow("simplified in Big5") << u"BIG5"_s << u"这是们的"_s << u"这们"_s;
        // The emoji appears twice in the text but is named only once.
        QTest::newRow("emoji in Big5") << u"BIG5"_s << u"生日快樂😀😀"_s << u"😀"_s;
        QTest::newRow("hangul in GBK") << u"GB2"_s << u"你好한"_s << u"한"_s;
        QTest::newRow("emoji in GBK") << u"GB2"_s << u"价格😀5"_s << u"😀"_s;
    }
    void refusesCharactersOutsideTheCodePage() {
        QFETCH(QString, edition);
        QFETCH(QString, text);
        QFETCH(QString, refused);
        PhraseStore store(edition, path());
        QVERIFY(store.open());
        const Outcome name = store.addCategory(text);
        QCOMPARE(name.refusal, Refusal::NotInCodePage);
        QCOMPARE(name.detail, refused);
        // The refusal stored nothing, so a plain category can still be added next to it.
        QVERIFY(store.addCategory(u"ok"_s).ok());
        const qint64 key = store.findCategory(u"ok"_s).value();
        const Outcome phrase = store.addPhrase(key, text);
        QCOMPARE(phrase.refusal, Refusal::NotInCodePage);
        QCOMPARE(phrase.detail, refused);
        // By name, a refused text adds no "new" category either.
        QCOMPARE(store.addPhraseTo(u"new"_s, text).refusal, Refusal::NotInCodePage);
        QCOMPARE(namesOf(store), QStringList{u"ok"_s});
        QVERIFY(textsOf(store, key).isEmpty());
    }

    void addingToACategoryByName() {
        PhraseStore store(u"GB2"_s, path());
        QVERIFY(store.open());
        // addPhraseTo makes the category when it is missing; a trimmed name finds it the second
        // time.
        QVERIFY(store.addPhraseTo(u"问候"_s, u"早上好"_s).ok());
        QVERIFY(store.addPhraseTo(u" 问候 "_s, u"晚安"_s).ok());
        QCOMPARE(namesOf(store), QStringList{u"问候"_s});
        // A refused phrase leaves no new category behind.
        QCOMPARE(store.addPhraseTo(u"新类别"_s, u"晚安"_s).refusal, Refusal::PhraseExists);
        QCOMPARE(store.addPhraseTo(u""_s, u"x"_s).refusal, Refusal::EmptyName);
        QCOMPARE(namesOf(store), QStringList{u"问候"_s});
        // By pinyin: wan before zao.
        QCOMPARE(textsOf(store, store.findCategory(u"问候"_s).value()),
                 (QStringList{u"晚安"_s, u"早上好"_s}));
    }

    // A file that is not a usable phrase database is reported and left exactly as it was.
    void keepsAnUnusableFile_data() {
        // contents is written as raw bytes when setup is empty; otherwise setup is an SQL
        // statement, or "newer" to raise the version of a real store file.
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("setup");
        QTest::newRow("text file") << QByteArray("these are not the phrases\n") << QString();
        // The file begins with SQLite's header string and then filler, so it looks like a database
        // but cannot be used as one.
        QByteArray header("SQLite format 3");
        header.append('\0');
        header.append(QByteArray(4080, '\x5a'));
        QTest::newRow("damaged database") << header << QString();
        QTest::newRow("another program's database")
            << QByteArray() << u"CREATE TABLE notes (x TEXT)"_s;
        QTest::newRow("newer version") << QByteArray() << u"newer"_s;
    }
    void keepsAnUnusableFile() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, setup);
        // This test writes the file before any store exists, so it has to create the folder
        // itself.
        QVERIFY(QDir().mkpath(m_dir->filePath(u"rvwk"_s)));
        if (setup == u"newer") {
            {
                PhraseStore store(u"BIG5"_s, path());
                QVERIFY(store.open());
                QVERIFY(store.addCategory(u"留著"_s).ok());
            }
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"setup"_s);
            db.setDatabaseName(path());
            QVERIFY(db.open());
            // Sets a user_version above the 1 this store writes, on a file that otherwise holds
            // valid data.
            QVERIFY(QSqlQuery(db).exec(u"PRAGMA user_version=9"_s));
            db.close();
        } else if (!setup.isEmpty()) {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"setup"_s);
            db.setDatabaseName(path());
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(setup));
            db.close();
        } else {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        QSqlDatabase::removeDatabase(u"setup"_s);
        // A snapshot of the bytes before the store touches the file, compared after every failed
        // call.
        const QByteArray before = readAll(path());

        PhraseStore store(u"BIG5"_s, path());
        // Opening fails, leaves an error text, and every later call is refused with
        // Refusal::Database.
        QVERIFY(!store.open());
        QVERIFY(!store.error().isEmpty());
        QVERIFY(!store.categories());
        QCOMPARE(store.addCategory(u"x"_s).refusal, Refusal::Database);
        QCOMPARE(readAll(path()), before);
    }
};

QTEST_GUILESS_MAIN(PhraseStoreTest)
#include "PhraseStoreTest.moc"
