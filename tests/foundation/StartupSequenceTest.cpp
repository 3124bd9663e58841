// The start-up decisions: edition and language file, the identifying values, the installation
// identifier, the identity hand-over, a second copy, the password and the exchange folder.

#include "StartupSequence.h"
#include "Codecs.h"
#include "Endpoints.h"
#include "Platform.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "SharedValues.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// QTest columns of StartupOutcome and InstanceLock::State can only be declared once the types are
// registered with the meta-type system.
Q_DECLARE_METATYPE(StartupOutcome)
Q_DECLARE_METATYPE(InstanceLock::State)

class StartupSequenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void edition_data();
    void edition();
    void languageFileLocation_data();
    void languageFileLocation();
    void rvg2c_data();
    void rvg2c();
    void renamedProgram_data();
    void renamedProgram();
    void firstRunMakesIdentifier_data();
    void firstRunMakesIdentifier();
    void refusedWritesMakeNewIdentifierEachRun();
    void handOver_data();
    void handOver();
    void handOverNeedsBothValues_data();
    void handOverNeedsBothValues();
    void secondInstance_data();
    void secondInstance();
    void sameAddressesRefuse();
    void password_data();
    void password();
    void exchangeDir_data();
    void exchangeDir();
    void exchangeDirOfARun();

private:
    // Runs one start-up with recording hooks. The default locale 1028 is the one most rows expect
    // for the traditional edition.
    StartupOutcome run(const QString &commandLine = {}, int lcid = 1028);
    void setProgramName(const QString &name);
    void appendRaw(const QString &keyWord, const QByteArray &valueLine);

    // A fresh temporary tree for each test. It holds the settings home and the program folder
    // "bin", so no settings carry from one test function into the next.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder; ///< the program folder
    QStringList m_messages;
    QStringList m_calls;
    // The lock state the instanceLock hook hands back. Taken lets start-up go on; init sets it
    // back after each test that changes it.
    InstanceLock::State m_lock = InstanceLock::State::Taken;
};

// Points VOKA_HOME at "home" inside the new tree without creating it, so a test that never writes
// can check that no settings file appears.
void StartupSequenceTest::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    qputenv("VOKA_HOME", QFile::encodeName(m_root->filePath(u"home"_s)));
    m_folder = m_root->filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(m_folder));
    // Clears the shared values and sets the program name back to voka before each test, since an
    // earlier test may have renamed it.
    resetShared();
    setProgramName(u"voka"_s);
    m_messages.clear();
    m_calls.clear();
    m_lock = InstanceLock::State::Taken;
}

void StartupSequenceTest::setProgramName(const QString &name) {
    ProgramFacts::override({m_folder, name});
}

// Shared values are cleared at the start of each run, but the settings file is kept. Two runs in
// one test therefore see each other's writes, which the identifier and hand-over tests depend on.
StartupOutcome StartupSequenceTest::run(const QString &commandLine, int lcid) {
    resetShared();
    StartupSequence::Hooks hooks;
    hooks.testvpn = [this] { m_calls.append(u"testvpn"_s); };
    hooks.uvag = [this] { m_calls.append(u"uvag"_s); };
    // Stands in for the real lock. The folder and reason are used only when the state is
    // Impossible, where they end up in the message that secondInstance expects.
    hooks.instanceLock = [this] {
        m_calls.append(u"instanceLock"_s);
        InstanceLock lock;
        lock.state = m_lock;
        lock.folder = vokaHome();
        lock.reason = u"Read-only file system"_s;
        return lock;
    };
    hooks.showMessage = [this](const QString &message) { m_messages.append(message); };
    // Text 15 comes back padded with blanks. secondInstance expects the message without them, so
    // the sequence must trim the text before showing it.
    hooks.text = [](int key) {
        return key == 15 ? u"  another copy is running  "_s : u"text "_s + QString::number(key);
    };
    return StartupSequence(commandLine, lcid, hooks).run();
}

