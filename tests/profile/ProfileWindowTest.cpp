// The basic data window with real widgets: what the boxes show and accept, the checks before
// saving, what is saved and under which key, the start-up password kept only as a hash, and the
// ways of closing without saving.

#include "Dialogs.h"
#include "Password.h"
#include "ProgramFacts.h"
#include "Punctuation.h"
#include "Registry.h"
#include "SharedValues.h"
#include "WindowRegion.h"
#include "r2yx.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The plain password that stored hashes are made from; the settings file must never contain it.
const QString oldPassword = u"0ld-pw"_s;

// initTestCase writes "R2YX n" as entry n of the language file, so key(n) is the text a control
// loaded from entry n must show.
QString key(int n) {
    return u"R2YX %1"_s.arg(n);
}

// The ways of leaving the window that closingDoesNotSave tries.
enum class Closing { EscapeInBox, EscapeOnWindow, Label1, Label1ByKeyboard, Deactivation };

} // namespace

// Registers Closing with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(Closing)

class ProfileWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void controlsLieInsideTheOutline();
    void textsComeFromTheLanguageFile_data();
    void textsComeFromTheLanguageFile();
    void boxesShowTheSharedValues();
    void punctuationWhileTyping_data();
    void punctuationWhileTyping();
    void pastedNameIsKeptAndCut();
    void signatureFollowsNameAndMobile();
    void validationOrder_data();
    void validationOrder();
    void enterMovesToTheNextBox_data();
    void enterMovesToTheNextBox();
    void limitsCutTyping_data();
    void limitsCutTyping();
    void storedValueLongerThanItsLimitIsKept();
    void saveWritesEveryValue_data();
    void saveWritesEveryValue();
    void password_data();
    void password();
    void passwordBoxesRefuseQuotes();
    void closingDoesNotSave_data();
    void closingDoesNotSave();
    void failedWriteKeepsTheWindowOpen();

private:
    r2yx *open();
    QLineEdit *box(const QString &name) const;
    void fillRequired();
    void clickSave();
    QByteArray settingsFile() const;

    // Holds the language file and, through VOKA_HOME, the settings file; removed when the test
    // object is destroyed.
    QTemporaryDir m_home;
    QString m_iniPath;
    QString m_oldHash;
    // QPointer turns null when the window deletes itself after a save or close, which the tests
    // wait for.
    QPointer<r2yx> m_window;
    // Texts of every message the window asked to show, in order.
    QStringList m_messages;
};

void ProfileWindowTest::initTestCase() {
    QVERIFY(m_home.isValid());
    // ProgramFacts points at the temporary folder with the name "voka" before any window is made.
    ProgramFacts::override({m_home.path(), u"voka"_s});
    // The file name carries 1028, the same value init sets as gLocaleId.
    m_iniPath = m_home.filePath(u"voka_font_1028.INI"_s);
    QFile ini(m_iniPath);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Writes section R2YX with entries 1 to 19, each holding "R2YX n", in CRLF lines.
    ini.write("[R2YX]\r\n");
    for (int n = 1; n <= 19; ++n)
        ini.write(QByteArray::number(n) + "=R2YX " + QByteArray::number(n) + "\r\n");
    ini.close();
    // The hash is made once and reused; isHash confirms the form the stored-password rows rely on.
    m_oldHash = password::hash(oldPassword);
    QVERIFY(password::isHash(m_oldHash));
}

void ProfileWindowTest::init() {
    // VOKA_HOME is set again before each test because failedWriteKeepsTheWindowOpen points it at a
    // place that cannot be created.
    qputenv("VOKA_HOME", m_home.path().toUtf8());
    // Removing the settings file makes each test start with nothing saved, so "USER" checks see
    // only what that test wrote.
    QFile::remove(registryPath());
    resetShared();
    SharedValues &g = shared();
    g.gEdition = u"BIG5"_s;
    g.gLocaleId = 1028;
    // gVW2A "K" gives the key word "vokaK" that the reads below use.
    g.gVW2A = u"K"_s;
    g.gIniPath = m_iniPath;
    m_messages.clear();
    // The handler records each message and answers false; the missing-signature rows show that
    // this answer still lets the save go on.
    dialogs::setHandler([this](const dialogs::Request &request) {
        m_messages << request.text;
        return false;
    });
}

