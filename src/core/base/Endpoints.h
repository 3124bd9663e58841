#pragma once

#include <QString>

// The service's addresses. Built-in defaults come from the build configuration (the bundled
// service emulator on loopback); VOKA_PUBLIC_HOST, VOKA_PUBLIC_HOST_ALT, VOKA_PRIVATE_HOST,
// VOKA_PRIVATE_SMS_HOST and VOKA_UPDATE_BASE_URL override them at run time. The four hosts must be
// distinct texts, because the client compares addresses against them.
namespace endpoints {

QString publicHost();     ///< PUBLIC_HOST: the public web server, the send-host query
QString publicHostAlt();  ///< PUBLIC_HOST_ALT: the start-up window's own requests
QString privateHost();    ///< PRIVATE_HOST: the web server on the private network
QString privateSmsHost(); ///< PRIVATE_SMS_HOST: the send host on the private network
QString updateBaseUrl();  ///< UPDATE_BASE_URL: the download folder, ending in "/VOKA_WEB/UP_EXE/"

/// "" when the four hosts are distinct texts, else which ones are the same, e.g.
/// "VOKA_PUBLIC_HOST and VOKA_PRIVATE_HOST are both 127.0.0.1:18080".
QString sameHosts();

} // namespace endpoints