// Appends a raw section in the settings file's own line format, with CRLF line ends and a header
// under HKEY_LOCAL_MACHINE\software. This can store values that SaveRegValue would not write, such
// as a dword or an out-of-range number.
void StartupSequenceTest::appendRaw(const QString &keyWord, const QByteArray &valueLine) {
    QVERIFY(QDir().mkpath(vokaHome()));
    QFile file(registryPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    const QByteArray lines =
        "\r\n[HKEY_LOCAL_MACHINE\\software\\" + keyWord.toUtf8() + "]\r\n" + valueLine + "\r\n";
    file.write(lines);
}

// A missing value, which is a null string, differs from an empty or blank one. Only non-null
// values are stored before the run.
void StartupSequenceTest::edition_data() {
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QString>("storedVw2a");   // VWYXVOKA's VW2A, none when null
    QTest::addColumn<QString>("storedVw2aCh"); // VWYXVOKACH's VW2A, none when null
    QTest::addColumn<int>("localeId");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("iniName");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("vw2a");

    const QString big5Ini = u"voka_font_1028.INI"_s;
    const QString gbIni = u"voka_font_2052.INI"_s;
    QTest::newRow("1033") << 1033 << QString() << QString() << 1028 << u"BIG5"_s << big5Ini
                          << QString() << u"K"_s;
    QTest::newRow("0") << 0 << QString() << QString() << 1028 << u"BIG5"_s << big5Ini << QString()
                       << u"K"_s;
    QTest::newRow("1028") << 1028 << QString() << QString() << 1028 << u"BIG5"_s << big5Ini
                          << QString() << u"K"_s;
    QTest::newRow("1028, stored VW2A") << 1028 << u"INST"_s << u"INSTCH"_s << 1028 << u"BIG5"_s
                                       << big5Ini << QString() << u"INST"_s;
    // A VW2A of blanks only counts as missing, so the default key word K is used.
    QTest::newRow("1028, blank VW2A")
        << 1028 << u"   "_s << QString() << 1028 << u"BIG5"_s << big5Ini << QString() << u"K"_s;
    // For locale 2052 only VWYXVOKACH is consulted. Its VW2A wins, and when it is missing or blank
    // the default is NILO-CH; the VWYXVOKA value INST is ignored.
    QTest::newRow("2052, no VWYXVOKACH")
        << 2052 << u"INST"_s << QString() << 2052 << u"GB2"_s << gbIni << u"_GB"_s << u"NILO-CH"_s;
    QTest::newRow("2052, blank VWYXVOKACH")
        << 2052 << QString() << u"  "_s << 2052 << u"GB2"_s << gbIni << u"_GB"_s << u"NILO-CH"_s;
    QTest::newRow("2052, stored VWYXVOKACH")
        << 2052 << u"INST"_s << u"INSTCH"_s << 2052 << u"GB2"_s << gbIni << u"_GB"_s << u"INSTCH"_s;
}

void StartupSequenceTest::edition() {
    QFETCH(int, lcid);
    QFETCH(QString, storedVw2a);
    QFETCH(QString, storedVw2aCh);
    QFETCH(int, localeId);
    QFETCH(QString, edition);
    QFETCH(QString, iniName);
    QFETCH(QString, suffix);
    QFETCH(QString, vw2a);

    if (!storedVw2a.isNull())
        SaveRegValue(u"VWYXVOKA"_s, u"VW2A"_s, storedVw2a);
    if (!storedVw2aCh.isNull())
        SaveRegValue(u"VWYXVOKACH"_s, u"VW2A"_s, storedVw2aCh);

    // Locales other than 2052, here 1033 and 0, fall back to the traditional edition with locale
    // 1028. The server address and RVG2C take their defaults in every row.
    QCOMPARE(run({}, lcid), StartupOutcome::ShowMainWindow);
    const SharedValues &g = shared();
    QCOMPARE(g.gLocaleId, localeId);
    QCOMPARE(g.gEdition, edition);
    QCOMPARE(g.gIniPath, m_folder + u'/' + iniName);
    QCOMPARE(g.gResSuffix, suffix);
    QCOMPARE(g.gVW2A, vw2a);
    QCOMPARE(g.gServerAddr, endpoints::publicHost());
    QCOMPARE(g.gRVG2C, qint16(1));
}

// The expected path is relative to the temporary root, which is the parent of the program folder
// bin.
void StartupSequenceTest::languageFileLocation_data() {
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected"); // relative to the folder above the program folder

    // With no file in either place, the path still names the program folder.
    QTest::newRow("neither") << false << false << u"bin/voka_font_1028.INI"_s;
    QTest::newRow("in the program folder") << true << false << u"bin/voka_font_1028.INI"_s;
    // The installed layout, share/voka beside bin, is used only when the program folder has no
    // language file.
    QTest::newRow("installed layout") << false << true << u"share/voka/voka_font_1028.INI"_s;
    QTest::newRow("both: the program folder first") << true << true << u"bin/voka_font_1028.INI"_s;
}

void StartupSequenceTest::languageFileLocation() {
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);

    const auto touch = [](const QString &path) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    };
    if (beside)
        touch(m_root->filePath(u"bin/voka_font_1028.INI"_s));
    if (installed)
        touch(m_root->filePath(u"share/voka/voka_font_1028.INI"_s));

    run();
    QCOMPARE(shared().gIniPath, m_root->filePath(expected));
}

