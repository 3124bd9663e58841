/*
 * Runs voka-cli as a real child process for tests, in its own temporary home and with a prepared
 * environment. setUp builds that environment from the system one: the home, a fixed adapter
 * address, a C.UTF-8 locale, a fixed clock and the endpoint addresses from useService. It also
 * points this test process at the same home and resets its shared values, so the registry helpers
 * write settings where the child reads them. run starts the child with start, optionally feeds
 * standard input, and hands over to finish, which waits, kills on timeout and collects exit code
 * and output. setUp must run before any other member, because m_home is only made there.
 */
#include "CliProcess.h"

#include "ProgramFacts.h"
#include "Registry.h"
#include "SharedValues.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

using namespace Qt::StringLiterals;

namespace {

// Finds a local port where nothing listens. It binds port 0 so the system picks a free port, notes
// the port, then closes the server, so a connection to it is refused. If binding fails, port 1 is
// used instead.
QString deadAddress() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return u"127.0.0.1:1"_s;
    const quint16 port = probe.serverPort();
    probe.close();
    return u"127.0.0.1:"_s + QString::number(port);
}

QStringList lines(const QString &text) {
    // Splitting text that ends in a newline leaves an empty last item, which is dropped. "a\nb\n"
    // gives two lines, and an empty text gives an empty list.
    QStringList out = text.split(u'\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

QStringList CliHome::Result::errLines() const {
    return lines(err);
}

QStringList CliHome::Result::outLines() const {
    return lines(out);
}

QString CliHome::program() {
    return QStringLiteral(VOKA_PROGRAM_DIR) + u"/voka-cli"_s;
}

bool CliHome::setUp(const ServiceProcess &service) {
    // A new temporary folder replaces any earlier one, and replacing it deletes the old folder.
    // Calling setUp again therefore starts from a blank home.
    m_home = std::make_unique<QTemporaryDir>();
    if (!m_home->isValid())
        return false;
    // The child's environment starts from this process's own, so variables such as PATH are kept.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(u"VOKA_HOME"_s, m_home->path());
    m_env.insert(u"VOKA_ADAPTER_ADDRESS"_s, u"00AABBCCDDEE"_s);
    m_env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    m_env.insert(u"LANG"_s, u"C.UTF-8"_s);
    m_env.insert(u"VOKA_NOW"_s, u"2026-06-15 10:00:00"_s);
    useService(service);
    // The settings the test writes itself are read under the same key word as voka's.
    qputenv("VOKA_HOME", QFile::encodeName(m_home->path()));
    // The shared values of this test process are reset before gVW2A and the program facts are set.
    // These settings affect only this process, where setProfileValue and profileValue run.
    resetShared();
    shared().gVW2A = u"K"_s;
    ProgramFacts::override({QStringLiteral(VOKA_PROGRAM_DIR), u"voka"_s});
    return true;
}

void CliHome::useService(const ServiceProcess &service) {
    // Only the main public host is the service. The alternate public host is a port with no
    // listener, and both private hosts point at port 1.
    const QString dead = deadAddress();
    m_env.insert(u"VOKA_PUBLIC_HOST"_s, service.address());
    m_env.insert(u"VOKA_PUBLIC_HOST_ALT"_s, dead);
    m_env.insert(u"VOKA_PRIVATE_HOST"_s, u"127.0.0.3:1"_s);
    m_env.insert(u"VOKA_PRIVATE_SMS_HOST"_s, u"127.0.0.4:1"_s);
}

void CliHome::setProfileValue(const QString &name, const QString &value) const {
    SaveRegValue(profileKeyWord(), name, value);
}

void CliHome::setProfile(double balance) const {
    setProfileValue(u"USERNAME"_s, u"王小明"_s);
    setProfileValue(u"USERADD"_s, u"台北市一號"_s);
    setProfileValue(u"USERMOT"_s, u"0912345678"_s);
    // The balance is cast to qint64 before it is turned into text, so it is cut toward zero: 99.9
    // is stored as "99".
    setProfileValue(u"QWGMK"_s, QString::number(qint64(balance)));
}

QString CliHome::profileValue(const QString &name) const {
    return GetRegValue(profileKeyWord(), name);
}

std::unique_ptr<QProcess> CliHome::start(const QStringList &arguments) const {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_env);
    process->setProgram(program());
    process->setArguments(arguments);
    // start() does not wait. The caller must check waitForStarted or hand the process to finish.
    process->start();
    return process;
}

void CliHome::setEnvironment(const QString &name, const QString &value) {
    // An empty value removes the variable rather than setting it empty, so a test can unset
    // something that setUp or the system put in.
    if (value.isEmpty())
        m_env.remove(name);
    else
        m_env.insert(name, value);
}

CliHome::Result CliHome::run(const QStringList &arguments, int timeoutMs,
                             const QByteArray &input) const {
    const std::unique_ptr<QProcess> process = start(arguments);
    // A child that does not start within 10 seconds gives a default Result: exit code -1 and empty
    // out and err.
    if (!process->waitForStarted(10000))
        return {};
    // A null array means no input is written and standard input stays open. An empty but non-null
    // array writes nothing and still closes it.
    if (!input.isNull()) {
        process->write(input);
        // Closing the write channel gives the child end-of-file, so a reader of "-" stops instead
        // of waiting.
        process->closeWriteChannel();
    }
    return finish(*process, timeoutMs);
}

CliHome::Result CliHome::finish(QProcess &process, int timeoutMs) {
    Result r;
    // On timeout the child is killed and given 5 more seconds to end. Its output is not read, the
    // exit code stays -1 and err holds only the marker.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        r.err = u"(timed out)"_s;
        return r;
    }
    // A crash also gives -1, the same as a timeout or a failed start, so callers must look at err
    // to tell them apart.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Output is decoded as UTF-8, matching the C.UTF-8 locale that setUp gives the child.
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}
