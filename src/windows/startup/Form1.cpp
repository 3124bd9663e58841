#include "Form1.h"

#include "Account.h"
#include "Codecs.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "FontWarmUp.h"
#include "FormYU.h"
#include "InstanceLock.h"
#include "LanguageFile.h"
#include "Password.h"
#include "Platform.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "Requests.h"
#include "SharedValues.h"
#include "SignalWatcher.h"
#include "StartupSequence.h"
#include "Text.h"
#include "WindowRegion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;
using text::trimBlanks;

namespace {

QPointer<FormYU> g_main;

// Texts of the start-up that the password window does not show (section "STRT").
QString startupText(int key) {
    return language::uvag(u"STRT"_s, 4).value(key);
}

// USERPWT: the hash of a temporary password sent by SMS while the service did not answer.
const QString temporaryPasswordValue = u"USERPWT"_s;

// A request that failed after it may have reached the service: no answer in time, or the
// connection dropped or garbled before the answer was whole.
bool unanswered(const HttpReply &reply) {
    switch (reply.errorNumber) {
    case HttpChannel::TimedOut:
    case HttpChannel::ConnectionAborted:
    case HttpChannel::BadReply:
    case HttpChannel::TooLarge:
        return true;
    default:
        return false;
    }
}

} // namespace

void Form1::installQtTranslations(int localeId) {
    static QTranslator *installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    auto *translator = new QTranslator(qApp);
    const QString name = localeId == 2052 ? u"qtbase_zh_CN"_s : u"qtbase_zh_TW"_s;
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        std::fprintf(stderr,
                     "voka: Qt's own texts in %s are not installed; buttons stay in English\n",
                     qPrintable(name));
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

Form1::Form1(QWidget *parent)
    : SkinnedWindow(parent, Closing::Manual) {
    setObjectName(u"Form1"_s);
}

void Form1::createControls() {
    // Made only when the window is to be seen: when the main window opens at once, this one
    // never shows, and its controls (and their style sheets) would only slow the start.
    if (Label1)
        return;
    fontwarmup::wait();
    Label1 = new QLabel(this);
    Label1->setGeometry(150, 120, 320, 24);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(u"font-size: 15px; color: #23384d;"_s);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(u"Text1"_s);
    Text1->setGeometry(200, 156, 220, 30);
    Text1->setEchoMode(QLineEdit::Password);
    Text1->installEventFilter(this);
    Command1 = new QPushButton(this);
    Command2 = new QPushButton(this);
    Command3 = new QPushButton(this);
    Command1->setGeometry(200, 204, 104, 30);
    Command2->setGeometry(316, 204, 104, 30);
    Command3->setGeometry(200, 244, 220, 28);
    Command3->setFlat(true);
    Command3->setStyleSheet(u"color: #0b5c8a; text-decoration: underline;"_s);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, [this] { Q_EMIT quitRequested(); });
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    showTexts();
}

void Form1::showTexts() {
    if (!Label1)
        return;
    Label1->setText(m_text.value(2));
    Command1->setText(m_text.value(3));
    Command2->setText(m_text.value(4));
    Command3->setText(m_text.value(5));
    Text1->setToolTip(m_text.value(12));
}

Form1::~Form1() = default;

FormYU *Form1::mainWindow() {
    return g_main;
}

void Form1::testvpn() {
    const HttpReply reply =
        Inet1.get(requests::testvpn(shared().gServerAddr), HttpChannel::probeTimeouts);
    m_lastReply = reply.ok ? replyText(reply) : QString();
}

void Form1::uvag() {
    m_text = language::uvag(u"AAGB"_s, 15);
    setWindowTitle(m_text.value(1));
    showTexts();
}

bool Form1::Form_Load(const QString &commandLine, int systemLcid) {
    m_ownServer = endpoints::publicHostAlt();
    StartupSequence::Hooks hooks;
    hooks.testvpn = [this] { testvpn(); };
    hooks.uvag = [this] { uvag(); };
    hooks.instanceLock = [] { return takeInstanceLock(); };
    hooks.showMessage = [this](const QString &text) {
        // Said on stderr as well: a start from a terminal or a script learns why it ended.
        std::fprintf(stderr, "voka: %s\n", qPrintable(text));
        dialogs::message(this, text);
    };
    hooks.text = [this](int key) { return m_text.value(key); };
    hooks.startupText = [](int key) { return startupText(key); };
    hooks.editionChosen = [] { installQtTranslations(shared().gLocaleId); };
    StartupSequence sequence(commandLine, systemLcid, hooks);
    m_outcome = sequence.run();
    if (m_outcome != StartupOutcome::ShowMainWindow && m_outcome != StartupOutcome::AskPassword)
        return false;
    if (m_outcome == StartupOutcome::ShowMainWindow) {
        // This window is never seen then: its skin is not drawn.
        openMainWindow();
        return true;
    }
    createControls();
    setBackground(u"102_"_s + shared().gEdition);
    FE(region::childWindow(614));
    show();
    return true;
}

