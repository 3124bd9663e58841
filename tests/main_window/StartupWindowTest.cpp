// The start-up password window: the check of the typed password, the count of wrong entries, the
// characters the box refuses, and the forgotten-password message sent through the emulator.

#include "Form1.h"
#include "FormYU.h"
#include "LanguageFile.h"
#include "MainWindowHarness.h"
#include "Password.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "SharedValues.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Looks up entry key of language::uvag(u"AAGB"_s, 15), and the tests compare every message with
// these entries, so the expectations follow the loaded language text rather than fixed strings.
QString aagb(int key) {
    return language::uvag(u"AAGB"_s, 15).value(key);
}

// Reads USERPW under the profile key; the tests compare it before and after an entry to see what
// the window wrote back.
QString storedPassword() {
    return GetRegValue(profileKeyWord(), u"USERPW"_s);
}

// Reads USERPWT under the profile key; the forgotten-password rows expect it to hold the sent
// password only while the service's answer is in doubt.
QString temporaryPassword() {
    return GetRegValue(profileKeyWord(), u"USERPWT"_s);
}

} // namespace

// QTest runs each private slot in turn and calls cleanup after every test function and after every
// data row, so each row starts with a fresh harness and fresh windows.
class StartupWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void passwordCheck_data();
    void passwordCheck();
    void fiveWrongEntriesThenTheRightOneEnds();
    void quotesNeverReachTheBox();
    void forgottenPassword_data();
    void forgottenPassword();
    void closedByWindowManagerEnds();
    void buttonsInEditionLanguage_data();
    void buttonsInEditionLanguage();

private:
    // Emulator, settings with the stored password and mobile number, and the start-up window
    // loaded up to its password prompt.
    bool begin(const QString &stored, const QString &mobile = u"0911222333"_s,
               const QStringList &faults = {});
    void type(const QString &text);

    // Created anew by begin and by buttonsInEditionLanguage, and released last in cleanup.
    std::unique_ptr<MainWindowHarness> m_h;
    // A QPointer turns null when the form is destroyed, so the delete in cleanup does nothing if
    // the form is already gone.
    QPointer<Form1> m_form;
};

// Both windows are deleted before the harness is reset, so the harness outlives every window the
// test made.
void StartupWindowTest::cleanup() {
    delete Form1::mainWindow();
    delete m_form;
    m_h.reset();
}

bool StartupWindowTest::begin(const QString &stored, const QString &mobile,
                              const QStringList &faults) {
    m_h = std::make_unique<MainWindowHarness>();
    MainWindowHarness::Setup setup;
    setup.faults = faults;
    // On failure the harness error is printed and false makes the caller's QVERIFY fail.
    if (!m_h->start(setup)) {
        qWarning("%s", qPrintable(m_h->error()));
        return false;
    }
    // The settings are written after the harness has started and before Form_Load, so the window
    // reads this name, address, mobile number and password.
    const QString key = profileKeyWord();
    SaveRegValue(key, u"USERNAME"_s, u"陳大文"_s);
    SaveRegValue(key, u"USERADD"_s, u"台北市"_s);
    SaveRegValue(key, u"USERMOT"_s, mobile);
    SaveRegValue(key, u"USERPW"_s, stored);
    m_form = new Form1();
    if (!m_form->Form_Load(m_h->exchangeDir(), 1028))
        return false;
    // The precondition for every test: the form is on screen and no main window exists yet, so the
    // window has stopped at its prompt.
    if (!m_form->isVisible() || Form1::mainWindow()) {
        qWarning("the start-up window does not ask for the password");
        return false;
    }
    return true;
}

