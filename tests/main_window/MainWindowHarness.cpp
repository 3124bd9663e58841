/*
 * Sets up and tears down what the main window's tests run against. start() checks the temporary
 * folders and starts the emulator on three loopback listeners. It points the public endpoint
 * variables at the emulator and the private ones at ports where nothing listens, then fills the
 * shared values as start-up would. Last it installs the box handler, browser opener and fixed
 * clock. load() and loadAsProgram() build the window the harness owns, and the destructor undoes
 * everything, window first and environment last. The targets helpers split raw request targets
 * into path and query pairs and convert text through the edition's code page.
 */
#include "MainWindowHarness.h"

#include "Browser.h"
#include "Clock.h"
#include "FormYU.h"
#include "LanguageFile.h"
#include "ProgramFacts.h"
#include "Registry.h"
#include "SharedValues.h"
#include "StartupSequence.h"

#include <QFile>
#include <QMessageBox>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Any edition other than "GB2", "BIG5" and an empty string included, maps to Big5.
const char *codePageOf(const QString &edition) {
    return edition == u"GB2" ? "GBK" : "Big5";
}

// A loopback address and port where nothing listens: the host that must be down.
QString unusedAddress(const QString &host) {
    // Port 0 lets the system pick a free port, which is closed again before returning, so nothing
    // listens there afterwards. If binding fails, port 1 is used instead.
    QTcpServer probe;
    if (!probe.listen(QHostAddress(host), 0))
        return host + u":1"_s;
    const quint16 port = probe.serverPort();
    probe.close();
    return host + u':' + QString::number(port);
}

} // namespace

MainWindowHarness::MainWindowHarness() = default;

MainWindowHarness::~MainWindowHarness() {
    // The window is destroyed while the box handler, opener and clock are still installed, so
    // anything its destruction calls still goes through them.
    m_window.reset();
    m_modal.reset();
    dialogs::setHandler({});
    browser::setOpener({});
    clock_::set({});
    m_service.stop();
    for (const char *name :
         {"VOKA_PUBLIC_HOST", "VOKA_PUBLIC_HOST_ALT", "VOKA_PRIVATE_HOST", "VOKA_PRIVATE_SMS_HOST"})
        qunsetenv(name);
}

bool MainWindowHarness::start(const Setup &setup) {
    // A QTemporaryDir is invalid when it could not be created; nothing else is set in that case.
    if (!m_home.isValid() || !m_exchange.isValid()) {
        m_error = u"no temporary folder"_s;
        return false;
    }
    m_edition = setup.edition;
    qputenv("VOKA_HOME", m_home.path().toUtf8());

    // Public server, the start-up window's host and the send host, each its own listener, so a
    // request that goes to the wrong one shows in the log.
    ServiceProcess::Options options;
    // The order fixes the indices address() takes later: 0 public, 1 alternate, 2 send host (see
    // sendHost()).
    options.listen = {u"127.0.0.1:0"_s, u"127.0.0.2:0"_s, u"127.0.0.5:0"_s};
    options.sendHost = u"127.0.0.5:0"_s;
    options.faults = setup.faults;
    options.balance = setup.balance;
    if (!m_service.start(options)) {
        m_error = m_service.error();
        return false;
    }
    qputenv("VOKA_PUBLIC_HOST", m_service.address(0).toUtf8());
    qputenv("VOKA_PUBLIC_HOST_ALT", m_service.address(1).toUtf8());
    qputenv("VOKA_PRIVATE_HOST", unusedAddress(u"127.0.0.3"_s).toUtf8());
    qputenv("VOKA_PRIVATE_SMS_HOST", unusedAddress(u"127.0.0.4"_s).toUtf8());

    ProgramFacts::override({QStringLiteral(VOKA_PROGRAM_DIR), u"voka"_s});
    // Shared values and cached language texts from an earlier test are dropped before this test's
    // values are written.
    resetShared();
    language::clearCache();
    SharedValues &g = shared();
    const bool gb = setup.edition == u"GB2";
    g.gEdition = gb ? u"GB2"_s : u"BIG5"_s;
    g.gLocaleId = gb ? 2052 : 1028;
    g.gResSuffix = gb ? u"_GB"_s : QString();
    g.gIniPath = StartupSequence::languageFilePath(g.gLocaleId);
    g.gVW2A = u"K"_s;
    g.gRVG2C = 1;
    StartupSequence::TG5C(); // a valid installation identifier in gYHYC
    g.gDriveSerial = u"-1234567"_s;
    g.gServerAddr = m_service.address(0);
    g.gExchangeDir = exchangeDir();
    if (setup.profile) {
        g.gUserName = gb ? u"陈大文"_s : u"陳大文"_s;
        g.gUserAdd = gb ? u"北京市"_s : u"台北市"_s;
        g.gUserMot = u"0911222333"_s;
    }
    // The balance the last run stored: the send button compares against it before it asks the
    // service.
    SaveRegValue(profileKeyWord(), u"QWGMK"_s, QString::number(setup.balance));
    // Checked only after gIniPath is derived from the locale, so the message names the exact
    // missing path.
    if (!QFile::exists(g.gIniPath)) {
        m_error = u"no language file at "_s + g.gIniPath;
        return false;
    }

    if (setup.cannedBoxes) {
        // Every request is recorded; only a question gets true, and only while answerYes is set,
        // so messages always answer false.
        dialogs::setHandler([this](const dialogs::Request &request) {
            boxes.append(request);
            return request.kind == dialogs::Kind::Question && answerYes;
        });
    } else {
        dialogs::setHandler({});
        m_modal = std::make_unique<ModalBoxes>();
        m_modal->onShown = [this](QMessageBox *box) {
            // A box counts as a question when it has a Yes button.
            const bool question = box->button(QMessageBox::Yes) != nullptr;
            boxes.append({question ? dialogs::Kind::Question : dialogs::Kind::Message, box->text(),
                          box->windowTitle()});
            // answerYes is copied for each box, so a test may change it between boxes.
            m_modal->answerYes = answerYes;
            if (onBox)
                onBox(box);
        };
    }
    browser::setOpener([](const QString &) { return true; });
    setClock(QDateTime(QDate::currentDate(), QTime(12, 0)));
    return true;
}

