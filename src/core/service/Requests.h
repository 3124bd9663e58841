#pragma once

#include <QByteArray>
#include <QString>

// The URL of every request the client makes, with its parameters in the service's order. The
// identifying values come from the shared values; the parts a window holds are arguments.
namespace requests {

QByteArray testvpn(const QString &host);
QByteArray smsip(const QString &publicHost);
QByteArray version(const QString &host);
QByteArray notice(const QString &host);

/// The registration and balance request of the main window's account exchange.
QByteArray registration(const QString &host, const QString &dc2a, const QString &adapter);
/// The same request as the start-up window sends it (another parameter order).
QByteArray registrationFromStartup(const QString &host, const QString &adapter);

/// sms_auto, sms_mv and sms_yu of a message of the send button: the script the service uses.
struct CharacterSetValues {
    QString smsAuto;
    QString smsMv;
    QString smsYu;
};

/// One message of the main window's send, with its character-set values; sb already escaped.
QByteArray sendMessage(const QString &sendHost, const QString &dc2a, const QString &movetel,
                       const QString &name, const QString &bf, const QByteArray &sb,
                       const CharacterSetValues &characterSet);
/// One message of a batch file row (no character-set values).
QByteArray sendFileRow(const QString &sendHost, const QString &dc2a, const QString &movetel,
                       const QString &name, const QString &bf, const QByteArray &sb);
/// The start-up window's message with a new temporary password to the user's own mobile.
QByteArray sendPassword(const QString &host, const QString &temporaryPassword);

/// The service's web pages.
enum class Page { Toolbox, Scheduled, TopUp, SentResults };
QByteArray page(Page page, const QString &vpnFlag, const QString &dc2a);

/// The download address of the newest program for this edition.
QString updateDownload();

} // namespace requests