void ProfileWindowTest::cleanup() {
    // m_window is already null when the window deleted itself, and deleting null does nothing; the
    // empty handler removes the recorder.
    delete m_window;
    dialogs::setHandler({});
}

r2yx *ProfileWindowTest::open() {
    m_window = new r2yx;
    m_window->show();
    m_window->activateWindow();
    // A window that never becomes active only logs a warning; the test goes on.
    if (!QTest::qWaitForWindowActive(m_window))
        qWarning("the window did not become active");
    return m_window;
}

QLineEdit *ProfileWindowTest::box(const QString &name) const {
    auto *found = m_window->findChild<QLineEdit *>(name);
    // qFatal ends the whole run, not just this test, when a control name is wrong.
    if (!found)
        qFatal("no box %s", qPrintable(name));
    return found;
}

// Name, address and mobile are the three fields the save checks require.
void ProfileWindowTest::fillRequired() {
    box(u"Text1"_s)->setText(u"Wang"_s);
    box(u"Text2"_s)->setText(u"Taipei"_s);
    box(u"Text3"_s)->setText(u"0912345678"_s);
}

void ProfileWindowTest::clickSave() {
    QTest::mouseClick(m_window->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
}

QByteArray ProfileWindowTest::settingsFile() const {
    // A missing file reads as empty, so contains() checks fail for saved values and pass for
    // unsaved ones.
    QFile file(registryPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ProfileWindowTest::controlsLieInsideTheOutline() {
    open();
    QCOMPARE(m_window->size(), QSize(618, 380));
    // Every direct child must lie wholly inside the outline region and overlap no other child; the
    // inner loop compares each control with all the others.
    const QRegion outline = region::childWindow(614);
    const QList<QWidget *> controls =
        m_window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // More than 20 controls guards against a search that found too few.
    QVERIFY(controls.size() > 20);
    for (const QWidget *control : controls) {
        const QRect where = control->geometry();
        QVERIFY2(QRegion(where).subtracted(outline).isEmpty(), qPrintable(control->objectName()));
        for (const QWidget *other : controls)
            QVERIFY2(other == control || !other->geometry().intersects(where),
                     qPrintable(control->objectName() + u" overlaps "_s + other->objectName()));
    }
}

void ProfileWindowTest::textsComeFromTheLanguageFile_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("expected");
    for (const char *mark : {"required1", "required2", "required3"})
        QTest::newRow(mark) << QString::fromLatin1(mark) << "text"_ba << key(1);
    QTest::newRow("name label") << u"nameLabel"_s << "text"_ba << key(2);
    QTest::newRow("address label") << u"addressLabel"_s << "text"_ba << key(3);
    QTest::newRow("mobile label") << u"mobileLabel"_s << "text"_ba << key(4);
    QTest::newRow("telephone label") << u"telephoneLabel"_s << "text"_ba << key(5);
    // The e-mail label is the one label not taken from the language file.
    QTest::newRow("e-mail label keeps its text") << u"emailLabel"_s << "text"_ba << u"Email："_s;
    for (const char *label : {"signatureLabel1", "signatureLabel2", "signatureLabel3"})
        QTest::newRow(label) << QString::fromLatin1(label) << "text"_ba << key(6);
    QTest::newRow("privacy note") << u"Label3"_s << "text"_ba << key(7);
    QTest::newRow("password note") << u"passwordNote"_s << "text"_ba << key(8);
    QTest::newRow("password label") << u"passwordLabel"_s << "text"_ba << key(9);
    QTest::newRow("password again label") << u"passwordAgainLabel"_s << "text"_ba << key(10);
    QTest::newRow("forgotten password note") << u"forgottenNote"_s << "text"_ba << key(11);
    QTest::newRow("save button") << u"Command1"_s << "text"_ba << key(12);
    // The three signature boxes share tooltip entry 13.
    for (const char *signature : {"Text6", "Text9", "Text10"})
        QTest::newRow(signature) << QString::fromLatin1(signature) << "toolTip"_ba << key(13);
    QTest::newRow("close mark") << u"Label1"_s << "toolTip"_ba << key(14);
}

void ProfileWindowTest::textsComeFromTheLanguageFile() {
    QFETCH(QString, control);
    QFETCH(QByteArray, property);
    QFETCH(QString, expected);
    open();
    const QWidget *widget = m_window->findChild<QWidget *>(control);
    QVERIFY(widget);
    QCOMPARE(widget->property(property.constData()).toString(), expected);
}

void ProfileWindowTest::boxesShowTheSharedValues() {
    SharedValues &g = shared();
    g.gUserName = u"王小明"_s;
    g.gUserAdd = u"台北市信義路一段1號"_s;
    g.gUserMot = u"0912345678"_s;
    g.gUserTel = u"02-12345678"_s;
    g.gUserEml = u"ming@example.com"_s;
    g.gUserFa = u"小明敬上"_s;
    g.gUserFa2 = u"second"_s;
    g.gUserFa3 = u"third"_s;
    open();
    QCOMPARE(box(u"Text1"_s)->text(), g.gUserName);
    QCOMPARE(box(u"Text2"_s)->text(), g.gUserAdd);
    QCOMPARE(box(u"Text3"_s)->text(), g.gUserMot);
    QCOMPARE(box(u"Text4"_s)->text(), g.gUserTel);
    QCOMPARE(box(u"Text5"_s)->text(), g.gUserEml);
    // The stored signature 1 is shown, not one made from name and mobile number.
    QCOMPARE(box(u"Text6"_s)->text(), g.gUserFa);
    QCOMPARE(box(u"Text9"_s)->text(), g.gUserFa2);
    QCOMPARE(box(u"Text10"_s)->text(), g.gUserFa3);
    QCOMPARE(box(u"Text7"_s)->text(), QString());
    QCOMPARE(box(u"Text8"_s)->text(), QString());
    // With no stored password the note that one is set stays hidden.
    QVERIFY(!m_window->findChild<QLabel *>(u"passwordSetNote"_s)->isVisible());
}

void ProfileWindowTest::punctuationWhileTyping_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // The rows give the replacements by box and edition: in Big5 the name's comma and the address
    // marks become full-width, in GB2 the name's comma and most address marks stay but ';' and the
    // apostrophe change, and number, e-mail and password boxes never change.
    QTest::newRow("name comma BIG5")
        << u"Text1"_s << u"BIG5"_s << u"Wang,Ming"_s << u"Wang\uFF0CMing"_s;
    QTest::newRow("name comma GB2") << u"Text1"_s << u"GB2"_s << u"Wang,Ming"_s << u"Wang,Ming"_s;
    QTest::newRow("name quote GB2") << u"Text1"_s << u"GB2"_s << u"O'Neil"_s << u"O\uFF07Neil"_s;
    QTest::newRow("address BIG5") << u"Text2"_s << u"BIG5"_s << u"No.1/2;<A>"_s
                                  << u"No\u30021\uFF0F2\uFF1B\uFF1CA\uFF1E"_s;
    QTest::newRow("address GB2") << u"Text2"_s << u"GB2"_s << u"No.1/2;<A>"_s
                                 << u"No.1/2\uFF1B<A>"_s;
    QTest::newRow("signature 1") << u"Text6"_s << u"BIG5"_s << u"Hi!"_s << u"Hi\uFF01"_s;
    QTest::newRow("signature 2") << u"Text9"_s << u"GB2"_s << u"Why?"_s << u"Why\uFF1F"_s;
    QTest::newRow("signature 3") << u"Text10"_s << u"BIG5"_s << u"[x]~"_s
                                 << u"\u3014x\u3015\uFF5E"_s;
    QTest::newRow("mobile comma stays")
        << u"Text3"_s << u"BIG5"_s << u"0912,345"_s << u"0912,345"_s;
    QTest::newRow("telephone stays") << u"Text4"_s << u"BIG5"_s << u"02-1234#5"_s << u"02-1234#5"_s;
    QTest::newRow("e-mail stays") << u"Text5"_s << u"BIG5"_s << u"a.b@c.com"_s << u"a.b@c.com"_s;
    QTest::newRow("password stays") << u"Text7"_s << u"BIG5"_s << u"a,b!"_s << u"a,b!"_s;
}

void ProfileWindowTest::punctuationWhileTyping() {
    QFETCH(QString, target);
    QFETCH(QString, edition);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // The edition is set before open() because the expected replacements depend on it.
    shared().gEdition = edition;
    open();
    QTest::keyClicks(box(target), typed);
    QCOMPARE(box(target)->text(), expected);
}

void ProfileWindowTest::pastedNameIsKeptAndCut() {
    open();
    // 45 characters against the name's 40-character limit.
    const QString pasted = u"ab,"_s.repeated(15); // 45 characters
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keySequence(box(u"Text1"_s), QKeySequence::Paste);
    // Pasted text keeps its marks as copied; only typed marks are replaced.
    QCOMPARE(box(u"Text1"_s)->text(), pasted.left(40));
}

void ProfileWindowTest::signatureFollowsNameAndMobile() {
    SharedValues &g = shared();
    g.gUserName = u"Wang"_s;
    g.gUserMot = u"0912"_s;
    g.gUserFa = u"Boss"_s;
    open();
    QLineEdit *name = box(u"Text1"_s);
    QLineEdit *mobile = box(u"Text3"_s);
    QLineEdit *signature = box(u"Text6"_s);
    QCOMPARE(signature->text(), u"Boss"_s);

    // end(false) puts the cursor after "Wang" so the typed text is appended.
    name->end(false);
    QTest::keyClicks(name, u" Ming "_s);
    // The signature is the trimmed name, a blank and the mobile number: "Wang Ming " and "0912"
    // give "Wang Ming 0912".
    QCOMPARE(signature->text(), u"Wang Ming 0912"_s);

    // A signature typed by the user is rewritten by the next change of name or number.
    signature->selectAll();
    QTest::keyClicks(signature, u"Mine"_s);
    QCOMPARE(signature->text(), u"Mine"_s);
    mobile->end(false);
    QTest::keyClicks(mobile, u"3"_s);
    // Typing "3" into the mobile box replaces "Mine" with "Wang Ming 09123".
    QCOMPARE(signature->text(), u"Wang Ming 09123"_s);
}

void ProfileWindowTest::validationOrder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("passwordAgain");
    QTest::addColumn<QStringList>("signatures");
    QTest::addColumn<QStringList>("expectedMessages");
    QTest::addColumn<bool>("saved");
    // none leaves all three signatures empty; one fills only the first.
    const QStringList none = {QString(), QString(), QString()};
    const QStringList one = {u"Wang 0912"_s, QString(), QString()};
    // key(15) to key(19) are the messages for missing name, address and mobile, differing
    // passwords and no signature; each refusing row expects one message, and the no-signature
    // notice alone still ends in a save.
    QTest::newRow("nothing filled") << QString() << QString() << QString() << QString() << QString()
                                    << none << QStringList{key(15)} << false;
    QTest::newRow("name of blanks") << u"   "_s << u"Taipei"_s << u"0912"_s << QString()
                                    << QString() << one << QStringList{key(15)} << false;
    QTest::newRow("address missing") << u"Wang"_s << QString() << u"0912"_s << QString()
                                     << QString() << one << QStringList{key(16)} << false;
    QTest::newRow("address of blanks") << u"Wang"_s << u"  "_s << u"0912"_s << QString()
                                       << QString() << one << QStringList{key(16)} << false;
    QTest::newRow("mobile missing") << u"Wang"_s << u"Taipei"_s << QString() << QString()
                                    << QString() << one << QStringList{key(17)} << false;
    QTest::newRow("passwords differ") << u"Wang"_s << u"Taipei"_s << u"0912"_s << u"abc"_s
                                      << u"abd"_s << one << QStringList{key(18)} << false;
    QTest::newRow("name comes before passwords")
        << QString() << u"Taipei"_s << u"0912"_s << u"abc"_s << u"abd"_s << one
        << QStringList{key(15)} << false;
    QTest::newRow("no signature: told, then saved")
        << u"Wang"_s << u"Taipei"_s << u"0912"_s << QString() << QString() << none
        << QStringList{key(19)} << true;
    QTest::newRow("signatures of blanks count as none")
        << u"Wang"_s << u"Taipei"_s << u"0912"_s << QString() << QString()
        << QStringList{u"  "_s, QString(), u" "_s} << QStringList{key(19)} << true;
    QTest::newRow("third signature only: saved quietly")
        << u"Wang"_s << u"Taipei"_s << u"0912"_s << u"pw"_s << u"pw"_s
        << QStringList{QString(), QString(), u"Boss"_s} << QStringList{} << true;
}

