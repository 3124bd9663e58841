/*
 * Gives the service hosts and the update base URL, each taken from an environment variable or else
 * from a built-in default. sameHosts checks that the four hosts differ from one another.
 */
#include "Endpoints.h"

#include <QByteArray>

#include <array>
#include <utility>

namespace endpoints {
namespace {

// An environment variable that is set but empty also falls back to the built-in value.
QString valueOf(const char *variable, const char *builtIn) {
    const QByteArray fromEnvironment = qgetenv(variable);
    return QString::fromUtf8(fromEnvironment.isEmpty() ? QByteArray(builtIn) : fromEnvironment);
}

} // namespace

QString publicHost() {
    return valueOf("VOKA_PUBLIC_HOST", VOKA_DEFAULT_PUBLIC_HOST);
}

QString publicHostAlt() {
    return valueOf("VOKA_PUBLIC_HOST_ALT", VOKA_DEFAULT_PUBLIC_HOST_ALT);
}

QString privateHost() {
    return valueOf("VOKA_PRIVATE_HOST", VOKA_DEFAULT_PRIVATE_HOST);
}

QString privateSmsHost() {
    return valueOf("VOKA_PRIVATE_SMS_HOST", VOKA_DEFAULT_PRIVATE_SMS_HOST);
}

QString updateBaseUrl() {
    return valueOf("VOKA_UPDATE_BASE_URL", VOKA_DEFAULT_UPDATE_BASE_URL);
}

// Compares all 6 pairs of the four hosts, leaving out the update URL. It returns a description of
// the first equal pair, or an empty string when all four differ.
QString sameHosts() {
    const std::array<std::pair<const char *, QString>, 4> hosts{{
        {"VOKA_PUBLIC_HOST", publicHost()},
        {"VOKA_PUBLIC_HOST_ALT", publicHostAlt()},
        {"VOKA_PRIVATE_HOST", privateHost()},
        {"VOKA_PRIVATE_SMS_HOST", privateSmsHost()},
    }};
    for (size_t i = 0; i < hosts.size(); ++i) {
        for (size_t j = i + 1; j < hosts.size(); ++j) {
            if (hosts[i].second == hosts[j].second)
                return QString::fromLatin1(hosts[i].first) + u" and "_qs +
                       QString::fromLatin1(hosts[j].first) + u" are both "_qs + hosts[i].second;
        }
    }
    return {};
}

} // namespace endpoints