// Key presses carrying each character, as a keyboard or an input method delivers them.
void StartupWindowTest::type(const QString &text) {
    // Clearing first makes each call replace the box's text rather than append to it.
    m_form->passwordBox()->clear();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, m_form->passwordBox(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
}

// The rows also show the trimming rules: "  Secret9  " opens against Secret9 and a plain stored "
// Secret9 " opens with Secret9, but "twowords" fails against "two words".
void StartupWindowTest::passwordCheck_data() {
    QTest::addColumn<QString>("stored"); // "hash:" + password for a stored hash, else plain
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    QTest::newRow("same password") << u"hash:Secret9"_s << u"Secret9"_s << true;
    QTest::newRow("blanks around the typed one") << u"hash:Secret9"_s << u"  Secret9  "_s << true;
    QTest::newRow("case matters") << u"hash:Secret9"_s << u"secret9"_s << false;
    QTest::newRow("inner blanks matter") << u"hash:two words"_s << u"twowords"_s << false;
    QTest::newRow("chinese password") << u"hash:芝麻開門"_s << u"芝麻開門 "_s << true;
    QTest::newRow("older plain value with blanks") << u" Secret9 "_s << u"Secret9"_s << true;
    QTest::newRow("older plain value, wrong") << u"Secret9"_s << u"Secret"_s << false;
}

void StartupWindowTest::passwordCheck() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    // For "hash:Secret9" hashed is true and mid(5) drops the five characters of "hash:", so plain
    // is Secret9.
    const bool hashed = stored.startsWith(u"hash:"_s);
    const QString plain = hashed ? stored.mid(5) : stored;
    QVERIFY(begin(hashed ? password::hash(plain) : plain));
    // Kept so a wrong entry can be shown to leave the stored value untouched.
    const QString initial = storedPassword();

    type(typed);
    // Confirms the box refused none of the typed characters, so the outcome rests on the check
    // alone.
    QCOMPARE(m_form->passwordBox()->text(), typed);
    // This test submits with Return in the box; the other tests call Command1_Click directly.
    QTest::keyClick(m_form->passwordBox(), Qt::Key_Return);
    if (opens) {
        QVERIFY(Form1::mainWindow());
        QVERIFY(Form1::mainWindow()->isVisible());
        QVERIFY(m_h->messages().isEmpty());
        // Whatever was stored, only a hash of the password is kept afterwards.
        QVERIFY(password::isHash(storedPassword()));
        QVERIFY(password::matches(storedPassword(), plain));
    } else {
        QVERIFY(!Form1::mainWindow());
        // A single wrong entry gives exactly one aagb(6) message, a count of 1, an empty box and
        // the old stored value.
        QCOMPARE(m_h->messages(), QStringList{aagb(6)});
        QCOMPARE(m_form->wrongEntries(), 1);
        QVERIFY(m_form->passwordBox()->text().isEmpty());
        QCOMPARE(storedPassword(), initial);
    }
}

// Five wrong entries each give a message and raise the count from 1 to 5 without quitting; the
// sixth entry then quits even though it is right.
void StartupWindowTest::fiveWrongEntriesThenTheRightOneEnds() {
    QVERIFY(begin(password::hash(u"Secret9"_s)));
    QSignalSpy quit(m_form.data(), &Form1::quitRequested);
    for (int i = 1; i <= 5; ++i) {
        type(u"wrong%1"_s.arg(i));
        m_form->Command1_Click();
        QCOMPARE(m_form->wrongEntries(), i);
    }
    QCOMPARE(m_h->messages(), QStringList(5, aagb(6)));
    QCOMPARE(quit.size(), 0);

    type(u"Secret9"_s);
    m_form->Command1_Click();
    QCOMPARE(quit.size(), 1);
    QVERIFY(!Form1::mainWindow());
    // The ending gives no sixth message and opens no main window.
    QCOMPARE(m_h->messages().size(), 5); // ends without another message
}

void StartupWindowTest::quotesNeverReachTheBox() {
    // The stored password holds a quote; both typing paths below expect quotes to be dropped as
    // they arrive.
    QVERIFY(begin(password::hash(u"it's"_s)));
    type(u"a'b\"c"_s);
    QCOMPARE(m_form->passwordBox()->text(), u"abc"_s);
    QTest::keyClicks(m_form->passwordBox(), u"'d\""_s);
    QCOMPARE(m_form->passwordBox()->text(), u"abcd"_s);
    // A stored password holding a quote can never be typed.
    type(u"it's"_s);
    QCOMPARE(m_form->passwordBox()->text(), u"its"_s);
    m_form->Command1_Click();
    QVERIFY(!Form1::mainWindow());
    // The entry with its quote dropped is refused like any wrong password.
    QCOMPARE(m_h->messages(), QStringList{aagb(6)});
}

