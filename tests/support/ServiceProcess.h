#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

/// How many times longer a test waits for a program it started: a sanitizer build's programs run
/// several times slower.
#ifdef VOKA_SANITIZE_BUILD
inline constexpr int kChildSlowdown = 3;
#else
inline constexpr int kChildSlowdown = 1;
#endif

/// Runs the real service emulator (voka-service) for a test, with its own temporary data folder
/// and request log, and stops it when destroyed.
class ServiceProcess {
public:
    struct Options {
        QStringList listen{
            QStringLiteral("127.0.0.1:0")}; ///< HOST:PORT each; port 0 takes a free port
        /// What the send-host page answers; empty: the first listener. A port of 0 stands for the
        /// real port of the listener on that host.
        QString sendHost;
        int balance = 100;
        QString version;     ///< empty: the project version
        QString notice;      ///< empty: the emulator's default notice
        QStringList faults;  ///< PAGE=MODE[@N] each
        QString dataDir;     ///< empty: a fresh temporary folder; set it to reuse a store
        int idleTimeout = 0; ///< seconds before an idle connection is closed; 0: the default
        int fileLimit = 0;   ///< the emulator's descriptor limit (ulimit -n); 0: the test's own
    };

    ServiceProcess() = default;
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess &) = delete;
    ServiceProcess &operator=(const ServiceProcess &) = delete;

    /// Starts bin/voka-service and waits until every listener is up. False with error() set when
    /// it does not start, exits early or does not report its listeners in time.
    bool start(const Options &options);
    QString error() const { return m_error; }

    /// The real HOST:PORT of a listener, in the order of Options::listen.
    QString address(int listener = 0) const;
    /// The raw request targets from the log, in the order they arrived.
    QList<QByteArray> targets() const;
    /// (listener HOST:PORT, raw target) of every request, in the order they arrived.
    QList<QPair<QString, QByteArray>> requests() const;
    /// The folder holding service.db.
    QString dataDir() const { return m_dataDir; }

    /// Stops the emulator; the data folder stays until the object is destroyed. Fails the
    /// running test when the emulator, once up, did not end cleanly on SIGTERM.
    void stop();

private:
    // Every folder made stays until the object goes, so a restart can reuse an earlier store.
    std::vector<std::unique_ptr<QTemporaryDir>> m_temps;
    std::unique_ptr<QProcess> m_process;
    QString m_dataDir;
    QString m_logFile;
    QStringList m_addresses;
    QString m_error;
    bool m_running = false; ///< up and answering since start(); stop() then checks how it ended
};