// Rows with an empty storedLine write nothing, so the value is absent.
void StartupSequenceTest::rvg2c_data() {
    QTest::addColumn<QByteArray>("storedLine");
    QTest::addColumn<qint16>("expected");

    QTest::newRow("missing") << QByteArray() << qint16(1);
    QTest::newRow("empty") << QByteArray("\"RVG2C\"=\"\"") << qint16(1);
    // Only a quoted string is read. A dword entry, an empty string, an out-of-range number or
    // non-digits all fall back to 1.
    QTest::newRow("dword") << QByteArray("\"RVG2C\"=dword:00000007") << qint16(1);
    QTest::newRow("7") << QByteArray("\"RVG2C\"=\"7\"") << qint16(7);
    // Blanks around the digits are trimmed before converting, so " 7 " gives 7.
    QTest::newRow("7 with blanks") << QByteArray("\"RVG2C\"=\" 7 \"") << qint16(7);
    QTest::newRow("0") << QByteArray("\"RVG2C\"=\"0\"") << qint16(0);
    QTest::newRow("lowest") << QByteArray("\"RVG2C\"=\"-32768\"") << qint16(-32768);
    QTest::newRow("highest") << QByteArray("\"RVG2C\"=\"32767\"") << qint16(32767);
    // 32768 is one past the largest qint16. It falls back to 1 rather than wrapping to -32768.
    QTest::newRow("above the range") << QByteArray("\"RVG2C\"=\"32768\"") << qint16(1);
    QTest::newRow("below the range") << QByteArray("\"RVG2C\"=\"-32769\"") << qint16(1);
    // 4294967303 is 2^32 + 7. It must not be cut down to 7 by a 32-bit conversion.
    QTest::newRow("far above the range") << QByteArray("\"RVG2C\"=\"4294967303\"") << qint16(1);
    QTest::newRow("not a number") << QByteArray("\"RVG2C\"=\"abc\"") << qint16(1);
}

void StartupSequenceTest::rvg2c() {
    QFETCH(QByteArray, storedLine);
    QFETCH(qint16, expected);

    if (!storedLine.isEmpty())
        appendRaw(u"VWYXVOKA"_s, storedLine);
    run();
    QCOMPARE(shared().gRVG2C, expected);
}

