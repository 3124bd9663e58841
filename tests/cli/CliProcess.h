#pragma once

#include "ServiceProcess.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

/// voka-cli as a real child process for tests: its own VOKA_HOME, the endpoint variables at the
/// service emulator, a fixed locale and clock, and the settings the window program would leave.
class CliHome {
public:
    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
        QStringList errLines() const;
        QStringList outLines() const;
    };

    /// A fresh VOKA_HOME; endpoints at service (the private ones at a dead address).
    bool setUp(const ServiceProcess &service);
    /// Points the endpoints at a (restarted) service.
    void useService(const ServiceProcess &service);

    /// Writes a value of the voka program's profile key (as its basic data window would).
    void setProfileValue(const QString &name, const QString &value) const;
    /// Name, address and a balance of 100, as after a first use of the window.
    void setProfile(double balance = 100) const;
    QString profileValue(const QString &name) const;

    QString home() const { return m_home->path(); }
    QProcessEnvironment environment() const { return m_env; }
    void setNow(const QString &now) { m_env.insert(QStringLiteral("VOKA_NOW"), now); }

    /// Runs voka-cli with arguments and waits (up to timeoutMs) for its end. input, when not
    /// null, is its standard input (then closed).
    Result run(const QStringList &arguments, int timeoutMs = 60000,
               const QByteArray &input = {}) const;
    /// Sets (or, with an empty value, removes) a variable of voka-cli's environment.
    void setEnvironment(const QString &name, const QString &value);
    /// Starts voka-cli without waiting; the caller owns and ends the process.
    std::unique_ptr<QProcess> start(const QStringList &arguments) const;

    static QString program();
    /// Waits (up to timeoutMs) for a started voka-cli to end and collects what it said; a
    /// process still running then is killed and its result says "(timed out)".
    static Result finish(QProcess &process, int timeoutMs = 60000);

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QProcessEnvironment m_env;
};
