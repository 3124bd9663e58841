/*
 * Each endpoint function returns its environment variable when that variable is set and not empty,
 * and otherwise the default built in by its macro. The variable is read as UTF-8 on every call, so
 * a changed environment counts from the next call.
 */
#include "Endpoints.h"

#include <QByteArray>

namespace endpoints {
namespace {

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

} // namespace endpoints
