#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

/// One address to listen on.
struct ListenAddress {
    QString host; ///< as written, e.g. 127.0.0.1 or [::1]
    QHostAddress address;
    quint16 port = 0; ///< 0: a free port chosen by the system
};

/// Everything the emulator is started with.
struct ServiceConfig {
    QList<ListenAddress> listen;
    /// What the send-host page answers. A port of 0 stands for the real port of the listener on
    /// that host; empty means the first listener.
    QString sendHost;
    QString dataDir;
    QString logFile;
    qint64 balance = 100;
    int idleTimeoutSeconds = 30; ///< a connection that sends nothing this long is closed
    QString version;
    QString notice; ///< empty: the edition's own default notice
    QStringList faults;

    enum class Parse { Ok, Help, Error };
    struct ParseResult;

    /// Reads the command line (arguments[0] is the program).
    static ParseResult fromArguments(const QStringList &arguments);

    /// "HOST:PORT" to an address; false with the reason in error.
    static bool parseListen(const QString &text, ListenAddress *out, QString *error);
};

struct ServiceConfig::ParseResult {
    Parse status = Parse::Error;
    ServiceConfig config;
    QString message; ///< the error, or the help text
};
