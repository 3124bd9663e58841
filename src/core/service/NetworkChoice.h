#pragma once

#include "HttpChannel.h"

#include <QString>

/// Public or private network, and the host that takes the send requests. The choice is made
/// once when the main window loads and remembered in the setting "VPN".
class NetworkChoice {
public:
    /// Reads the stored flag, sets the server address from it and probes it (testvpn).
    void chooseAtLoad(HttpChannel &probeChannel);

    /// Probes the server in use; a failure moves to the other network without a second probe.
    void testvpn(HttpChannel &probeChannel);

    /// Sets the send host: asks the public server for it, or, on the private network, takes the
    /// private send host without asking.
    HttpReply smsip(HttpChannel &channel);

    QString flag() const { return m_flag; }         ///< "E" on the private network, else ""
    QString sendHost() const { return m_sendHost; } ///< host of the send requests

    /// The flag as stored at load ("E" marks the version label with "(VPN)").
    QString storedFlagAtLoad() const { return m_storedAtLoad; }

private:
    QString m_flag;
    QString m_storedAtLoad;
    QString m_sendHost;
};