void ProfileWindowTest::validationOrder() {
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, mobile);
    QFETCH(QString, password);
    QFETCH(QString, passwordAgain);
    QFETCH(QStringList, signatures);
    QFETCH(QStringList, expectedMessages);
    QFETCH(bool, saved);
    open();
    // saved is emitted once for each completed save.
    QSignalSpy savedSpy(m_window.data(), &r2yx::saved);
    box(u"Text1"_s)->setText(name);
    box(u"Text2"_s)->setText(address);
    box(u"Text3"_s)->setText(mobile);
    box(u"Text7"_s)->setText(password);
    box(u"Text8"_s)->setText(passwordAgain);
    // Signatures are set after name and mobile, whose changes can rewrite Text6, so each row's
    // signature is the one the save sees.
    box(u"Text6"_s)->setText(signatures[0]);
    box(u"Text9"_s)->setText(signatures[1]);
    box(u"Text10"_s)->setText(signatures[2]);
    clickSave();

    QCOMPARE(m_messages, expectedMessages);
    QCOMPARE(savedSpy.size(), saved ? 1 : 0);
    if (saved) {
        // After a save the window deletes itself and the name is stored under vokaK.
        QTRY_VERIFY(m_window.isNull());
        QCOMPARE(GetRegValue(u"vokaK"_s, u"USERNAME"_s), name);
    } else {
        QVERIFY(m_window->isVisible());
        // A refused save writes no USER value and leaves the shared name empty.
        QVERIFY(!settingsFile().contains("USER"));
        QCOMPARE(shared().gUserName, QString());
        // The typed values stay for the user to correct.
        QCOMPARE(box(u"Text2"_s)->text(), address);
    }
}