// Only the exact names voka and VOKA use the stored VW2A. Any other name, Voka included, takes the
// fixed key word for its edition.
void StartupSequenceTest::renamedProgram_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QString>("vw2a");

    QTest::newRow("voka") << u"voka"_s << 1028 << u"INST"_s;
    QTest::newRow("VOKA") << u"VOKA"_s << 1028 << u"INST"_s;
    QTest::newRow("voka2") << u"voka2"_s << 1028 << u"VOKASERVER"_s;
    QTest::newRow("Voka") << u"Voka"_s << 1028 << u"VOKASERVER"_s;
    QTest::newRow("VOKA, simplified") << u"VOKA"_s << 2052 << u"INSTCH"_s;
    QTest::newRow("voka2, simplified") << u"voka2"_s << 2052 << u"VOKASER-CH"_s;
    QTest::newRow("Voka, simplified") << u"Voka"_s << 2052 << u"VOKASER-CH"_s;
}

void StartupSequenceTest::renamedProgram() {
    QFETCH(QString, name);
    QFETCH(int, lcid);
    QFETCH(QString, vw2a);

    setProgramName(name);
    SaveRegValue(u"VWYXVOKA"_s, u"VW2A"_s, u"INST"_s);
    SaveRegValue(u"VWYXVOKACH"_s, u"VW2A"_s, u"INSTCH"_s);
    // A profile under each key word the program might use; only the one of vw2a may be read.
    for (const QString &w : {u"INST"_s, u"INSTCH"_s, u"VOKASERVER"_s, u"VOKASER-CH"_s}) {
        // Each profile key is the program name followed by a key word, for example
        // voka2VOKASERVER.
        SaveRegValue(name + w, u"USERNAME"_s, u"user of "_s + w);
        // Every profile except the expected one has a password. Reading any other would give
        // AskPassword, and the ShowMainWindow compare below would fail.
        SaveRegValue(name + w, u"USERPW"_s, w == vw2a ? QString() : u"other"_s);
    }

    QCOMPARE(run({}, lcid), StartupOutcome::ShowMainWindow);
    QCOMPARE(shared().gVW2A, vw2a);
    QCOMPARE(shared().gUserName, u"user of "_s + vw2a);
    // The identifier is made and kept under the new key word.
    QVERIFY(identifier::isValid(shared().gYHYC));
    // The identifier is stored under DODEDEVOZU plus the chosen VW2A in coded form. Decoding it
    // must give back what the run put into gYHYC.
    QCOMPARE(DecodeCodes(GetRegValue(u"DODEDEVOZU"_s + vw2a, u"YHYC"_s)), shared().gYHYC);
}

// DODEDEVOZU is followed by the default VW2A of each edition: K for 1028 and NILO-CH for 2052.
void StartupSequenceTest::firstRunMakesIdentifier_data() {
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QString>("keyWord");
    QTest::newRow("traditional") << 1028 << u"DODEDEVOZUK"_s;
    QTest::newRow("simplified") << 2052 << u"DODEDEVOZUNILO-CH"_s;
}

void StartupSequenceTest::firstRunMakesIdentifier() {
    QFETCH(int, lcid);
    QFETCH(QString, keyWord);

    QCOMPARE(run({}, lcid), StartupOutcome::ShowMainWindow);
    const QString made = shared().gYHYC;
    QVERIFY2(identifier::isValid(made), qPrintable(made));
    const QString stored = GetRegValue(keyWord, u"YHYC"_s);
    // The stored form is 36 digits only, a coded form of the identifier rather than its plain
    // text.
    QCOMPARE(stored.size(), 36);
    QVERIFY2(std::all_of(stored.begin(), stored.end(), [](QChar c) { return c.isDigit(); }),
             qPrintable(stored));
    QCOMPARE(DecodeCodes(stored), made);
    QCOMPARE(m_messages, QStringList());

    // The second run finds the stored value. It neither makes nor writes a new identifier, so both
    // the value and its stored form stay the same.
    QCOMPARE(run({}, lcid), StartupOutcome::ShowMainWindow);
    QCOMPARE(shared().gYHYC, made);
    QCOMPARE(GetRegValue(keyWord, u"YHYC"_s), stored);
}

