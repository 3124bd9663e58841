/*
 * Runs the voka-service program for a test. start() turns Options into command-line flags and
 * launches it. It then reads its standard output until one "listening on" line has arrived per
 * listener, keeping those addresses in order. requests() and targets() parse the JSON-lines
 * request log. stop() sends SIGTERM, kills after a timeout, and fails the test if a started
 * emulator did not exit cleanly. Temporary folders pile up in m_temps, so the data of one run
 * survives a restart.
 */
#include "ServiceProcess.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// In a sanitizer build, kChildSlowdown 3 gives 45 s to start and 15 s to stop.
constexpr int kStartTimeoutMs = 15000 * kChildSlowdown;
// Long enough for a sanitizer build to look for leaks at the end; a kill would skip that.
constexpr int kStopTimeoutMs = 5000 * kChildSlowdown;

} // namespace

ServiceProcess::~ServiceProcess() {
    stop();
}

bool ServiceProcess::start(const Options &options) {
    // A second start first ends the emulator already running, with the same exit check.
    stop();
    m_error.clear();
    m_addresses.clear();

    auto temp = std::make_unique<QTemporaryDir>();
    if (!temp->isValid()) {
        m_error = u"cannot make a temporary folder: "_s + temp->errorString();
        return false;
    }
    // The log always goes in the new folder; the data goes there only when no dataDir was given.
    m_dataDir = options.dataDir.isEmpty() ? temp->filePath(u"data"_s) : options.dataDir;
    m_logFile = temp->filePath(u"requests.log"_s);
    // Kept until destruction, so passing dataDir() to a later start reuses this store.
    m_temps.push_back(std::move(temp));

    QStringList arguments{u"--data"_s, m_dataDir,      u"--log"_s,
                          m_logFile,   u"--balance"_s, QString::number(options.balance)};
    for (const QString &listen : options.listen)
        arguments << u"--listen"_s << listen;
    if (!options.sendHost.isEmpty())
        arguments << u"--send-host"_s << options.sendHost;
    if (!options.version.isEmpty())
        arguments << u"--version"_s << options.version;
    if (!options.notice.isEmpty())
        arguments << u"--notice"_s << options.notice;
    for (const QString &fault : options.faults)
        arguments << u"--fault"_s << fault;
    if (options.idleTimeout > 0)
        arguments << u"--idle-timeout"_s << QString::number(options.idleTimeout);

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QString::fromUtf8(VOKA_SERVICE_PATH));
    m_process->setArguments(arguments);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
#ifdef Q_OS_UNIX
    if (options.fileLimit > 0) {
        const rlim_t limit = rlim_t(options.fileLimit);
        // Runs in the child before the program starts, and sets both the soft and hard descriptor
        // limits.
        m_process->setChildProcessModifier([limit] {
            const rlimit files{limit, limit};
            ::setrlimit(RLIMIT_NOFILE, &files);
        });
    }
#endif
    m_process->start();
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        m_error = u"voka-service does not start: "_s + m_process->errorString();
        m_process.reset();
        return false;
    }

    // With an empty listen list the loop is skipped and start succeeds at once.
    const qsizetype expected = options.listen.size();
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (m_addresses.size() < expected) {
        while (m_process->canReadLine()) {
            const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
            static const QString prefix = u"listening on "_s;
            if (line.startsWith(prefix))
                m_addresses.append(line.sliced(prefix.size()));
        }
        if (m_addresses.size() >= expected)
            break;
        if (m_process->state() != QProcess::Running || deadline.hasExpired()) {
            // The short wait lets the standard error be read for the message. stop() here sees
            // m_running false, so it only cleans up and does not fail the test.
            m_process->waitForFinished(1000);
            m_error = u"voka-service did not come up: "_s +
                      QString::fromUtf8(m_process->readAllStandardError()).trimmed();
            stop();
            return false;
        }
        // Waits no more than 200 ms, so the process state and the deadline are checked again soon.
        m_process->waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 200)));
    }
    m_running = true;
    return true;
}

QString ServiceProcess::address(int listener) const {
    // QList::value gives an empty string for an index with no listener.
    return m_addresses.value(listener);
}

QList<QPair<QString, QByteArray>> ServiceProcess::requests() const {
    QList<QPair<QString, QByteArray>> list;
    QFile file(m_logFile);
    // No log yet gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return list;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        // A blank line or one that is not a JSON object parses to an empty object and is skipped.
        if (entry.isEmpty())
            continue;
        // The log writes every byte outside printable ASCII as \u00XX, so each character is
        // one byte of the target.
        list.append({entry.value(u"listener"_s).toString(),
                     entry.value(u"target"_s).toString().toLatin1()});
    }
    return list;
}

QList<QByteArray> ServiceProcess::targets() const {
    QList<QByteArray> list;
    for (const auto &request : requests())
        list.append(request.second);
    return list;
}

void ServiceProcess::stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // SIGTERM first, so a sanitizer build can finish its leak check; kill only after
        // kStopTimeoutMs.
        m_process->terminate();
        if (!m_process->waitForFinished(kStopTimeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Once up, the emulator ends only on SIGTERM, and then cleanly. A crash, a hang until killed
    // or an exit status of its own (a sanitizer that found a fault) fails the test, with the end
    // of what the emulator wrote to its standard error.
    const bool clean =
        m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    // Checked only after a successful start(); a failed start never reports here.
    if (m_running && !clean) {
        QByteArray how = "crashed or killed";
        if (m_process->exitStatus() == QProcess::NormalExit)
            how = "exit status " + QByteArray::number(m_process->exitCode());
        const QByteArray message = "voka-service did not end cleanly (" + how +
                                   "): " + m_process->readAllStandardError().right(4000);
        // Outside a test function, for example in a destructor run after the tests, qFatal aborts
        // instead.
        if (QTest::currentTestFunction())
            QTest::qFail(message.constData(), __FILE__, __LINE__);
        else
            qFatal("%s", message.constData());
    }
    m_running = false;
    // Drops the process only; the temporary folders stay in m_temps.
    m_process.reset();
}