void ProfileWindowTest::enterMovesToTheNextBox_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("key");
    // Enter order: signatures 2 and 3 follow the first signature, the password boxes come next,
    // and the last password box leads to the save button.
    const QStringList order = {u"Text1"_s, u"Text2"_s, u"Text3"_s,   u"Text4"_s,
                               u"Text5"_s, u"Text6"_s, u"Text9"_s,   u"Text10"_s,
                               u"Text7"_s, u"Text8"_s, u"Command1"_s};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QTest::addRow("%s", qPrintable(order[i]))
            << order[i] << order[i + 1] << int(Qt::Key_Return);
    // Keypad Enter moves focus like Return.
    QTest::newRow("keypad Enter") << u"Text3"_s << u"Text4"_s << int(Qt::Key_Enter);
}

void ProfileWindowTest::enterMovesToTheNextBox() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, key);
    open();
    box(from)->setFocus();
    QTRY_VERIFY(box(from)->hasFocus());
    QTest::keyClick(box(from), Qt::Key(key));
    // A null focus widget fails here instead of crashing on objectName().
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    QVERIFY(m_messages.isEmpty()); // Enter does not save
}

void ProfileWindowTest::limitsCutTyping_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("limit");
    QTest::newRow("name") << u"Text1"_s << 40;
    QTest::newRow("address") << u"Text2"_s << 50;
    QTest::newRow("mobile") << u"Text3"_s << 20;
    QTest::newRow("telephone") << u"Text4"_s << 20;
    QTest::newRow("e-mail") << u"Text5"_s << 40;
    QTest::newRow("signature 1 has none") << u"Text6"_s << 0;
    QTest::newRow("signature 2 has none") << u"Text9"_s << 0;
    QTest::newRow("signature 3 has none") << u"Text10"_s << 0;
    QTest::newRow("password has none") << u"Text7"_s << 0;
}