// Start-up must not fail when settings cannot be saved. Each run then makes its own identifier,
// since nothing is kept between runs.
void StartupSequenceTest::refusedWritesMakeNewIdentifierEachRun() {
    // Settings that can never be written: the settings folder would lie below a plain file.
    const QString blocker = m_root->filePath(u"plain-file"_s);
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // mkpath cannot create a folder below a plain file, so every settings write fails.
    qputenv("VOKA_HOME", QFile::encodeName(blocker + u"/home"_s));

    QCOMPARE(run(), StartupOutcome::ShowMainWindow);
    const QString first = shared().gYHYC;
    QCOMPARE(run(), StartupOutcome::ShowMainWindow);
    const QString second = shared().gYHYC;
    QVERIFY(identifier::isValid(first));
    QVERIFY(identifier::isValid(second));
    // The two identifiers differ, which shows each run made a new one rather than reading a stored
    // one.
    QVERIFY(first != second);
}

// The hand-over key is the program name plus TEMP, and ownVw2a is the key word the program uses
// without a hand-over.
void StartupSequenceTest::handOver_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ownVw2a");
    QTest::newRow("voka") << u"voka"_s << u"K"_s;
    QTest::newRow("renamed program") << u"voka2"_s << u"VOKASERVER"_s;
}

void StartupSequenceTest::handOver() {
    QFETCH(QString, name);
    QFETCH(QString, ownVw2a);
    setProgramName(name);

    const QString handOverKey = name + u"TEMP"_s;
    // The YHYC under the hand-over key must be present but is not what is used. The identifier is
    // read from DODEDEVOZU plus the handed VW2A instead.
    SaveRegValue(handOverKey, u"YHYC"_s, u"not used"_s);
    SaveRegValue(handOverKey, u"VW2A"_s, u"HANDED"_s);
    // Stored in the same coded digit form the program writes. The run must decode it to the
    // identifier checked below.
    SaveRegValue(u"DODEDEVOZUHANDED"_s, u"YHYC"_s, u"080081082083084085086087088089049052"_s);
    SaveRegValue(name + u"HANDED"_s, u"USERNAME"_s, u"handed user"_s);

    QCOMPARE(run(), StartupOutcome::ShowMainWindow);
    // A hand-over shows exactly one message, naming the program.
    QCOMPARE(m_messages, QStringList{u"4.EXE="_s + name});
    QCOMPARE(shared().gVW2A, u"HANDED"_s);
    QCOMPARE(shared().gYHYC, u"PQRSTUVWXY14"_s);
    QCOMPARE(shared().gUserName, u"handed user"_s);
    // Both hand-over values are cleared after use, which is why the second run below takes no
    // hand-over.
    QCOMPARE(GetRegValue(handOverKey, u"VW2A"_s), QString());
    QCOMPARE(GetRegValue(handOverKey, u"YHYC"_s), QString());
    // The program's own identifier was made before the hand-over and is kept.
    const QString own = DecodeCodes(GetRegValue(u"DODEDEVOZU"_s + ownVw2a, u"YHYC"_s));
    // The program's own identifier was written under its own key word during the run that took the
    // hand-over.
    QVERIFY(identifier::isValid(own));

    // The hand-over happens once; the next start is the program's own again.
    m_messages.clear();
    QCOMPARE(run(), StartupOutcome::ShowMainWindow);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(shared().gVW2A, ownVw2a);
    QCOMPARE(shared().gYHYC, own);
}

// A hand-over needs both values present and non-blank. Otherwise nothing is handed over and both
// values are left as stored.
void StartupSequenceTest::handOverNeedsBothValues_data() {
    QTest::addColumn<QString>("yhyc"); // not stored when null
    QTest::addColumn<QString>("vw2a");

    QTest::newRow("YHYC only") << u"090090"_s << QString();
    QTest::newRow("VW2A only") << QString() << u"HANDED"_s;
    // An empty VW2A counts the same as a missing one.
    QTest::newRow("YHYC and an empty VW2A") << u"090090"_s << u""_s;
    QTest::newRow("YHYC and a blank VW2A") << u"090090"_s << u"   "_s;
    QTest::newRow("a blank YHYC and VW2A") << u"  "_s << u"HANDED"_s;
}