FormYU *MainWindowHarness::load() {
    // The old window is destroyed before the new one is built, so only one exists at a time.
    m_window.reset();
    m_window = std::make_unique<FormYU>();
    m_window->Form_Load();
    // The rest of the load, which the program runs after the first paint, at once: the test
    // begins with the whole load done and no window event handled yet.
    m_window->finishLoad();
    return m_window.get();
}

FormYU *MainWindowHarness::loadAsProgram() {
    m_window.reset();
    m_window = std::make_unique<FormYU>();
    m_window->Form_Load();
    // Events are processed for up to 30 seconds; on timeout this only warns and still returns the
    // window.
    if (!QTest::qWaitFor([this] { return m_window->loadFinished(); }, 30000))
        qWarning("the main window's load did not end");
    return m_window.get();
}

void MainWindowHarness::dropWindow() {
    m_window.reset();
}

QStringList MainWindowHarness::messages() const {
    QStringList out;
    for (const dialogs::Request &r : boxes) {
        if (r.kind == dialogs::Kind::Message)
            out << r.text;
    }
    return out;
}

QStringList MainWindowHarness::questions() const {
    QStringList out;
    for (const dialogs::Request &r : boxes) {
        if (r.kind == dialogs::Kind::Question)
            out << r.text;
    }
    return out;
}

void MainWindowHarness::setClock(const QDateTime &now) {
    clock_::set([now] { return now; });
}

QString MainWindowHarness::text5UA(int key) {
    return language::uvag(u"5UA"_s, 74).value(key);
}

QString MainWindowHarness::textSEND(int key) {
    return language::uvag(u"SEND"_s, 36).value(key);
}

// For example, sentResult(69, 3) gives text 69 of "5UA", a newline, then SEND text 1 with its %1
// replaced by 3.
QString MainWindowHarness::sentResult(int key, int sent) {
    return text5UA(key) + u'\n' + textSEND(1).arg(sent);
}

qsizetype MainWindowHarness::requestCount() const {
    return m_service.targets().size();
}

// A `from` at or past the end yields an empty list; an empty path keeps every target.
QList<QByteArray> MainWindowHarness::targetsSince(qsizetype from, const QByteArray &path) const {
    QList<QByteArray> out;
    const QList<QByteArray> all = m_service.targets();
    for (qsizetype i = from; i < all.size(); ++i) {
        if (path.isEmpty() || targets::pathOf(all.at(i)) == path)
            out << all.at(i);
    }
    return out;
}

bool MainWindowHarness::writeExchangeFile(const QString &suffix, const QString &text) const {
    QStringEncoder encoder(codePageOf(m_edition));
    const QByteArray bytes = encoder.encode(text);
    // Text the code page cannot represent fails here, before any file is created.
    if (encoder.hasError())
        return false;
    QFile file(exchangeDir() + u"voka"_s + suffix);
    // WriteOnly truncates an existing file; true only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

namespace targets {

// "/STANDARD/SMS.ASP?movetel=1" gives "/STANDARD/SMS.ASP"; a target without "?" is returned whole.
QByteArray pathOf(const QByteArray &target) {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QList<QPair<QByteArray, QByteArray>> params(const QByteArray &target) {
    QList<QPair<QByteArray, QByteArray>> out;
    const qsizetype mark = target.indexOf('?');
    if (mark < 0)
        return out;
    // "a=1&b&c=" gives (a,1), (b,""), (c,""). A bare trailing "?" gives one pair with an empty
    // name. Repeated names are all kept in order, and value() returns the first.
    for (const QByteArray &pair : target.mid(mark + 1).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        out.append(eq < 0 ? qMakePair(pair, QByteArray())
                          : qMakePair(pair.left(eq), pair.mid(eq + 1)));
    }
    return out;
}

QByteArray value(const QByteArray &target, const QByteArray &name) {
    for (const auto &[n, v] : params(target)) {
        if (n == name)
            return v;
    }
    return {};
}

bool has(const QByteArray &target, const QByteArray &name) {
    for (const auto &pair : params(target)) {
        if (pair.first == name)
            return true;
    }
    return false;
}

QByteArray encoded(const QString &text, const QString &edition) {
    QStringEncoder encoder(codePageOf(edition));
    // Unreserved ASCII stays as it is; every other byte becomes %XX.
    return QByteArray(encoder.encode(text)).toPercentEncoding();
}

QByteArray escapedBytes(const QString &text, const QString &edition) {
    QStringEncoder encoder(codePageOf(edition));
    const QByteArray bytes = encoder.encode(text);
    QByteArray out;
    // Every byte is escaped, ASCII too: "A" becomes "%41". A byte of 0x0A becomes "%0A" through
    // the padding, and the hex digits are upper case.
    for (const char c : bytes)
        out += '%' + QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0');
    return out;
}

QString decoded(const QByteArray &raw, const QString &edition) {
    QByteArray bytes = raw;
    // "+" becomes a space before percent decoding, so an escaped "%2B" still decodes to "+".
    bytes.replace('+', ' ');
    QStringDecoder decoder(codePageOf(edition));
    return decoder.decode(QByteArray::fromPercentEncoding(bytes));
}

} // namespace targets