void ProfileWindowTest::limitsCutTyping() {
    QFETCH(QString, target);
    QFETCH(int, limit);
    open();
    // 100 digits, more than any limit, so each limited box keeps exactly its limit and an
    // unlimited box keeps all of them.
    const QString typed = u"1234567890"_s.repeated(10);
    QTest::keyClicks(box(target), typed);
    // limit 0 means the box has no maximum.
    QCOMPARE(box(target)->text(), limit ? typed.left(limit) : typed);
}

void ProfileWindowTest::storedValueLongerThanItsLimitIsKept() {
    const QString longName = u"N"_s.repeated(45);
    shared().gUserName = longName;
    open();
    QCOMPARE(box(u"Text1"_s)->text(), longName);
    box(u"Text1"_s)->end(false);
    // Typing into a box already over its limit adds nothing: the 45 characters stay and the "x" is
    // dropped.
    QTest::keyClicks(box(u"Text1"_s), u"x"_s);
    QCOMPARE(box(u"Text1"_s)->text(), longName);
    box(u"Text2"_s)->setText(u"Taipei"_s);
    box(u"Text3"_s)->setText(u"0912"_s);
    box(u"Text6"_s)->setText(u"Boss"_s);
    clickSave();
    // The save stores the over-long name unchanged rather than cutting it to 40.
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERNAME"_s), longName);
}