void StartupWindowTest::forgottenPassword_data() {
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("faults");
    // "replaced": a new password reached the service and is stored; "kept": the old one holds;
    // "both": the service sent the message but its answer came too late, so either opens.
    QTest::addColumn<QString>("outcome");

    // Two blanks trim to an empty number, so the window only shows aagb(7) and asks nothing.
    QTest::newRow("no mobile number") << u"  "_s << true << QStringList{} << u"kept"_s;
    QTest::newRow("answer No") << u"0911222333"_s << false << QStringList{} << u"kept"_s;
    // Blanks around the number are expected to be trimmed in both the question and the request.
    QTest::newRow("answer Yes") << u" 0911222333 "_s << true << QStringList{} << u"replaced"_s;
    QTest::newRow("answer Yes, the service fails")
        << u"0911222333"_s << true << QStringList{u"/STANDARD/SMS.ASP=500"_s} << u"kept"_s;
    QTest::newRow("answer Yes, the answer comes too late, old one used")
        << u"0911222333"_s << true << QStringList{u"/STANDARD/SMS.ASP=delay:2500"_s}
        << u"both, old used"_s;
    QTest::newRow("answer Yes, the answer comes too late, new one used")
        << u"0911222333"_s << true << QStringList{u"/STANDARD/SMS.ASP=delay:2500"_s}
        << u"both, new used"_s;
    QTest::newRow("answer Yes, the connection drops after the request")
        << u"0911222333"_s << true << QStringList{u"/STANDARD/SMS.ASP=refuse"_s}
        << u"both, new used"_s;
}

void StartupWindowTest::forgottenPassword() {
    QFETCH(QString, mobile);
    QFETCH(bool, yes);
    QFETCH(QStringList, faults);
    QFETCH(QString, outcome);
    const QString before = password::hash(u"Secret9"_s);
    QVERIFY(begin(before, mobile, faults));
    // Both timeouts are below the 2500 of the delay rows, so in those rows the answer arrives
    // after the window has stopped waiting.
    m_form->setRequestTimeouts({1000, 1200});
    m_h->answerYes = yes;
    // Requests made before the click are skipped below, so only those made by Command3_Click are
    // checked.
    const qsizetype first = m_h->requestCount();

    m_form->Command3_Click();

    const QString number = mobile.trimmed();
    if (number.isEmpty()) {
        QCOMPARE(m_h->messages(), QStringList{aagb(7)});
        QVERIFY(m_h->questions().isEmpty());
        QCOMPARE(m_h->requestCount(), first);
        QCOMPARE(storedPassword(), before);
        return;
    }
    QCOMPARE(m_h->questions(), QStringList{aagb(8) + number + aagb(9)});
    QCOMPARE(m_h->boxes.first().title, aagb(10));
    if (!yes) {
        QCOMPARE(m_h->requestCount(), first);
        QCOMPARE(storedPassword(), before);
        QCOMPARE(m_h->messages(), QStringList{});
        return;
    }

    // Each request is a pair of the listener it reached and its target.
    const QList<QPair<QString, QByteArray>> requests = m_h->service().requests().mid(first);
    QList<QByteArray> sends;
    for (const auto &[listener, target] : requests) {
        if (targets::pathOf(target) == "/STANDARD/SMS.ASP") {
            QCOMPARE(listener, m_h->alternateHost()); // the start-up window's own host
            sends << target;
        }
    }
    QVERIFY(!sends.isEmpty());
    // The first request after the click goes to SMS5H.ASP, ahead of any send.
    QVERIFY(targets::pathOf(requests.first().second) == "/STANDARD/SMS5H.ASP");
    const QByteArray send = sends.first();
    QByteArrayList names;
    for (const auto &pair : targets::params(send))
        names << pair.first;
    // The names must match in this exact order, not just as a set.
    QCOMPARE(names,
             (QByteArrayList{"rvg2c", "vw2a", "sms_end", "yhy", "dc2a", "movetel", "name", "SB"}));
    const auto valueOf = [&](const char *name) {
        // Values are decoded as BIG5, the encoding expected from the 1028 edition that begin
        // loads.
        return targets::decoded(targets::value(send, name), u"BIG5"_s);
    };
    QCOMPARE(valueOf("rvg2c"), QString::number(shared().gRVG2C));
    QCOMPARE(valueOf("vw2a"), shared().gVW2A);
    QCOMPARE(valueOf("sms_end"), u"2"_s);
    QCOMPARE(valueOf("yhy"), shared().gYHYC);
    QCOMPARE(valueOf("dc2a"), shared().gDriveSerial.trimmed());
    QCOMPARE(valueOf("movetel"), number);
    QCOMPARE(valueOf("name"), u"陳大文"_s);
    const QString sb = valueOf("SB");
    QVERIFY2(sb.startsWith(u"VOKa password:"_s), qPrintable(sb));
    // "VOKa password:" is 14 characters, so mid(14) leaves just the password that was sent.
    const QString temporary = sb.mid(14);
    QVERIFY(!temporary.isEmpty());

    if (outcome == u"replaced") {
        QCOMPARE(m_h->messages(), QStringList{aagb(11) + number});
        QVERIFY(password::isHash(storedPassword()));
        QVERIFY(password::matches(storedPassword(), temporary));
        // The shared copy must match the new password as well as the saved one.
        QVERIFY(password::matches(shared().gUserPw, temporary));
        QCOMPARE(temporaryPassword(), QString());
        // The new password opens the program.
        type(temporary);
        m_form->Command1_Click();
        QVERIFY(Form1::mainWindow());
    } else if (outcome == u"kept") {
        // The user is told of the failure, and the old password still holds.
        QCOMPARE(m_h->messages().size(), 1);
        QVERIFY(m_h->messages().first() != aagb(11) + number);
        QCOMPARE(storedPassword(), before);
        QCOMPARE(temporaryPassword(), QString());
        type(temporary);
        m_form->Command1_Click();
        QVERIFY(!Form1::mainWindow());
        // The refused temporary password counts as one wrong entry, and the old password still
        // opens after it.
        type(u"Secret9"_s);
        m_form->Command1_Click();
        QVERIFY(Form1::mainWindow());
    } else {
        // The service took the message; the user is told either password opens.
        QTRY_VERIFY(!m_h->service().requests().isEmpty());
        QCOMPARE(m_h->messages().size(), 1);
        // The message has to begin with entry 3 of the "STRT" group, which differs from the
        // success message.
        QVERIFY2(m_h->messages().first().startsWith(language::uvag(u"STRT"_s, 4).value(3)),
                 qPrintable(m_h->messages().first()));
        QCOMPARE(storedPassword(), before);
        // While the answer is in doubt, the sent password is kept only as USERPWT, beside the old
        // one.
        QVERIFY(password::matches(temporaryPassword(), temporary));
        const bool newUsed = outcome.endsWith(u"new used"_s);
        type(newUsed ? temporary : u"Secret9"_s);
        m_form->Command1_Click();
        QVERIFY(Form1::mainWindow());
        // The one used stays; the other no longer opens the program.
        QCOMPARE(temporaryPassword(), QString());
        QVERIFY(password::matches(storedPassword(), newUsed ? temporary : u"Secret9"_s));
        QVERIFY(!password::matches(storedPassword(), newUsed ? u"Secret9"_s : temporary));
    }
}

