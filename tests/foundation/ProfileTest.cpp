// Loading the installation identifier and the user's profile from the settings.

#include "Profile.h"
#include "Codecs.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "SharedValues.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The folder that init makes ProgramFacts report. migration keys the older store's section by this
// exact path, so a section written under another folder is not treated as this program's.
const QString programFolder = u"/opt/voka"_s;
// Value names LoadProfile reads into the shared profile. Their order matches loadedProfile, so the
// two lists compare element by element.
const QStringList profileNames{u"USERNAME"_s, u"USERADD"_s, u"USERMOT"_s,
                               u"USERTEL"_s,  u"USEREML"_s, u"USERFA"_s,
                               u"USERFA2"_s,  u"USERFA3"_s, u"USERPW"_s};

// The profile values in the order of profileNames.
QStringList loadedProfile() {
    const SharedValues &g = shared();
    return {g.gUserName, g.gUserAdd, g.gUserMot, g.gUserTel, g.gUserEml,
            g.gUserFa,   g.gUserFa2, g.gUserFa3, g.gUserPw};
}

// "ABCDEFGHIJK9" in the stored code.
const QString workedExampleCode = u"065066067068069070071072073074075057"_s;
// "ZZZZZZZZZZ29" in the stored code.
const QString otherIdentifierCode = u"090090090090090090090090090090050057"_s;

// Appends a section with one YHYC value to the file registryPath names, beside the values
// SaveRegValue may already have written there. Because the write appends, a registry value set
// earlier in the test is kept. The CR LF line ends match the lines in the rest of that file.
void writeSettingsStore(const QString &section, const QString &yhyc) {
    QFile file(registryPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    const QByteArray lines =
        "\r\n[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\vozevo\\" +
        section.toUtf8() + "]\r\n\"YHYC\"=\"" + yhyc.toUtf8() + "\"\r\n";
    file.write(lines);
}

} // namespace

// init gives every test function and data row a fresh temporary home and fresh shared values, so
// no settings file or global carries over from one row to the next.
class ProfileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void migration_data();
    void migration();
    void readsUnderCurrentKeyWords_data();
    void readsUnderCurrentKeyWords();
    void missingValuesClearEarlierOnes();

private:
    // Replaced in each init. Resetting the pointer destroys the previous QTemporaryDir, which
    // removes its folder by default.
    std::unique_ptr<QTemporaryDir> m_home;
};

void ProfileTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // The settings file lives under VOKA_HOME, so every read and write in the test lands in the
    // temporary folder.
    qputenv("VOKA_HOME", QFile::encodeName(m_home->path()));
    // Clears the shared values an earlier test left behind. The two lines after it then give the
    // defaults: program "voka" with VW2A "K". With them, profile values come from key "vokaK" and
    // the identifier from "DODEDEVOZUK".
    resetShared();
    ProgramFacts::override({programFolder, u"voka"_s});
    shared().gEdition = u"BIG5"_s;
    shared().gVW2A = u"K"_s;
}

void ProfileTest::migration_data() {
    QTest::addColumn<QString>("storeSection");
    QTest::addColumn<QString>("storeText");
    QTest::addColumn<QString>("registryBefore");
    QTest::addColumn<QString>("registryAfter");
    QTest::addColumn<QString>("yhyc");

    // Registry empty: the store's plain identifier is written to DODEDEVOZUK as workedExampleCode,
    // and gYHYC holds the plain form.
    QTest::newRow("registry empty: moved in coded form")
        << programFolder << u"ABCDEFGHIJK9"_s << QString() << workedExampleCode
        << u"ABCDEFGHIJK9"_s;
    // The registry value is kept as it was, and gYHYC comes from it rather than from the store.
    QTest::newRow("registry set: registry wins")
        << programFolder << u"ABCDEFGHIJK9"_s << otherIdentifierCode << otherIdentifierCode
        << u"ZZZZZZZZZZ29"_s;
    QTest::newRow("store of another folder: nothing moved")
        << u"/opt/elsewhere"_s << u"ABCDEFGHIJK9"_s << QString() << QString() << QString();
    QTest::newRow("store empty: nothing moved")
        << programFolder << QString() << QString() << QString() << QString();
}