void ProfileWindowTest::saveWritesEveryValue_data() {
    QTest::addColumn<QString>("vw2a");
    QTest::newRow("K") << u"K"_s;
    QTest::newRow("NILO-CH") << u"NILO-CH"_s;
}

void ProfileWindowTest::saveWritesEveryValue() {
    QFETCH(QString, vw2a);
    // The two values show the key word is "voka" followed by gVW2A.
    shared().gVW2A = vw2a;
    open();
    QSignalSpy savedSpy(m_window.data(), &r2yx::saved);
    const struct {
        const char16_t *box;
        const char16_t *valueName;
        // The SharedValues member the save must update along with the settings.
        QString SharedValues::*value;
        QString typed;
        QString stored;
    } fields[] = {
        {u"Text1", u"USERNAME", &SharedValues::gUserName, u"  王小明 "_s, u"王小明"_s},
        {u"Text2", u"USERADD", &SharedValues::gUserAdd, u" 台北市 1號"_s, u"台北市 1號"_s},
        {u"Text3", u"USERMOT", &SharedValues::gUserMot, u"0912345678  "_s, u"0912345678"_s},
        {u"Text4", u"USERTEL", &SharedValues::gUserTel, u" 02-1234"_s, u"02-1234"_s},
        {u"Text5", u"USEREML", &SharedValues::gUserEml, u"m@example.com"_s, u"m@example.com"_s},
        {u"Text6", u"USERFA", &SharedValues::gUserFa, u" first "_s, u"first"_s},
        {u"Text9", u"USERFA2", &SharedValues::gUserFa2, u"second "_s, u"second"_s},
        {u"Text10", u"USERFA3", &SharedValues::gUserFa3, u" third"_s, u"third"_s},
    };
    // Values are typed with blanks around them; both the saved and the shared values are the
    // trimmed forms.
    for (const auto &field : fields)
        box(QString::fromUtf16(field.box))->setText(field.typed);
    clickSave();

    QVERIFY(m_messages.isEmpty());
    QCOMPARE(savedSpy.size(), 1);
    QTRY_VERIFY(m_window.isNull());
    const QString keyWord = u"voka"_s + vw2a;
    // The settings file holds registry-style text with the key under HKEY_LOCAL_MACHINE\software.
    QVERIFY(settingsFile().contains(
        (u"[HKEY_LOCAL_MACHINE\\software\\"_s + keyWord + u"]"_s).toUtf8()));
    for (const auto &field : fields) {
        const QString valueName = QString::fromUtf16(field.valueName);
        QCOMPARE(GetRegValue(keyWord, valueName), field.stored);
        QCOMPARE(shared().*field.value, field.stored);
    }
    // With both password boxes empty, USERPW is written as an empty string and the shared password
    // stays empty.
    QVERIFY(settingsFile().contains(R"("USERPW"="")"));
    QCOMPARE(shared().gUserPw, QString());
}

void ProfileWindowTest::password_data() {
    QTest::addColumn<QString>("stored");  // "", "hash" or "clear": what USERPW holds first
    QTest::addColumn<bool>("touchFirst"); // whether the user edits each box ...
    QTest::addColumn<QString>("first");   // ... and what it then holds
    QTest::addColumn<bool>("touchSecond");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("outcome");  // "none", "kept", "new" or "differ"
    QTest::addColumn<QString>("expected"); // the password that must match afterwards

    QTest::newRow("no password, boxes left empty")
        << QString() << false << QString() << false << QString() << u"none"_s << QString();
    QTest::newRow("no password, a new one in both")
        << QString() << true << u"s3cret-1"_s << true << u"s3cret-1"_s << u"new"_s << u"s3cret-1"_s;
    QTest::newRow("blanks around a new password") << QString() << true << u" s3cret-1 "_s << true
                                                  << u"s3cret-1"_s << u"new"_s << u"s3cret-1"_s;
    QTest::newRow("no password, boxes differ")
        << QString() << true << u"s3cret-1"_s << true << u"s3cret-2"_s << u"differ"_s << QString();
    QTest::newRow("stored password, boxes untouched")
        << u"hash"_s << false << QString() << false << QString() << u"kept"_s << oldPassword;
    QTest::newRow("stored password replaced in both")
        << u"hash"_s << true << u"n3w-pass"_s << true << u"n3w-pass"_s << u"new"_s << u"n3w-pass"_s;
    QTest::newRow("stored password removed from both")
        << u"hash"_s << true << QString() << true << QString() << u"none"_s << QString();
    // Changing one box alone leaves the two boxes unequal, so the save is refused.
    QTest::newRow("only the first box changed")
        << u"hash"_s << true << u"n3w-pass"_s << false << QString() << u"differ"_s << QString();
    QTest::newRow("only the second box emptied")
        << u"hash"_s << false << QString() << true << QString() << u"differ"_s << QString();
    // An older clear-text value left untouched is stored as its hash on save, so the outcome is
    // "new" while the old password still matches.
    QTest::newRow("clear text from older data, untouched")
        << u"clear"_s << false << QString() << false << QString() << u"new"_s << oldPassword;
}

