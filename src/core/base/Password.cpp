/*
 * Hashes and checks the start-up password as libsodium crypto_pwhash strings at the interactive
 * cost limits. ready() runs sodium_init once per process and caches the result. If it failed,
 * hash() gives "" and matches() rejects stored hashes.
 */
#include "Password.h"

#include "Text.h"

#include <sodium.h>

namespace password {
namespace {

bool ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

QString hash(const QString &plain) {
    if (plain.isEmpty() || !ready())
        return {};
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored) {
    return stored.startsWith(QLatin1StringView(crypto_pwhash_STRPREFIX));
}

bool matches(const QString &stored, const QString &typed) {
    const QString wanted = text::trimBlanks(stored);
    const QString given = text::trimBlanks(typed);
    // Without the hash prefix, stored text counts as an older plain value and must equal the
    // trimmed typed text exactly.
    if (!isHash(wanted))
        return wanted == given;
    if (!ready())
        return false;
    const QByteArray h = wanted.toLatin1();
    const QByteArray bytes = given.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

} // namespace password
