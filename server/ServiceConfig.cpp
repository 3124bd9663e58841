/*
 * Turns the command line into a ServiceConfig. fromArguments declares every option with its
 * default and rejects positional arguments. It then parses each listen address with parseListen,
 * dropping repeats, and validates the numeric options. Any failure returns a result whose status
 * is still Error and whose message holds the reason. Default listen addresses, default send host
 * and version come from build-time macros, and the build stops if any of them is missing.
 */
#include "ServiceConfig.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

#ifndef VOKA_DEFAULT_LISTEN
#error "VOKA_DEFAULT_LISTEN must list the default listen addresses"
#endif
#ifndef VOKA_DEFAULT_SEND_HOST
#error "VOKA_DEFAULT_SEND_HOST must name the default send host"
#endif
#ifndef VOKA_PROJECT_VERSION
#error "VOKA_PROJECT_VERSION must give the project version"
#endif

// Splits at the last colon so that a bracketed IPv6 host keeps its own colons. For "[::1]:8080":
// host "[::1]", literal "::1", port 8080.
bool ServiceConfig::parseListen(const QString &text, ListenAddress *out, QString *error) {
    const auto fail = [&](const QString &why) {
        if (error)
            *error = u"bad address \""_s + text + u"\": "_s + why;
        return false;
    };
    const qsizetype colon = text.lastIndexOf(u':');
    // Rejects text without a colon and an empty host such as ":80".
    if (colon <= 0)
        return fail(u"expected HOST:PORT"_s);
    QString host = text.first(colon);
    bool ok = false;
    const uint port = text.sliced(colon + 1).toUInt(&ok);
    if (!ok || port > 65535)
        return fail(u"the port is a number from 0 to 65535"_s);
    QString literal = host;
    if (literal.startsWith(u'[') && literal.endsWith(u']'))
        literal = literal.sliced(1, literal.size() - 2);
    QHostAddress address;
    // "localhost" in any case maps to the IPv4 loopback only. Every other host must be an IP
    // literal; no name lookup is done.
    if (literal.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(literal))
        return fail(u"the host is an IP address"_s);
    // The host is kept as written, brackets included, so resolveSendHost can rebuild the HOST:PORT
    // text.
    out->host = host;
    out->address = address;
    out->port = quint16(port);
    return true;
}

ServiceConfig::ParseResult ServiceConfig::fromArguments(const QStringList &arguments) {
    // The default listen list is comma-separated; the help text shows it with spaces instead.
    const QString defaultListen = QString::fromUtf8(VOKA_DEFAULT_LISTEN);
    const QString defaultSendHost = QString::fromUtf8(VOKA_DEFAULT_SEND_HOST);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Service emulator for the voka client: answers every service page on loopback."_s);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Shows this help."_s);
    const QCommandLineOption listen(
        u"listen"_s,
        u"Listens on HOST:PORT; repeatable. Port 0 takes a free port. Default: "_s +
            QString(defaultListen).replace(u',', u' ') + u'.',
        u"HOST:PORT"_s);
    const QCommandLineOption sendHost(
        u"send-host"_s,
        u"What /STANDARD/SMSIP.ASP answers. Port 0 stands for the real port of the listener on "
        "that host. Default: "_s +
            defaultSendHost + u" with the default listeners, else the first listener."_s,
        u"HOST:PORT"_s);
    const QCommandLineOption data(
        u"data"_s,
        u"Folder of service.db. Default: "_s +
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            u"/voka-service."_s,
        u"DIR"_s);
    // With a default value, value() always has text for these options even when they are not set.
    const QCommandLineOption balance(
        u"balance"_s, u"Balance of a new installation (default 100)."_s, u"N"_s, u"100"_s);
    const QCommandLineOption idle(u"idle-timeout"_s,
                                  u"Closes a connection idle for SECONDS (default 30)."_s,
                                  u"SECONDS"_s, u"30"_s);
    const QCommandLineOption version(u"version"_s,
                                     u"Version text the version page answers (default "_s +
                                         QString::fromUtf8(VOKA_PROJECT_VERSION) + u")."_s,
                                     u"TEXT"_s, QString::fromUtf8(VOKA_PROJECT_VERSION));
    const QCommandLineOption notice(
        u"notice"_s, u"Notice text (default: a short greeting in the edition's script)."_s,
        u"TEXT"_s);
    const QCommandLineOption log(u"log"_s, u"Writes one JSON line per request to FILE."_s,
                                 u"FILE"_s);
    const QCommandLineOption fault(
        u"fault"_s,
        u"Makes PAGE fail from its Nth request on (default 1); repeatable. MODE: refuse, close, "
        "500, empty, garbage (the page not run), delay:MS, cut, hang or trickle:MS (the page "
        "run, its answer late, broken off, never finished or one byte every MS)."_s,
        u"PAGE=MODE[@N]"_s);
    parser.addOptions({help, listen, sendHost, data, balance, idle, version, notice, log, fault});

    ParseResult result;
    // An unknown option or a missing value leaves status Error with the parser's message.
    if (!parser.parse(arguments)) {
        result.message = parser.errorText();
        return result;
    }
    if (parser.isSet(help)) {
        result.status = Parse::Help;
        result.message = parser.helpText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.message = u"unexpected argument: "_s + parser.positionalArguments().constFirst();
        return result;
    }

    ServiceConfig &config = result.config;
    // Remembered because the default send host applies only together with the default listeners.
    const bool defaultListeners = !parser.isSet(listen);
    const QStringList listenTexts =
        defaultListeners ? defaultListen.split(u',', Qt::SkipEmptyParts) : parser.values(listen);
    for (const QString &text : listenTexts) {
        ListenAddress address;
        // Each entry is trimmed, so "a, b" lists work. The first bad entry ends the parse.
        if (!parseListen(text.trimmed(), &address, &result.message))
            return result;
        // The endpoint variables may name one address twice; it is bound once.
        const bool duplicate = std::any_of(
            config.listen.cbegin(), config.listen.cend(), [&](const ListenAddress &known) {
                return known.port != 0 && known.address == address.address &&
                       known.port == address.port;
            });
        if (!duplicate)
            config.listen.append(address);
    }

    // An explicit --send-host always wins. Without it, custom listeners leave the send host empty,
    // which later means the first listener.
    if (parser.isSet(sendHost))
        config.sendHost = parser.value(sendHost).trimmed();
    else if (defaultListeners)
        config.sendHost = defaultSendHost;

    config.dataDir = parser.isSet(data)
                         ? parser.value(data)
                         : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                               u"/voka-service"_s;
    // Reached when --data is given an empty value.
    if (config.dataDir.isEmpty())
        config.dataDir = QDir::homePath() + u"/.local/share/voka-service"_s;

    bool ok = false;
    config.balance = parser.value(balance).toLongLong(&ok);
    // Zero is accepted; negative or non-numeric values are rejected.
    if (!ok || config.balance < 0) {
        result.message = u"--balance needs a whole number from 0 up"_s;
        return result;
    }
    config.idleTimeoutSeconds = parser.value(idle).toInt(&ok);
    if (!ok || config.idleTimeoutSeconds < 1 || config.idleTimeoutSeconds > 3600) {
        result.message = u"--idle-timeout needs a whole number of seconds from 1 to 3600"_s;
        return result;
    }
    config.version = parser.value(version);
    // Unset --notice and --log give empty strings, meaning the default notice and no request log.
    config.notice = parser.value(notice);
    config.logFile = parser.value(log);
    config.faults = parser.values(fault);
    result.status = Parse::Ok;
    return result;
}