void StartupSequenceTest::handOverNeedsBothValues() {
    QFETCH(QString, yhyc);
    QFETCH(QString, vw2a);

    if (!yhyc.isNull())
        SaveRegValue(u"vokaTEMP"_s, u"YHYC"_s, yhyc);
    if (!vw2a.isNull())
        SaveRegValue(u"vokaTEMP"_s, u"VW2A"_s, vw2a);

    QCOMPARE(run(), StartupOutcome::ShowMainWindow);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(shared().gVW2A, u"K"_s);
    // A value that was never stored reads back as a null string, and a stored one reads back
    // unchanged, blanks included.
    QCOMPARE(GetRegValue(u"vokaTEMP"_s, u"YHYC"_s), yhyc.isNull() ? QString() : yhyc);
    QCOMPARE(GetRegValue(u"vokaTEMP"_s, u"VW2A"_s), vw2a.isNull() ? QString() : vw2a);
}

// Held means another copy has the lock. Impossible means the settings folder cannot hold a lock at
// all, and start-up refuses with a different outcome.
void StartupSequenceTest::secondInstance_data() {
    QTest::addColumn<InstanceLock::State>("lock");
    QTest::addColumn<StartupOutcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::newRow("another copy holds the lock")
        << InstanceLock::State::Held << StartupOutcome::SecondInstance
        << u"another copy is running"_s;
    // HOME is replaced by the actual settings folder before comparing. The reason comes from the
    // instanceLock hook.
    QTest::newRow("no lock can be made")
        << InstanceLock::State::Impossible << StartupOutcome::FolderUnusable
        << u"The settings folder cannot be used, so the program cannot start:\n"
           u"HOME: Read-only file system"_s;
}

void StartupSequenceTest::secondInstance() {
    QFETCH(InstanceLock::State, lock);
    QFETCH(StartupOutcome, outcome);
    QFETCH(QString, message);
    // The lock comes before the profile is read and before an identifier is made.
    m_lock = lock;
    // The hooks are called in this fixed order whatever the lock state. Start-up stops after uvag
    // without reading the volume serial, making an identifier or creating the settings file.
    QCOMPARE(run(), outcome);
    QCOMPARE(m_calls, (QStringList{u"testvpn"_s, u"instanceLock"_s, u"uvag"_s}));
    QCOMPARE(m_messages, QStringList{message.replace(u"HOME"_s, vokaHome())});
    QCOMPARE(shared().gDriveSerial, QString());
    QCOMPARE(shared().gYHYC, QString());
    QVERIFY(!QFile::exists(registryPath()));

    // The copy that holds the lock goes on.
    m_calls.clear();
    m_messages.clear();
    m_lock = InstanceLock::State::Taken;
    // With the lock taken, the same sequence goes on: an identifier is made and the volume serial
    // of the program folder is read.
    QCOMPARE(run(), StartupOutcome::ShowMainWindow);
    QCOMPARE(m_calls, (QStringList{u"testvpn"_s, u"instanceLock"_s, u"uvag"_s}));
    QCOMPARE(m_messages, QStringList());
    QVERIFY(identifier::isValid(shared().gYHYC));
    QCOMPARE(shared().gDriveSerial, platform::volumeSerial(m_folder));
    QVERIFY(!shared().gDriveSerial.isEmpty());

    // A start without any window behind it (no hooks) still decides.
    resetShared();
    // Empty hooks must not be called. The run still reaches ShowMainWindow, and no message is
    // recorded.
    QCOMPARE(StartupSequence({}, 1028, {}).run(), StartupOutcome::ShowMainWindow);
}