void ProfileTest::migration() {
    QFETCH(QString, storeSection);
    QFETCH(QString, storeText);
    QFETCH(QString, registryBefore);
    QFETCH(QString, registryAfter);
    QFETCH(QString, yhyc);

    // Only rows that have a registry value write it first, so the rows without one also check that
    // LoadProfile creates the value itself.
    if (!registryBefore.isEmpty())
        SaveRegValue(u"DODEDEVOZUK"_s, u"YHYC"_s, registryBefore);
    writeSettingsStore(storeSection, storeText);

    LoadProfile();
    QCOMPARE(GetRegValue(u"DODEDEVOZUK"_s, u"YHYC"_s), registryAfter);
    // gYHYC holds the identifier in plain form even though the registry holds the coded form.
    QCOMPARE(shared().gYHYC, yhyc);
    // The older store is only ever read.
    QCOMPARE(readSettingsStore(storeSection, u"YHYC"_s), storeText);

    // A second load finds the moved identifier in the settings and changes nothing.
    LoadProfile();
    // The second load must give the same result, so a repeated migration neither overwrites nor
    // doubles anything.
    QCOMPARE(shared().gYHYC, yhyc);
    QCOMPARE(GetRegValue(u"DODEDEVOZUK"_s, u"YHYC"_s), registryAfter);
}

void ProfileTest::readsUnderCurrentKeyWords_data() {
    QTest::addColumn<QString>("programName");
    QTest::addColumn<QString>("vw2a");
    QTest::addColumn<QString>("yhyc");

    QTest::newRow("voka, K") << u"voka"_s << u"K"_s << u"ABCDEFGHIJK9"_s;
    QTest::newRow("voka, simplified") << u"voka"_s << u"NILO-CH"_s << u"123456789AB8"_s;
    QTest::newRow("voka, handed over") << u"voka"_s << u"HANDED"_s << u"ZZZZZZZZZZ29"_s;
    QTest::newRow("renamed program") << u"voka2"_s << u"VOKASERVER"_s << u"PQRSTUVWXY14"_s;
}

void ProfileTest::readsUnderCurrentKeyWords() {
    QFETCH(QString, programName);
    QFETCH(QString, vw2a);
    QFETCH(QString, yhyc);
    // The row's identifier must pass identifier::isValid, so a failure points at the choice of key
    // rather than at a rejected identifier.
    QVERIFY(identifier::isValid(yhyc));

    // Every program name and VW2A of the table has its own values; only one set may be read.
    const QStringList programs{u"voka"_s, u"voka2"_s};
    const QStringList vw2as{u"K"_s, u"NILO-CH"_s, u"HANDED"_s, u"VOKASERVER"_s};
    for (const QString &w : vw2as) {
        // Decoy for the other key words: the first letter repeated eleven times, then its
        // checkDigit. For "K" the decoy is "KKKKKKKKKKK" followed by its digit, which differs from
        // every row's identifier.
        const QString body = w.left(1).repeated(11);
        shared().gEdition = u"BIG5"_s;
        // The identifier key is "DODEDEVOZU" plus the VW2A, for example "DODEDEVOZUNILO-CH". Only
        // the row's own VW2A gets the row's identifier.
        SaveRegValue(u"DODEDEVOZU"_s + w, u"YHYC"_s,
                     EncodeCodes(w == vw2a ? yhyc : body + identifier::checkDigit(body)));
        // Every combination of program name and VW2A gets values that name their own key, for
        // example "vokaK:USERNAME" under vokaK, so a loaded text shows which key it came from.
        for (const QString &p : programs) {
            for (const QString &name : profileNames)
                SaveRegValue(p + w, name, p + w + u':' + name);
        }
    }

    // Only after all keys are filled are the program name and VW2A switched to the row's, so
    // LoadProfile has to choose among all of them.
    ProgramFacts::override({programFolder, programName});
    shared().gVW2A = vw2a;
    LoadProfile();

    QCOMPARE(shared().gYHYC, yhyc);
    QStringList expected;
    // For the row "voka2" and "VOKASERVER", each expected value reads "voka2VOKASERVER:USERNAME"
    // and so on.
    for (const QString &name : profileNames)
        expected.append(programName + vw2a + u':' + name);
    QCOMPARE(loadedProfile(), expected);
}

void ProfileTest::missingValuesClearEarlierOnes() {
    SharedValues &g = shared();
    // Sets every value to a non-empty text first, so a load that skipped missing values would
    // leave "from before" and fail.
    for (QString *value : {&g.gYHYC, &g.gUserName, &g.gUserAdd, &g.gUserMot, &g.gUserTel,
                           &g.gUserEml, &g.gUserFa, &g.gUserFa2, &g.gUserFa3, &g.gUserPw})
        *value = u"from before"_s;
    LoadProfile();
    QCOMPARE(g.gYHYC, QString());
    // QStringList(n) holds n empty strings, one for each profile value.
    QCOMPARE(loadedProfile(), QStringList(profileNames.size()));
    QVERIFY(!QFile::exists(registryPath())); // loading writes nothing when there is nothing to move
}

QTEST_GUILESS_MAIN(ProfileTest)
#include "ProfileTest.moc"