// The window manager's close of the password window ends the program like its quit button.
void StartupWindowTest::closedByWindowManagerEnds() {
    QVERIFY(begin(password::hash(u"Secret9"_s)));
    QSignalSpy quit(m_form.data(), &Form1::quitRequested);
    // Waiting for exposure gives the form a platform window, so the close travels the same path as
    // a window manager's request.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.data()));
    QVERIFY(m_form->windowHandle());
    m_form->windowHandle()->close(); // as a close request from the window manager arrives
    QCOMPARE(quit.size(), 1);
    QVERIFY(!Form1::mainWindow());
}

void StartupWindowTest::buttonsInEditionLanguage_data() {
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("yes");
    QTest::newRow("traditional") << 1028 << u"確定"_s << u"是"_s;
    QTest::newRow("simplified") << 2052 << u"确定"_s << u"是"_s;
}

// Message boxes carry their buttons in the edition's language.
void StartupWindowTest::buttonsInEditionLanguage() {
    QFETCH(int, lcid);
    QFETCH(QString, ok);
    QFETCH(QString, yes);
    // The harness is started directly rather than through begin, so no profile settings are
    // written before the form loads.
    m_h = std::make_unique<MainWindowHarness>();
    QVERIFY2(m_h->start({}), qPrintable(m_h->error()));
    m_form = new Form1();
    // The test expects Form_Load to put the edition's translations in place before any message box
    // is built.
    QVERIFY(m_form->Form_Load(m_h->exchangeDir(), lcid));
    QMessageBox box(QMessageBox::Question, u"title"_s, u"text"_s,
                    QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No);
    box.show();
    QVERIFY2(box.button(QMessageBox::Ok)->text().contains(ok),
             qPrintable(box.button(QMessageBox::Ok)->text()));
    QVERIFY2(box.button(QMessageBox::Yes)->text().contains(yes),
             qPrintable(box.button(QMessageBox::Yes)->text()));
    // Puts the 1028 translations back, the edition that begin loads.
    Form1::installQtTranslations(1028);
}

// QTEST_MAIN creates the application and runs the slots above in order.
QTEST_MAIN(StartupWindowTest)
#include "StartupWindowTest.moc"