#ifdef VOKA_TEST_HOOKS
// The hooks below serve the start-up benchmark, the screenshots script and the start-up tests;
// they are built into test builds only, so that nothing in the environment makes a shipped
// program quit early or write pictures of its windows (numbers and messages) to a folder.
namespace {

// Milliseconds of processor time of a clock (the process's, or the calling thread's).
double cpuMs([[maybe_unused]] clockid_t clock) {
#ifdef Q_OS_UNIX
    timespec t{};
    if (clock_gettime(clock, &t) == 0)
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#endif
    return 0;
}

// With VOKA_QUIT_AT_FIRST_PAINT set, the program prints "first paint" once the main window has
// been painted for the first time and ends there: the start-up benchmark times the start-up by it.
// The processor time spent until then follows on the line, the whole process's and the event
// loop's thread's, in milliseconds: figures that a load on the machine hardly changes.
class FirstPaintProbe final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The rest of the window is painted and flushed in the same pass; the marker waits
            // for it.
            QTimer::singleShot(0, qApp, [] {
                std::printf("first paint %.2f %.2f\n", cpuMs(CLOCK_PROCESS_CPUTIME_ID),
                            cpuMs(CLOCK_THREAD_CPUTIME_ID));
                std::fflush(stdout);
                QApplication::quit();
            });
            deleteLater();
        }
        return false;
    }
};

} // namespace
#endif

void Form1::openMainWindow() {
    // Not deleted on close: a close can come from inside a box's event loop (SIGTERM), and the
    // box is the window's child; the window goes once the main event loop has ended.
    g_main = new FormYU();
#ifdef VOKA_TEST_HOOKS
    if (qEnvironmentVariableIsSet("VOKA_QUIT_AT_FIRST_PAINT"))
        g_main->installEventFilter(new FirstPaintProbe(g_main));
#endif
    g_main->Form_Load();
    g_main->show();
    hide();
    deleteLater();
}

void Form1::closeEvent(QCloseEvent *event) {
    // Closed by the window manager while asking for the password: the program ends, as with
    // the quit button, instead of running on with no window.
    event->accept();
    Q_EMIT quitRequested();
}

bool Form1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Command1_Click();
            return true;
        }
        if (key->text() == u"'" || key->text() == u"\"")
            return true;
    }
    return SkinnedWindow::eventFilter(watched, event);
}

void Form1::Command1_Click() {
    SharedValues &g = shared();
    if (m_wrong >= 5) {
        Q_EMIT quitRequested();
        return;
    }
    const QString key = profileKeyWord();
    const QString temporary = trimBlanks(GetRegValue(key, temporaryPasswordValue));
    const bool isTemporary = !temporary.isEmpty() && password::matches(temporary, Text1->text());
    if (!isTemporary && !password::matches(g.gUserPw, Text1->text())) {
        dialogs::message(this, m_text.value(6));
        Text1->clear();
        Text1->setFocus();
        ++m_wrong;
        return;
    }
    // Of a stored password and a temporary one sent while the service did not answer, the one
    // used first stays and the other is dropped.
    if (isTemporary) {
        if (saveRegValues({{key, u"USERPW"_s, temporary}, {key, temporaryPasswordValue, {}}}))
            g.gUserPw = temporary;
    } else if (!temporary.isEmpty()) {
        SaveRegValue(key, temporaryPasswordValue, QString());
    }
    if (!password::isHash(trimBlanks(g.gUserPw))) {
        // A password kept in the clear by older data is replaced by its hash once it matched.
        const QString hashed = password::hash(trimBlanks(Text1->text()));
        if (!hashed.isEmpty() && saveRegValueChecked(profileKeyWord(), u"USERPW"_s, hashed))
            g.gUserPw = hashed;
    }
    Text1->clear();
    openMainWindow();
}