void ProfileWindowTest::password() {
    QFETCH(QString, stored);
    QFETCH(bool, touchFirst);
    QFETCH(QString, first);
    QFETCH(bool, touchSecond);
    QFETCH(QString, second);
    QFETCH(QString, outcome);
    QFETCH(QString, expected);

    // "hash" stores m_oldHash, "clear" stores the plain old password, and "" stores nothing.
    const QString storedValue =
        stored == u"hash"_s ? m_oldHash : (stored == u"clear"_s ? oldPassword : QString());
    if (!stored.isEmpty())
        SaveRegValue(u"vokaK"_s, u"USERPW"_s, storedValue);
    // A temporary password from a forgotten-password request whose answer was lost.
    const QString temporary = password::hash(u"tmp-4711"_s);
    // USERPWT holds that temporary hash; whether it survives shows whether the save counted as a
    // password change.
    SaveRegValue(u"vokaK"_s, u"USERPWT"_s, temporary);
    shared().gUserPw = storedValue;
    open();
    QSignalSpy savedSpy(m_window.data(), &r2yx::saved);
    fillRequired();

    QLineEdit *boxes[] = {box(u"Text7"_s), box(u"Text8"_s)};
    for (QLineEdit *b : boxes) {
        // Both boxes hide their text, never show the stored password, and are empty exactly when
        // nothing was stored.
        QCOMPARE(b->echoMode(), QLineEdit::Password);
        QVERIFY(!b->text().contains(oldPassword));
        QCOMPARE(b->text().isEmpty(), stored.isEmpty());
    }
    // passwordSetNote is visible only when a password was stored.
    QCOMPARE(m_window->findChild<QLabel *>(u"passwordSetNote"_s)->isVisible(), !stored.isEmpty());

    const std::pair<bool, QString> edits[] = {{touchFirst, first}, {touchSecond, second}};
    for (int i = 0; i < 2; ++i) {
        if (!edits[i].first)
            continue;
        // Edits are appended at the end; an empty edit is one Backspace, which the "removed from
        // both" row expects to empty a box standing for a stored password.
        boxes[i]->end(false);
        if (edits[i].second.isEmpty())
            QTest::keyClick(boxes[i], Qt::Key_Backspace);
        else
            QTest::keyClicks(boxes[i], edits[i].second);
    }
    clickSave();

    const QString now = GetRegValue(u"vokaK"_s, u"USERPW"_s);
    // A refused save shows message 18, emits nothing and leaves USERPW as it was.
    if (outcome == u"differ"_s) {
        QCOMPARE(m_messages, QStringList{key(18)});
        QCOMPARE(savedSpy.size(), 0);
        QCOMPARE(now, storedValue);
        return;
    }
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(savedSpy.size(), 1);
    QCOMPARE(shared().gUserPw, now);
    // Setting or removing the password ends the temporary one; keeping it (or only turning an
    // older clear value into its hash) keeps the temporary one too.
    const bool changed = now != storedValue && stored != u"clear"_s;
    QCOMPARE(GetRegValue(u"vokaK"_s, u"USERPWT"_s), changed ? QString() : temporary);
    const QByteArray file = settingsFile();
    // Neither the old nor the new plain password may appear in the settings file; the new one is
    // checked trimmed, as it would be saved.
    QVERIFY(!file.contains(oldPassword.toUtf8()));
    if (!first.isEmpty())
        QVERIFY(!file.contains(first.trimmed().toUtf8()));
    if (outcome == u"none"_s) {
        QCOMPARE(now, QString());
        QVERIFY(file.contains(R"("USERPW"="")"));
    } else if (outcome == u"kept"_s) {
        QCOMPARE(now, m_oldHash);
    } else {
        // Otherwise the stored value is a hash that matches the expected password, not a string
        // one character longer, and not the old password unless that is the expected one.
        QVERIFY(password::isHash(now));
        QVERIFY(password::matches(now, expected));
        QVERIFY(!password::matches(now, expected + u"x"_s));
        if (expected != oldPassword)
            QVERIFY(!password::matches(now, oldPassword));
    }
}