// Two service addresses of the same text: the program says which and ends, before any request.
void StartupSequenceTest::sameAddressesRefuse() {
    // Sets the private address to the same text as the public alternate address, which is what
    // triggers the refusal.
    qputenv("VOKA_PRIVATE_SMS_HOST", endpoints::publicHostAlt().toUtf8());
    const StartupOutcome outcome = run();
    // Unset before the compares, so a failing compare cannot leave the variable set for later
    // tests.
    qunsetenv("VOKA_PRIVATE_SMS_HOST");
    QCOMPARE(outcome, StartupOutcome::SameAddresses);
    // Only uvag runs. The refusal comes before testvpn and the lock, and no settings file is
    // written.
    QCOMPARE(m_calls, QStringList{u"uvag"_s});
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().endsWith(u"\nVOKA_PUBLIC_HOST_ALT and VOKA_PRIVATE_SMS_HOST are "
                                         u"both "_s +
                                         endpoints::publicHostAlt()),
             qPrintable(m_messages.first()));
    QVERIFY(!QFile::exists(registryPath()));
}

// The key word vokaK is the default program name plus the default VW2A K, so it is the profile a
// plain run reads.
void StartupSequenceTest::password_data() {
    QTest::addColumn<QString>("keyWord");
    QTest::addColumn<QString>("stored"); // not stored when null
    QTest::addColumn<StartupOutcome>("outcome");

    QTest::newRow("none") << u"vokaK"_s << QString() << StartupOutcome::ShowMainWindow;
    QTest::newRow("empty") << u"vokaK"_s << u""_s << StartupOutcome::ShowMainWindow;
    QTest::newRow("blanks only") << u"vokaK"_s << u"   "_s << StartupOutcome::ShowMainWindow;
    QTest::newRow("hash") << u"vokaK"_s << u"$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"_s
                          << StartupOutcome::AskPassword;
    // Any non-blank password asks for one, whether it is a hash or a plain value.
    QTest::newRow("older plain value") << u"vokaK"_s << u"secret"_s << StartupOutcome::AskPassword;
    // A password under another profile's key word is not read.
    QTest::newRow("another profile's password")
        << u"vokaOTHER"_s << u"secret"_s << StartupOutcome::ShowMainWindow;
}

void StartupSequenceTest::password() {
    QFETCH(QString, keyWord);
    QFETCH(QString, stored);
    QFETCH(StartupOutcome, outcome);

    if (!stored.isNull())
        SaveRegValue(keyWord, u"USERPW"_s, stored);
    QCOMPARE(run(), outcome);
}

// The command line is trimmed, and a trailing slash is added when missing. Blanks inside the path
// are kept.
void StartupSequenceTest::exchangeDir_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("expected");

    QTest::newRow("blanks around") << u"   /data/in/  "_s << u"/data/in/"_s;
    QTest::newRow("no trailing slash") << u"/data/in"_s << u"/data/in/"_s;
    QTest::newRow("blank inside") << u" /data/my jobs/ "_s << u"/data/my jobs/"_s;
    // An empty or blank command line gives "/" in these rows.
    QTest::newRow("empty") << QString() << u"/"_s;
    QTest::newRow("blanks only") << u"    "_s << u"/"_s;
}

void StartupSequenceTest::exchangeDir() {
    QFETCH(QString, commandLine);
    QFETCH(QString, expected);
    // Tested directly on the static function, with no start-up run.
    QCOMPARE(StartupSequence::exchangeDirFor(commandLine, u"/opt/voka/bin"_s), expected);
}

// The exchange folder of a run comes from its command line after the same trimming.
void StartupSequenceTest::exchangeDirOfARun() {
    run(u"  /srv/exchange/  "_s);
    QCOMPARE(shared().gExchangeDir, u"/srv/exchange/"_s);
    // A run without a command line sets the folder back to "/". A value from the previous run does
    // not survive the reset at the start of run().
    run();
    QCOMPARE(shared().gExchangeDir, u"/"_s);
}

QTEST_GUILESS_MAIN(StartupSequenceTest)
#include "StartupSequenceTest.moc"