void Form1::Command3_Click() {
    SharedValues &g = shared();
    const QString mobile = trimBlanks(g.gUserMot);
    if (mobile.isEmpty()) {
        dialogs::message(this, m_text.value(7));
        return;
    }
    if (!dialogs::askYesNo(this, m_text.value(8) + mobile + m_text.value(9), m_text.value(10)))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    (void)註冊FromStartup(Inet1);
    // The stored password is only a hash, so a new temporary one is sent and takes its place
    // once the service has taken the message.
    QString temporary;
    identifier::TXG(temporary);
    temporary.truncate(8);
    const HttpReply reply = Inet1.get(requests::sendPassword(m_ownServer, temporary), m_timeouts);
    QApplication::restoreOverrideCursor();
    const QString failure = QString::number(reply.errorNumber) + u':' + reply.error;
    const QString hashed = password::hash(temporary);
    if (!reply.ok && !unanswered(reply)) {
        dialogs::message(this, failure);
        return;
    }
    if (!reply.ok) {
        // The service may have sent the message before its answer was lost: the old password
        // and the temporary one both open the program until one of them is used.
        SaveRegValue(profileKeyWord(), temporaryPasswordValue, hashed);
        dialogs::message(this, trimBlanks(startupText(3)) + u'\n' + failure);
        return;
    }
    const QString key = profileKeyWord();
    if (saveRegValues({{key, u"USERPW"_s, hashed}, {key, temporaryPasswordValue, {}}}))
        g.gUserPw = hashed;
    dialogs::message(this, m_text.value(11) + mobile);
}

#ifdef VOKA_TEST_HOOKS
// With VOKA_SCREENSHOT_DIR set, every window on screen is saved there as a PNG a moment after
// start-up (for the README's pictures and for people trying the program on a server); with
// VOKA_SCREENSHOT_QUIT set as well, the program then closes as its exit label would.
static void scheduleScreenshots() {
    const QString dir = qEnvironmentVariable("VOKA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTimer::singleShot(2500, qApp, [dir] {
        QDir().mkpath(dir);
        const QString edition = shared().gEdition;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->objectName().isEmpty())
                continue;
            const QString path = dir + u'/' + window->objectName() + u'_' + edition + u".png"_s;
            if (window->grab().save(path))
                std::printf("screenshot: %s\n", qPrintable(path));
        }
        std::fflush(stdout);
        if (qEnvironmentVariableIsSet("VOKA_SCREENSHOT_QUIT")) {
            if (g_main)
                g_main->close();
            else
                QApplication::quit();
        }
    });
}
#endif

int Form1::start(QApplication &app) {
    QApplication::setQuitOnLastWindowClosed(false);
    // A settings write that fails is told once, in a box of its own after the current step.
    settings::setWriteFailureHandler([](const QString &path, const QString &reason) {
        QTimer::singleShot(0, qApp, [path, reason] {
            dialogs::message(QApplication::activeWindow(),
                             startupText(2) + u'\n' + path + u": "_s + reason);
        });
    });
    SignalWatcher signals;
    // Set once SIGTERM or SIGINT came: a quit asked for before the event loop runs (during the
    // load) would otherwise be lost.
    static bool terminating = false;
    QObject::connect(&signals, &SignalWatcher::terminationRequested, &app, [] {
        terminating = true;
        // Whatever box is open is closed first: the code that waits for its answer goes on and
        // ends its action, and no box opened from here on waits for anyone.
        dialogs::endAll();
        if (g_main)
            g_main->close(); // stores the message and the balance, then quits; a batch stops
                             // after the message in flight first
        else
            QApplication::quit();
    });

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Deletes itself once the main window is open; deleted at the end otherwise (the password
    // window still up when the program quits).
    QPointer<Form1> form = new Form1();
    QObject::connect(form, &Form1::quitRequested, &app, [] { QApplication::quit(); });
    // The settings the start-up stores (the installation identifier, the network in use) go to
    // the file in one write once the first window is up.
    settings::WriteBatch startupWrites;
    const bool loaded = form->Form_Load(arguments.join(u' '), platform::systemDefaultLcid());
    startupWrites.commit();
    if (terminating) {
        // Stopped while the start-up waited for an answer: the main window, when it was
        // opened already, stores what its close stores.
        if (g_main)
            g_main->close();
        delete g_main;
        delete form;
        return 0;
    }
    if (!loaded) {
        const bool secondCopy = form->outcome() == StartupOutcome::SecondInstance;
        delete form;
        return secondCopy ? 0 : 1;
    }
#ifdef VOKA_TEST_HOOKS
    scheduleScreenshots();
#endif
    const int code = app.exec();
    // Deleted here, when no event loop of a box or a request is running above the main one: a
    // window deleted from inside such a loop would take the box that runs it along.
    delete g_main;
    delete form;
    return code;
}