void ProfileWindowTest::passwordBoxesRefuseQuotes() {
    open();
    for (const QString &name : {u"Text7"_s, u"Text8"_s}) {
        // Both kinds of quote are dropped as typed, leaving "abc".
        QTest::keyClicks(box(name), uR"(a'b"c)"_s);
        QCOMPARE(box(name)->text(), u"abc"_s);
    }
}

void ProfileWindowTest::closingDoesNotSave_data() {
    QTest::addColumn<Closing>("how");
    QTest::newRow("Escape in a box") << Closing::EscapeInBox;
    QTest::newRow("Escape on the window") << Closing::EscapeOnWindow;
    QTest::newRow("click on Label1") << Closing::Label1;
    QTest::newRow("Space on Label1, after the save button") << Closing::Label1ByKeyboard;
    QTest::newRow("another window becomes active") << Closing::Deactivation;
}

void ProfileWindowTest::closingDoesNotSave() {
    QFETCH(Closing, how);
    open();
    QSignalSpy savedSpy(m_window.data(), &r2yx::saved);
    fillRequired();
    // An extra typed character leaves an unsaved change that closing must discard.
    QTest::keyClicks(box(u"Text1"_s), u"x"_s);

    // other is declared outside the switch so it stays shown and active while the window's closing
    // is awaited.
    QWidget other;
    switch (how) {
    case Closing::EscapeInBox:
        QTest::keyClick(box(u"Text2"_s), Qt::Key_Escape);
        break;
    case Closing::EscapeOnWindow:
        QTest::keyClick(m_window.data(), Qt::Key_Escape);
        break;
    case Closing::Label1:
        QTest::mouseClick(m_window->findChild<QLabel *>(u"Label1"_s), Qt::LeftButton);
        break;
    case Closing::Label1ByKeyboard: {
        auto *save = m_window->findChild<QPushButton *>(u"Command1"_s);
        save->setFocus();
        // Tab from the save button reaches Label1, which then takes Space from the keyboard.
        QTest::keyClick(save, Qt::Key_Tab);
        QLabel *mark = m_window->findChild<QLabel *>(u"Label1"_s);
        QCOMPARE(QApplication::focusWidget(), mark);
        QTest::keyClick(mark, Qt::Key_Space);
        break;
    }
    case Closing::Deactivation:
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        break;
    }
    // Every way ends with the window deleting itself, no saved signal, no message, nothing written
    // and the shared name still empty.
    QTRY_VERIFY(m_window.isNull());
    QCOMPARE(savedSpy.size(), 0);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(!settingsFile().contains("USER"));
    QCOMPARE(shared().gUserName, QString());
}

void ProfileWindowTest::failedWriteKeepsTheWindowOpen() {
    // A plain file named "blocked" makes any folder below that path impossible to create.
    QFile blocker(m_home.filePath(u"blocked"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The settings folder would have to be made inside a plain file.
    qputenv("VOKA_HOME", m_home.filePath(u"blocked/home"_s).toUtf8());
    open();
    QSignalSpy savedSpy(m_window.data(), &r2yx::saved);
    fillRequired();
    clickSave();
    QCOMPARE(m_messages.size(), 1);
    // The single message names the settings path it could not write; the window stays open and
    // saved is not emitted.
    QVERIFY(m_messages[0].contains(registryPath()));
    QVERIFY(m_window->isVisible());
    QCOMPARE(savedSpy.size(), 0);
}

QTEST_MAIN(ProfileWindowTest)
#include "ProfileWindowTest.moc"
